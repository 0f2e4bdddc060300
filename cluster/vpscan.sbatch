#!/bin/bash
# A vpexplore scan over the nodes of a Slurm allocation: one MPI rank per node, one thread per core,
# checkpointed, and requeued when the time limit comes so that the next run resumes it.
#
#   sbatch cluster/vpscan.sbatch                 # edit the #SBATCH lines and `scan` below first
#
# 120 s before the time limit Slurm sends SIGUSR1 to this script (--signal=B:USR1@120). The trap
# passes it to mpirun, which forwards it to every rank at once; rank 0 gathers the ranks' states,
# saves the checkpoint and the job ends. The script then requeues the job (--requeue), and the
# next run finds the checkpoint and continues it with --resume. (mpirun's own SIGTERM handling
# gives the ranks about a second before it kills them; SIGUSR1 has no such limit.)
#
#SBATCH --job-name=vpscan
#SBATCH --nodes=10
#SBATCH --ntasks-per-node=1
#SBATCH --cpus-per-task=15
#SBATCH --time=01:00:00
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=vpscan-%j.log
#SBATCH --signal=B:USR1@120
set -u

scan=(--points "${VPSCAN_POINTS:-4000}" --moment accurate --format json)
checkpoint=${VPSCAN_CHECKPOINT:-$PWD/vpscan.ckpt}
output=${VPSCAN_OUTPUT:-$PWD/vpscan.json}
program=${VPEXPLORE_MPI:-vpexplore-mpi}

# The first run starts the checkpoint; every later one resumes it (the settings must agree).
if [ -e "$checkpoint" ]; then
  start=(--resume "$checkpoint")
else
  start=(--checkpoint "$checkpoint")
fi

stopped=0
trap 'stopped=1; kill -USR1 "$mpirun_pid" 2>/dev/null' USR1

mpirun --bind-to none -n "${SLURM_NTASKS:-1}" "$program" scan "${scan[@]}" "${start[@]}" \
  --threads "${SLURM_CPUS_PER_TASK:-1}" --checkpoint-every 300 -o "$output" &
mpirun_pid=$!
status=0
wait "$mpirun_pid" || status=$?
# A trapped signal ends `wait` early: wait for mpirun itself to finish saving.
while kill -0 "$mpirun_pid" 2>/dev/null; do
  status=0
  wait "$mpirun_pid" || status=$?
done

if [ "$stopped" = 1 ]; then
  echo "vpscan: stopped before the time limit with the checkpoint saved; requeueing job $SLURM_JOB_ID"
  scontrol requeue "$SLURM_JOB_ID"
fi
exit "$status"
