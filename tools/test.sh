#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite through ctest.
# Needs no display and no audio device: the tests that need a display start their own Xvfb.
# Then the sanitizer pass: the tests labelled "sanitize" (those that use more than one thread, the
# state and file readers, the seeded fuzz tests) built and run again under ThreadSanitizer and
# under AddressSanitizer with UndefinedBehaviorSanitizer, each in its own build folder; and, when
# clang with libFuzzer is installed, every fuzz target for QUILLMOOR_FUZZ_SECONDS (30) seconds.
# Any test failure, sanitizer report or fuzzer finding fails the command.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUILLMOOR_BUILD_DIR:-$root/build}"
# Build jobs and parallel tests: every core unless QUILLMOOR_JOBS says otherwise.
jobs="${QUILLMOOR_JOBS:-$(nproc)}"

bash "$root/tools/setup.sh"

# The framework stamps __DATE__ and __TIME__ into its objects; without this ccache never hits.
export CCACHE_SLOPPINESS=time_macros

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 600)

# One minute of the soak run: one processor driven as a live set, every block checked.
bash "$root/tools/soak.sh" 1

# ---------------------------------------------------------------------------------------------
# Sanitizer pass. Only what the labelled tests need is built; TSan's exit code 66 and the halting
# UBSan make a report fail its test.
fuzz_targets=(state preset skin skin_image mapping)
sanitize_targets=(quillmoor_engine_tests quillmoor_look_tests quillmoor_fuzz_seeds)
for target in "${fuzz_targets[@]}"; do sanitize_targets+=("quillmoor_fuzz_replay_$target"); done

export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for sanitizer in thread address,undefined; do
  dir="$build-${sanitizer%%,*}"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_SANITIZE="$sanitizer" \
    -DQUILLMOOR_BUILD_BENCHMARKS=OFF
  cmake --build "$dir" --parallel "$jobs" --target "${sanitize_targets[@]}"
  (cd "$dir" && ctest -L sanitize --output-on-failure --parallel "$jobs" --timeout 600)
done

# ---------------------------------------------------------------------------------------------
# Fuzzing, when clang and its libFuzzer runtime are there (tools/setup.sh --fuzz installs them).
fuzzer_runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
if [ -f "$fuzzer_runtime" ]; then
  for target in "${fuzz_targets[@]}"; do
    QUILLMOOR_FUZZ_BUILD_DIR="$build-fuzz" QUILLMOOR_BUILD_JOBS="$jobs" bash "$root/tools/fuzz.sh" "$target" "${QUILLMOOR_FUZZ_SECONDS:-30}"
  done
else
  echo "clang with libFuzzer is not installed: the fuzz targets did not run (tools/setup.sh --fuzz)"
fi
