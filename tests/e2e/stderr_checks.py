#!/usr/bin/env python3
"""Fixtures and readers of the standard-error end-to-end run: standard library only.

Subcommands:
  fixtures FOLDER COUNT    COUNT small MIDI files of varied names and notes
  analysed CACHE COUNT     exit 0 once CACHE lists COUNT files, every one analysed
  never-read FIFO READY    opens FIFO for reading with a one-page pipe, writes READY, then
                           holds it open without reading until it is ended
"""

import fcntl
import os
import sys
import time

from e2e_checks import cached_records, fail, midi_file

KINDS = ("Piano Chords", "Bass Line", "Lead Melody", "Pad Swell", "Drum Groove")


def write_fixtures(folder, count):
    for n in range(count):
        root = 48 + n % 12
        if n % 5 == 4:
            notes = [(36 + (beat % 3) * 2, beat * 240, 200) for beat in range(16)]
            data = midi_file(9, notes)
        else:
            notes = [(root + step, i * 240, 230) for i, step in enumerate((0, 4, 7, 12, 7, 4, 0, 2))]
            notes += [(root + 4, 0, 960), (root + 7, 0, 960)] if n % 2 else []
            data = midi_file(n % 4, notes, program=n % 8)
        with open(f"{folder}/{KINDS[n % len(KINDS)]} {n:04d}.mid", "wb") as f:
            f.write(data)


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
        fail("usage: stderr_checks.py fixtures|analysed|never-read ...")
    if argv[1] == "fixtures":
        write_fixtures(argv[2], int(argv[3]))
    elif argv[1] == "analysed":
        sys.exit(0 if all_analysed(argv[2], int(argv[3])) else 1)
    elif argv[1] == "never-read":
        hold_never_read(argv[2], argv[3])
    else:
        fail(f"unknown command {argv[1]}")


if __name__ == "__main__":
    main(sys.argv)
