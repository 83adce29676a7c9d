#!/usr/bin/env bash
# Runs one libFuzzer target: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of: state preset skin skin_image mapping (tests/fuzz/CMakeLists.txt).
#
# Builds the clang build with QUILLMOOR_FUZZ in its own folder (build-fuzz/, or
# QUILLMOOR_FUZZ_BUILD_DIR), writes the seed corpus from the fixtures and resources, and fuzzes
# with the seeds and the saved reproducers (tests/fixtures/fuzz/TARGET) for SECONDS. New inputs
# collect in build-fuzz/fuzz/corpus/TARGET, and an input that breaks a promise or crashes is saved
# under build-fuzz/fuzz/artifacts/TARGET/. QUILLMOOR_FUZZ_WORKERS (default 1) runs that many
# worker processes (libFuzzer's -fork); -ignore_crashes=1 keeps them going past a finding.
# Exits non-zero when the fuzzer found something. Needs clang: tools/setup.sh --fuzz installs it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ $# -lt 2 ]; then
  echo "usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi

target=$1
seconds=$2
shift 2
build="${QUILLMOOR_FUZZ_BUILD_DIR:-$root/build-fuzz}"
workers="${QUILLMOOR_FUZZ_WORKERS:-1}"

if ! command -v clang++ >/dev/null; then
  echo "tools/fuzz.sh needs clang and its libFuzzer: run tools/setup.sh --fuzz" >&2
  exit 2
fi

export CCACHE_SLOPPINESS=time_macros

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_FUZZ=ON
fi
cmake --build "$build" --target "quillmoor_fuzz_$target" quillmoor_fuzz_seeds \
  ${QUILLMOOR_BUILD_JOBS:+--parallel "$QUILLMOOR_BUILD_JOBS"}

work="$build/fuzz"
corpus="$work/corpus/$target"
artifacts="$work/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
# Seeds of their own for each target, so that runs of several targets at once never meet.
seeds="$work/seeds-$target"
"$build/tests/fuzz/quillmoor_fuzz_seeds" "$root/tests/fixtures" "$root/resources" "$seeds"

inputs=("$corpus" "$seeds/$target")
if [ -d "$root/tests/fixtures/fuzz/$target" ]; then
  inputs+=("$root/tests/fixtures/fuzz/$target")
fi

# Leaks are looked for at exit only: the framework's string pool grows as inputs bring new names,
# which would make libFuzzer re-run most inputs to look for a leak.
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -detect_leaks=0 -print_final_stats=1
  -artifact_prefix="$artifacts/")
if [ "$workers" -gt 1 ]; then
  options+=(-fork="$workers")
fi

# Undefined behaviour and leaks stop the run like a crash; symbolised stacks in the reports.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

exec "$build/tests/fuzz/quillmoor_fuzz_$target" "${options[@]}" "$@" "${inputs[@]}"
