#!/usr/bin/env bash
# A single-node Slurm cluster of its own for the tests: munged, slurmctld and slurmd on this
# machine, listening on loopback only, with every file (key, sockets, state, spool, logs,
# slurm.conf) in DIR.
#   slurm_cluster.sh start DIR CPUS   prints SLURM_CONF=DIR/slurm.conf once the node is idle;
#                                     on any failure prints the daemons' logs and exits 1
#   slurm_cluster.sh stop DIR         cancels the jobs, stops the daemons and waits for them
set -uo pipefail
cmd=${1:?start or stop}
dir=$(cd "${2:?folder}" && pwd)
export SLURM_CONF=$dir/slurm.conf
user=$(id -un)
host=$(hostname -s)

logs() {
  for f in "$dir"/log/*.log "$dir"/munge/munged.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 60 "$f"; }
  done
}

fail() {
  echo "slurm_cluster: $*"
  logs
  stop_all
  exit 1
}

# The pid in a pid file, if that process is still running (and not a zombie).
running_pid() {
  local pid
  pid=$(cat "$1" 2>/dev/null) || return 1
  [ -n "$pid" ] && [ -e "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null &&
    echo "$pid"
}

free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    ss -ltnH "sport = :$port" 2>/dev/null | grep -q . || { echo "$port"; return 0; }
  done
  return 1
}

stop_all() {
  if [ -f "$SLURM_CONF" ] && running_pid "$dir/slurmctld.pid" >/dev/null; then
    scancel --user="$user" >/dev/null 2>&1
    scontrol shutdown >/dev/null 2>&1
  fi
  for name in slurmctld slurmd; do
    for _ in $(seq 100); do
      running_pid "$dir/$name.pid" >/dev/null || break
      sleep 0.1
    done
    if pid=$(running_pid "$dir/$name.pid"); then kill -KILL "$pid" 2>/dev/null; fi
  done
  if [ -S "$dir/munge/munge.socket" ]; then
    munged --stop --socket="$dir/munge/munge.socket" >/dev/null 2>&1
  fi
  for _ in $(seq 50); do
    running_pid "$dir/munge/munged.pid" >/dev/null || break
    sleep 0.1
  done
  if pid=$(running_pid "$dir/munge/munged.pid"); then kill -KILL "$pid" 2>/dev/null; fi
  return 0
}

if [ "$cmd" = stop ]; then
  stop_all
  exit 0
fi
[ "$cmd" = start ] || { echo "slurm_cluster: start or stop"; exit 2; }
cpus=${3:?cpus}

mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log" || fail "cannot make folders in $dir"
chmod 755 "$dir" "$dir/munge"
# A key of this cluster's own; munged insists that only its owner can read it.
head -c 1024 /dev/urandom >"$dir/munge/munge.key" && chmod 400 "$dir/munge/munge.key" ||
  fail "cannot write the munge key"
munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
  --seed-file="$dir/munge/munged.seed" || fail "munged did not start"
munge -n -S "$dir/munge/munge.socket" | unmunge -S "$dir/munge/munge.socket" >/dev/null ||
  fail "munge cannot encode and decode a credential"

ctld_port=$(free_port) && slurmd_port=$(free_port) || fail "no free port"
[ "$ctld_port" != "$slurmd_port" ] || slurmd_port=$((ctld_port + 1))
cat >"$SLURM_CONF" <<CONF
ClusterName=vesktest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
# Bind to the loopback address the names resolve to, not to every address of the machine.
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
# The node is what this file says, whatever the machine has.
SlurmdParameters=config_overrides
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -i || fail "slurmctld did not start"
slurmd -N "$host" || fail "slurmd did not start"
for _ in $(seq 300); do
  state=$(sinfo -h -N -o %T 2>/dev/null)
  [ "$state" = idle ] && { echo "SLURM_CONF=$SLURM_CONF"; exit 0; }
  running_pid "$dir/slurmctld.pid" >/dev/null || fail "slurmctld stopped"
  running_pid "$dir/slurmd.pid" >/dev/null || fail "slurmd stopped"
  sleep 0.1
done
fail "the node did not become idle in 30 s (state: ${state:-none})"
