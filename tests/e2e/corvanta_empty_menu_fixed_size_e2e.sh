#!/usr/bin/env bash
# End to end: the empty "File" menu never stops the menu bar, and the settings window keeps
# its size. Under Xvfb and openbox, after a click on File (or a slide onto it from an open
# menu and a click) the next click on another title opens its menu, and Left and Right go
# on through File to the neighbouring menus. The settings window's size hints fix 750 by
# 500, and neither Alt+drag nor maximising changes its size, also after it has been moved.
#
#   corvanta_empty_menu_fixed_size_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# The program's log stays in OUTPUT_FOLDER. When a tool is missing it exits 77 (skipped), or
# 1 in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
menu_checks=("python3" "$here/menus_checks.py")

source "$here/tool_rule.sh"
requireTools "the empty-menu and fixed-size end-to-end test" Xvfb openbox wmctrl xdotool xwininfo xprop import convert python3

mkdir -p "$out"
rm -f "$out/fixed-corvanta.log"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-fixed.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[fixed] %s\n' "$*"; }

#---------------------------------------------------------------------------------------------
privateHome

startXvfb

startOpenbox

applog="$out/fixed-corvanta.log"
startProgram "$applog"
bar_h=$((win_h - 750)) # the browser fills the window below the menu bar
bar_y=$((win_y + bar_h / 2))
sleep 1

