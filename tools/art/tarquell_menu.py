"""MenuScreen of tarquell: the logo, the block frame with the seven entries
and the credits."""
from textart import Canvas, gradient, cp, FULL, UPPER, LOWER, LIGHT, MEDIUM, DARK
import logo

ENTRIES = [
    "Apply as an ANSi Artist",
    "Apply as a VGA Artist",
    "Apply as a Coder",
    "Apply as a Mod Composer",
    "Apply as a Zovar Site",
    "See Info and Greets",
    "Exit Program to Dos",
]


def draw():
    s = Canvas(fg=8)
    # Rows 1 to 9: the logo, light cyan at the top down to blue, with a
    # light-shade shadow and a dotted floor under it.
    logo.draw_word(s, 12, 1, "ZOVAR", [15, 11, 11, 3, 3, 9, 1, 1], 8)
    floor = "\u2580" * 2 + LIGHT * 54 + "\u2580" * 2
    s.put(11, 9, cp(250, 250, 249) + MEDIUM * 2 + LIGHT * 49 + MEDIUM * 2 + cp(249, 250, 250),
          gradient("x" * 61, [8, 8, 1, 9, 1, 8, 8]))
    s.centre(10, "a p p l i c a t i o n   g e n e r a t o r", gradient("x" * 43, [8, 7, 15, 7, 8]))

    # Rows 11 to 22, columns 18 to 62: the block frame, white at the top
    # left shading through grey to dark grey.
    shade = lambda i, n: [15, 15, 7, 7, 7, 8, 8][min(6, i * 7 // n)]
    for x in range(18, 63):
        s.put(x, 11, LOWER, shade(x - 18, 45))
        s.put(x, 22, UPPER, shade(x - 18 + 20, 65))
    for y in range(12, 22):
        s.put(18, y, FULL, shade(y - 12, 12))
        s.put(19, y, DARK, shade(y - 12 + 2, 12))
        s.put(61, y, DARK, shade(y - 12 + 4, 14))
        s.put(62, y, FULL, shade(y - 12 + 5, 14))
    s.centre(12, cp(250, 249, 254) + " choose thy fate " + cp(254, 249, 250), gradient("x" * 23, [8, 7, 15, 7, 8]),
             left=22, right=58)

    # The single-line box: corners in rows 13 and 20, sides in columns 21
    # and 59; the entries stand between them.
    s.put(21, 13, "\u250c", 7)
    s.put(59, 13, "\u2510", 7)
    for y in range(14, 20):
        s.put(21, y, "\u2502", 7 if y < 17 else 8)
        s.put(59, y, "\u2502", 7 if y < 17 else 8)
    s.put(21, 20, "\u2514" + "\u2500" * 37 + "\u2518", 8)
    title = "\u2524Tarquell\u251c\u2500\u2524v.10\u251c\u2500\u2524by Sable\u251c"
    col = s.centre(20, title, None, left=22, right=58)
    colours = []
    for c in title:
        colours.append(8 if c in "\u2524\u251c\u2500" else 7)
    s.put(col, 20, title, colours)
    s.colour(col + 1, 20, 8, 15)
    for r, text in enumerate(ENTRIES):
        row = 13 + r
        col = s.centre(row, text, 3, left=22, right=58)
        # The first letter of each word and the capitals shine.
        for i, c in enumerate(text):
            if c.isupper() or (i > 0 and text[i - 1] == " " and c.isalpha()):
                s.colour(col + i, row, 1, 11)
    s.put(23, 21, " ", 8)

    # Row 23: the artist's tag; rows 24 and 25 the keys.
    s.put(66, 23, cp(196, 196) + " sbl!zvr", [8, 8, 8, 7, 15, 7, 8, 8, 8, 8])
    s.centre(24, cp(24, 25) + " move " + cp(250) + " " + cp(17, 217) + " select " + cp(250) + " esc leaves", 8)
    s.colour(s.centre(24, cp(24, 25) + " move " + cp(250) + " " + cp(17, 217) + " select " + cp(250) + " esc leaves", 8), 24, 2, 7)
    return s


COMMENTS = ["MenuScreen of tarquell: the logo, the block frame with the seven entries",
            "(rows 13 to 19, columns 22 to 58) and the credits.  Drawn with",
            "tools/art/tarquell_menu.py; this file is the source the build reads."]


if __name__ == "__main__":
    import sys
    s = draw()
    if len(sys.argv) > 1:
        s.write(sys.argv[1], COMMENTS)
    from textart import preview
    preview(s.cells(), "/tmp/menu.png")
