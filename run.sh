#!/usr/bin/env bash
# Sets up what is missing, builds the package and starts tarquell.
# Host options (see --help) are passed on, e.g. ./run.sh --display=terminal
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
exec build/bin/tarquell "$@"
