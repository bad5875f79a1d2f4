#!/usr/bin/env python3
"""Draws ombrisk's UiFont from the standard VGA 8x16 font and writes the
readable assets/ombrisk/ui_font.glyphs source (the 93 glyphs that differ).
The build reads only the .glyphs file; this script is how its shapes were
first made, kept for redrawing.

    python3 tools/art/ombrisk_font.py STANDARD_8x16.bin

The face is bold throughout.  Capitals take lower-case shapes at full
height: the x-height of a plain letter is stretched to the capital height,
a letter with an ascender gets a taller bowl, and a letter with a descender
is lifted onto the baseline.
"""
import os
import sys

CHANGED = (list(range(33, 39)) + [40, 41] + list(range(43, 61)) + list(range(62, 126)) + [168, 173, 244])
ASCENDERS = set("bdfhiklt")
DESCENDERS = set("gpqy")


def bold(rows):
    """Each stroke one pixel wider to the right, except where that would
    close a one-pixel gap (the counters of m, w and #)."""
    return [r | ((r >> 1) & ~r & ~(r << 1) & 0xFF) for r in rows]


# Two capitals drawn by hand: a tall single-storey a, and an r whose arm
# stays clear of the stem.
DRAWN = {
    "A": [".....", "....", ".#####..", "##...##.", ".....##.", ".....##.", ".######.", "##...##.", "##...##.",
          "##...##.", "##..###.", ".###.##."],
    "R": ["..", "..", "##.###..", "###..##.", "##...##.", "##......", "##......", "##......", "##......",
          "##......", "##......", "##......"],
}


def resample(rows, source_top, source_bottom, target_top, target_bottom):
    """Rows target_top..target_bottom drawn from source_top..source_bottom."""
    out = {}
    span_t = target_bottom - target_top
    span_s = source_bottom - source_top
    for y in range(target_top, target_bottom + 1):
        out[y] = rows[source_top + round((y - target_top) * span_s / span_t)] if span_t else rows[source_top]
    return out


def capital(lower):
    letter = chr(lower)
    rows = bold(font[lower * 16:lower * 16 + 16])
    out = [0] * 16
    if letter in DESCENDERS:
        for y, r in resample(rows, 5, 14, 2, 11).items():
            out[y] = r
    elif letter == "j":
        for y, r in resample(rows, 2, 14, 1, 11).items():
            out[y] = r
    elif letter in ASCENDERS:
        for y, r in resample(rows, 2, 4, 1, 3).items():
            out[y] = r
        for y, r in resample(rows, 5, 11, 4, 11).items():
            out[y] = r
    else:
        # The top of the letter keeps its shape; the rest grows downwards.
        for y, r in resample(rows, 5, 6, 2, 3).items():
            out[y] = r
        for y, r in resample(rows, 7, 11, 4, 11).items():
            out[y] = r
    return out


def glyph(code):
    rows = list(font[code * 16:code * 16 + 16])
    if chr(code) in DRAWN:
        drawn = DRAWN[chr(code)] + [""] * 16
        return [sum(0x80 >> x for x, c in enumerate(line) if c == "#") for line in drawn[:16]]
    if ord("A") <= code <= ord("Z"):
        return capital(code + 32)
    new = bold(rows)
    if new == rows:
        # A shape that boldening cannot change (a full-width bar) is made
        # two rows thick instead.
        new = [rows[y] | (rows[y + 1] if y + 1 < 16 else 0) for y in range(16)]
    return new


def write(path):
    with open(path, "w") as f:
        f.write("# ombrisk's UiFont: the standard VGA 8x16 font with these 93 glyphs\n")
        f.write("# redrawn, a bold display face whose capitals take lower-case shapes.\n")
        for code in CHANGED:
            rows = glyph(code)
            assert rows != list(font[code * 16:code * 16 + 16]), code
            label = "'%s'" % chr(code) if 33 <= code < 127 and chr(code) not in "'\\" else "0x%02X" % code
            f.write("\nglyph %s\n" % label)
            for r in rows:
                f.write("".join("#" if r & (0x80 >> x) else "." for x in range(8)) + "\n")


if __name__ == "__main__":
    font = open(sys.argv[1], "rb").read()
    assert len(CHANGED) == 93
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "ombrisk")
    write(os.path.join(here, "ui_font.glyphs"))
