#!/usr/bin/env bash
# Smoke test of the standalone program on a private X server: it must open its window with the
# product's editor in it, close when the window is asked to close (as a desktop's close button
# does), and exit cleanly in time.
#
#   standalone_smoke.sh STANDALONE_PROGRAM X11WINDOW_HELPER
#
# The program gets its own X server, its own HOME and no audio device. The framework's standalone
# cannot start without a display at all (it crashes building its window), so the test never lets
# the caller's DISPLAY through: it always runs on the server it started.
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 STANDALONE_PROGRAM X11WINDOW_HELPER" >&2
    exit 2
fi

readonly program="$1"
readonly helper="$2"
readonly window_name="Quillmoor"
readonly display_wait_seconds=10
readonly window_wait_seconds=15
readonly exit_wait_tenths=100   # 10 s, polled every 0.1 s
readonly paint_wait_seconds=10
# The window is read back with XGetImage, which only reads a window that lies wholly on the
# screen; the framework centres the window before it takes the editor's size, so the screen must
# be about twice as large as the window.
readonly screen_size=2560x1600x24

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-standalone-XXXXXX")
xvfb_pid=""
program_pid=""
helper_pid=""

cleanup()
{
    if [ -n "$helper_pid" ]; then
        kill -TERM "$helper_pid" 2>/dev/null
        wait "$helper_pid" 2>/dev/null
    fi
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill -TERM "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail()
{
    echo "FAIL: $*" >&2
    if [ -s "$work/program.log" ]; then
        echo "--- standalone output ---" >&2
        cat "$work/program.log" >&2
    fi
    exit 1
}

for tool in Xvfb xauth od; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
[ -x "$program" ] || fail "no standalone program at $program"
[ -x "$helper" ] || fail "no X11 helper at $helper"

# shellcheck source=standalone_display.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone_display.sh"

start_display || fail "could not start Xvfb on a free display"
echo "Xvfb on $DISPLAY"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"

# No audio device, even on a machine with a sound card: with an empty configuration the ALSA
# library defines no devices at all.
export ALSA_CONFIG_PATH="$work/no-audio-devices.conf"
: >"$ALSA_CONFIG_PATH"

"$program" >"$work/program.log" 2>&1 &
program_pid=$!

# Wait for the window in short slices, so that a program that dies early is reported at once.
opened=false
for (( slice = 0; slice < window_wait_seconds * 2; ++slice )); do
    if run_helper wait "$window_name" 0.5; then
        opened=true
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
done

if ! $opened; then
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid"
        status=$?
        program_pid=""
        fail "the standalone exited with code $status before opening its window"
    fi
    run_helper list >&2
    fail "no window named \"$window_name\" within $window_wait_seconds s"
fi
echo "window \"$window_name\" is open"

kill -0 "$program_pid" 2>/dev/null || fail "the standalone died right after opening its window"

# The product's editor, not the framework's generic one, fills the window: its chassis, the
# GESTURES bay below the pads and the OUTPUT bay show their colours where the editor's design
# puts them. The editor keeps its aspect ratio and ends at the window's bottom, inside the
# framework's resizable frame; above it, the title bar and the framework's notification bar take
# what height they need. Points are in the 1396 x 756 design and scale with the window.
readonly frame_px=4
readonly chassis=929390 bay=3d3d3d
run_helper expect "$window_name" "$paint_wait_seconds" "$frame_px" 1396x756 \
    "9,400=$chassis" "1386,400=$chassis" "700,692=$chassis" \
    "100,672=$bay" "480,672=$bay" \
    "890,710=$bay" "1200,703=$bay" ||
    fail "the window does not show the editor's chassis and bays"
echo "the editor is in the window"
run_helper close "$window_name" || fail "could not send WM_DELETE_WINDOW to \"$window_name\""

# A window that has only just been mapped may not handle the close yet on a loaded machine, so the
# request is repeated every second while the program still runs (a repeat after quitting began is
# harmless: the window is gone or ignores it).
for (( tenth = 0; tenth < exit_wait_tenths; ++tenth )); do
    kill -0 "$program_pid" 2>/dev/null || break
    if (( tenth > 0 && tenth % 10 == 0 )); then
        run_helper close "$window_name" 2>/dev/null || true
    fi
    sleep 0.1
done

if kill -0 "$program_pid" 2>/dev/null; then
    run_helper list >&2
    fail "the standalone was still running $(( exit_wait_tenths / 10 )) s after its window was asked to close"
fi

wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the standalone exited with code $status (above 128: killed by signal $(( status - 128 )))"

# Closing the window quits through the standalone's own path, which saves its settings.
[ -s "$XDG_CONFIG_HOME/$window_name.settings" ] || fail "the standalone quit without writing $window_name.settings"

echo "the standalone closed its window and exited with code 0"
if [ -s "$work/program.log" ]; then
    echo "--- standalone output ---"
    cat "$work/program.log"
fi
