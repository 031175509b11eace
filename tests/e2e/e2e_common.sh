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
