# Shared by the standalone program's tests: a private X server on a free display, and the X11
# helper run so that a signal to the calling script is handled at once. The caller sets work,
# helper, screen_size and display_wait_seconds, declares xvfb_pid and helper_pid, and stops both
# in its cleanup.

# Runs the X11 helper in the background and waits for it: a signal to this script is then handled
# at once, not only after the helper's own timeout.
run_helper()
{
    "$helper" "$@" &
    helper_pid=$!
    wait "$helper_pid"
    local status=$?
    helper_pid=""
    return "$status"
}

unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
export XAUTHORITY="$work/Xauthority"
touch "$XAUTHORITY"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')

# A free display number: start from a number that differs between concurrent runs, skip numbers
# with a lock or socket, and move on when Xvfb still loses a race for one.
start_display()
{
    local first=$(( 100 + $$ % 400 ))
    local n
    for (( n = first; n < first + 40; ++n )); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue

        xauth -q add ":$n" . "$cookie" || return 1
        # -noreset keeps the window-manager atoms the helper creates once its connection closes.
        Xvfb ":$n" -screen 0 "$screen_size" -nolisten tcp -noreset -auth "$XAUTHORITY" >"$work/xvfb-$n.log" 2>&1 &
        xvfb_pid=$!

        local tenth
        for (( tenth = 0; tenth < display_wait_seconds * 10; ++tenth )); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if DISPLAY=":$n" run_helper wait-display 0 2>/dev/null; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.1
        done

        kill -TERM "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
        xauth -q remove ":$n"
    done
    return 1
}

