#!/bin/sh
# How fast --record writes a headless run, and how big the files are: the
# wall time of each run on one core (taskset), the run's own clock, the
# speed over real time and the size of the file.
#
#   bench/record_speed.sh [BUILD_BIN [RUNS]]
#
# BUILD_BIN defaults to build/bin; each case is run RUNS times (default 3)
# and the fastest run is shown, beside the goals where there are some.  The ombrisk case draws a 17 KB file of the
# corpus (NAUWH-VN.ANS, found through ZOVAR_CORPUS or ../shared/corpus) at
# Allegro in 80x25, and is skipped without it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
runs=${2:-3}
corpus=${ZOVAR_CORPUS:-$here/../../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$bin/picintro" ]; then
  echo "record_speed: no programs in $bin (build first)" >&2
  exit 2
fi
one_core=""
if command -v taskset >/dev/null 2>&1; then one_core="taskset -c 0"; fi

# case NAME PROGRAM FILE [OPTIONS...]: runs the program headless from the
# folder of the programs, recording to FILE in the work folder.
case_() {
  name=$1 program=$2 file=$work/$3
  shift 3
  best=""
  for _ in $(seq "$runs"); do
    rm -f "$file"
    start=$(date +%s%N)
    (cd "$bin" && $one_core "./$program" --display=headless --record="$file" --dump="$work/dump.json" "$@" \
       >/dev/null 2>"$work/stderr") || true
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  clock=$(sed 's/.*"time_ms":\([0-9]*\).*/\1/' "$work/dump.json")
  size=$(stat -c %s "$file")
  awk -v n="$name" -v w="$best" -v c="$clock" -v s="$size" -v gw="${goal_ms:-}" -v gs="${goal_kb:-}" 'BEGIN {
    goal = ""
    if (gw != "") goal = goal sprintf("  under %.1f s: %s", gw / 1000, w < gw ? "yes" : "NO")
    if (gs != "") goal = goal sprintf("  under %d KB: %s", gs, s / 1024 < gs ? "yes" : "NO")
    printf "%-34s %7.2f s wall  %6.1f s run  %5.1fx real time  %8.0f KB%s\n", n, w / 1000, c / 1000, c / w, s / 1024, goal }'
  goal_ms="" goal_kb=""
  if [ -s "$work/stderr" ]; then sed 's/^/    /' "$work/stderr"; fi
}

echo "--record, headless, on one core (fastest of $runs runs):"
goal_ms=1500 goal_kb=1024
case_ "picintro to .mp4" picintro intro.mp4
goal_ms=4000
case_ "musintro to .webm" musintro intro.webm
case_ "musintro to .mp4" musintro intro.mp4
case_ "musintro to .mkv (lossless)" musintro intro.mkv
case_ "tarquell start-up to .gif" tarquell start.gif --stop-at=15000
if [ -f "$corpus/ansi/NAUWH-VN.ANS" ]; then
  mkdir -p "$work/art"
  cp "$corpus/ansi/NAUWH-VN.ANS" "$work/art/NAUWH-VN.ZVR"
  art="C:$(printf '%s' "$work/art" | tr / '\\')\\*.ZVR"
  goal_kb=2048
  case_ "ombrisk, 17 KB at Allegro to .mp4" ombrisk drawing.mp4 "--keys={F2}{Right}{Enter}{Enter}" \
    --idle-limit=30000 "$art"
else
  echo "ombrisk drawing: skipped (no corpus at $corpus)"
fi
