#!/usr/bin/env python3
"""Fixtures and checks of the end-to-end run: standard library only.

Subcommands:
  fixtures FOLDER             writes the fixture MIDI files into FOLDER
  analysed CACHE              exit 0 once CACHE lists every fixture as analysed
  stores STORE_FOLDER LIBRARY checks the stores left after quitting
  screenshot PPM X Y          checks the file list in a screenshot; X, Y: the browser's origin
  piano WAV                   the capture holds the piano fixture's first note
  drum WAV                    the capture holds the drum fixture on the drum engine
"""

import json
import math
import struct
import sys
import wave

PIANO_FILE = "Piano_Melody.mid"
DRUM_FILE = "Drum_Loop_Kick.mid"
FIXTURES = (DRUM_FILE, PIANO_FILE)  # name order, as the list shows them

PIANO_FIRST_NOTE = 69  # A4
PIANO_NOTES = ((69, 0, 960), (72, 960, 480), (76, 1440, 480))  # note, start tick, length
DRUM_KICKS = [(36, beat * 480, 400) for beat in range(8)]
DRUM_CHANNEL = 9  # General MIDI percussion, zero-based

TICKS_PER_QUARTER = 480
MICROSECONDS_PER_QUARTER = 500000  # 120 BPM


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


# ---------------------------------------------------------------------------------------------
# Fixtures

def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi_file(channel, notes, program=None):
    events = [(0, bytes([0xFF, 0x51, 3]) + MICROSECONDS_PER_QUARTER.to_bytes(3, "big"))]
    if program is not None:
        events.append((0, bytes([0xC0 | channel, program])))
    for note, start, length in notes:
        events.append((start + length, bytes([0x80 | channel, note, 0])))
        events.append((start, bytes([0x90 | channel, note, 100])))
    events.sort(key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80))  # note-offs first at a tick

    track, now = b"", 0
    for tick, data in events:
        track += variable_length(tick - now) + data
        now = tick
    track += variable_length(0) + bytes([0xFF, 0x2F, 0])

    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def write_fixtures(folder):
    with open(f"{folder}/{PIANO_FILE}", "wb") as f:
        f.write(midi_file(0, PIANO_NOTES, program=0))
    with open(f"{folder}/{DRUM_FILE}", "wb") as f:
        f.write(midi_file(DRUM_CHANNEL, DRUM_KICKS))


# ---------------------------------------------------------------------------------------------
# Stores

def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as error:
        fail(f"{path} is missing or not JSON: {error}")


def cached_records(cache_path):
    try:
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        return {}
    return {r.get("fileName"): r for r in cache.get("files", []) if isinstance(r, dict)}


def all_analysed(cache_path):
    records = cached_records(cache_path)
    return all(records.get(name, {}).get("analyzed") is True for name in FIXTURES)


RECORD_KEYS = ("fullPath", "fileName", "libraryName", "key", "relativeKey", "duration",
               "durationBeats", "bpm", "fileSize", "instrument", "mood", "analyzed",
               "containsChords", "containsSingleNotes", "tags")


