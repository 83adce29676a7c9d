#!/usr/bin/env bash
# Sets up the machine, builds Quillmoor in Release, installs the VST3 bundle into ~/.vst3 and starts
# the standalone program.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUILLMOOR_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
export CCACHE_SLOPPINESS=time_macros

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel --target Quillmoor_VST3 Quillmoor_Standalone

artefacts="$build/Quillmoor_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quillmoor.vst3"
cp -R "$artefacts/VST3/Quillmoor.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quillmoor.vst3"

# The standalone needs a desktop; without one the windowing system cannot start, so stop here.
if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set): the standalone was built at $artefacts/Standalone/Quillmoor"
    echo "but not started. Run it from a desktop session."
    exit 0
fi

exec "$artefacts/Standalone/Quillmoor" "$@"
