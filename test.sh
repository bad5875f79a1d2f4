#!/usr/bin/env bash
# Sets up what is missing, builds the package and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --for-tests
cd "${ZOVAR_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" --timeout 600
