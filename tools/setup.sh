#!/usr/bin/env bash
# Installs the Debian packages the Zovar package needs to build, run and
# test, when they are missing, and configures and builds it in build/.
# Usage: tools/setup.sh [--for-tests]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config zlib1g-dev libsdl2-dev libxmp-dev libpng-dev libdeflate-dev console-data
          libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev)
if [ "${1:-}" = "--for-tests" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pil xvfb xauth xdotool openbox x11-utils tmux xterm imagemagick libvterm-dev libtsm-dev ansilove
               groff-base desktop-file-utils dpkg-dev lintian bash-completion clang clang-tidy clang-format ffmpeg
               emscripten chromium)
fi

tools/install_packages.sh "${packages[@]}"

build_dir=${ZOVAR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZOVAR_CMAKE_ARGS:-}
cmake --build "$build_dir" -j"$(nproc)"
