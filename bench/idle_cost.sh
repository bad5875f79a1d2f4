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
ticks_per_second=$(getconf CLK_TCK)

if [ ! -x "$program" ]; then
  echo "idle_cost: no program at $program (build first, or name one)" >&2
  exit 2
fi

# User and system CPU ticks of a process, from /proc/PID/stat (the fields
# after the command name, which sits in parentheses).
cpu_ticks() {
  sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# Watches a running process for the given seconds and prints its CPU share.
measure() {
  label=$1 pid=$2
  sleep "${SETTLE:-1}"   # let it draw its screen and settle in its key wait
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  awk -v l="$label" -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-10s %6.2f%% of one core (%d ticks in %d s)\n", l, 100 * t / hz / s, t, s }'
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
