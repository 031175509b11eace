#!/usr/bin/env bash
# End to end: nothing of a closed window stays on screen. Under Xvfb and openbox (no
# compositor) the settings window is closed with Escape, the About box with Return, both audio
# settings dialogs with Escape, and the "Drag to DAW" tooltip is shown and hidden; each time
# the screen where the window stood, its frame and shadow included, must equal the screen once
# every window has been made to repaint itself. Each is closed more than once: whether
# anything stays depends on the order in which the X server's events arrive.
#
#   corvanta_window_leftovers_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# Screenshots of a failed check and the program's log stay in OUTPUT_FOLDER. When a tool
# is missing it exits 77 (skipped), or 1 in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
checks=("python3" "$here/e2e_checks.py")

source "$here/tool_rule.sh"
requireTools "the closed-windows end-to-end test" Xvfb openbox wmctrl xdotool xwininfo xprop xrefresh import convert compare python3

mkdir -p "$out"
rm -f "$out"/window-*.png "$out/window-corvanta.log"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-windows.XXXXXX")

source "$here/e2e_common.sh"
source "$here/menus_e2e.sh"

log() { printf '[windows] %s\n' "$*"; }

#---------------------------------------------------------------------------------------------
privateHome
library="$work/Fixture Library"
mkdir -p "$stores" "$library"
"${checks[@]}" fixtures "$library"

writeLibraryStores Fixtures "$library"

startXvfb

startOpenbox

applog="$out/window-corvanta.log"
startProgram "$applog"
browser_h=750
menubar_h=$((win_h - browser_h))
origin_x=$win_x
origin_y=$((win_y + menubar_h)) # the browser fills the window below the menu bar

waitFor 60 "${checks[@]}" analysed "$stores/filecache.json" || { log "the fixtures were not analysed"; exit 1; }
sleep 1

click() # X Y inside the browser
{
    xdotool mousemove --sync $((origin_x + $1)) $((origin_y + $2)) click 1
    sleep 0.3
}

# frameGeometry WINDOW: "x y width height" of the window with the frame its window manager
# put around it, and a margin for the shadow the program draws around its own windows.
shadow=16
frameGeometry()
{
    local x y w h left=0 right=0 top=0 bottom=0 extents
    read -r x y w h <<<"$(geometry "$1")"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
    [ -n "$extents" ] && read -r left right top bottom <<<"$extents"
    echo $((x - left - shadow)) $((y - top - shadow)) \
        $((w + left + right + 2 * shadow)) $((h + top + bottom + 2 * shadow))
}

gone() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" >/dev/null 2>&1; }

status=0

# compareWhereItStood NAME AREA: the screen's AREA ("x y width height") against a full repaint.
compareWhereItStood()
{
    local differing
    differing=$(stalePixels "window-$1" $2)
    if [ "$differing" != 0 ]; then
        log "$1: $differing pixels of the closed window ($2) were still on screen"
        status=1
    else
        log "$1: nothing of the window ($2) stayed on screen"
    fi
}

# closeAndCompare NAME TITLE KEY: closes the shown window titled TITLE with KEY, then
# compares where it stood with a full repaint. The window's top edge is clicked first: a
# window that opened while the browser's was being raised can be left without the keyboard.
closeAndCompare()
{
    local name=$1 title=$2 key=$3 window area x y w
    window=$(visibleWindow "$title") || { log "$name: no window '$title'"; status=1; return 0; }
    sleep 0.5
    read -r x y w _ <<<"$(geometry "$window")"
    screenMouse $((x + w / 2)) $((y + 4))
    area=$(frameGeometry "$window")
    xdotool key "$key"
    waitFor 5 gone "$title" || { log "$name: $key did not close '$title'"; status=1; return 0; }
    compareWhereItStood "$name" "$area"
}

# openSettings: the settings window behind the settings button. Right after a window has
# closed, the first click can go to raising the browser's window: clicked again then.
openSettings()
{
    local attempt
    for attempt in 1 2 3; do
        click 1176 20
        waitFor 3 visibleWindow About >/dev/null && return 0
    done
    log "no settings window"
    status=1
    return 1
}

# The menu bar's titles, from the bar itself: the application menu's, File, Settings, Help.
shoot window-menubar
mapfile -t title_x < <("${menu_checks[@]}" titles "$work/window-menubar.ppm" "$win_x" "$win_y" 600 "$menubar_h")
((${#title_x[@]} == 4)) || { log "the menu bar shows ${#title_x[@]} titles, not 4"; exit 1; }
app_x=${title_x[0]} settings_x=${title_x[2]}
rm -f "$out/window-menubar.png"

for round in 1 2 3 4; do
    if openSettings; then closeAndCompare "settings-$round" About Escape; fi
done

# The settings window's own audio dialog over it, then the settings window itself.
for round in 1 2; do
    openSettings || continue
    sleep 0.5
    shoot window-settings
    rm -f "$out/window-settings.png"
    origin=$("${menu_checks[@]}" settings "$work/window-settings.ppm" $(geometry "$(visibleWindow About)") credits) ||
        { log "$origin"; status=1; continue; }
    read -r ox oy <<<"$origin"
    screenMouse $((ox + 100)) $((oy + 170)) # "Audio Settings", below the page buttons
    waitFor 5 visibleWindow "Audio/MIDI Settings" >/dev/null || { log "no audio dialog over the settings window"; status=1; continue; }
    closeAndCompare "settings-audio-$round" "Audio/MIDI Settings" Escape
    closeAndCompare "settings-after-audio-$round" About Escape
done

for round in 1 2; do
    if chooseFirstItem "$settings_x" && waitFor 5 visibleWindow "Audio/MIDI Settings" >/dev/null; then
        closeAndCompare "menu-audio-$round" "Audio/MIDI Settings" Escape
    else
        log "no audio settings dialog from the menu"
        status=1
    fi
done

for round in 1 2; do
    if chooseFirstItem "$app_x" && waitFor 5 visibleWindow "About Corvanta" >/dev/null; then
        closeAndCompare "about-$round" "About Corvanta" Return
    else
        log "no About box"
        status=1
    fi
done

# The tooltip of "Drag to DAW" shows while the mouse rests on the button and hides once the
# mouse rests where no tip is.
for round in 1 2 3; do
    xdotool mousemove --sync $((origin_x + 363)) $((origin_y + 730))
    if ! waitFor 5 visibleWindow tooltip >/dev/null; then
        log "tooltip-$round: no tooltip over the drag button"
        status=1
        continue
    fi
    sleep 0.5
    area=$(frameGeometry "$(visibleWindow tooltip)")
    xdotool mousemove --sync $((origin_x + 600)) $((origin_y + 300))
    waitFor 5 gone tooltip || { log "tooltip-$round: the tooltip did not hide"; status=1; continue; }
    compareWhereItStood "tooltip-$round" "$area"
done

kill -0 "$app_pid" 2>/dev/null || { log "the program died"; status=1; }
((status == 0)) && log "passed"
exit "$status"
