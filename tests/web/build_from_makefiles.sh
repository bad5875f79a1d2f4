#!/usr/bin/env bash
# web/build.sh from a native tree made with CMake's default generator
# (Unix Makefiles), as `cmake -S . -B build` makes it: the page builds, its
# tools taken from that tree.
#   tests/web/build_from_makefiles.sh WORK OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
out=$2
native=$work/native-makefiles
rm -rf "$native" "$out"
cmake -S "$root" -B "$native" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DZOVAR_BENCH=OFF >/dev/null
status=0
ZOVAR_NATIVE_BUILD=$native ZOVAR_WEB_WORK=$work "$root/web/build.sh" "$out" || status=$?
[ "$status" = 77 ] && exit 77
[ "$status" = 0 ] || { echo "web/build.sh failed with status $status" >&2; exit 1; }
for file in index.html page.js zovar.js zovar.wasm zovar.wasm.gz data/mo-zovar.dat data/SAMPLE.ZVR; do
  [ -s "$out/$file" ] || { echo "the page lacks $file" >&2; exit 1; }
done
[ -f "$native/Makefile" ] && [ ! -f "$native/build.ninja" ] || { echo "the native tree changed generator" >&2; exit 1; }
echo "the page built from a Makefiles tree"
