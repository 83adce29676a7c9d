#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite through ctest.
# Needs no display and no audio device: the tests that need a display start their own Xvfb.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUILLMOOR_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"

# The framework stamps __DATE__ and __TIME__ into its objects; without this ccache never hits.
export CCACHE_SLOPPINESS=time_macros

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
