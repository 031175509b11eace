#!/usr/bin/env python3
"""Fixtures and readers of the standard-error end-to-end run: standard library only.

Subcommands:
  fixtures FOLDER COUNT [NOTES]
                           COUNT MIDI files of varied names and notes, small ones or, with
                           NOTES, melodies of about that many notes each
  budget LOG COUNT         exit 0 when LOG, standard error of a first analysis of COUNT files,
                           holds every kind of diagnostic line and each kind stays within its
                           budget for that much work
  analysed CACHE COUNT     exit 0 once CACHE lists COUNT files, every one analysed
  never-read FIFO READY    opens FIFO for reading with a one-page pipe, writes READY, then
                           holds it open without reading until it is ended
"""

import fcntl
import os
import re
import sys
import time

from e2e_checks import cached_records, fail, midi_file

KINDS = ("Piano Chords", "Bass Line", "Lead Melody", "Pad Swell", "Drum Groove")


def write_fixtures(folder, count, notes_each=None):
    for n in range(count):
        root = 48 + n % 12
        if notes_each:
            size = notes_each // 2 + (n * 37) % notes_each  # varied, about notes_each on average
            steps = (0, 4, 7, 12, 7, 4, 0, 2)
            notes = [(root + steps[i % 8], i * 120, 110) for i in range(size)]
            data = midi_file(n % 9, notes, program=n % 8)
        elif n % 5 == 4:
            notes = [(36 + (beat % 3) * 2, beat * 240, 200) for beat in range(16)]
            data = midi_file(9, notes)
        else:
            notes = [(root + step, i * 240, 230) for i, step in enumerate((0, 4, 7, 12, 7, 4, 0, 2))]
            notes += [(root + 4, 0, 960), (root + 7, 0, 960)] if n % 2 else []
            data = midi_file(n % 4, notes, program=n % 8)
        with open(f"{folder}/{KINDS[n % len(KINDS)]} {n:04d}.mid", "wb") as f:
            f.write(data)


MIB = 1024 * 1024
KIB = 1024
# prefix: (allowance, bytes per unit of work, unit); as the README's budgets.
BUDGETS = {
    "[FILTER DEBUG] Included: ": (MIB, 128, "run"),
    "[ANALYSIS DEBUG] File: ": (64 * KIB, 128, "file"),
    "  timestamp=": (4 * MIB, 384, "file"),
    "[CHORD DEBUG] ": (64 * KIB, 512, "file"),
    "[ChordDetect] ": (0, 0, "file"),  # shares the chord lines' budget
}
BUDGET_LINE = re.compile(r"^\[DIAGNOSTICS\] \d+ lines left out: diagnostic budget spent$")


def check_budget(log_path, count):
    with open(log_path, "rb") as f:
        lines = f.read().decode("utf-8", "replace").splitlines(keepends=True)
    # More filter runs than the editor makes: every analysis step filters once for itself and
    # once for each of the two filter boxes it rebuilds, and the walk filters once a step.
    runs = 2 * count + count + count // 25 + 100
    work = {"run": runs, "file": count}

    kinds = {prefix: [0, 0] for prefix in BUDGETS}
    kinds["[PianoSynth] "] = [0, 0]
    counted = 0
    for line in lines:
        if BUDGET_LINE.match(line.rstrip("\n")):
            counted += 1
            continue
        for prefix in kinds:
            if line.startswith(prefix):
                kinds[prefix][0] += 1
                kinds[prefix][1] += len(line.encode())
                break

    problems = [f"no {prefix.strip()!r} line" for prefix, (n, _) in kinds.items() if n == 0]
    if counted == 0:
        problems.append("no line says what the budgets left out")
    chord_bytes = kinds["[CHORD DEBUG] "][1] + kinds["[ChordDetect] "][1]
    for prefix, (allowance, per_unit, unit) in BUDGETS.items():
        if prefix == "[ChordDetect] ":
            continue
        spent = chord_bytes if prefix == "[CHORD DEBUG] " else kinds[prefix][1]
        limit = allowance + per_unit * work[unit]
        if spent > limit:
            problems.append(f"{prefix.strip()!r} lines take {spent} bytes, over their budget of {limit}")
    # Every file's own lines fit its share: none is left out at this size.
    for prefix in ("[ANALYSIS DEBUG] File: ", "[ChordDetect] "):
        if kinds[prefix][0] != count:
            problems.append(f"{kinds[prefix][0]} {prefix.strip()!r} lines for {count} files")
    if counted > runs + 3 * count:
        problems.append(f"{counted} budget lines")

    total = sum(len(line.encode()) for line in lines)
    print(f"standard error: {total} bytes; " + ", ".join(f"{p.strip()} {n} lines {b} bytes" for p, (n, b) in kinds.items())
          + f", {counted} budget lines")
    for p in problems:
        print(p)
    return not problems


def all_analysed(cache_path, count):
    records = cached_records(cache_path)
    return len(records) == count and all(r.get("analyzed") is True for r in records.values())


def hold_never_read(fifo, ready):
    # Opened without waiting for a writer, so the pipe is made one page long before any text.
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    fcntl.fcntl(fd, fcntl.F_SETPIPE_SZ, 4096)
    with open(ready, "w") as f:
        f.write(f"{fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ)}\n")
    while True:
        time.sleep(60)


def main(argv):
    if len(argv) < 2:
        fail("usage: stderr_checks.py fixtures|budget|analysed|never-read ...")
    if argv[1] == "fixtures":
        write_fixtures(argv[2], int(argv[3]), int(argv[4]) if len(argv) > 4 else None)
    elif argv[1] == "budget":
        sys.exit(0 if check_budget(argv[2], int(argv[3])) else 1)
    elif argv[1] == "analysed":
        sys.exit(0 if all_analysed(argv[2], int(argv[3])) else 1)
    elif argv[1] == "never-read":
        hold_never_read(argv[2], argv[3])
    else:
        fail(f"unknown command {argv[1]}")


if __name__ == "__main__":
    main(sys.argv)
