#!/usr/bin/env python3
"""Screenshot checks of the menu and dialog steps of the end-to-end run: standard library only.

Subcommands:
  titles PPM X Y W H          prints the centre x of each text cluster in the band (the menu
                              titles of the menu bar), one a line, in screen coordinates
  settings PPM X Y W H PAGE   checks the settings window at X, Y (W by H, title bar included)
                              shows PAGE (credits, help or legal); prints its content origin
"""

import sys

import e2e_checks

BACKGROUND = (0x2A, 0x2A, 0x2A)
TAB_ON = (0x00, 0x78, 0xD4)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_ppm(path):
    width, height, pixels = e2e_checks.read_ppm(path)

    def at(x, y):
        if not (0 <= x < width and 0 <= y < height):
            return (0, 0, 0)
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    return at


def near(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def titles(at, x0, y0, w, h):
    ink = [any(sum(at(x, y)) > 300 for y in range(y0, y0 + h)) for x in range(x0, x0 + w)]
    clusters, start, last, gap = [], None, 0, 0
    for i, lit in enumerate(ink + [False] * 16):
        if lit:
            if start is None:
                start = i
            last, gap = i, 0
        elif start is not None:
            gap += 1
            if gap > 10:  # wider than a blank between letters, narrower than between titles
                clusters.append((start, last))
                start = None
    for a, b in clusters:
        print(x0 + (a + b) // 2)


def settings(at, x0, y0, w, h, page):
    # The content's origin: where the page buttons' column starts, found from the blue of the
    # page button that is on, which sits 5 right of and 12 below the origin when it is Credits.
    ink = lambda x, y: not near(at(x, y), BACKGROUND) and not near(at(x, y), (0x25, 0x25, 0x25))
    tabs = {"credits": 0, "help": 1, "legal": 2}
    if page not in tabs:
        fail("no page " + page)
    blue = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + 220, 2) if near(at(x, y), TAB_ON, 40)]
    if not blue:
        fail("no page button is on")
    left = min(x for x, _ in blue)
    top = min(y for _, y in blue)
    ox, oy = left - 5, top - 12 - 40 * tabs[page]
    print(ox, oy)

    logo = sum(1 for y in range(oy + 40, oy + 100, 4) for x in range(ox + 445, ox + 505, 4) if ink(x, y))
    links = sum(1 for y in range(oy + 100, oy + 360, 5) for x in range(ox + 380, ox + 570, 10) if near(at(x, y), TAB_ON, 40))
    text = sum(1 for y in range(oy + 20, oy + 60) for x in range(ox + 220, ox + 700, 2) if ink(x, y))

    if page == "credits" and logo < 100:
        fail(f"the Credits page shows no logo ({logo} lit samples)")
    if page == "help" and links < 40:
        fail(f"the Help page shows no link buttons ({links} blue samples)")
    if page != "help" and links > 0:
        fail(f"the {page} page shows link buttons")
    if page == "legal" and text < 50:
        fail(f"the Legal page shows no notice ({text} lit samples)")


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "titles":
        titles(read_ppm(args[0]), *map(int, args[1:5]))
    elif command == "settings":
        settings(read_ppm(args[0]), *map(int, args[1:5]), args[5])
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main()
