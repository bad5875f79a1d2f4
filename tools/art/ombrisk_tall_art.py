#!/usr/bin/env python3
"""Writes tests/ombrisk/fixtures/TALL.ZVR, a tall ANSI picture of our own
that scrolls past ombrisk's screen, for the scrollback's tests and the
README's tall snapshot: a dive from the night sky through the sea to the
sea bed, where the group's name lies, in 80 x 70 cells.

    python3 tools/art/ombrisk_tall_art.py
"""
import math
import os

ESC = "\x1b["
WIDTH = 80


def sgr(codes):
    return ESC + codes + "m"


def stars(row):
    """A night sky row: dark blue shades with a few stars."""
    out = sgr("0;34;40")
    for col in range(WIDTH):
        seed = (col * 7919 + row * 104729) % 97
        if seed == 0:
            out += sgr("1;37") + "*" + sgr("0;34;40")
        elif seed in (1, 2):
            out += sgr("0;37") + chr(250) + sgr("0;34;40")
        else:
            out += chr(176) if row > 5 and (col + row) % 5 == 0 else " "
    return out


def surface(row):
    """Waves at the surface, light on the crests."""
    out = sgr("0;1;36;44")
    for col in range(WIDTH):
        crest = math.sin(col / 4.0 + row * 2.1) > 0.4
        out += chr(223 if crest else 177)
    return out


def sea(row, depth):
    """Open water, darker with depth, with bubbles and a few fish."""
    shade = chr(178) if depth < 10 else chr(177) if depth < 22 else chr(176)
    base = "0;36;44" if depth < 22 else "0;34;40"
    out = sgr(base)
    col = 0
    while col < WIDTH:
        fish_at = (row * 37) % 60 + 8
        if depth % 6 == 3 and col == fish_at:
            out += sgr("1;33") + "><" + chr(175) + sgr(base)
            col += 3
            continue
        bubble = (col * 13 + row * 7) % 89 == 0
        out += (sgr("1;37") + "o" + sgr(base)) if bubble else shade
        col += 1
    return out


def seabed(row):
    """Sand and weed, then the name on the bottom row."""
    out = sgr("0;33;40")
    for col in range(WIDTH):
        weed = (col * 11) % 17 == 0 and row < 2
        out += (sgr("0;32") + chr(179) + sgr("0;33;40")) if weed else chr(220 if row == 0 else 219 if row > 2 else 178)
    return out


def main():
    out = [sgr("0") + ESC + "2J"]
    rows = [stars(r) for r in range(12)]
    rows += [surface(r) for r in range(3)]
    rows += [sea(r, r) for r in range(48)]
    rows += [seabed(r) for r in range(5)]
    name = " " * 33 + sgr("1;37") + "z" + sgr("0;37") + "o" + sgr("1;34") + "v" + sgr("0;34") + "a" + sgr("1;30") + "r"
    name += sgr("0;1;30") + "  " + chr(250) * 3 + "  " + sgr("0;37") + "deep" + " " * 31
    rows.append(sgr("0;40") + name)
    rows.append(sgr("0;1;30") + (chr(196) * 4 + chr(250)) * 16)
    # Each row is 80 cells: it wraps to the next by itself.
    out += rows
    out.append(sgr("0"))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "ombrisk", "fixtures", "TALL.ZVR")
    with open(path, "wb") as f:
        f.write("".join(out).encode("latin-1"))


if __name__ == "__main__":
    main()
