#!/usr/bin/env bash
# Runs the soak: one processor driven as a long live set for MINUTES minutes (fractions allowed),
# with a private home folder, and prints what it processed and what it found. Exits non-zero when
# a check failed.
#
#   tools/soak.sh MINUTES [--sanitize address|thread] [--seed N]
#
# Plain, it builds the soak in the usual build folder; with --sanitize, in a build folder of its
# own (build-soak-address or build-soak-thread) with AddressSanitizer and UndefinedBehaviorSanitizer,
# or ThreadSanitizer. A sanitizer report fails the run.
set -euo pipefail

usage() { echo "usage: $0 MINUTES [--sanitize address|thread] [--seed N]" >&2; exit 2; }

[ $# -ge 1 ] || usage
minutes="$1"; shift
sanitize=""
seed=""
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) [ $# -ge 2 ] || usage; sanitize="$2"; shift 2 ;;
        --seed) [ $# -ge 2 ] || usage; seed="$2"; shift 2 ;;
        *) usage ;;
    esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_SLOPPINESS=time_macros

case "$sanitize" in
    "")
        build="${QUILLMOOR_BUILD_DIR:-$root/build}"
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
        ;;
    address|thread)
        build="$root/build-soak-$sanitize"
        flags="address,undefined"
        [ "$sanitize" = thread ] && flags="thread"
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_SANITIZE="$flags" \
            -DQUILLMOOR_BUILD_TESTS=OFF -DQUILLMOOR_BUILD_BENCHMARKS=OFF >/dev/null
        ;;
    *) usage ;;
esac

cmake --build "$build" --parallel --target quillmoor_soak

seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
home=$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-soak-XXXXXX")
trap 'rm -rf "$home"' EXIT

# Any sanitizer report ends the run with a failure.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=66${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=66${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$build/tools/soak/quillmoor_soak" "$seconds" $seed
