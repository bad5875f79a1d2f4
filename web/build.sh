#!/usr/bin/env bash
# Builds the package as a web page: a static folder (index.html, the page's
# script and style, the module's JavaScript glue and WebAssembly, the
# package's sample art and module) that any static web server can serve.
#
#   web/build.sh [OUT]      (default: build-web/site)
#
# The page is the root project configured with emcmake.  Its assets are
# built by the package's own tools, which run on the host, so a native
# build of the package provides them: ZOVAR_NATIVE_BUILD names one (made
# with any generator), otherwise one is made in build-web/native; only its
# tools are built.  Needs Debian's emscripten (tools/setup.sh installs
# it).  libxmp is built for
# WebAssembly from Debian's own source package, fetched through a private
# list of package sources under build-web/apt (the system's lists are left
# alone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-build-web/site}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=${ZOVAR_WEB_WORK:-$root/build-web}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# Debian's emscripten finds its JavaScript tools (acorn, terser) among
# Debian's node modules, where the installed node may not look.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# What the build needs from Debian, installed when missing (as root, or
# through sudo), as tools/setup.sh installs the native build's packages.
packages=(emscripten dpkg-dev cmake ninja-build g++ pkg-config zlib1g-dev libsdl2-dev libxmp-dev libpng-dev
  console-data libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libgtest-dev
  libgmock-dev python3)
# A failed install is not fatal here: what is still missing is named below.
"$root/tools/install_packages.sh" "${packages[@]}" || true

# Without emscripten the page cannot be built: say so, and exit with the
# code the test suite counts as skipped.
for tool in emcc emcmake emconfigure emmake dpkg-source; do
  command -v "$tool" >/dev/null || { echo "web/build.sh: skipped: $tool not found (tools/setup.sh --for-tests installs it)" >&2; exit 77; }
done

# The host's tools, from a native build of any generator: a tree that is
# not configured yet is configured with Ninja.
native=${ZOVAR_NATIVE_BUILD:-$work/native}
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOVAR_BENCH=OFF >/dev/null
fi
cmake --build "$native" --target zovar_host_tools >/dev/null
native=$(cd "$native" && pwd)

# libxmp from Debian's source package, built once.
xmp_prefix=$work/libxmp-wasm
if [ ! -f "$xmp_prefix/lib/libxmp.a" ]; then
  apt_dir=$work/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt_dir/sources.list"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1)
  if [ "$(id -u)" -eq 0 ]; then apt_options+=(-o APT::Sandbox::User=root); fi
  echo "Fetching Debian's libxmp source package"
  apt-get "${apt_options[@]}" update -q >/dev/null
  rm -rf "$apt_dir/source" && mkdir -p "$apt_dir/source"
  (cd "$apt_dir/source" && apt-get "${apt_options[@]}" source -q libxmp >/dev/null)
  xmp_source=$(find "$apt_dir/source" -maxdepth 1 -type d -name 'libxmp-*' | head -n 1)
  [ -n "$xmp_source" ] || { echo "web/build.sh: the libxmp source package did not unpack" >&2; exit 1; }
  echo "Building libxmp for WebAssembly"
  (cd "$xmp_source" &&
    emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
      --prefix="$xmp_prefix" CFLAGS=-O2 >"$work/libxmp-configure.log" 2>&1 &&
    emmake make -j"$(nproc)" >"$work/libxmp-make.log" 2>&1 &&
    emmake make install >>"$work/libxmp-make.log" 2>&1) ||
    { echo "web/build.sh: libxmp did not build (see $work/libxmp-*.log)" >&2; exit 1; }
fi

# The module: the root project, configured with emcmake.
wasm=$work/wasm
# A tree configured from another source folder (web/ alone, as the page
# was once built) is made anew.
if [ -f "$wasm/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$wasm/CMakeCache.txt"; then
  rm -rf "$wasm"
fi
emcmake cmake -S "$root" -B "$wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZOVAR_HOST_TOOLS="$native/zovar-host-tools.cmake" -DZOVAR_XMP_PREFIX="$xmp_prefix" >/dev/null
cmake --build "$wasm" --target zovar musintro_module

# The site.
mkdir -p "$out/data"
cp "$wasm/bin/zovar.js" "$wasm/bin/zovar.wasm" "$out/"
cp "$root"/web/site/* "$out/"
cp "$root/tests/ombrisk/fixtures/SAMPLE.ZVR" "$out/data/SAMPLE.ZVR"
cp "$wasm/bin/mo-zovar.dat" "$out/data/mo-zovar.dat"
# A gzip -9 copy beside each file a server should send compressed, for
# web/serve.sh and for static hosts that serve precompressed files.
for file in "$out"/*.wasm "$out"/*.js "$out"/*.html "$out"/*.css; do
  gzip -9nkf "$file"
done
echo "The page is in $out"
