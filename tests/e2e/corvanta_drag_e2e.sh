#!/usr/bin/env bash
# End to end: the previewed file dragged out of the real program, under Xvfb, onto a GTK drop
# target that stands for a file manager or an audio workstation. The library's path holds a
# blank, non-ASCII letters and a '#': the URI the target receives must name exactly the file.
# A drag that starts on a file row must deliver nothing.
#
#   corvanta_drag_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# The program's log and the received URIs stay in OUTPUT_FOLDER. When a tool is missing it exits
# 77 (skipped), or 1 in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
checks=("python3" "$here/e2e_checks.py")

source "$here/tool_rule.sh"
requireTools "the drag end-to-end test" Xvfb xdotool xwininfo python3
# The drop target needs the system's Python, where Debian installs python3-gi.
gtk_python=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null; then
        gtk_python=$candidate
        break
    fi
done
[ -n "$gtk_python" ] || missingPrerequisite "the drag end-to-end test" "python3-gi with GTK 3"

mkdir -p "$out"
rm -f "$out/drag-corvanta.log" "$out/dropped.txt"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-drag.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[drag] %s\n' "$*"; }

#---------------------------------------------------------------------------------------------
privateHome
library="$work/Süß Bibliothek #1"
dragged="$library/Piano_Melody.mid" # row 1 in name order
mkdir -p "$stores" "$library"
"${checks[@]}" fixtures "$library"
[ -f "$dragged" ] || { log "the fixtures have no $dragged"; exit 1; }

writeLibraryStores Fixtures "$library"

# No window manager: the drop target places itself, and the program needs none to drag.
startXvfb

dropped="$out/dropped.txt"
: >"$dropped"
target_x=1320 target_y=100 target_w=240 target_h=200
"$gtk_python" "$here/drop_target.py" "$target_x" "$target_y" "$target_w" "$target_h" "$dropped" \
    >"$work/target.log" 2>&1 &
pids+=($!)
waitFor 15 test -s "$dropped.ready" || { log "the drop target did not show"; cat "$work/target.log"; exit 1; }

startProgram "$out/drag-corvanta.log"
origin_x=$win_x
origin_y=$((win_y + win_h - 750)) # the browser fills the window below the menu bar

waitFor 30 "${checks[@]}" analysed "$stores/filecache.json" || { log "the fixtures were not analysed"; exit 1; }
sleep 0.5

# drag FROM_X FROM_Y: presses inside the browser, moves in 20 steps 50 ms apart onto the
# target, pauses, releases. Released in the same burst, JUCE would leave instead of dropping.
drag()
{
    local from_x=$((origin_x + $1)) from_y=$((origin_y + $2))
    local to_x=$((target_x + target_w / 2)) to_y=$((target_y + target_h / 2)) i
    xdotool mousemove --sync "$from_x" "$from_y"
    sleep 0.2
    xdotool mousedown 1
    for ((i = 1; i <= 20; i++)); do
        xdotool mousemove $((from_x + (to_x - from_x) * i / 20)) $((from_y + (to_y - from_y) * i / 20))
        sleep 0.05
    done
    xdotool mousemove "$((to_x + 2))" "$to_y"
    sleep 0.5
    xdotool mouseup 1
    sleep 0.5
}

status=0

# Preview the file, then drag the "Drag to DAW" button out.
xdotool mousemove --sync $((origin_x + 400)) $((origin_y + 76 + 32 + 16)) click 1
sleep 0.5
drag 363 730
waitFor 10 test -s "$dropped" || true
expected=$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$dragged")
received=$(cat "$dropped")
if [ "$received" != "$expected" ]; then
    log "the drop target received '$received', not '$expected'"
    status=1
elif [ "$("$gtk_python" -c 'import sys; from gi.repository import Gio; print(Gio.File.new_for_uri(sys.argv[1]).get_path())' "$received")" != "$dragged" ]; then
    log "'$received' does not name $dragged"
    status=1
else
    log "the drop target received $received"
fi

# A row's own drag stays inside the window.
: >"$dropped"
drag 400 $((76 + 16))
sleep 1
if [ -s "$dropped" ]; then
    log "a row drag delivered $(cat "$dropped")"
    status=1
fi

kill -0 "$app_pid" 2>/dev/null || { log "the program died"; status=1; }
((status == 0)) && log "passed"
exit "$status"
