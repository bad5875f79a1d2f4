#!/usr/bin/env python3
"""Draws ombrisk's browser and help screens and writes them as the
readable *.screen sources in assets/ombrisk/.  The build reads only the
*.screen files; this script is how they were first drawn, kept so the logo
can be redrawn at another size or in other colours.

    python3 tools/art/ombrisk_screens.py
"""
import os

# The code page's glyphs as Unicode, shared by the drawing scripts.
from screen_canvas import CP437  # noqa: E402

FULL, LOWER, UPPER = 219, 220, 223
LIGHT, MEDIUM, DARK = 176, 177, 178
BLACK, BLUE, GREY, DARK_GREY, LIGHT_BLUE, WHITE = 0, 1, 7, 8, 9, 15


class Screen:
    def __init__(self, rows):
        self.rows = rows
        self.cells = [[(32, GREY, BLACK) for _ in range(80)] for _ in range(rows)]

    def put(self, column, row, text, fg, bg=BLACK):
        """Text at a 1-based column and row; text is a str or a list of codes."""
        codes = [CP437.index(c) if isinstance(c, str) else c for c in text]
        for i, code in enumerate(codes):
            self.cells[row - 1][column - 1 + i] = (code, fg, bg)

    def colours(self, column, row, text, colours, bg=BLACK):
        """Text letter by letter in a sequence of foreground colours."""
        k = 0
        for i, c in enumerate(text):
            self.put(column + i, row, c, colours[min(k, len(colours) - 1)], bg)
            if c != " ":
                k += 1

    def write(self, path, comment):
        with open(path, "w", encoding="utf-8") as f:
            for line in comment.strip().splitlines():
                f.write("# " + line + "\n")
            f.write("rows %d\nchars\n" % self.rows)
            for row in self.cells:
                f.write("|" + "".join(CP437[c] for c, _, _ in row) + "|\n")
            f.write("fg\n")
            for row in self.cells:
                f.write("|" + "".join("%X" % fg for _, fg, _ in row) + "|\n")
            f.write("bg\n")
            for row in self.cells:
                f.write("|" + "".join("%X" % bg for _, _, bg in row) + "|\n")


# The group's name at two pixels a text row: 10 pixels across, 20 down.
LETTERS = {
    "Z": ["##########", "##########", "##########", "       ###", "      ####", "     ####.", "     ####.",
          "    ####..", "    ####..", "   ####...", "   ####...", "  ####....", "  ####....", " ####.....",
          " ####.....", "####......", "###.......", "##########", "##########", "##########"],
    "O": ["  ######  ", " ######## ", "##########", "####  ####", "###    ###", "###    ###", "###    ###",
          "###    ###", "###    ###", "###    ###", "###    ###", "###    ###", "###    ###", "###    ###",
          "###    ###", "###    ###", "####  ####", "##########", " ######## ", "  ######  "],
    "V": ["###    ###", "###    ###", "###    ###", "###    ###", "###    ###", "###    ###", "###    ###",
          "###    ###", "####  ####", " ###  ### ", " ###  ### ", " ###  ### ", " ######## ", "  ######  ",
          "  ######  ", "  ######  ", "   ####   ", "   ####   ", "    ##    ", "    ##    "],
    "A": ["    ##    ", "   ####   ", "   ####   ", "  ######  ", "  ######  ", " ###  ### ", " ###  ### ",
          "###    ###", "###    ###", "###    ###", "##########", "##########", "##########", "###    ###",
          "###    ###", "###    ###", "###    ###", "###    ###", "###    ###", "###    ###"],
    "R": ["######### ", "##########", "##########", "###    ###", "###    ###", "###    ###", "###   ####",
          "##########", "######### ", "########  ", "###  #### ", "###  #### ", "###   ####", "###   ####",
          "###    ###", "###    ###", "###    ###", "###    ###", "###    ###", "###    ###"],
}


