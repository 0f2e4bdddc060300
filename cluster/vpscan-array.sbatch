#!/bin/bash
# A vpexplore scan as a Slurm job array of independent one-node jobs, one per part of the scan
# (vpexplore scan --part K/N), each checkpointed and requeued when its time limit comes, and a job
# that runs once every part has finished and merges them into the scan's listing (vpexplore merge).
#
#   cluster/vpscan-array.sbatch          # run it (not sbatch): it submits the array and the merge job
#
# The settings are read once, here, by all three roles of this script (docs/cluster.md#job-arrays-a-scan-in-parts):
# - run by hand: submits itself as the array (--array=1-VPSCAN_PARTS) and, with
#   --dependency=afterok on it, itself again as the merge job (VPSCAN_STEP=merge);
# - as array task K: sweeps part K of VPSCAN_PARTS into its own checkpoint; a stop (SIGUSR1 before
#   the time limit, `scancel -b --signal=USR1`, SIGTERM) is handled as by vpscan.sbatch, and the task
#   is requeued only when the scan says it stopped with its checkpoint saved (exit status 75);
# - as the merge job: writes the listing from all parts' checkpoints.
#
#SBATCH --job-name=vpscan-part
#SBATCH --nodes=1
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=15
#SBATCH --time=01:00:00
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=vpscan-part-%A_%a.log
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
scan=(--points "${VPSCAN_POINTS:-4000}" --moment accurate --progress log "${more[@]}")
format=json
parts=${VPSCAN_PARTS:-8}
checkpoint=${VPSCAN_CHECKPOINT:-$PWD/vpscan.ckpt}
output=${VPSCAN_OUTPUT:-$PWD/vpscan.json}
program=${VPEXPLORE_MPI:-vpexplore-mpi}
merger=${VPEXPLORE:-vpexplore}
stopped_status=75  # vpexplore-mpi: stopped by a signal, every finished unit saved in the checkpoint

# Part K's checkpoint: the scan's checkpoint name with .part-K-of-N before its extension.
part_checkpoint() {
  local base=${checkpoint%.ckpt}
  echo "$base.part-$1-of-$parts.ckpt"
}

# True when process $1 catches SIGUSR1 (bit 10 of SigCgt in /proc/PID/status).
catches_usr1() {
  local mask
  mask=$(sed -n 's/^SigCgt:\t*//p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> 9) & 1 ))
}

# Passes a stop to mpirun as SIGUSR1 once mpirun and its rank catch it (as in vpscan.sbatch).
pass_stop() {
  [ -n "$mpirun_pid" ] || return 0  # mpirun not started yet: it is passed once it is
  local tries=0 child ready program_file
  program_file=$(readlink -f "$(command -v "$program")")
  while kill -0 "$mpirun_pid" 2>/dev/null && [ "$tries" -lt 600 ]; do
    ready=0
    if catches_usr1 "$mpirun_pid"; then
      for child in $(ps -o pid= --ppid "$mpirun_pid" 2>/dev/null); do
        [ "$(readlink -f "/proc/$child/exe" 2>/dev/null)" = "$program_file" ] || continue
        if catches_usr1 "$child"; then ready=$((ready + 1)); else ready=-1000; fi
      done
    fi
    [ "$ready" -ge 1 ] && break
    tries=$((tries + 1))
    sleep 0.05
  done
  kill -USR1 "$mpirun_pid" 2>/dev/null
  return 0
}

if [ "${VPSCAN_STEP:-}" = merge ]; then
  files=()
  for k in $(seq 1 "$parts"); do files+=("$(part_checkpoint "$k")"); done
  "$merger" merge "${files[@]}" --format "$format" -o "$output"
  status=$?
  if [ "$status" = 0 ]; then
    echo "vpscan: the $parts parts are merged: $output"
  else
    echo "vpscan: the merge failed with status $status (the line above says why)"
  fi
  exit "$status"
fi

if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  if [ -n "${SLURM_JOB_ID:-}" ]; then
    echo "vpscan: run this script (bash $0), do not submit it: it submits the array and the merge job itself" >&2
    exit 2
  fi
  self=$(readlink -f "$0")
  array=$(sbatch --parsable --array="1-$parts" "$self") || exit 1
  array=${array%%;*}
  merge=$(sbatch --parsable --dependency="afterok:$array" --job-name=vpscan-merge --cpus-per-task=1 \
                 --output=vpscan-merge-%j.log --export=ALL,VPSCAN_STEP=merge "$self") || exit 1
  echo "vpscan: submitted the $parts parts as job array $array and their merge as job ${merge%%;*}"
  exit 0
fi

k=$SLURM_ARRAY_TASK_ID
if ! [ "$k" -ge 1 ] 2>/dev/null || [ "$k" -gt "$parts" ]; then
  echo "vpscan: array task $k is not one of the parts 1 to $parts (VPSCAN_PARTS)" >&2
  exit 2
fi
mine=$(part_checkpoint "$k")
# The first run starts the part's checkpoint; every later one resumes it.
if [ -e "$mine" ]; then
  start=(--resume "$mine")
else
  start=(--checkpoint "$mine")
fi

mpirun --bind-to none -n 1 "$program" scan "${scan[@]}" --part "$k/$parts" "${start[@]}" \
  --threads "${SLURM_CPUS_PER_TASK:-1}" --checkpoint-every 300 &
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
  echo "vpscan: part $k/$parts is finished: $mine"
elif [ "$status" = "$stopped_status" ] && [ "$stop" = USR1 ]; then
  echo "vpscan: part $k/$parts stopped by SIGUSR1 with the checkpoint $mine saved (exit status $stopped_status;" \
       "mpirun reports it above as an abort); requeueing job $job"
  scontrol requeue "$job"
elif [ "$status" = "$stopped_status" ]; then
  echo "vpscan: part $k/$parts stopped by SIG$stop with the checkpoint $mine saved; not requeued: submit" \
       "the array again to continue"
else
  echo "vpscan: part $k/$parts ended with status $status${stop:+ after SIG$stop} without a confirmed" \
       "checkpoint; not requeued (the log above says why; $mine, if any, holds the last saved state)"
fi
exit "$status"
