#!/bin/bash
# Runs a command on a private Xvfb display managed by openbox, as a user's
# desktop is: starts both, waits until the window manager really manages the
# screen, runs the command with DISPLAY set, tears both down and passes on the
# command's exit status.
#   with-wm.sh COMMAND [ARGS...]
set -u
[ $# -ge 1 ] || { echo "usage: with-wm.sh COMMAND [ARGS...]" >&2; exit 2; }
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "with-wm: $tool is not installed (scripts/install-deps)" >&2; exit 1; }
done

scratch=$(mktemp -d)
xvfb=
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Displays come up one at a time: servers started side by side (ctest -j)
# were seen to refuse a window manager's first connection now and then.
exec 9>"${TMPDIR:-/tmp}/tallowind-with-wm.lock"
flock 9

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" 9>&- &
xvfb=$!
for _ in $(seq 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || { echo "with-wm: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"
# The server answers before anyone else connects.
for _ in $(seq 200); do xprop -root >/dev/null 2>&1 && break; sleep 0.05; done
# Qt programs show on that display, not offscreen.
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# openbox keeps its session files under the scratch folder, not the user's home.
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data"
start_wm() {
    openbox --sm-disable >>"$scratch/openbox.log" 2>&1 9>&- &
    wm=$!
}
start_wm

# The window manager manages once the root names its check window, and that
# window names it back.
managing() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*')
    [ -n "$check" ] || return 1
    xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$check"
}
# A window manager that gave up at once is started again, a few times.
for attempt in 1 2 3; do
    for _ in $(seq 200); do
        managing && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    managing && break
    [ "$attempt" -lt 3 ] && ! kill -0 "$wm" 2>/dev/null && { wait "$wm" 2>/dev/null; start_wm; }
done
if ! managing; then
    echo "with-wm: openbox did not take over the display" >&2
    cat "$scratch/openbox.log" >&2
    exit 1
fi
flock -u 9
exec 9>&-

"$@"
