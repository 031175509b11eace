#!/usr/bin/env bash
# End to end: the real program under Xvfb and openbox, first start on a library of some hundreds
# of small files, with its standard error on a pipe that goes wrong.
#   leaving:    the reader leaves after 300 bytes; the program runs on, analyses the library,
#               quits with status 0 when its window is closed and keeps what it analysed.
#   never-read: the reader holds the pipe open and never reads; the process still ends within
#               a few seconds of its window's close, with its stores written.
#   closed:     standard error closed (2>&-); it must not become the next file or socket the
#               program opens, so the program behaves as with the other two.
#   file:       standard error to a file, the files a thousand notes long: each kind of line is
#               there and within its budget for that much work, and every file's own lines.
#
#   corvanta_stderr_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER leaving|never-read|closed|file
#
# When a tool is missing it exits 77 (skipped), or 1 in CI.
set -euo pipefail

app=$(realpath "$1")
out=$2
mode=$3
here=$(cd "$(dirname "$0")" && pwd)
checks=("python3" "$here/stderr_checks.py")
file_count=400

source "$here/tool_rule.sh"
requireTools "the standard-error end-to-end test" Xvfb openbox wmctrl xdotool xwininfo python3 head

mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-stderr-e2e.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[stderr e2e, %s] %s\n' "$mode" "$*"; }

privateHome
library="$work/Many Small Files"
mkdir -p "$library"
if [ "$mode" = file ]; then
    "${checks[@]}" fixtures "$library" "$file_count" 1000
else
    "${checks[@]}" fixtures "$library" "$file_count"
fi
writeLibraryStores Many "$library"

startXvfb
startOpenbox

mkfifo "$work/stderr"
stderr_target="$work/stderr"
case "$mode" in
    leaving)
        head -c 300 <"$work/stderr" >"$out/stderr-head.txt" &
        pids+=($!)
        ;;
    never-read)
        "${checks[@]}" never-read "$work/stderr" "$work/reader-ready" &
        pids+=($!)
        waitFor 10 test -s "$work/reader-ready" || { log "the reader did not open the pipe"; exit 1; }
        ;;
    closed)
        stderr_target=""
        ;;
    file)
        stderr_target="$out/stderr-file.log"
        ;;
    *)
        log "unknown mode"
        exit 1
        ;;
esac

if [ -n "$stderr_target" ]; then
    "$app" >"$out/stderr-$mode-stdout.log" 2>"$stderr_target" &
else
    "$app" >"$out/stderr-$mode-stdout.log" 2>&- &
fi
app_pid=$!
pids+=("$app_pid")

# status: the program's exit status once it has ended.
status()
{
    local code=0
    wait "$app_pid" || code=$?
    echo "$code"
}

waitFor 30 browserWindow || true
if ! kill -0 "$app_pid" 2>/dev/null; then
    log "the program ended before its window was closed, status $(status)"
    exit 1
fi
[ -n "$current" ] || { log "no browser window"; exit 1; }
wid=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Corvanta$' | tail -n 1)

if ! waitFor 120 "${checks[@]}" analysed "$stores/filecache.json" "$file_count"; then
    kill -0 "$app_pid" 2>/dev/null || { log "the program ended during the analysis, status $(status)"; exit 1; }
    log "the library was not analysed"
    exit 1
fi
sleep 1
kill -0 "$app_pid" 2>/dev/null || { log "the program ended after the analysis, status $(status)"; exit 1; }

# The store is saved again at quit, so it is taken away to see that it comes back whole.
rm -f "$stores/filecache.json"
wmctrl -i -c "$wid"
closed=$SECONDS
if ! waitFor 10 bash -c "! kill -0 $app_pid 2>/dev/null"; then
    log "the process was still there 10 s after its window was closed"
    exit 1
fi
log "the process ended $((SECONDS - closed)) s after its window was closed"
app_status=$(status)
[ "$app_status" -eq 0 ] || { log "the program quit with status $app_status"; exit 1; }

"${checks[@]}" analysed "$stores/filecache.json" "$file_count" \
    || { log "filecache.json does not hold the $file_count analysed files"; exit 1; }
[ -s "$stores/uistate.json" ] || { log "uistate.json was not written"; exit 1; }
if [ "$mode" = file ]; then
    "${checks[@]}" budget "$stderr_target" "$file_count" \
        || { log "standard error is not what the budgets give"; exit 1; }
fi
log "ok"