import -window root "$work/bar.png"
convert "$work/bar.png" "$work/bar.ppm"
mapfile -t title_x < <("${menu_checks[@]}" titles "$work/bar.ppm" "$win_x" "$win_y" 600 "$bar_h")
((${#title_x[@]} == 4)) || { log "the menu bar shows ${#title_x[@]} titles, not 4"; exit 1; }
app_x=${title_x[0]} file_x=${title_x[1]} settings_x=${title_x[2]} help_x=${title_x[3]}

# menuLeft: the left edge of the shown pop-up menu, or nothing.
menuLeft()
{
    local id
    id=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^menu$' 2>/dev/null | tail -n 1) || true
    [ -n "$id" ] && geometry "$id" | cut -d' ' -f1
}
menuShown() { [ -n "$(menuLeft)" ]; }
noMenu() { ! menuShown; }

titleClick() # X: a click on the title at X, the mouse coming to rest there first
{
    xdotool mousemove --sync "$1" "$bar_y"
    sleep 0.3
    xdotool click 1
    sleep 0.5
}

status=0

# expectMenuUnder CASE X: a pop-up menu shows under the title at X, and is still there a
# second later (a click that opens and at once closes it does not count); then Escape.
expectMenuUnder()
{
    local left
    if waitFor 3 menuShown && sleep 1 && left=$(menuLeft) && [ -n "$left" ]; then
        if ((left <= $2 && $2 - left < 150)); then
            log "$1: the menu opened"
        else
            log "$1: a menu opened at x $left, not under the title at x $2"
            status=1
        fi
    else
        log "$1: no menu opened"
        status=1
    fi
    xdotool key Escape
    waitFor 3 noMenu || { log "$1: Escape did not close the menu"; status=1; }
    sleep 0.3
}

# The empty menu opens nothing itself.
titleClick "$file_x"
menuShown && { log "the empty File menu showed a menu"; status=1; }

# The next click on another title opens it.
titleClick "$settings_x"
expectMenuUnder "a click on File, then on Settings" "$settings_x"

# A slide from an open menu onto File, a click there (which closes it), then a click on Help.
titleClick "$settings_x"
xdotool mousemove --sync "$file_x" "$bar_y"
waitFor 3 noMenu || { log "sliding onto File left the Settings menu open"; status=1; }
sleep 0.3
xdotool click 1
sleep 0.5
titleClick "$help_x"
expectMenuUnder "a slide onto File and a click, then a click on Help" "$help_x"

# The keyboard goes on through File, both ways.
titleClick "$settings_x"
waitFor 3 menuShown || { log "the Settings menu did not open"; status=1; }
xdotool key Left
waitFor 3 noMenu || { log "Left from Settings left a menu open"; status=1; }
sleep 0.3
xdotool key Left
expectMenuUnder "Left from Settings twice" "$app_x"

titleClick "$file_x"
xdotool key Right
expectMenuUnder "a click on File, then Right" "$settings_x"

titleClick "$help_x"
waitFor 3 menuShown || { log "the Help menu did not open"; status=1; }
xdotool key Left
sleep 0.5
xdotool key Left
sleep 0.3
xdotool key Right
expectMenuUnder "Left twice from Help, then Right" "$settings_x"

# Escape closes the empty menu: the browser takes the keys again, so no menu opens on Right.
titleClick "$file_x"
xdotool key Escape
sleep 0.3
xdotool key Right
sleep 0.8
menuShown && { log "Right after Escape on File opened a menu"; status=1; xdotool key Escape; }

#---------------------------------------------------------------------------------------------
# The settings window: the "⚙" button, at the browser's top right.
xdotool mousemove --sync $((win_x + 1176)) $((win_y + bar_h + 20)) click 1
settingsWindow() { xdotool search --onlyvisible --pid "$app_pid" --name '^About$' 2>/dev/null | tail -n 1; }
settingsShown() { [ -n "$(settingsWindow)" ]; }
waitFor 5 settingsShown || { log "no settings window"; exit 1; }
sleep 0.8
dialog=$(settingsWindow)

# checkFixed WHEN: the size hints fix 750 by 500, and the window is that size.
checkFixed()
{
    local hints size
    hints=$(xprop -id "$dialog" WM_NORMAL_HINTS)
    for size in minimum maximum; do
        grep -q "program specified $size size: 750 by 500" <<<"$hints" ||
            { log "$1: the size hints do not give a $size of 750 by 500: $(tr -s '\n\t' ' ' <<<"$hints")"; status=1; }
    done
    read -r _ _ w h <<<"$(geometry "$dialog")"
    [ "$w $h" = "750 500" ] || { log "$1: the settings window is $w by $h"; status=1; }
}

# altResize: an Alt+right-drag from inside the window's bottom-right corner, 100 by 80 further.
altResize()
{
    local x y w h i
    read -r x y w h <<<"$(geometry "$dialog")"
    xdotool mousemove --sync $((x + w - 20)) $((y + h - 20))
    xdotool keydown alt
    xdotool mousedown 3
    for i in $(seq 1 10); do
        xdotool mousemove --sync $((x + w - 20 + 10 * i)) $((y + h - 20 + 8 * i))
        sleep 0.05
    done
    sleep 0.3
    xdotool mouseup 3
    xdotool keyup alt
    sleep 0.8
}

maximise()
{
    wmctrl -i -r "$dialog" -b add,maximized_vert,maximized_horz
    sleep 0.8
    wmctrl -i -r "$dialog" -b remove,maximized_vert,maximized_horz
    sleep 0.3
}

checkFixed "opened"
altResize
checkFixed "after Alt+drag"
maximise
checkFixed "after maximising"

# Moved by its own title bar: every move writes the hints anew.
read -r x0 y0 _ _ <<<"$(geometry "$dialog")"
xdotool mousemove --sync $((x0 + 300)) $((y0 + 12)) mousedown 1
for i in $(seq 1 10); do
    xdotool mousemove --sync $((x0 + 300 - 12 * i)) $((y0 + 12 + 8 * i))
    sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 0.5
read -r x1 y1 _ _ <<<"$(geometry "$dialog")"
[ "$x1 $y1" != "$x0 $y0" ] || { log "dragging the title bar did not move the settings window"; status=1; }
checkFixed "moved"
altResize
checkFixed "moved, after Alt+drag"
maximise
checkFixed "moved, after maximising"
((status == 0)) && log "the settings window stayed 750 by 500"

kill -0 "$app_pid" 2>/dev/null || { log "the program died"; status=1; }
((status == 0)) && log "passed"
exit "$status"
