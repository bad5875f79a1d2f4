#!/bin/sh
# How long ombrisk takes to list a big folder: the time from start to the
# end of a headless run that lists DIR/*.ZVR and leaves at once with Esc,
# for folders of 10000, 30000 and 200000 files.  Prints the median of RUNS
# runs (default 5) for each size and the time per file.
#
#   bench/list_folder.sh [OMBRISK [SIZES...]]
#
# OMBRISK defaults to the program of the build folder; SIZES (default
# "10000 30000 200000") are the numbers of files.  The folders are made
# in a temporary folder and removed afterwards.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/bin/ombrisk}
[ $# -ge 1 ] && shift
sizes=${*:-10000 30000 200000}
runs=${RUNS:-5}

if [ ! -x "$program" ]; then
  echo "list_folder: no program at $program (build first, or name one)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

printf '%-10s %12s %14s\n' "files" "seconds" "us per file"
for size in $sizes; do
  folder=$work/f$size
  mkdir "$folder"
  # Names as an art collection has them, made in one process.
  python3 -c 'import os, sys
for i in range(int(sys.argv[2])):
    open(os.path.join(sys.argv[1], "ART%05d.ZVR" % i), "w").close()' "$folder" "$size"
  times=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now_ns)
    "$program" --display=headless '--keys={Esc}' "$folder/*.ZVR" >/dev/null
    end=$(now_ns)
    times="$times $((end - start))"
    i=$((i + 1))
  done
  median=$(printf '%s\n' $times | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  awk -v n="$size" -v t="$median" 'BEGIN {printf "%-10d %12.3f %14.2f\n", n, t / 1e9, t / 1e3 / n}'
  rm -rf "$folder"
done
