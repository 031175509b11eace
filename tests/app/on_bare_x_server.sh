#!/usr/bin/env bash
# The window tests, and the program itself, on an X server without a window manager: JUCE's
# windows set properties there whose atoms do not exist, and an X error must not end either.
#
#   on_bare_x_server.sh APP_TESTS [CORVANTA_BINARY]
#
# Without Xvfb it exits 77 (skipped), or 1 in CI (CI or CORVANTA_CI set).
set -euo pipefail

tests=$1
app=${2:-}

source "$(cd "$(dirname "$0")" && pwd)/../e2e/tool_rule.sh"
requireTools "the bare X server test" Xvfb

work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-bare-x.XXXXXX")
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

# A display number of 100 or more: programs without DISPLAY fall back to :0, and tests running
# beside this one would lose their display when this server ends.
display=""
for ((n = 100 + RANDOM % 800, tries = 0; tries < 20; n++, tries++)); do
    [ -e "/tmp/.X$n-lock" ] && continue
    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
        [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break
        sleep 0.1
    done
    if [ -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null; then
        pids+=("$xvfb")
        display=":$n"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
done
[ -n "$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=$display

status=0
"$tests" --gtest_filter='MainWindow*:CorvantaStandaloneApp*:QueuedXEvents*:FixedWindowSize*' || status=1

# The program runs for a few seconds in a home of its own; it must still be running.
if [ -n "$app" ]; then
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    mkdir -p "$XDG_CONFIG_HOME"
    "$app" >"$work/corvanta.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    sleep 3
    if ! kill -0 "$app_pid" 2>/dev/null; then
        echo "the program ended on a display without a window manager:"
        cat "$work/corvanta.log"
        status=1
    fi
fi
exit "$status"
