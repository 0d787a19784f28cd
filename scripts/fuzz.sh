#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz_*) for a bounded time; fails when any
# target finds a crash, a leak, a time-out or undefined behaviour, or was not
# built.
#
#   scripts/fuzz.sh                 all targets, ORV_FUZZ_TOTAL_SECONDS (default 180) in all
#   scripts/fuzz.sh fuzz_crl ...    only the targets named
#
# Environment:
#   ORV_FUZZ_TOTAL_SECONDS  time of the whole pass, shared evenly by the targets (default 180)
#   ORV_FUZZ_SECONDS        seconds per target instead (-max_total_time)
#   ORV_FUZZ_BUILD_DIR      build tree, default build/ beside the sources
#
# The targets live in the checking tree that the test command builds
# (scripts/sanitize-build.sh: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, every library instrumented for coverage), so the
# suite is compiled once for both; this script brings that tree up to date
# first (nothing to do after scripts/test.sh). Seeds come from each target's
# corpus folder: <build>/fuzz-corpus/<target>/ (made at build time), else the
# fuzz/corpus folder beside the target's sources. Findings are kept under
# <build>/fuzz-runs/<target>/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_FUZZ_BUILD_DIR:-$here/build}"
total="${ORV_FUZZ_TOTAL_SECONDS:-180}"
for value in "$total" "${ORV_FUZZ_SECONDS:-0}"; do
  case "$value" in ''|*[!0-9]*) echo "fuzz.sh: ORV_FUZZ_TOTAL_SECONDS and ORV_FUZZ_SECONDS must be whole numbers" >&2; exit 2;; esac
done

command -v clang >/dev/null && command -v clang++ >/dev/null || { echo "fuzz.sh: clang not found" >&2; exit 1; }
mkdir -p "$build"
bash "$here/scripts/sanitize-build.sh" "$build" >"$build/fuzz-build.log" 2>&1 || {
  tail -n 60 "$build/fuzz-build.log" >&2; echo "fuzz.sh: the checking tree does not build" >&2; exit 1; }

# Every target whose name starts with fuzz_.
mapfile -t all < <(cmake --build "$build" --target help | sed -n 's/^\(\.\.\. \)\{0,1\}\(fuzz_[A-Za-z0-9_]*\)\(:.*\)\{0,1\}$/\2/p' | sort -u)
if [ "$#" -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi
if [ "${#targets[@]}" -eq 0 ]; then echo "fuzz.sh: no fuzz_* targets (is the tree built with clang?)" >&2; exit 1; fi
seconds="${ORV_FUZZ_SECONDS:-}"
if [ -z "$seconds" ] || [ "$seconds" = 0 ]; then
  seconds=$(( total / ${#targets[@]} ))
  [ "$seconds" -ge 5 ] || seconds=5
fi
echo "fuzz.sh: ${#targets[@]} targets, ${seconds}s each: ${targets[*]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
  exe="$(find "$build" -type f -name "$t" -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)"
  if [ -z "$exe" ]; then echo "fuzz.sh: $t was not built" >&2; failed+=("$t"); continue; fi
  rel="$(dirname "${exe#"$build"/}")"
  seeds=()
  # The target sits in its module's build folder or in the module's fuzz/
  # folder; its seeds sit beside its sources either way.
  for d in "$build/fuzz-corpus/$t" "$here/$rel/fuzz/corpus/$t" "$here/$rel/fuzz/corpus" \
           "$here/$rel/corpus/$t" "$here/$rel/corpus"; do
    if [ -d "$d" ]; then seeds=("$d"); break; fi
  done
  work="$build/fuzz-runs/$t"
  rm -rf "$work"; mkdir -p "$work/corpus"
  echo "== $t: ${seconds}s, seeds ${seeds[*]:-none}"
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1; then
    tail -n 60 "$work/log" >&2
    echo "fuzz.sh: $t FAILED (log and artifacts in $work)" >&2
    failed+=("$t")
  else
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+.*DONE)' "$work/log" || true
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then echo "fuzz.sh: failures: ${failed[*]}" >&2; exit 1; fi
echo "fuzz.sh: all targets ran clean"
