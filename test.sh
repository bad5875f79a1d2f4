#!/usr/bin/env bash
# Sets up what is missing, builds the package and runs every test.
# ZOVAR_BUILD_DIR: the build folder (default build/); ZOVAR_CMAKE_ARGS:
# more arguments for cmake; ZOVAR_CTEST_ARGS: more arguments for ctest
# (-LE e2e leaves the end-to-end tests out).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --for-tests
cd "${ZOVAR_BUILD_DIR:-build}"
# shellcheck disable=SC2086
ctest --output-on-failure -j"$(nproc)" --timeout 600 ${ZOVAR_CTEST_ARGS:-}
