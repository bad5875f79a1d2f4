#!/bin/sh
# Whole art files to tall PNGs: ombrisk's --tall-snapshot (headless, at
# Presto, the file the only match of its spec) beside ansilove rendering
# the same file, for every file of the corpus's ANSI folder, or the FILEs
# named.  For each it prints the medians of RUNS runs (default 5) of each,
# the two taken in turn, the whole run from start to the written file; the
# pictures' heights; the PNG files' sizes; and ombrisk's time and size over
# ansilove's.  ombrisk runs with --tall-snapshot-trim, as archives show a
# piece (ansilove draws only the rows drawn on); the untrimmed picture's
# size is given beside.  The last lines give the largest ratios.
#
#   bench/tall_snapshot.sh [OMBRISK [FILE...]]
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
[ $# -gt 0 ] && shift
if [ $# -eq 0 ]; then
  set -- "$corpus"/ansi/*
  if [ ! -f "$1" ]; then
    echo "tall_snapshot: no art files in $corpus/ansi (set ZOVAR_CORPUS or name FILEs)" >&2
    exit 2
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each file alone in a folder of its own, under a DOS name.
mkdir "$work/art"

now_us() { echo $(( $(date +%s%N) / 1000 )); }

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

height() { python3 -c 'import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
print(struct.unpack(">I", head[20:24])[0])' "$1"; }

ombrisk() {
  out=$1
  shift
  "$program" --display=headless --keys='{Enter}' --idle-limit=0 --tall-snapshot="$out" "$@" \
    "$work/art/ART.ZVR" >/dev/null 2>&1 || true
}

printf '%-14s %9s %9s %6s %8s %8s %10s %10s %6s %10s\n' "File" "ombrisk" "ansilove" "time" \
  "height" "height" "ombrisk" "ansilove" "size" "untrimmed"
printf '%-14s %9s %9s %6s %8s %8s %10s %10s %6s %10s\n' "" "ms" "ms" "ratio" "ombrisk" "ansilove" \
  "bytes" "bytes" "ratio" "bytes"
for file in "$@"; do
  cp "$file" "$work/art/ART.ZVR"
  : > "$work/o" && : > "$work/a"
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now_us); ombrisk "$work/trimmed.png" --tall-snapshot-trim; end=$(now_us)
    echo $((end - start)) >> "$work/o"
    start=$(now_us); ansilove -o "$work/ansilove.png" "$work/art/ART.ZVR" >/dev/null 2>&1 || true; end=$(now_us)
    echo $((end - start)) >> "$work/a"
    i=$((i + 1))
  done
  ombrisk "$work/whole.png"
  o_us=$(median < "$work/o")
  a_us=$(median < "$work/a")
  o_bytes=$(wc -c < "$work/trimmed.png")
  a_bytes=$(wc -c < "$work/ansilove.png")
  awk -v f="$(basename "$file")" -v o="$o_us" -v a="$a_us" -v oh="$(height "$work/trimmed.png")" \
    -v ah="$(height "$work/ansilove.png")" -v ob="$o_bytes" -v ab="$a_bytes" \
    -v wb="$(wc -c < "$work/whole.png")" \
    'BEGIN { printf "%-14s %9.1f %9.1f %6.2f %8d %8d %10d %10d %6.2f %10d\n", f, o / 1000, a / 1000, o / a, oh, ah, ob, ab, ob / ab, wb }'
done | tee "$work/table"
awk 'NR > 0 { if ($4 > t) { t = $4; tf = $1 } if ($9 > s) { s = $9; sf = $1 } }
  END { printf "Largest time ratio: %.2f (%s); largest size ratio: %.2f (%s); medians of %d runs\n", t, tf, s, sf, '"$runs"' }' \
  "$work/table"
