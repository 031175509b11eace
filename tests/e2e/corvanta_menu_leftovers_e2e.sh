#!/usr/bin/env bash
# End to end: nothing of a closed pop-up menu stays on screen. Under Xvfb and openbox (no
# compositor) the key, tag, sort and library menus are opened and an item picked; the
# screen right after the menu closed must equal the screen once every window has been made
# to repaint itself. Picking the shown sort order again must reverse the list.
#
#   corvanta_menu_leftovers_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# Screenshots of a failed check and the program's log stay in OUTPUT_FOLDER. When a tool
# is missing it exits 77 (skipped), or 1 in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
checks=("python3" "$here/e2e_checks.py")

source "$here/tool_rule.sh"
requireTools "the closed-menus end-to-end test" Xvfb openbox wmctrl xdotool xwininfo xrefresh import convert python3

mkdir -p "$out"
rm -f "$out"/menu-*.png "$out/menu-corvanta.log"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-menus.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[menus] %s\n' "$*"; }

#---------------------------------------------------------------------------------------------
privateHome
library="$work/Fixture Library"
mkdir -p "$stores" "$library"
"${checks[@]}" fixtures "$library"
# Sixty more, so that the tag menu is tall.
for i in $(seq 1 60); do cp "$library/Piano_Melody.mid" "$library/Keys_${i}_Am_$((70 + i))bpm.mid"; done
file_count=62

writeLibraryStores Fixtures "$library"

startXvfb

startOpenbox

applog="$out/menu-corvanta.log"
startProgram "$applog"
origin_x=$win_x
origin_y=$((win_y + win_h - 750)) # the browser fills the window below the menu bar

waitFor 60 "${checks[@]}" analysed "$stores/filecache.json" || { log "the fixtures were not analysed"; exit 1; }
sleep 1

menu_geometry=""
openMenu() # the pop-up menu window, once it shows
{
    local candidate
    candidate=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^menu$' 2>/dev/null | tail -n 1) || true
    [ -n "$candidate" ] || return 1
    menu_geometry=$(geometry "$candidate")
    [ -n "$menu_geometry" ]
}
noMenu() { [ -z "$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^menu$' 2>/dev/null)" ]; }

status=0

# pick NAME BUTTON X Y KEYS...: opens a menu with a click inside the browser, presses KEYS,
# then compares the menu's area right after it closed with the same area once xrefresh has
# made every window paint itself again.
pick()
{
    local name=$1 button=$2 x=$3 y=$4
    shift 4
    xdotool mousemove --sync $((origin_x + x)) $((origin_y + y)) click "$button"
    if ! waitFor 5 openMenu; then
        log "$name: no menu opened"
        status=1
        return
    fi
    sleep 0.3
    if [ "$1" = click ]; then # click Y: the item at Y pixels below the menu's top
        read -r mx my _ _ <<<"$menu_geometry"
        xdotool mousemove --sync $((mx + 30)) $((my + $2)) click 1
    else
        xdotool key "$@"
    fi
    waitFor 5 noMenu || { log "$name: the menu did not close"; status=1; return; }
    local differing
    differing=$(stalePixels "menu-$name" $menu_geometry)
    if [ "$differing" != 0 ]; then
        log "$name: $differing pixels of the closed menu ($menu_geometry) were still on screen"
        status=1
    else
        log "$name: nothing of the menu ($menu_geometry) stayed on screen"
    fi
}

# The list's rows, one a line, as the program's last filter run listed them.
listed()
{
    grep -a '^\[FILTER DEBUG\] Included: ' "$applog" | tail -n "$file_count" | sed 's/^\[FILTER DEBUG\] Included: \(.*\) chords=.*/\1/'
}

# Reversing first, while the list holds every file.
before=$(listed)
pick sort 1 539 56 Return # the shown item, "Sort: Name", again
after=$(listed)
if [ -n "$before" ] && [ "$after" = "$(tac <<<"$before")" ]; then
    log "sort: picking the shown order again reversed the list"
else
    log "sort: picking the shown order again listed '$(head -n 2 <<<"$after" | tr '\n' ' ')...' after '$(head -n 2 <<<"$before" | tr '\n' ' ')...'"
    status=1
fi
pick key 1 331 56 Down Return
# A tag menu tall enough to reach over the piano roll and the transport row.
pick tag 1 434 56 click 65 # "Drums (1)", below the first heading
pick library 3 100 $((34 + 3 * 28 + 14)) Down Down Return # "Refresh" of the first library

kill -0 "$app_pid" 2>/dev/null || { log "the program died"; status=1; }
((status == 0)) && log "passed"
exit "$status"
