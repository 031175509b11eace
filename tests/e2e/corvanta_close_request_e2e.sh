#!/usr/bin/env bash
# End to end: a close request that reaches the program while it waits for a reply from the X
# server ends it, with no other event to follow. Under Xvfb and openbox the program is started
# a few times and left idle; Xvfb is stopped long enough for the program to be waiting on its
# pointer query, the window's close request is sent, and Xvfb goes on: the program must quit.
# The request and the reply are then read together, and the request lies in Xlib's queue
# while the connection has nothing more to read.
#
#   corvanta_close_request_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# The program's logs stay in OUTPUT_FOLDER. When a tool is missing it exits 77 (skipped), or 1
# in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/tool_rule.sh"
requireTools "the close-request end-to-end test" Xvfb openbox wmctrl xdotool xwininfo python3

mkdir -p "$out"
rm -f "$out"/close-request-*.log
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-close.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[close request] %s\n' "$*"; }

starts=3

privateHome
startXvfb
xvfb_pid=${pids[-1]}
startOpenbox

for ((start = 1; start <= starts; start++)); do
    rm -f "$stores"/*
    startProgram "$out/close-request-$start.log"
    # Past the start's own events and repaints: nothing more comes from the server by itself.
    sleep 3
    window=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Corvanta$' | tail -n 1)

    rm -f "$work/requests"
    mkfifo "$work/requests"
    python3 "$here/send_close_request.py" "$window" <"$work/requests" >"$work/sender.out" &
    pids+=($!)
    exec 7>"$work/requests"
    waitFor 10 grep -q ready "$work/sender.out" || { log "the close request could not be prepared"; exit 1; }

    # The tooltip asks where the pointer is several times a second, and waits for the answer.
    kill -STOP "$xvfb_pid"
    sleep 0.4
    echo >&7
    sleep 0.1
    kill -CONT "$xvfb_pid"

    if ! waitFor 10 bash -c "! kill -0 $app_pid 2>/dev/null"; then
        log "start $start: the program did not quit on its close request"
        exec 7>&-
        exit 1
    fi
    echo >&7
    exec 7>&-
    wait "$app_pid" 2>/dev/null || true
done
log "passed: the close request ended the program at each of $starts starts"
