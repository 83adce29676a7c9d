#!/usr/bin/env bash
# The standalone program on JACK, as Linux musicians run it: under a private JACK server with the
# dummy driver (no audio device needed), it opens the JACK device at 48 kHz from its saved
# settings, shows two inputs and two outputs, passes the audio through unchanged while nothing
# plays, and causes no xrun from its first block on. With JACK chosen and no server running, it
# starts and runs all the same.
#
#   standalone_jack.sh STANDALONE_PROGRAM X11WINDOW_HELPER JACK_PROBE
#
# Exits 77 (skipped) when jackd is not installed.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 STANDALONE_PROGRAM X11WINDOW_HELPER JACK_PROBE" >&2
    exit 2
fi

readonly program="$1"
readonly helper="$2"
readonly probe="$3"
readonly window_name="Quillmoor"
readonly display_wait_seconds=10
readonly window_wait_seconds=20
readonly screen_size=2560x1600x24
readonly rate=48000
readonly period=512
readonly record_seconds=3

if ! command -v jackd >/dev/null; then
    echo "jackd is not installed (tools/setup.sh installs it): skipped"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-jack-XXXXXX")
xvfb_pid=""
helper_pid=""
program_pid=""
jack_pid=""
probe_pid=""

stop_process()
{
    local pid="$1"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null
        for (( i = 0; i < 30; ++i )); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
}

cleanup()
{
    stop_process "$helper_pid"
    stop_process "$probe_pid"
    stop_process "$program_pid"
    stop_process "$jack_pid"
    stop_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail()
{
    echo "FAIL: $*" >&2
    for log in jackd probe program; do
        if [ -s "$work/$log.log" ]; then
            echo "--- $log output ---" >&2
            cat "$work/$log.log" >&2
        fi
    done
    exit 1
}

for tool in Xvfb xauth od; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
for file in "$program" "$helper" "$probe"; do
    [ -x "$file" ] || fail "no program at $file"
done

# shellcheck source=standalone_display.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone_display.sh"
start_display || fail "could not start Xvfb on a free display"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"
export ALSA_CONFIG_PATH="$work/no-audio-devices.conf"
: >"$ALSA_CONFIG_PATH"

# A server of our own, by a name no other run uses; clients find it through JACK_DEFAULT_SERVER.
export JACK_DEFAULT_SERVER="quillmoor-test-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1

# The standalone's saved settings: the JACK device at 48 kHz, the input not muted.
write_settings()
{
    cat >"$XDG_CONFIG_HOME/$window_name.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="$rate" audioDeviceBufferSize="$period"/>
  </VALUE>
</PROPERTIES>
SETTINGS
}

start_program()
{
    "$program" >"$work/program.log" 2>&1 &
    program_pid=$!
    local slice
    for (( slice = 0; slice < window_wait_seconds * 2; ++slice )); do
        run_helper wait "$window_name" 0.5 && return 0
        kill -0 "$program_pid" 2>/dev/null || fail "the standalone exited before opening its window"
    done
    fail "no window named \"$window_name\" within $window_wait_seconds s"
}

quit_program()
{
    local tenth
    run_helper close "$window_name" || true
    for (( tenth = 0; tenth < 100; ++tenth )); do
        kill -0 "$program_pid" 2>/dev/null || break
        (( tenth > 0 && tenth % 10 == 0 )) && run_helper close "$window_name" 2>/dev/null
        sleep 0.1
    done
    kill -0 "$program_pid" 2>/dev/null && fail "the standalone did not quit when its window was closed"
    wait "$program_pid"
    local status=$?
    program_pid=""
    [ "$status" -eq 0 ] || fail "the standalone exited with code $status"
}

# 1. JACK chosen, no server: the program starts, runs and quits cleanly.
write_settings
start_program
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "the standalone died with JACK chosen and no server"
quit_program
echo "with no JACK server the standalone starts, runs and quits"

# 2. A private server with the dummy driver, two capture and two playback channels.
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p "$period" -C 2 -P 2 >"$work/jackd.log" 2>&1 &
jack_pid=$!
for (( tenth = 0; tenth < 100; ++tenth )); do
    grep -q -i "error" "$work/jackd.log" && ! kill -0 "$jack_pid" 2>/dev/null && fail "jackd did not start"
    JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done
JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1 || fail "the JACK server did not come up"

# The probe joins first, so that it hears of every xrun from the program's first block on.
"$probe" "$window_name" "$record_seconds" "$work/probe-ready" >"$work/probe.log" 2>&1 &
probe_pid=$!
for (( tenth = 0; tenth < 100; ++tenth )); do
    [ -e "$work/probe-ready" ] && break
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
[ -e "$work/probe-ready" ] || fail "the probe did not join the server"

write_settings
start_program

wait "$probe_pid"
probe_status=$?
probe_pid=""
cat "$work/probe.log"
[ "$probe_status" -eq 0 ] || fail "the probe's checks failed (code $probe_status)"

quit_program
echo "on JACK the standalone showed two inputs and two outputs, passed the audio unchanged, no xrun"
