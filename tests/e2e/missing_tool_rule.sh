#!/usr/bin/env bash
# The end-to-end test's rule for a missing tool: outside CI it is skipped (77) and says which
# tool is missing; in CI (CI or CORVANTA_CI set) it fails.
set -euo pipefail

script=$(cd "$(dirname "$0")" && pwd)/corvanta_e2e.sh
bin=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-tools.XXXXXX")
trap 'rm -rf "$bin"' EXIT

# Every tool the test uses, and the few the script needs before it checks them, but wmctrl.
for tool in Xvfb openbox xdotool xwininfo import convert pulseaudio pactl parec python3 realpath dirname; do
    if path=$(command -v "$tool"); then
        ln -s "$path" "$bin/$tool"
    fi
done

status=0
check() # EXPECTED_STATUS EXPECTED_WORD [VARIABLE=VALUE...]
{
    local expected=$1 word=$2 code=0 output
    shift 2
    output=$(env -i PATH="$bin" "$@" "$BASH" "$script" /bin/true "$bin/out" 2>&1) || code=$?
    if [ "$code" != "$expected" ] || [[ "$output" != *"$word"*wmctrl* ]]; then
        echo "with ${*:-no CI variable}: status $code, expected $expected with \"$word ... wmctrl\"; it said: $output"
        status=1
    fi
}
check 77 SKIPPED
check 77 SKIPPED CI=false
check 1 FAILED CI=1
check 1 FAILED CI=true
check 1 FAILED CORVANTA_CI=1
exit "$status"
