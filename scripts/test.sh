#!/usr/bin/env bash
# Command 2: install what the build needs, build everything and run the whole
# test suite through CTest.
#   scripts/test.sh            (build tree: build/)
#   ORV_BUILD_DIR=dir scripts/test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$here/build}"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
