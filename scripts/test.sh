#!/usr/bin/env bash
# Command 2: install what the build needs, build everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize-build.sh)
# and run the whole test suite through CTest under them.
#   scripts/test.sh            (build tree: build/)
#   ORV_BUILD_DIR=dir scripts/test.sh [extra cmake arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$here/build}"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/sanitize-build.sh" "$build" "$@"
cd "$build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --output-on-failure -j "$(nproc)" --timeout 900
