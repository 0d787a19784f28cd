#!/usr/bin/env bash
# Configures and builds the one checking tree: AddressSanitizer and
# UndefinedBehaviorSanitizer at -O1, the tests, and (with clang) the libFuzzer
# targets beside them. The test command and the fuzzing pass both use it, so
# CI compiles the suite once.
#   scripts/sanitize-build.sh [build-dir] [extra cmake arguments...]   (default: build/)
# Environment: CC and CXX choose the compilers; by default clang when it is
# installed (the fuzz targets need it), else the system's compilers without
# fuzz targets.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
[ "$#" -gt 0 ] && shift
compilers=()
fuzz=OFF
if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1; then
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fuzz=ON
elif [[ "$(basename "${CXX:-c++}")" == clang* ]]; then
  fuzz=ON
fi
# -O1 keeps the sanitizers' reports exact and runs the tests several times
# faster than -O0; line tables are enough for their stack traces and keep the
# objects small. Any compiler warning fails this build (ORV_WERROR).
bash "$here/scripts/build.sh" "$build" "${compilers[@]}" \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
  -DORV_SANITIZE=ON -DORV_FUZZ="$fuzz" -DORV_BUILD_TESTS=ON -DORV_WERROR=ON "$@"
