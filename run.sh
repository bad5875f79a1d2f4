#!/usr/bin/env bash
# Sets up what is missing, builds the package and starts tarquell.
# Host options (see --help) are passed on, e.g. ./run.sh --display=terminal
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
# With no desktop and no terminal the program runs headless, showing
# nothing: say so before it starts, unless a display was asked for.
display_asked=no
for arg in "$@"; do
  case $arg in --display=*) display_asked=yes ;; esac
done
if [ $display_asked = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ] &&
   ! { [ -t 0 ] && [ -t 1 ]; }; then
  echo "run.sh: no desktop and no terminal: tarquell runs headless and shows nothing (see --display)" >&2
fi
exec build/bin/tarquell "$@"
