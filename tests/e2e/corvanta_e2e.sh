#!/usr/bin/env bash
# End to end: the real program under Xvfb and openbox with its audio going to a PulseAudio null
# sink. It walks and analyses a fixture library, a row is clicked and played, then another, the
# menus and dialogs are opened and closed (menus_e2e.sh), and the window is closed as a user
# closes it. Checked: the captured audio, a screenshot of the list
# and the stores left on disk.
#
#   corvanta_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# The screenshot, both captures and the program's log stay in OUTPUT_FOLDER. When a tool is
# missing it exits 77 (skipped), or 1 in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
checks=("python3" "$here/e2e_checks.py")

source "$here/tool_rule.sh"
requireTools "the end-to-end test" Xvfb openbox wmctrl xdotool xwininfo import convert pulseaudio pactl parec python3

mkdir -p "$out"
rm -f "$out/screenshot.png" "$out/capture-piano.wav" "$out/capture-drum.wav" "$out/corvanta.log"
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-e2e.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[e2e] %s\n' "$*"; }

#---------------------------------------------------------------------------------------------
# A private home: one library of fixture files, the list sorted by name.
privateHome
export XDG_RUNTIME_DIR="$work/run"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
library="$work/Fixture Library"
mkdir -p "$stores" "$library" "$XDG_RUNTIME_DIR/pulse"
chmod 700 "$XDG_RUNTIME_DIR"
"${checks[@]}" fixtures "$library"

writeLibraryStores Fixtures "$library"

printf 'pcm.!default pulse\nctl.!default pulse\n' >"$HOME/.asoundrc"

#---------------------------------------------------------------------------------------------
# Display, window manager, sound server.
startXvfb

startOpenbox

sink=corvanta_e2e
cat >"$work/pulse.pa" <<EOF
load-module module-null-sink sink_name=$sink rate=44100 channels=2
set-default-sink $sink
load-module module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native
EOF
pulseaudio -n -F "$work/pulse.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no >"$work/pulse.log" 2>&1 &
pids+=($!)
waitFor 10 pactl info >/dev/null 2>&1 || { log "PulseAudio did not start"; cat "$work/pulse.log"; exit 1; }

#---------------------------------------------------------------------------------------------
# The program.
"$app" >"$out/corvanta.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

# Polled rather than "search --sync", which dies of an X error when a window it looks at goes
# away. The window counts once it is the browser's width and its place and size held still for
# 0.3 s; a window that vanishes meanwhile sends the search round again.
wid="" current=""
settledWindow()
{
    kill -0 "$app_pid" 2>/dev/null || return 0
    local candidate first
    candidate=$(xdotool search --onlyvisible --name '^Corvanta$' 2>/dev/null | tail -n 1) || true
    [ -n "$candidate" ] || return 1
    first=$(geometry "$candidate")
    sleep 0.3
    current=$(geometry "$candidate")
    [ -n "$current" ] && [ "$current" = "$first" ] || return 1
    read -r _ _ width _ <<<"$current"
    [ "$width" = 1200 ] || return 1
    wid=$candidate
}
waitFor 30 settledWindow || true
[ -n "$wid" ] || { log "no settled window titled Corvanta"; cat "$out/corvanta.log"; exit 1; }
read -r win_x win_y win_w win_h <<<"$current"
log "window $wid at $win_x,$win_y, $win_w by $win_h"

# The browser fills the window below the menu bar.
browser_w=1200 browser_h=750
((win_w == browser_w && win_h > browser_h)) || { log "the window is not the browser's size plus a menu bar"; exit 1; }
origin_x=$win_x
origin_y=$((win_y + win_h - browser_h))

click() # X Y inside the browser
{
    xdotool mousemove --sync $((origin_x + $1)) $((origin_y + $2)) click 1
    sleep 0.3
}
row_y() { echo $((76 + 32 * $1 + 16)); }
name_x=400
play_x=263 play_y=730

waitFor 30 "${checks[@]}" analysed "$stores/filecache.json" || { log "the fixtures were not analysed"; exit 1; }
log "every fixture analysed"
sleep 0.5

# record NAME SECONDS ACTION...: captures the sink while ACTION plays, for SECONDS in all.
record()
{
    local file=$1 seconds=$2
    shift 2
    parec --latency-msec=20 -d "$sink.monitor" --rate=44100 --channels=2 --format=s16le \
        --file-format=wav "$file" &
    local parec_pid=$!
    pids+=("$parec_pid")
    sleep 0.3
    # A freshly started stream into an idle null sink can stall for up to 2 s.
    pactl suspend-sink "$sink" 1 && pactl suspend-sink "$sink" 0
    "$@"
    sleep "$seconds"
    kill -INT "$parec_pid"
    wait "$parec_pid" || true
}

# Name order: row 0 the drum loop, row 1 the piano melody.
play_piano() { click "$name_x" "$(row_y 1)"; click "$play_x" "$play_y"; }
record "$out/capture-piano.wav" 3 play_piano
import -window root "$out/screenshot.png"
click "$play_x" "$play_y" # stop
sleep 1.5 # the piano's release and reverb die away

play_drums() { click "$name_x" "$(row_y 0)"; click "$play_x" "$play_y"; }
record "$out/capture-drum.wav" 3 play_drums
click "$play_x" "$play_y"

source "$here/menus_e2e.sh"
check_menus_and_dialogs || exit 1

# Closed as a user closes it: the window manager asks, the program saves and quits.
wmctrl -i -c "$wid"
if ! waitFor 20 bash -c "! kill -0 $app_pid 2>/dev/null"; then
    log "the program did not quit after its window was closed"
    exit 1
fi
app_status=0
wait "$app_pid" || app_status=$?
log "the program quit with status $app_status"
[ "$app_status" -eq 0 ] || exit 1

#---------------------------------------------------------------------------------------------
status=0
convert "$out/screenshot.png" "$work/screenshot.ppm"
"${checks[@]}" screenshot "$work/screenshot.ppm" "$origin_x" "$origin_y" || status=1
"${checks[@]}" piano "$out/capture-piano.wav" || status=1
"${checks[@]}" drum "$out/capture-drum.wav" || status=1
"${checks[@]}" stores "$stores" "$library" || status=1
for store in uistate.json libraries.json recently_played.txt filecache.json; do
    [ -s "$stores/$store" ] || { log "$store was not written"; status=1; }
done
((status == 0)) && log "passed"
exit "$status"
