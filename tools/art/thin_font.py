"""Draws ThinFont's 204 redrawn glyphs from the standard 8x16 VGA font and
writes them as assets/morgavel/thin.glyphs: solid areas become outlines,
two-pixel strokes become one-pixel strokes, and the few glyphs already drawn
in single lines are drawn one pixel shorter.  The shade, box and block
characters, the blanks and the underscore are left out, so they keep the
standard shapes.  Run it from the repository's top folder with the standard
font's 4096 bytes (the build's rom/standard_8x16.bin):

    python3 tools/art/thin_font.py build/rom/standard_8x16.bin
"""
import os
import sys

REDRAWN = ([c for c in range(0x01, 0x20)]
           + [c for c in range(0x21, 0x80) if c != 0x5F]
           + [c for c in range(0x80, 0xB0)]
           + [c for c in range(0xE0, 0xFF)])


def pixels(glyph):
    return [[(row >> (7 - x)) & 1 for x in range(8)] for row in glyph]


def hollow(p):
    """Clears pixels whose four neighbours are all set."""
    def at(x, y):
        return 0 <= x < 8 and 0 <= y < 16 and p[y][x]
    return [[0 if p[y][x] and at(x - 1, y) and at(x + 1, y) and at(x, y - 1) and at(x, y + 1)
             else p[y][x] for x in range(8)] for y in range(16)]


def thin_pairs(p):
    """Keeps the left pixel of every run of exactly two in a row."""
    out = [row[:] for row in p]
    for y in range(16):
        x = 0
        while x < 8:
            if p[y][x]:
                end = x
                while end < 8 and p[y][end]:
                    end += 1
                if end - x == 2:
                    out[y][x + 1] = 0
                x = end
            else:
                x += 1
    return out


def shorten(p):
    """Drops the rightmost pixel of every run longer than two."""
    out = [row[:] for row in p]
    for y in range(16):
        x = 0
        while x < 8:
            if p[y][x]:
                end = x
                while end < 8 and p[y][end]:
                    end += 1
                if end - x > 2:
                    out[y][end - 1] = 0
                x = end
            else:
                x += 1
    return out


# Letters whose diagonals do not thin well by rule, drawn by hand over the
# standard glyphs' cap and x-heights (rows 2 to 11, and 5 to 11).
BY_HAND = {
    ord("M"): ["#.....#.", "##...##.", "#.#.#.#.", "#..#..#.", "#.....#.", "#.....#.",
               "#.....#.", "#.....#.", "#.....#.", "#.....#."],
    ord("N"): ["#.....#.", "##....#.", "#.#...#.", "#.#...#.", "#..#..#.", "#...#.#.",
               "#...#.#.", "#....##.", "#.....#.", "#.....#."],
    ord("K"): ["#....#..", "#...#...", "#..#....", "#.#.....", "##......", "#.#.....",
               "#..#....", "#...#...", "#....#..", "#.....#."],
    ord("X"): ["#.....#.", "#.....#.", ".#...#..", "..#.#...", "...#....", "...#....",
               "..#.#...", ".#...#..", "#.....#.", "#.....#."],
    ord("W"): ["#.....#.", "#.....#.", "#.....#.", "#.....#.", "#.....#.", "#..#..#.",
               "#..#..#.", "#.#.#.#.", "##...##.", "#.....#."],
    ord("\\"): ["........", "#.......", ".#......", "..#.....", "...#....", "....#...",
                ".....#..", "......#.", "........", "........"],
    ord("k"): ["#.......", "#.......", "#.......", "#...#...", "#..#....", "#.#.....",
               "##......", "#.#.....", "#..#....", "#...#..."],
    ord("m"): ["........", "........", "........", "###.##..", "#..#..#.", "#..#..#.",
               "#..#..#.", "#..#..#.", "#..#..#.", "#..#..#."],
    ord("x"): ["........", "........", "........", "#.....#.", ".#...#..", "..#.#...",
               "...#....", "..#.#...", ".#...#..", "#.....#."],
}


def redraw(p, code):
    if code in BY_HAND:
        rows = ["........"] * 2 + BY_HAND[code] + ["........"] * 4
        return [[1 if ch == "#" else 0 for ch in row] for row in rows]
    thin = thin_pairs(hollow(p))
    if thin == p:
        thin = shorten(p)
    return thin


def glyph_name(code):
    if 0x21 <= code < 0x7F and chr(code) not in "'\\":
        return "'%s'" % chr(code)
    return "0x%02X" % code


def main():
    font = open(sys.argv[1], "rb").read()
    assert len(font) == 4096
    lines = [
        "# ThinFont: the 204 glyphs drawn in thin one-pixel strokes.  Every",
        "# glyph not listed keeps its standard shape: the blanks 00h, 20h and",
        "# FFh, the underscore, and the shade, box and block characters B0h-DFh.",
        "# Drawn by tools/art/thin_font.py; edit the glyphs here freely.",
    ]
    for code in REDRAWN:
        p = redraw(pixels(font[code * 16:code * 16 + 16]), code)
        lines.append("")
        lines.append("glyph %s" % glyph_name(code))
        for row in p:
            lines.append("".join("#" if v else "." for v in row))
    os.makedirs(os.path.join("assets", "morgavel"), exist_ok=True)
    with open(os.path.join("assets", "morgavel", "thin.glyphs"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
