#!/usr/bin/env bash
# Runs a fuzz target that writes its input to a file (fuzzing from the seeds for a few hundred
# inputs, then on the seeds as given) with TMPDIR pointed at a fresh folder, and fails when
# anything is left in it.
# Usage: leaves_no_temporary_file.sh FUZZER SEED_FOLDER
set -euo pipefail
fuzzer=$1
seeds=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/temp" "$work/corpus"

run() {
    if ! TMPDIR="$work/temp" "$fuzzer" "$@" >"$work/log" 2>&1; then
        cat "$work/log"
        echo "the fuzz target failed"
        exit 1
    fi
    left=$(ls -A "$work/temp")
    if [ -n "$left" ]; then
        echo "left in TMPDIR after '$*': $left"
        exit 1
    fi
}

run -runs=300 -seed=1 -max_len=4096 "$work/corpus" "$seeds"
run "$seeds"/*
echo "nothing left behind"