def draw_logo(s):
    """ZOVAR over columns 21 to 80, rows 1 to 17: light blue letters that
    turn to blue through the shades, a dark grey shadow on black, a floor
    of dots and the artist's signature."""
    width, height = 60, 34
    pixel = [[False] * width for _ in range(height)]
    top = 2  # pixel row of the letters' top
    lefts = []
    for i, letter in enumerate("ZOVAR"):
        left = 1 + i * 12
        lefts.append(left)
        for y, line in enumerate(LETTERS[letter]):
            for x, c in enumerate(line):
                if c == "#":
                    pixel[top + y][left + x] = True
    def lit(x, y):
        return 0 <= x < width and 0 <= y < height and pixel[y][x]

    for row in range(17):
        for col in range(60):
            t, b = lit(col, 2 * row), lit(col, 2 * row + 1)
            band = row - 1  # text row within the letters (0 to 9)
            if t or b:
                if band <= 4:
                    ink, shade = LIGHT_BLUE, None
                elif band == 5:
                    ink, shade = LIGHT_BLUE, DARK
                elif band == 6:
                    ink, shade = LIGHT_BLUE, MEDIUM
                elif band == 7:
                    ink, shade = LIGHT_BLUE, LIGHT
                else:
                    ink, shade = BLUE, None
                if t and b:
                    if shade:
                        s.put(21 + col, row + 1, [shade], ink, BLUE)
                    else:
                        s.put(21 + col, row + 1, [FULL], ink, BLACK)
                elif t:
                    s.put(21 + col, row + 1, [UPPER], ink if not shade else BLUE, BLACK)
                else:
                    s.put(21 + col, row + 1, [LOWER], ink if not shade else BLUE, BLACK)
            else:
                # The shadow falls one column right and one pixel down.
                st, sb = lit(col - 1, 2 * row - 1), lit(col - 1, 2 * row)
                if st or sb:
                    s.put(21 + col, row + 1, [MEDIUM if st and sb else LIGHT], DARK_GREY, BLACK)
    # A white glint on the top edge of each letter.
    for left in lefts:
        for col in range(left, left + 10):
            code, fg, bg = s.cells[1][20 + col]
            if code == LOWER and (col - left) in (1, 2, 3):
                s.put(21 + col, 2, [LOWER], WHITE, BLACK)
            elif code == FULL and (col - left) in (0, 1, 2):
                s.put(21 + col, 2, [FULL], WHITE, BLACK)
    # A floor of dots under the letters, fading outwards.
    for col in range(60):
        d = abs(col - 30)
        if d < 26:
            s.put(21 + col, 13, [196 if d < 20 else 250], BLUE if d < 12 else DARK_GREY)
        if d < 22 and col % 2 == 0:
            s.put(21 + col, 14, [250], DARK_GREY)
        if d < 14 and col % 4 == 0:
            s.put(21 + col, 15, [250], DARK_GREY)
    # The signature, between the O and the V.
    s.colours(lefts[1] + 21 + 7, 17, "umbra!", [DARK_GREY, DARK_GREY, BLUE, BLUE, LIGHT_BLUE, WHITE])


def draw_file_frame(s):
    """A frame of single lines and dots around the file window (rows 5 to
    20, columns 3 to 16), over columns 1 to 18 of rows 3 to 22."""
    for col in range(1, 19):
        s.put(col, 3, [250 if col % 2 else 249], DARK_GREY if col % 3 else BLUE)
        s.put(col, 22, [250 if col % 2 else 249], DARK_GREY if col % 3 else BLUE)
    for row in range(3, 23):
        s.put(1, row, [250 if row % 2 else 249], DARK_GREY)
        s.put(18, row, [250 if row % 2 else 249], DARK_GREY)
    s.put(2, 4, [218] + [196] * 14 + [191], BLUE)
    s.put(3, 4, [196, 180], BLUE)
    s.colours(5, 4, "files", [WHITE, LIGHT_BLUE, LIGHT_BLUE, BLUE, DARK_GREY])
    s.put(10, 4, [195], BLUE)
    s.put(2, 21, [192] + [196] * 14 + [217], BLUE)
    s.put(13, 21, [180, 249, 249, 195], BLUE)
    s.put(14, 21, [249, 249], LIGHT_BLUE)
    for row in range(5, 21):
        s.put(2, row, [179], BLUE if row % 4 else DARK_GREY)
        s.put(17, row, [179], BLUE if row % 4 else DARK_GREY)
        s.put(3, row, " " * 14, WHITE, BLACK)


