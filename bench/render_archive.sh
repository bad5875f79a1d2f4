#!/bin/sh
# A whole archive of art to PNGs: ombrisk's render mode (--render, every
# core) beside ansilove run over the same files by xargs -P with as many
# jobs, on a generated archive of COUNT files (default 10000) in folders
# of 500: the corpus's ANSI pieces copied in turn under names of their own,
# so the archive holds the corpus's kinds at the sizes real archives have
# (or, without the corpus, generated pieces of 1 to 200 KB).  It prints
# each one's time and files a second, their ratio, the time of a second
# render with nothing changed (every piece skipped), and checks that the
# render's pictures of SAMPLE pieces (default 20) are byte for byte those
# of one-file --tall-snapshot runs, but for the settings chunk.
#
#   bench/render_archive.sh [OMBRISK]
#   COUNT=10000 JOBS=8 SAMPLE=20 bench/render_archive.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/bin/ombrisk}
corpus=${ZOVAR_CORPUS:-$here/../../shared/corpus}
count=${COUNT:-10000}
jobs=${JOBS:-$(nproc)}
sample=${SAMPLE:-20}

if [ ! -x "$program" ]; then
  echo "render_archive: no program at $program (build first, or name one)" >&2
  exit 2
fi
if ! command -v ansilove >/dev/null 2>&1; then
  echo "render_archive: ansilove is not installed (apt-get install ansilove)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/archive" "$count" "$corpus/ansi" <<'PY'
import os, random, sys
root, count, corpus = sys.argv[1], int(sys.argv[2]), sys.argv[3]
pieces = []
if os.path.isdir(corpus):
    for name in sorted(os.listdir(corpus)):
        with open(os.path.join(corpus, name), "rb") as f:
            pieces.append((os.path.splitext(name)[1] or ".ANS", f.read()))
rng = random.Random(1)
def generated():
    size = int(min(200_000, max(1000, rng.lognormvariate(9.3, 1.0))))
    out = bytearray()
    while len(out) < size:
        out += b"\x1b[%d;%dm" % (30 + rng.randrange(8), 40 + rng.randrange(8))
        out += bytes(rng.choice(b"\xb0\xb1\xb2\xdb\xdc\xdf ") for _ in range(rng.randrange(1, 12)))
        if rng.random() < 0.08:
            out += b"\r\n"
    return ".ANS", bytes(out)
for i in range(count):
    folder = os.path.join(root, "pack%03d" % (i // 500))
    os.makedirs(folder, exist_ok=True)
    ext, data = pieces[i % len(pieces)] if pieces else generated()
    with open(os.path.join(folder, "P%05d%s" % (i, ext)), "wb") as f:
        f.write(data)
PY
bytes=$(du -sk "$work/archive" | cut -f1)
echo "archive: $count files, $bytes KB, $jobs jobs, on $(nproc) cores"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

cd "$work"
start=$(now_ms)
"$program" --render=out --jobs="$jobs" --quiet archive > render.txt || true
end=$(now_ms)
o_ms=$((end - start))
cat render.txt

find archive -type f | sort > list
mkdir ansilove
start=$(now_ms)
# shellcheck disable=SC2016
xargs -P "$jobs" -n 1 sh -c 'ansilove -q -o "ansilove/$(echo "$0" | tr / _).png" "$0" >/dev/null 2>&1 || true' \
  < list
end=$(now_ms)
a_ms=$((end - start))

start=$(now_ms)
"$program" --render=out --jobs="$jobs" --quiet archive > again.txt || true
end=$(now_ms)
s_ms=$((end - start))

rate() { awk -v n="$count" -v ms="$1" 'BEGIN { printf "%.0f", n * 1000 / ms }'; }
printf '%-30s %9s %9s\n' "" "seconds" "files/s"
printf '%-30s %9.2f %9s\n' "ombrisk --render" "$(echo "$o_ms" | awk '{print $1/1000}')" "$(rate "$o_ms")"
printf '%-30s %9.2f %9s\n' "ansilove, xargs -P $jobs" "$(echo "$a_ms" | awk '{print $1/1000}')" "$(rate "$a_ms")"
printf '%-30s %9.2f   (%s)\n' "ombrisk again, all skipped" "$(echo "$s_ms" | awk '{print $1/1000}')" \
  "$(cat again.txt)"
awk -v o="$o_ms" -v a="$a_ms" 'BEGIN { printf "ombrisk / ansilove: %.2f\n", o / a }'

# The render's pictures against one-file runs of the same pieces.
same=0
differ=0
for piece in $(awk -v n="$sample" -v c="$count" 'BEGIN { srand(7); for (i = 0; i < n; i++) print int(rand() * c) }'); do
  path=$(sed -n "$((piece + 1))p" list)
  "$program" --display=headless --keys='{Enter}' --idle-limit=0 --scrollback=1000000 \
    --tall-snapshot="$work/one.png" --tall-snapshot-trim "$path" >/dev/null 2>&1 || true
  if python3 - "out/$path.png" "$work/one.png" <<'PY'
import struct, sys
def chunks(path):
    data = open(path, "rb").read()
    at, out = 8, b""
    while at < len(data):
        (n,) = struct.unpack(">I", data[at:at + 4])
        chunk = data[at:at + 12 + n]
        if not (chunk[4:8] == b"tEXt" and chunk[8:].startswith(b"Render settings\0")):
            out += chunk
        at += 12 + n
    return out
sys.exit(0 if chunks(sys.argv[1]) == chunks(sys.argv[2]) else 1)
PY
  then same=$((same + 1)); else differ=$((differ + 1)); echo "differs: $path"; fi
done
echo "pictures as one-file runs make them: $same of $((same + differ))"
