#!/usr/bin/env python3
"""Draws the product logo, resources/logomidi.png: 1024 by 1024 RGBA, standard library only.

A dark rounded square holding a piano roll (three rows of note bars) above a one-octave
keyboard. Run from anywhere; it rewrites the PNG in place:
    python3 scripts/make-logo.py
"""

import math
import os
import struct
import zlib

SIZE = 1024
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "logomidi.png")


def rounded_box_distance(x, y, left, top, right, bottom, radius):
    """Signed distance from (x, y) to a rounded rectangle; negative inside."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def coverage(distance):
    return min(1.0, max(0.0, 0.5 - distance))


def blend(pixel, colour, alpha):
    if alpha <= 0.0:
        return pixel
    r, g, b, a = pixel
    out_a = alpha + a * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda c, p: (c * alpha + p * a * (1.0 - alpha)) / out_a
    return (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out_a)


def hex_colour(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


# Shapes, in drawing order: (left, top, right, bottom, radius, colour).
NOTE_BARS = [
    (190, 250, 470, 318, 20, 0x4A9EFF),
    (500, 250, 640, 318, 20, 0x4A9EFF),
    (300, 350, 560, 418, 20, 0x2ECC71),
    (600, 350, 834, 418, 20, 0x2ECC71),
    (190, 450, 380, 518, 20, 0xFFA500),
    (420, 450, 760, 518, 20, 0xFFA500),
]
KEYS_TOP, KEYS_BOTTOM = 590, 850
WHITE_LEFT, WHITE_WIDTH, WHITE_GAP = 176, 96, 8
WHITE_KEYS = [(WHITE_LEFT + i * WHITE_WIDTH + WHITE_GAP / 2, KEYS_TOP, WHITE_LEFT + (i + 1) * WHITE_WIDTH - WHITE_GAP / 2,
               KEYS_BOTTOM, 14, 0xF2F4F8) for i in range(7)]
BLACK_KEYS = [(WHITE_LEFT + (i + 1) * WHITE_WIDTH - 30, KEYS_TOP, WHITE_LEFT + (i + 1) * WHITE_WIDTH + 30, KEYS_TOP + 160, 10,
               0x141A26) for i in (0, 1, 3, 4, 5)]


def pixel_at(x, y):
    px, py = x + 0.5, y + 0.5
    pixel = (0.0, 0.0, 0.0, 0.0)

    body = coverage(rounded_box_distance(px, py, 32, 32, SIZE - 32, SIZE - 32, 200))
    if body <= 0.0:
        return pixel
    t = py / SIZE
    top, bottom = hex_colour(0x263352), hex_colour(0x0E1322)
    background = tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))
    pixel = blend(pixel, background, body)

    for left, top_, right, bottom_, radius, colour in NOTE_BARS + WHITE_KEYS + BLACK_KEYS:
        if left - 2 <= px <= right + 2 and top_ - 2 <= py <= bottom_ + 2:
            pixel = blend(pixel, hex_colour(colour), coverage(rounded_box_distance(px, py, left, top_, right, bottom_, radius)))

    # Keep shapes inside the rounded square.
    r, g, b, a = pixel
    return (r, g, b, min(a, body))


def write_png(path, rows):
    raw = b"".join(b"\x00" + row for row in rows)
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            r, g, b, a = pixel_at(x, y)
            row += bytes((round(r), round(g), round(b), round(a * 255)))
        rows.append(bytes(row))
    write_png(os.path.normpath(OUT), rows)


if __name__ == "__main__":
    main()
