#!/usr/bin/env python3
"""Fixtures and checks of the big-file end-to-end run: standard library only.

Subcommands:
  fixtures FOLDER        a valid 10 MB file and a sparse file over the size bound
  analysed CACHE         exit 0 once CACHE lists both as analysed
  check STORES LOG TEXT  the search text kept, the refused file's line, its record untouched
"""

import json
import os
import struct
import sys

from e2e_checks import fail, variable_length

BIG_FILE = "Big 10 MB.mid"
SPARSE_FILE = "Sparse 300 MB.mid"
MAX_FILE_BYTES = 200 * 1024 * 1024


def big_track(channel):
    # Sixteenths over four octaves, 130,000 notes: ten such tracks make 2.6 million events.
    out, now = bytearray(), 0
    events = []
    for n in range(130000):
        note = 36 + (n * 7 + channel * 5) % 48
        events.append((n * 120, bytes([0x90 | channel, note, 60 + n % 60])))
        events.append((n * 120 + 100, bytes([0x80 | channel, note, 0])))
    events.sort(key=lambda e: e[0])
    for tick, data in events:
        out += variable_length(tick - now) + data
        now = tick
    return bytes(out + b"\x00\xff\x2f\x00")


def write_fixtures(folder):
    tracks = [big_track(channel) for channel in range(10)]
    with open(f"{folder}/{BIG_FILE}", "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), 480))
        for track in tracks:
            f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
    with open(f"{folder}/{SPARSE_FILE}", "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.truncate(300 * 1024 * 1024)


def records(cache_path):
    try:
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        return {}
    return {r.get("fileName"): r for r in cache.get("files", []) if isinstance(r, dict)}


def check(stores, log_path, text):
    with open(f"{stores}/uistate.json", encoding="utf-8") as f:
        kept = json.load(f).get("searchText")
    if kept != text:
        fail(f"the search box holds {kept!r}, not the {text!r} typed while the big file was read")
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    line = f"[ANALYSIS DEBUG] File: {SPARSE_FILE} not read: more than {MAX_FILE_BYTES} bytes\n"
    if log.count(line) != 1:
        fail(f"the log holds {log.count(line)} lines {line.strip()!r}, not one")
    sparse = records(f"{stores}/filecache.json").get(SPARSE_FILE, {})
    if sparse.get("analyzed") is not True or sparse.get("bpm") != 120 or sparse.get("instrument") != "---":
        fail(f"the refused file's record is not the default one marked analysed: {sparse}")
    big = records(f"{stores}/filecache.json").get(BIG_FILE, {})
    if big.get("durationBeats") != 32500 or big.get("containsChords") is not True:
        fail(f"the 10 MB file was not analysed as a normal file: {big}")
    print("big file checks passed")


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    if argv[1] == "fixtures":
        write_fixtures(argv[2])
    elif argv[1] == "analysed":
        found = records(argv[2])
        sys.exit(0 if all(found.get(n, {}).get("analyzed") is True for n in (BIG_FILE, SPARSE_FILE)) else 1)
    elif argv[1] == "check":
        check(argv[2], argv[3], argv[4])
    else:
        fail(f"unknown command {argv[1]}")


if __name__ == "__main__":
    main(sys.argv)
