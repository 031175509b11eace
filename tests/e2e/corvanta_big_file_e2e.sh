#!/usr/bin/env bash
# End to end: the first start of the real program under Xvfb and openbox with a library of a
# valid 10 MB file and a sparse file over the size bound. A click into the search box and a
# letter typed as soon as the window shows, while the big file is being read, must arrive; the
# oversized file is refused with its line and keeps its default record.
#
#   corvanta_big_file_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# The program's log stays in OUTPUT_FOLDER. When a tool is missing it exits 77 (skipped), or 1
# in CI.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
checks=("python3" "$here/big_file_checks.py")

source "$here/tool_rule.sh"
requireTools "the big-file end-to-end test" Xvfb openbox wmctrl xdotool xwininfo python3

mkdir -p "$out"
rm -f "$out/corvanta-big-file.log"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-big-e2e.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[big-file e2e] %s\n' "$*"; }

privateHome
library="$work/Big Library"
mkdir -p "$stores" "$library"
"${checks[@]}" fixtures "$library"
writeLibraryStores Big "$library"

startXvfb
startOpenbox

startProgram "$out/corvanta-big-file.log"
wid=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Corvanta$' | tail -n 1)
origin_x=$win_x
origin_y=$((win_y + win_h - 750))

# The search box spans the top row right of the 200-pixel sidebar.
xdotool mousemove --sync $((origin_x + 400)) $((origin_y + 20)) click 1
xdotool type --delay 30 q
log "clicked and typed while the library is read"

waitFor 120 "${checks[@]}" analysed "$stores/filecache.json" || { log "the library was not analysed"; exit 1; }
sleep 1

wmctrl -i -c "$wid"
if ! waitFor 30 bash -c "! kill -0 $app_pid 2>/dev/null"; then
    log "the program did not quit after its window was closed"
    exit 1
fi
app_status=0
wait "$app_pid" || app_status=$?
[ "$app_status" -eq 0 ] || { log "the program quit with status $app_status"; exit 1; }

"${checks[@]}" check "$stores" "$out/corvanta-big-file.log" q
