#!/usr/bin/env bash
# End to end: the first window a start shows is the browser at its size. Under Xvfb and
# openbox the program is started a few times, and from launch until its browser window has
# shown (3 s at least) the viewable windows named "Corvanta" are polled every few hundredths
# of a second: none may be narrower than the browser's 1200 pixels.
#
#   corvanta_first_window_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER
#
# The program's logs stay in OUTPUT_FOLDER. When a tool is missing it exits 77 (skipped), or 1
# in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/tool_rule.sh"
requireTools "the first-window end-to-end test" Xvfb openbox wmctrl xdotool xwininfo

mkdir -p "$out"
rm -f "$out"/first-window-*.log
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-first.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[first window] %s\n' "$*"; }

browser_width=1200
starts=3

# shownWindows: "id width height" of every viewable window named Corvanta; a window that goes
# while it is read is left out.
shownWindows()
{
    local id size
    for id in $(xdotool search --onlyvisible --name '^Corvanta$' 2>/dev/null); do
        size=$(geometry "$id" | cut -d' ' -f3,4)
        [ -n "$size" ] && echo "$id $size"
    done
    return 0
}

#---------------------------------------------------------------------------------------------
privateHome

startXvfb

startOpenbox

status=0
for start in $(seq 1 "$starts"); do
    applog="$out/first-window-$start.log"
    "$app" >"$applog" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")

    launched=$SECONDS
    seen_browser=0
    narrow=""
    while ((SECONDS - launched < 30)); do
        while read -r id w h; do
            if ((w >= browser_width)); then
                seen_browser=1
            elif [ -z "$narrow" ]; then
                narrow="window $id, $w by $h, $((SECONDS - launched)) s after launch"
            fi
        done < <(shownWindows)
        ((seen_browser == 1 && SECONDS - launched >= 3)) && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.02
    done

    if [ -n "$narrow" ]; then
        log "start $start: a window named Corvanta narrower than the browser showed: $narrow"
        status=1
    fi
    ((seen_browser == 1)) || { log "start $start: no browser window showed"; cat "$applog"; exit 1; }

    # Closed as the close button does, so that the next start finds its stores complete.
    wmctrl -i -c "$(xdotool search --onlyvisible --name '^Corvanta$' | tail -n 1)" || true
    waitFor 20 bash -c "! kill -0 $app_pid 2>/dev/null" || { log "start $start: the program did not quit"; exit 1; }
    wait "$app_pid" 2>/dev/null || true
done

((status == 0)) && log "passed: $starts starts showed only the browser window"
exit "$status"