def check_stores(store_folder, library):
    cache = read_json(f"{store_folder}/filecache.json")
    if cache.get("cacheVersion") != 4:
        fail(f"filecache.json has cacheVersion {cache.get('cacheVersion')!r}")
    records = cached_records(f"{store_folder}/filecache.json")
    if sorted(records) != sorted(FIXTURES):
        fail(f"filecache.json holds {sorted(records)}, expected {sorted(FIXTURES)}")

    for name in FIXTURES:
        record = records[name]
        missing = [k for k in RECORD_KEYS if k not in record]
        if missing:
            fail(f"{name}: the cache record lacks {missing}")
        if record["analyzed"] is not True:
            fail(f"{name} was not analysed")
        if record["fullPath"] != f"{library}/{name}":
            fail(f"{name}: fullPath {record['fullPath']!r}")
        if record["key"] in ("", "---"):
            fail(f"{name}: no key after analysis")
        if abs(record["bpm"] - 120.0) > 0.01:
            fail(f"{name}: bpm {record['bpm']}")

    piano, drum = records[PIANO_FILE], records[DRUM_FILE]
    # A4 C5 E5: three notes of the C major pentatonic, whose five-note row earns the larger
    # bonus, and root C is tried first.
    if piano["key"] != "C Major Pent":
        fail(f"piano fixture analysed as {piano['key']!r}, expected 'C Major Pent'")
    if piano["relativeKey"] != "C/Am":
        fail(f"piano fixture's relative key {piano['relativeKey']!r}")
    if piano["containsChords"] or not piano["containsSingleNotes"]:
        fail("piano fixture: single notes expected, no chords")
    if abs(piano["duration"] - 2.0) > 0.05:
        fail(f"piano fixture lasts {piano['duration']} s, expected 2")
    # Its last kick ends at 3.92 s: two whole four-beat bars at 120 BPM.
    if abs(drum["duration"] - 4.0) > 0.05:
        fail(f"drum fixture lasts {drum['duration']} s, expected 4")

    settings = read_json(f"{store_folder}/libraries.json")
    libraries = settings.get("libraries", [])
    if [l.get("path") for l in libraries] != [library] or libraries[0].get("enabled") is not True:
        fail(f"libraries.json lost the library: {libraries}")
    if settings.get("selectedFilePath") != f"{library}/{DRUM_FILE}":
        fail(f"libraries.json names {settings.get('selectedFilePath')!r} as the loaded file")

    ui = read_json(f"{store_folder}/uistate.json")
    for key in ("selectedLibraryIndex", "searchText", "tagFilter", "keyFilter", "sortOption"):
        if key not in ui:
            fail(f"uistate.json lacks {key}")

    try:
        with open(f"{store_folder}/recently_played.txt", encoding="utf-8", newline="") as f:
            recent = f.read()
    except OSError as error:
        fail(f"recently_played.txt: {error}")
    lines = recent.split("\r\n")
    if lines[:2] != [f"{library}/{DRUM_FILE}", f"{library}/{PIANO_FILE}"]:
        fail(f"recently_played.txt starts {lines[:2]}, expected the drum loop, then the piano")
    print("stores: ok")


# ---------------------------------------------------------------------------------------------
# Screenshot

