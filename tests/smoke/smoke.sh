#!/bin/bash
# Starts the real program on a private Xvfb display, waits for its main window,
# sends a close request and expects the process to end with status 0 within 2 s.
set -u
program=$1
closer=$2

command -v Xvfb >/dev/null || { echo "smoke: Xvfb is not installed"; exit 1; }
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null; rm -f "$fdfile"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
[ -s "$fdfile" ] || { echo "smoke: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$fdfile")"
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
