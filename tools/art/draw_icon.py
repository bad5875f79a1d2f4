#!/usr/bin/env python3
"""Draws the package's icon: the Z of the group's block-letter logo, as the
menu screen shades it (white at the top through cyan to blue), on a black
tile.  Writes a scalable SVG and a 48x48 PNG into assets/icons/.

    python3 tools/art/draw_icon.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from logo import LETTERS  # noqa: E402
from textart import FULL, UPPER, LOWER  # noqa: E402

# The menu's row colours for the logo, as the VGA's text palette shows them.
PALETTE = {15: (255, 255, 255), 11: (85, 255, 255), 3: (0, 170, 170), 9: (85, 85, 255), 1: (0, 0, 170)}
ROW_COLOURS = [15, 11, 11, 3, 3, 9, 1, 1]
SHADOW = (85, 85, 85)

# One text cell is CELL_W units wide and two half-rows of HALF units tall,
# so that the letter's 10 x 8 cells make a square.
CELL_W, HALF = 16, 10
SIDE = 192
MARGIN_X = (SIDE - 10 * CELL_W) // 2
MARGIN_Y = (SIDE - 16 * HALF) // 2


def rectangles():
    """(x, y, w, h, colour) of every lit half-cell of the letter and of its
    shadow, which falls one cell to the right of the letter on each row."""
    rects = []
    rows = LETTERS["Z"]
    for r, line in enumerate(rows):
        last = len(line.rstrip())
        rects.append((MARGIN_X + last * CELL_W, MARGIN_Y + 2 * r * HALF, CELL_W // 2, 2 * HALF, SHADOW))
    for r, line in enumerate(rows):
        colour = PALETTE[ROW_COLOURS[r]]
        for c, ch in enumerate(line):
            halves = {FULL: (0, 1), UPPER: (0,), LOWER: (1,)}.get(ch, ())
            for h in halves:
                rects.append((MARGIN_X + c * CELL_W, MARGIN_Y + (2 * r + h) * HALF, CELL_W, HALF, colour))
    return rects


def write_svg(path):
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (SIDE, SIDE, SIDE, SIDE),
        '<title>Zovar</title>',
        '<rect width="%d" height="%d" rx="20" fill="#000000"/>' % (SIDE, SIDE),
    ]
    for x, y, w, h, (r, g, b) in rectangles():
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#%02x%02x%02x"/>' % (x, y, w, h, r, g, b))
    parts.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")


def write_png(path, size):
    from PIL import Image, ImageDraw
    scale = 4
    big = Image.new("RGBA", (SIDE * scale, SIDE * scale), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((0, 0, SIDE * scale - 1, SIDE * scale - 1), radius=20 * scale, fill=(0, 0, 0, 255))
    for x, y, w, h, colour in rectangles():
        d.rectangle((x * scale, y * scale, (x + w) * scale - 1, (y + h) * scale - 1), fill=colour + (255,))
    big.resize((size, size), Image.LANCZOS).save(path, optimize=True)


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "icons")
    os.makedirs(out, exist_ok=True)
    write_svg(os.path.join(out, "zovar.svg"))
    write_png(os.path.join(out, "zovar-48.png"), 48)


if __name__ == "__main__":
    main()
