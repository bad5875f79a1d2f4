#!/usr/bin/env python3
"""Writes tests/ombrisk/fixtures/SAMPLE.ZVR, a small ANSI picture of our
own for ombrisk's tests and screenshots: a sunset of shaded bands over a
sea, a moon, and the group's name, in 80 x 24 cells.

    python3 tools/art/ombrisk_sample_art.py
"""
import math
import os

ESC = "\x1b["
# ANSI colour numbers: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white.
SKY = [  # (foreground sgr, background sgr, character) from the top down
    ("0;34", "40", 176), ("0;34", "40", 177), ("0;35", "44", 176), ("0;35", "44", 177),
    ("0;1;35", "44", 178), ("0;1;35", "45", 176), ("0;1;31", "45", 177), ("0;1;31", "45", 178),
    ("0;1;31", "41", 176), ("0;1;33", "41", 177), ("0;1;33", "41", 178), ("0;1;33", "43", 176),
]


def main():
    out = [ESC + "0m" + ESC + "2J"]
    for row, (fg, bg, ch) in enumerate(SKY):
        out.append(ESC + fg + ";" + bg[0:1] + bg[1:] + "m")
        line = []
        for col in range(80):
            dx, dy = (col - 58) / 2.0, row - 6
            if dx * dx + dy * dy * 1.2 < 16:
                line.append(ESC + "0;1;37;" + bg + "m" + chr(219) + ESC + fg + ";" + bg + "m")
            else:
                line.append(chr(ch))
        out.append("".join(line))
    # The sea: waves in blue and cyan with the sun's reflection.
    for row in range(8):
        out.append(ESC + "0;36;44m")
        line = []
        for col in range(80):
            wave = math.sin(col / 3.0 + row * 1.7) > 0.55
            glint = abs(col - 58) < 6 - row // 2 and (col + row) % 3 == 0
            if glint:
                line.append(ESC + "1;33m" + chr(223) + ESC + "0;36;44m")
            elif wave:
                line.append(chr(220 if row % 2 else 223))
            else:
                line.append(chr(177 if row > 4 else 176))
        out.append("".join(line))
    # The name on the shore.
    out.append(ESC + "0;33;40m" + chr(220) * 80)
    out.append(ESC + "0;1;30;40m" + " " * 30 + ESC + "1;37mz" + ESC + "0;37mo" + ESC + "1;34mv" + ESC + "0;34ma"
               + ESC + "1;30mr" + ESC + "0;1;30m" + "  " + chr(250) * 3 + "  ansi" + " " * 34)
    out.append(ESC + "0;1;30m" + (chr(196) * 4 + chr(250)) * 16)
    out.append(ESC + "0m\r\n")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "ombrisk", "fixtures", "SAMPLE.ZVR")
    with open(path, "wb") as f:
        f.write("".join(out).encode("latin-1"))


if __name__ == "__main__":
    main()
