#!/bin/bash
# Starts the real program on the X display it is given (a private Xvfb with
# openbox, from tests/x11/with-wm.sh), waits for its main window,
# sends a close request and expects the process to end with status 0 within 2 s.
set -u
program=$1
closer=$2

[ -n "${DISPLAY:-}" ] || { echo "smoke: no X display (run it under tests/x11/with-wm.sh)"; exit 1; }
cleanup() { [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null; }
trap cleanup EXIT
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

"$program" &
app=$!
"$closer" "Untitled - Tallowind" 15000 || exit 1
start=$(date +%s%N)
while kill -0 "$app" 2>/dev/null; do
    if [ $(( ($(date +%s%N) - start) / 1000000 )) -gt 2000 ]; then
        echo "smoke: the program was still running 2 s after the close request"
        exit 1
    fi
    sleep 0.02
done
wait "$app"
status=$?
app=
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "smoke: the program ended with status $status ${elapsed} ms after the close request"
[ "$status" -eq 0 ]
