#!/usr/bin/env bash
# The end-to-end tests' rule for a missing tool: outside CI each is skipped (77) and says which
# tool is missing; in CI (CI or CORVANTA_CI set) it fails.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-tools.XXXXXX")
trap 'rm -rf "$bin"' EXIT

# Every tool the tests use, and the few the scripts need before they check them, but xdotool.
for tool in Xvfb openbox wmctrl xwininfo xrefresh import convert pulseaudio pactl parec python3 realpath dirname; do
    if path=$(command -v "$tool"); then
        ln -s "$path" "$bin/$tool"
    fi
done

status=0
check() # SCRIPT EXPECTED_STATUS EXPECTED_WORD [VARIABLE=VALUE...]
{
    local script=$here/$1 expected=$2 word=$3 code=0 output
    shift 3
    output=$(env -i PATH="$bin" "$@" "$BASH" "$script" /bin/true "$bin/out" 2>&1) || code=$?
    if [ "$code" != "$expected" ] || [[ "$output" != *"$word"*xdotool* ]]; then
        echo "$(basename "$script") with ${*:-no CI variable}: status $code, expected $expected with \"$word ... xdotool\"; it said: $output"
        status=1
    fi
}
for script in corvanta_e2e.sh corvanta_drag_e2e.sh corvanta_menu_leftovers_e2e.sh corvanta_first_window_e2e.sh; do
    check "$script" 77 SKIPPED
    check "$script" 77 SKIPPED CI=false
    check "$script" 1 FAILED CI=1
    check "$script" 1 FAILED CI=true
    check "$script" 1 FAILED CORVANTA_CI=1
done
exit "$status"
