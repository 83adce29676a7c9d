#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need (and, with --fuzz,
# what the libFuzzer targets need).
# Non-interactive and idempotent; run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source juce-tools
  ableton-link-dev libasio-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libfreetype-dev libfontconfig1-dev libgl-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  xvfb xauth
  libjack-jackd2-dev jackd2
)

# The libFuzzer targets (tools/fuzz.sh) need clang with its fuzzer runtime and the symboliser;
# installed only when asked: tools/setup.sh --fuzz, or QUILLMOOR_SETUP_FUZZ=1.
if [ "${1:-}" = "--fuzz" ] || [ "${QUILLMOOR_SETUP_FUZZ:-0}" = "1" ]; then
  packages+=(clang libclang-rt-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
