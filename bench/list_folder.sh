#!/bin/sh
# How long ombrisk takes to list a big folder: the time from start to the
# end of a headless run that lists DIR/*.ZVR and leaves at once with Esc.
# Prints the median of RUNS runs (default 5) for each size and kind of
# folder, and the time per file.
#
#   bench/list_folder.sh [OMBRISK [SIZES...]]
#
# OMBRISK defaults to the program of the build folder; SIZES (default
# "100000 500000") are the numbers of files.  KINDS (default "plain cafe
# mixed") are the kinds of folder, each of SIZE files:
#   plain  names as an art collection has them, ART00000.ZVR and on;
#   cafe   the same with one of them named café.zvr, whose byte above 127
#          leaves the names in no order to sort by;
#   mixed  names of punctuation, letters, digits and bytes above 127.
# The folders are made in a temporary folder and removed afterwards.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/bin/ombrisk}
[ $# -ge 1 ] && shift
sizes=${*:-100000 500000}
kinds=${KINDS:-plain cafe mixed}
runs=${RUNS:-5}

if [ ! -x "$program" ]; then
  echo "list_folder: no program at $program (build first, or name one)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

printf '%-10s %-8s %12s %14s\n' "files" "kind" "seconds" "us per file"
for size in $sizes; do
  for kind in $kinds; do
    folder=$work/f$size$kind
    mkdir "$folder"
    # The names are made in one process, the same ones on every run.
    python3 -c 'import os, random, sys
folder, size, kind = os.fsencode(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
if kind == "mixed":
    alphabet = b"!#$%&()+,-;=@[]^_{}~0123456789ABCXYZ" + bytes(range(0x80, 0x100))
    pick = random.Random(1)
    names = set()
    while len(names) < size:
        names.add(bytes(pick.choice(alphabet) for _ in range(pick.randint(3, 8))) + b".ZVR")
else:
    names = [b"ART%05d.ZVR" % i for i in range(size - 1 if kind == "cafe" else size)]
    if kind == "cafe":
        names.append("café.zvr".encode())
for name in names:
    open(os.path.join(folder, name), "wb").close()' "$folder" "$size" "$kind"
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
    awk -v n="$size" -v k="$kind" -v t="$median" \
      'BEGIN {printf "%-10d %-8s %12.3f %14.2f\n", n, k, t / 1e9, t / 1e3 / n}'
    rm -rf "$folder"
  done
done
