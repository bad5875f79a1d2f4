#!/bin/sh
# The CPU a program uses while it waits for a key, on each display: the
# headless one, the terminal one inside tmux and the window one under a
# virtual X server.  Prints the share of one core for each.
#
#   bench/idle_cost.sh [PROGRAM [SECONDS [ARGUMENTS...]]]
#
# PROGRAM defaults to the display test program of the build folder (it
# waits for a key on a full screen; with the argument "cursor" the cursor
# blinks meanwhile); SECONDS (default 10) is how long each display is
# watched; the ARGUMENTS go to the program.  SETTLE (seconds, default 1)
# is how long the program may take to reach its key wait before the
# watching starts.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/bin/display_probe}
seconds=${2:-10}
[ $# -ge 2 ] && shift 2 || shift $#

if [ ! -x "$program" ]; then
  echo "idle_cost: no program at $program (build first, or name one)" >&2
  exit 2
fi

# The processor time a process's threads have had, in nanoseconds, from
# the scheduler's own count (/proc/PID/task/*/schedstat): exact, where the
# user and system times of /proc/PID/stat come in 10 ms ticks, too coarse
# for a share of a few tenths of a percent.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d\n", ns }'
}

# Watches a running process for the given seconds and prints its CPU share.
measure() {
  label=$1 pid=$2
  sleep "${SETTLE:-1}"   # let it draw its screen and settle in its key wait
  before=$(cpu_ns "$pid")
  sleep "$seconds"
  after=$(cpu_ns "$pid")
  awk -v l="$label" -v ns=$((after - before)) -v s="$seconds" \
    'BEGIN { printf "%-10s %6.2f%% of one core (%.1f ms in %d s)\n", l, 100 * ns / 1e9 / s, ns / 1e6, s }'
}

if [ "${IDLE_COST_INNER:-}" = window ]; then
  "$program" --display=window "$@" >/dev/null 2>&1 &
  pid=$!
  measure window "$pid"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  exit 0
fi

# Headless: the clock is emulated, so a key wait jumps straight to the idle
# stop; the share is of the emulated time waited.
start=$(date +%s%N)
"$program" --display=headless --idle-limit=$((seconds * 1000)) "$@" >/dev/null 2>&1 || true
end=$(date +%s%N)
awk -v ns=$((end - start)) -v s="$seconds" \
  'BEGIN { printf "%-10s %6.2f%% (the whole run took %.3f s of real time for %d s waited)\n", "headless", 100 * ns / 1e9 / s, ns / 1e9, s }'

if command -v tmux >/dev/null 2>&1; then
  socket=zovar-idle-$$
  tmux -L "$socket" new-session -d -x 100 -y 30 "exec $program --display=terminal $*"
  pid=$(tmux -L "$socket" display-message -p '#{pane_pid}')
  measure terminal "$pid"
  tmux -L "$socket" kill-server
else
  echo "terminal   skipped: tmux not installed"
fi

if command -v xvfb-run >/dev/null 2>&1; then
  IDLE_COST_INNER=window xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program" "$seconds" "$@"
else
  echo "window     skipped: xvfb-run not installed"
fi
