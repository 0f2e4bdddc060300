#!/bin/bash
# A vpexplore scan over the nodes of a Slurm allocation: one MPI rank per node, one thread per core,
# checkpointed, and requeued when the time limit comes so that the next run resumes it.
#
#   sbatch cluster/vpscan.sbatch                 # edit the #SBATCH lines and `scan` below first
#
# Stops (docs/cluster.md#stopping-a-job):
# - 120 s before the time limit Slurm sends SIGUSR1 to this script (--signal=B:USR1@120), as does
#   `scancel -b --signal=USR1 JOB` (or `-f`). The script passes it to mpirun, which forwards it to
#   every rank at once; the ranks stop within a row of their units, rank 0 saves the checkpoint and
#   the scan exits with status 75. Only then is the job requeued; the next run resumes it.
# - SIGTERM (`scancel JOB`, preemption, the hard limit) reaches the ranks too; the script passes it
#   on as SIGUSR1 and waits, so the ranks save within Slurm's KillWait. The job is not requeued.
# Any other end is said plainly, and the job is not requeued.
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

# The traps come first, so that a stop at any moment after the script starts is kept.
stop=""
mpirun_pid=""
trap 'stop=${stop:-USR1}; pass_stop' USR1
trap 'stop=${stop:-TERM}; pass_stop' TERM
trap 'stop=${stop:-INT}; pass_stop' INT
set -u

# The scan's settings, in this one place (VPSCAN_OPTIONS: more options of `vpexplore scan`, split at blanks).
read -r -a more <<< "${VPSCAN_OPTIONS:-}"
scan=(--points "${VPSCAN_POINTS:-4000}" --moment accurate --format json --progress log "${more[@]}")
checkpoint=${VPSCAN_CHECKPOINT:-$PWD/vpscan.ckpt}
output=${VPSCAN_OUTPUT:-$PWD/vpscan.json}
program=${VPEXPLORE_MPI:-vpexplore-mpi}
stopped_status=75  # vpexplore-mpi: stopped by a signal, every finished unit saved in the checkpoint

# True when process $1 catches SIGUSR1 (bit 10 of SigCgt in /proc/PID/status).
catches_usr1() {
  local mask
  mask=$(sed -n 's/^SigCgt:\t*//p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> 9) & 1 ))
}

# Passes a stop to mpirun as SIGUSR1 (which it forwards to the ranks at once, where its SIGTERM
# would follow with SIGKILL), once mpirun and the ranks it started on this node catch it: a signal
# that came before would end them by its default action, and the stop would be lost. A rank counts
# once it runs the program (a child that has not yet called exec is a copy of mpirun).
pass_stop() {
  [ -n "$mpirun_pid" ] || return 0  # mpirun not started yet: it is passed once it is
  local tries=0 child ready program_file local_ranks
  program_file=$(readlink -f "$(command -v "$program")")
  local_ranks=${SLURM_TASKS_PER_NODE:-${SLURM_NTASKS:-1}}
  local_ranks=${local_ranks%%[(,]*}
  while kill -0 "$mpirun_pid" 2>/dev/null && [ "$tries" -lt 600 ]; do
    ready=0
    if catches_usr1 "$mpirun_pid"; then
      ready=0
      for child in $(ps -o pid= --ppid "$mpirun_pid" 2>/dev/null); do
        [ "$(readlink -f "/proc/$child/exe" 2>/dev/null)" = "$program_file" ] || continue
        if catches_usr1 "$child"; then ready=$((ready + 1)); else ready=-1000; fi
      done
    fi
    [ "$ready" -ge "$local_ranks" ] && break
    tries=$((tries + 1))
    sleep 0.05
  done
  kill -USR1 "$mpirun_pid" 2>/dev/null
  return 0
}

# The first run starts the checkpoint; every later one resumes it (the settings must agree).
if [ -e "$checkpoint" ]; then
  start=(--resume "$checkpoint")
else
  start=(--checkpoint "$checkpoint")
fi

mpirun --bind-to none -n "${SLURM_NTASKS:-1}" "$program" scan "${scan[@]}" "${start[@]}" \
  --threads "${SLURM_CPUS_PER_TASK:-1}" --checkpoint-every 300 -o "$output" &
mpirun_pid=$!
[ -z "$stop" ] || pass_stop
status=0
wait "$mpirun_pid" || status=$?
# A trapped signal ends `wait` early: wait for mpirun itself to finish saving.
while kill -0 "$mpirun_pid" 2>/dev/null; do
  status=0
  wait "$mpirun_pid" || status=$?
done

job=${SLURM_JOB_ID:-}
if [ "$status" = 0 ]; then
  echo "vpscan: the scan is complete: $output"
elif [ "$status" = "$stopped_status" ] && [ "$stop" = USR1 ]; then
  echo "vpscan: stopped by SIGUSR1 with the checkpoint $checkpoint saved (exit status $stopped_status; mpirun" \
       "reports it above as an abort); requeueing job $job"
  scontrol requeue "$job"
elif [ "$status" = "$stopped_status" ]; then
  echo "vpscan: stopped by SIG$stop with the checkpoint $checkpoint saved; not requeued: submit the script" \
       "again to continue"
else
  echo "vpscan: the scan ended with status $status${stop:+ after SIG$stop} without a confirmed checkpoint;" \
       "not requeued (the log above says why; $checkpoint, if any, holds the last saved state)"
fi
exit "$status"