FILE_LIST = (205, 76, 991, 390)  # x, y, width, height inside the browser
ROW_HEIGHT = 32
NAME_COLUMN = (175, 400)  # x range of the file name inside a row


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        fail(f"{path}: not an 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:]


def check_screenshot(path, origin_x, origin_y):
    width, height, pixels = read_ppm(path)

    def pixel(x, y):
        i = ((origin_y + y) * width + origin_x + x) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    list_x, list_y, list_w, list_h = FILE_LIST
    if origin_x + list_x + list_w > width or origin_y + list_y + list_h > height:
        fail("the browser is not wholly on the screen")

    def row_pixels(row, left, right):
        top = list_y + row * ROW_HEIGHT
        return [pixel(list_x + x, top + y) for y in range(4, ROW_HEIGHT - 4) for x in range(left, right)]

    def bright(colour):
        return min(colour) > 180

    for row in range(len(FIXTURES)):
        text = sum(bright(c) for c in row_pixels(row, *NAME_COLUMN))
        if text < 40:
            fail(f"row {row} shows no file name ({text} bright pixels)")
    for row in range(len(FIXTURES), list_h // ROW_HEIGHT):
        text = sum(bright(c) for c in row_pixels(row, 0, list_w))
        if text > 0:
            fail(f"row {row} should be empty, {text} bright pixels")

    selection = (0x00, 0x78, 0xD4)
    selected = [row for row in range(len(FIXTURES))
                if sum(c == selection for c in row_pixels(row, 0, list_w)) > list_w * 4]
    if len(selected) != 1:
        fail(f"expected one selected row, found {selected}")
    print(f"screenshot: {len(FIXTURES)} rows shown, row {selected[0]} selected")


# ---------------------------------------------------------------------------------------------
# Audio

def read_mono(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            fail(f"{path}: expected 16-bit samples")
        rate, channels = w.getframerate(), w.getnchannels()
        frames = w.readframes(w.getnframes())
    samples = struct.unpack(f"<{len(frames) // 2}h", frames)
    mono = [sum(samples[i:i + channels]) / (channels * 32768.0)
            for i in range(0, len(samples) - channels + 1, channels)]
    return rate, mono


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def first_onset(rate, samples, threshold=0.01):
    window = rate // 200
    for start in range(0, len(samples) - window, window):
        if rms(samples[start:start + window]) > threshold:
            return start
    return None


def fundamental(rate, samples, low=50.0, high=1000.0):
    """Pitch by the normalised difference function (YIN), refined by a parabola."""
    size = len(samples)
    max_lag = int(rate / low)
    min_lag = int(rate / high)
    n = size - max_lag
    energy = [0.0] * (max_lag + 2)
    diffs = [0.0] * (max_lag + 2)
    for lag in range(1, max_lag + 2):
        d = 0.0
        for i in range(0, n, 2):
            delta = samples[i] - samples[i + lag]
            d += delta * delta
        diffs[lag] = d
    running = 0.0
    normalised = [1.0] * (max_lag + 2)
    for lag in range(1, max_lag + 2):
        running += diffs[lag]
        normalised[lag] = diffs[lag] * lag / running if running > 0 else 1.0
    del energy

    best = None
    for lag in range(max(min_lag, 2), max_lag):
        if normalised[lag] < 0.2 and normalised[lag] <= normalised[lag - 1] and normalised[lag] <= normalised[lag + 1]:
            best = lag
            break
    if best is None:
        best = min(range(max(min_lag, 2), max_lag), key=lambda l: normalised[l])
    a, b, c = normalised[best - 1], normalised[best], normalised[best + 1]
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    return rate / (best + shift)


def note_frequency(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def check_piano(path):
    rate, samples = read_mono(path)
    level = rms(samples)
    if level < 0.005:
        fail(f"piano capture is silent (RMS {level:.5f})")
    onset = first_onset(rate, samples)
    if onset is None:
        fail("piano capture: no note starts")
    window = samples[onset + rate // 20: onset + rate // 20 + rate // 5]
    measured = fundamental(rate, window)
    expected = note_frequency(PIANO_FIRST_NOTE)
    error = abs(measured - expected) / expected
    print(f"piano: onset at {onset / rate:.3f} s, fundamental {measured:.1f} Hz, "
          f"expected {expected:.1f} Hz ({error * 100:.2f} % off), RMS {level:.4f}")
    if error > 0.02:
        fail("the first note's fundamental is more than 2 % off")


def check_drum(path):
    rate, samples = read_mono(path)
    level = rms(samples)
    if level < 0.002:
        fail(f"drum capture is silent (RMS {level:.5f})")

    # Each hit of the drum engine dies within a few tens of milliseconds although its note
    # is held for 0.4 s; the piano would hold the tone for the whole note.
    ms = rate // 1000
    hits, position = [], 0
    while len(hits) < 4:
        onset = first_onset(rate, samples[position:], threshold=0.02)
        if onset is None:
            break
        start = position + onset
        attack = max(rms(samples[start + i * ms:start + (i + 10) * ms]) for i in range(0, 30, 5))
        held = rms(samples[start + 200 * ms:start + 350 * ms])
        hits.append((start / rate, attack, held))
        position = start + 450 * ms
    if len(hits) < 3:
        fail(f"drum capture: {len(hits)} hits found, expected a steady loop")
    for at, attack, held in hits:
        print(f"drum: hit at {at:.3f} s, attack RMS {attack:.4f}, 200-350 ms later {held:.4f}")
        if held > attack * 0.25:
            fail("a hit still sounds while its note is held: not the drum engine")
    gaps = [b[0] - a[0] for a, b in zip(hits, hits[1:])]
    if any(abs(g - 0.5) > 0.05 for g in gaps):
        fail(f"hits {gaps} s apart, expected 0.5 s (120 BPM quarter notes)")


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    command = argv[1]
    if command == "fixtures":
        write_fixtures(argv[2])
    elif command == "analysed":
        sys.exit(0 if all_analysed(argv[2]) else 1)
    elif command == "stores":
        check_stores(argv[2], argv[3])
    elif command == "screenshot":
        check_screenshot(argv[2], int(argv[3]), int(argv[4]))
    elif command == "piano":
        check_piano(argv[2])
    elif command == "drum":
        check_drum(argv[2])
    else:
        fail(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
