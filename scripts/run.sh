#!/usr/bin/env bash
# Command 1: install what the build needs, build, install the programs and
# libraries into a prefix, register the in-process servers into the user's
# registry hive, then run the suite's main job.
#   scripts/run.sh                      (prefix: ~/.local/opt/orvsigner)
#   ORV_PREFIX=/some/where scripts/run.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$here/build-release}"
prefix="${ORV_PREFIX:-$HOME/.local/opt/orvsigner}"

bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --install "$build"

# Register every in-process server that was installed.
shopt -s nullglob
for server in "$prefix"/lib*/orvsigner/Orv*.so; do
  "$prefix/bin/orv-regsvr" /s "$server"
  echo "registered $(basename "$server")"
done

# The main job: what the suite can do today. The certificates the user can
# sign with are those in the "MY" store.
echo "OrvSigner installed in $prefix"
if [ -x "$prefix/bin/orv-certutil" ]; then
  echo "Certificates in your \"MY\" store:"
  "$prefix/bin/orv-certutil" list MY || true
fi
