# Helpers of the end-to-end scripts; sourced once `work` names the script's temporary folder.

# Every process the script starts, in starting order; the trap ends exactly these, newest first.
pids=()
cleanup()
{
    local status=$?
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# waitFor SECONDS COMMAND...: polls every 0.1 s until COMMAND succeeds.
waitFor()
{
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        if ((SECONDS >= deadline)); then
            return 1
        fi
        sleep 0.1
    done
}

# geometry WINDOW: "x y width height", or nothing when the window is gone.
geometry()
{
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {if (w != "") print x, y, w, h}'
}

# xvfbSettled: the server started by startXvfb is ready or has ended.
xvfbSettled()
{
    [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null
}

# startXvfb: a private X server of 1600 by 1000 pixels; exports its DISPLAY. Numbers from 90
# up: a program started with DISPLAY unset falls back to :0, and a test server there would
# capture every window test running beside it.
startXvfb()
{
    local n xvfb
    for n in $(seq 90 189); do
        [ -e "/tmp/.X$n-lock" ] && continue
        : >"$work/display"
        Xvfb ":$n" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" \
            >"$work/xvfb.log" 2>&1 &
        xvfb=$!
        # The number is written once the server is ready; a taken number ends it at once.
        waitFor 10 xvfbSettled
        if [ -s "$work/display" ]; then
            pids+=("$xvfb")
            export DISPLAY=":$n"
            return
        fi
        kill "$xvfb" 2>/dev/null || true
    done
    log "Xvfb did not start"
    exit 1
}

# startOpenbox: a window manager without a compositor on DISPLAY.
startOpenbox()
{
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    waitFor 10 wmctrl -m >/dev/null 2>&1 || { log "openbox did not start"; exit 1; }
}

# privateHome: HOME and the config folder inside `work`, no session bus; `stores` names the
# program's store folder, created empty.
privateHome()
{
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    unset DBUS_SESSION_BUS_ADDRESS
    stores="$XDG_CONFIG_HOME/Corvanta"
    mkdir -p "$stores"
}

# writeLibraryStores NAME FOLDER: stores of one enabled library shown with its files in name
# order.
writeLibraryStores()
{
    python3 - "$stores" "$1" "$2" <<'PY'
import json, sys
stores, name, library = sys.argv[1:4]
with open(f"{stores}/libraries.json", "w") as f:
    json.dump({"libraries": [{"name": name, "path": library, "enabled": True}]}, f)
with open(f"{stores}/uistate.json", "w") as f:
    json.dump({"selectedLibraryIndex": 0, "sortOption": 3}, f)
PY
}

# browserWindow: succeeds once the program app_pid shows its 1200-wide window and the
# window's geometry held for 0.3 s, leaving it in `current` ("x y width height"); also
# succeeds, with `current` stale, when the program has gone.
current=""
browserWindow()
{
    kill -0 "$app_pid" 2>/dev/null || return 0
    local candidate first
    candidate=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Corvanta$' 2>/dev/null | tail -n 1) || true
    [ -n "$candidate" ] || return 1
    first=$(geometry "$candidate")
    sleep 0.3
    current=$(geometry "$candidate")
    [ -n "$current" ] && [ "$current" = "$first" ] && [ "$(cut -d' ' -f3 <<<"$current")" = 1200 ]
}

# startProgram LOG: starts the program with its output in LOG and waits for its browser
# window: app_pid, and win_x win_y win_h of the window. Ends the script when none shows.
startProgram()
{
    "$app" >"$1" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    waitFor 30 browserWindow || true
    kill -0 "$app_pid" 2>/dev/null && [ -n "$current" ] || { log "no browser window"; cat "$1"; exit 1; }
    read -r win_x win_y _ win_h <<<"$current"
}

# stalePixels NAME X Y W H: how many pixels of the screen's area X Y W H (cut to the screen)
# differ from the same area once xrefresh has made every window paint itself again; the
# program is given 0.4 s first to repaint what it repaints by itself. When some differ, both
# shots stay in `out` as NAME-after.png and NAME-repainted.png.
stalePixels()
{
    local name=$1 x=$2 y=$3 w=$4 h=$5 differing
    ((x < 0)) && { w=$((w + x)); x=0; }
    ((y < 0)) && { h=$((h + y)); y=0; }
    ((x + w > 1600)) && w=$((1600 - x))
    ((y + h > 1000)) && h=$((1000 - y))
    sleep 0.4
    import -window root "$work/after.png"
    xrefresh
    sleep 0.6
    import -window root "$work/repainted.png"
    differing=$(compare -fuzz 5% -metric AE -crop "${w}x${h}+${x}+${y}" "$work/after.png" "$work/repainted.png" null: 2>&1 || true)
    if [ "$differing" != 0 ]; then
        cp "$work/after.png" "$out/$name-after.png"
        cp "$work/repainted.png" "$out/$name-repainted.png"
    fi
    echo "$differing"
}
