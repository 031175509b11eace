#!/usr/bin/env bash
# Started where no display can be opened, the program says so in one line on standard
# error and exits non-zero at once, writing nothing.
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

fail() { echo "FAIL ($1): $2"; echo "--- stderr:"; cat "$home/err"; exit 1; }

# DISPLAY unset (JUCE itself would try ":0", which may exist on this machine), then set to
# a display that no server serves.
for display in unset ":65000"; do
    rm -rf "$home/.config" "$home/err"
    if [ "$display" = unset ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
            timeout 30 "$program" >/dev/null 2>"$home/err"
    else
        env -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
            timeout 30 "$program" >/dev/null 2>"$home/err"
    fi
    status=$?
    [ "$status" -ne 124 ] || fail "$display" "still running after 30 s"
    [ "$status" -ne 0 ] || fail "$display" "exit status 0"
    [ "$(wc -l <"$home/err")" -eq 1 ] || fail "$display" "expected one line on standard error"
    grep -qi 'display' "$home/err" || fail "$display" "the line does not mention the display"
    [ ! -e "$home/.config/Corvanta" ] || fail "$display" "stores were written"
    echo "DISPLAY $display: exit status $status: $(cat "$home/err")"
done
