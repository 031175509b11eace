#!/usr/bin/env bash
# Started where no display can be opened, the program says so in one line on standard
# error and exits non-zero at once, writing nothing.
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    timeout 30 "$program" >"$home/out" 2>"$home/err"
status=$?

fail() { echo "FAIL: $*"; echo "--- stderr:"; cat "$home/err"; exit 1; }
[ "$status" -ne 124 ] || fail "still running after 30 s"
[ "$status" -ne 0 ] || fail "exit status 0"
[ "$(wc -l <"$home/err")" -eq 1 ] || fail "expected one line on standard error"
grep -qi 'display' "$home/err" || fail "the line does not mention the display"
[ ! -e "$home/.config/Corvanta" ] || fail "stores were written"
echo "exit status $status: $(cat "$home/err")"
