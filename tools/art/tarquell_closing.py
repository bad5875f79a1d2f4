"""ClosingScreen of tarquell: the group's name in large block letters
shaded blue and magenta, PRODUCTION and 93 spaced out with dots."""
from textart import Canvas, cp, gradient, LIGHT, MEDIUM
import logo


def spaced(text):
    return (" " + cp(250) + " ").join(text)


def draw():
    s = Canvas(fg=15)
    s.centre(3, "This has been a...", 15)
    # Rows 6 to 13 the letters, light blue at the top through blue into
    # magenta; row 14 their reflection in medium and light shade.
    logo.draw_word(s, 12, 6, "ZOVAR", [9, 9, 9, 1, 1, 5, 13, 13], 5)
    rows = logo.word_rows("ZOVAR")
    # Where one colour band meets the next, the solid cells turn into a
    # shade of the upper colour over the lower one, so the letters run
    # from light blue through blue and magenta into light magenta.
    for r, fg, bg, shade in ((2, 9, 1, "\u2593"), (4, 5, 1, MEDIUM), (5, 13, 5, "\u2592")):
        for x, c in enumerate(rows[r]):
            if c == "\u2588":
                s.put(12 + x, 6 + r, shade, fg, bg)
    for x, c in enumerate(rows[-1]):
        if c != " ":
            s.put(12 + x, 14, MEDIUM if x % 2 else LIGHT, 5)
    text = spaced("PRODUCTION")
    col = s.centre(18, text, 7)
    for i, c in enumerate(text):
        if c.isalpha():
            s.colour(col + i, 18, 1, 15)
        elif c != " ":
            s.colour(col + i, 18, 1, 13)
    col = s.centre(20, spaced("93"), 15)
    s.colour(col + 2, 20, 1, 13)
    tag = cp(196, 196) + " sbl!zvr " + cp(196, 196)
    s.put(80 - len(tag) - 2, 23, tag, [8, 8, 8, 5, 13, 15, 13, 5, 5, 8, 8, 8, 8])
    return s


COMMENTS = ["ClosingScreen of tarquell, shown in the standard font as the program",
            "ends.  Rows 24 and 25 stay empty.  Drawn with tools/art/tarquell_closing.py;",
            "this file is the source the build reads."]


if __name__ == "__main__":
    import sys
    from textart import preview
    s = draw()
    if len(sys.argv) > 1:
        s.write("%s/ClosingScreen.screen" % sys.argv[1], COMMENTS)
    preview(s.cells(), "/tmp/ClosingScreen.png")
