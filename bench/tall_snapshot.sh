#!/bin/sh
# A whole art file to one tall PNG: ombrisk's --tall-snapshot (headless, at
# Presto, the file the only match of its spec) beside ansilove rendering
# the same file, side by side.  The file is the largest of the corpus's
# ANSI folder, or FILE when one is named.  Prints the median of RUNS runs
# (default 5) of each, the picture sizes and the PNG files' sizes.
#
#   bench/tall_snapshot.sh [OMBRISK [FILE]]
#
# OMBRISK defaults to the program of the build folder; the corpus is
# $ZOVAR_CORPUS, or ../shared/corpus beside the source tree.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/bin/ombrisk}
corpus=${ZOVAR_CORPUS:-$here/../../shared/corpus}
runs=${RUNS:-5}

if [ ! -x "$program" ]; then
  echo "tall_snapshot: no program at $program (build first, or name one)" >&2
  exit 2
fi
if ! command -v ansilove >/dev/null 2>&1; then
  echo "tall_snapshot: ansilove is not installed (apt-get install ansilove)" >&2
  exit 2
fi
if [ $# -ge 2 ]; then
  file=$2
else
  # The largest file of the corpus's ANSI folder.
  file=$(ls -S "$corpus/ansi/"* 2>/dev/null | head -n 1 || true)
fi
if [ -z "$file" ] || [ ! -f "$file" ]; then
  echo "tall_snapshot: no art file (set ZOVAR_CORPUS or name a FILE)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The file alone in a folder of its own, under a DOS name.
mkdir "$work/art"
cp "$file" "$work/art/ART.ZVR"

now_ns() { date +%s%N; }

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs "$@" RUNS times and prints the median in milliseconds.
time_runs() {
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now_ns)
    "$@" >/dev/null 2>&1 || true
    end=$(now_ns)
    echo $(( (end - start) / 1000000 ))
    i=$((i + 1))
  done | median
}

ombrisk_ms=$(time_runs "$program" --display=headless --keys='{Enter}' --idle-limit=0 \
  --tall-snapshot="$work/ombrisk.png" "$work/art/ART.ZVR")
ansilove_ms=$(time_runs ansilove -o "$work/ansilove.png" "$work/art/ART.ZVR")

size() { python3 -c 'import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
print("%dx%d" % struct.unpack(">II", head[16:24]))' "$1"; }

echo "File: $(basename "$file"), $(wc -c < "$file") bytes; medians of $runs runs"
printf '%-28s %8s %14s %12s\n' "" "ms" "picture" "PNG bytes"
printf '%-28s %8s %14s %12s\n' "ombrisk --tall-snapshot" "$ombrisk_ms" "$(size "$work/ombrisk.png")" \
  "$(wc -c < "$work/ombrisk.png")"
printf '%-28s %8s %14s %12s\n' "ansilove" "$ansilove_ms" "$(size "$work/ansilove.png")" \
  "$(wc -c < "$work/ansilove.png")"