def draw_panel(s):
    """The single-line frame over rows 18 to 23, columns 21 to 80, with the
    credits, the key hints and the three setting fields."""
    s.put(21, 18, [218] + [196] * 58 + [191], BLUE)
    s.put(23, 18, [180], BLUE)
    s.colours(24, 18, "ombrisk", [WHITE, LIGHT_BLUE, LIGHT_BLUE, LIGHT_BLUE, BLUE, BLUE, DARK_GREY])
    s.put(31, 18, [195], BLUE)
    for row in range(19, 23):
        s.put(21, row, [179], BLUE)
        s.put(80, row, [179], BLUE)
    s.put(21, 23, [192, 196], BLUE)
    s.put(73, 23, [196] * 7 + [217], BLUE)
    s.put(23, 19, "Code:", DARK_GREY)
    s.colours(29, 19, "Kestrel", [WHITE, LIGHT_BLUE, LIGHT_BLUE, LIGHT_BLUE, LIGHT_BLUE, BLUE, BLUE])
    s.put(23, 20, "ANSi by:", DARK_GREY)
    s.colours(32, 20, "Umbra", [WHITE, LIGHT_BLUE, LIGHT_BLUE, BLUE, BLUE])
    for column, row, key, words in ((43, 19, "F1", "Help"), (61, 19, "F4", "Path"),
                                    (43, 20, "F2", "Viewing Speed"), (43, 21, "F3", "Resolution")):
        s.put(column, row, key, WHITE)
        s.put(column + 2, row, [249], LIGHT_BLUE)
        s.put(column + 3, row, words, GREY)
    s.put(41, 19, [179], DARK_GREY)
    s.put(41, 20, [179], DARK_GREY)
    s.put(41, 21, [179], DARK_GREY)
    s.put(23, 22, "Resolution", LIGHT_BLUE)
    s.put(34, 22, "[", BLUE)
    s.put(45, 22, "]", BLUE)
    s.put(47, 22, "Viewing Speed", LIGHT_BLUE)
    s.put(61, 22, "[", BLUE)
    s.put(72, 22, "]", BLUE)
    s.put(23, 23, "Path", LIGHT_BLUE)
    s.put(27, 23, " [", BLUE)
    s.put(72, 23, "]", BLUE)


def main_screen():
    s = Screen(25)
    s.colours(1, 1, "Zovar ANSi ViEW",
              [WHITE, WHITE, LIGHT_BLUE, LIGHT_BLUE, LIGHT_BLUE, WHITE, LIGHT_BLUE, BLUE, BLUE, WHITE,
               LIGHT_BLUE, BLUE, DARK_GREY])
    s.colours(1, 2, "v1.0", [WHITE, LIGHT_BLUE, BLUE, DARK_GREY])
    s.put(6, 2, [196] * 4, BLUE)
    s.put(10, 2, [196] * 3, DARK_GREY)
    s.put(13, 2, [250] * 3, DARK_GREY)
    draw_logo(s)
    draw_file_frame(s)
    draw_panel(s)
    return s


def help_screen():
    s = Screen(23)
    s.put(24, 2, [250, 196, 196, 196], BLUE)
    s.put(29, 2, "Ombrisk Help", WHITE)
    s.put(42, 2, [196, 196, 196, 250], BLUE)
    lines = [
        (16, 5, "F1: Display this screen."),
        (20, 6, "For more detailed help, consult the"),
        (20, 7, "accompanying documentation."),
        (16, 9, "F2: Select speed at which Ombrisk scrolls."),
        (16, 11, "F3: Select display resolution."),
        (16, 13, "F4: Specify path/filespec of files to view."),
        (16, 16, [24, ord(","), 25] + [ord(c) for c in ": Scroll through file list."]),
        (16, 17, "[Enter]: Display selected file."),
    ]
    for column, row, text in lines:
        s.put(column, row, text, WHITE)
    return s


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "ombrisk")
    main_screen().write(os.path.join(here, "main.screen"), """
ombrisk's browser screen, 80 x 25.  The file window is rows 5 to 20,
columns 3 to 16; the program writes the resolution at row 22, column 35,
the speed at row 22, column 62 and the path at row 23, column 29.
Row 25 is the prompt line.""")
    help_screen().write(os.path.join(here, "help.screen"), """
ombrisk's help screen, 80 x 23, shown on rows 1 to 23.""")
