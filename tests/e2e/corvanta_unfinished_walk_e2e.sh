#!/usr/bin/env bash
# End to end: a first walk cut short is finished at the next start. Under Xvfb and openbox:
#   closed   a first start of 3,000 files, the window closed as soon as it shows;
#   renamed  a first start of 10,000 files in 50 folders, the library folder renamed during
#            the walk and renamed back 2 s later, then the window closed.
# Then a second start, left running until "libraries.json" names no walk unfinished, and
# closed: "filecache.json" must hold every file once.
#
#   corvanta_unfinished_walk_e2e.sh CORVANTA_BINARY OUTPUT_FOLDER closed|renamed
#
# The program's logs stay in OUTPUT_FOLDER. When a tool is missing it exits 77 (skipped), or 1
# in CI; scripts/install-deps installs them all.
set -euo pipefail

app=$(realpath "$1")
out=$2
mode=$3
here=$(cd "$(dirname "$0")" && pwd)

source "$here/tool_rule.sh"
requireTools "the unfinished-walk end-to-end test" Xvfb openbox wmctrl xdotool xwininfo python3

mkdir -p "$out"
rm -f "$out"/unfinished-walk-"$mode"-*.log
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-walk.XXXXXX")

source "$here/e2e_common.sh"

log() { printf '[unfinished walk, %s] %s\n' "$mode" "$*"; }

case "$mode" in
    closed) folders=1 per_folder=3000 ;;
    renamed) folders=50 per_folder=200 ;;
    *) log "unknown mode"; exit 2 ;;
esac
files=$((folders * per_folder))

# makeLibrary FOLDER: FOLDERS sub-folders of PER_FOLDER small MIDI files each.
makeLibrary()
{
    python3 - "$1" "$folders" "$per_folder" <<'PY'
import os, struct, sys
root, folders, per_folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
track = bytes([0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0])
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track
for f in range(folders):
    folder = os.path.join(root, f"Part {f:02d}") if folders > 1 else root
    os.makedirs(folder, exist_ok=True)
    for i in range(per_folder):
        with open(os.path.join(folder, f"Loop {f:02d} {i:04d} Am.mid"), "wb") as out:
            out.write(data)
PY
}

# cacheCounts: of the records "filecache.json" holds, how many distinct paths, how many in
# all, how many analysed, and how many of those have no length (every file here has a note,
# so such a record was analysed while its file was away).
cacheCounts()
{
    python3 - "$stores/filecache.json" <<'PY'
import json, sys
try:
    files = json.load(open(sys.argv[1], encoding="utf-8"))["files"]
except Exception:
    files = []
done = [f for f in files if f.get("analyzed")]
print(len({f["fullPath"] for f in files}), len(files), len(done), sum(1 for f in done if not f.get("duration")))
PY
}

allAnalysed() { local analysed; read -r _ _ analysed _ < <(cacheCounts); ((analysed >= files)); }

walkUnfinished() { grep -q '"walkUnfinished": true' "$stores/libraries.json"; }

closeProgram()
{
    wmctrl -i -c "$(xdotool search --onlyvisible --pid "$app_pid" --name '^Corvanta$' | tail -n 1)" || true
    waitFor 20 bash -c "! kill -0 $app_pid 2>/dev/null" || { log "the program did not quit"; exit 1; }
    wait "$app_pid" 2>/dev/null || true
}

#---------------------------------------------------------------------------------------------
privateHome
library="$work/music/Pack"
makeLibrary "$library"
writeLibraryStores Pack "$library"

startXvfb
startOpenbox

startProgram "$out/unfinished-walk-$mode-1.log"
if [ "$mode" = renamed ]; then
    sleep 0.5
    mv "$library" "$library moved"
    sleep 2
    mv "$library moved" "$library"
    sleep 0.5
fi
closeProgram
read -r first_unique _ < <(cacheCounts)
log "first start: $first_unique of $files files catalogued"
if ((first_unique >= files)); then
    log "the first walk ended before it was cut short: nothing tested"
    exit 1
fi
walkUnfinished || { log "the cut walk is not remembered in libraries.json"; exit 1; }

startProgram "$out/unfinished-walk-$mode-2.log"
waitFor 120 bash -c "! grep -q '\"walkUnfinished\": true' '$stores/libraries.json'" \
    || { log "the second start's walk did not end"; exit 1; }
# The files analysed while their folder was away were left unanalysed: this start does them.
[ "$mode" = renamed ] && { waitFor 240 allAnalysed || true; }
closeProgram

read -r unique all analysed empty < <(cacheCounts)
if ((unique != files || all != files)); then
    log "after the second start: $unique distinct of $all records, $files files"
    exit 1
fi
if [ "$mode" = renamed ]; then
    if ((analysed != files || empty != 0)); then
        log "after the second start: $analysed of $files analysed, $empty of them without a length"
        exit 1
    fi
fi
log "passed: $first_unique, then all $files files catalogued once"
