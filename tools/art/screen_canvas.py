"""A text-cell canvas for drawing stored screens and writing them as
`*.screen` sources: characters as code page 437 glyphs in Unicode, then
the foreground and background digits of every cell."""

CP437 = (
    "\u2400\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
    + "".join(chr(c) for c in range(0x20, 0x7F)) + "\u2302"
    "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5"
    "\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192"
    "\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb"
    "\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510"
    "\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567"
    "\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580"
    "\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229"
    "\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0"
)

FULL, LOWER, UPPER = 0xDB, 0xDC, 0xDF
LIGHT, MEDIUM, DARK = 0xB0, 0xB1, 0xB2
BULLET, MIDDLE_DOT = 0xF9, 0xFA


class Canvas:
    def __init__(self, rows, fg=7, bg=0):
        self.rows = rows
        self.cells = [[[0x20, fg, bg] for _ in range(80)] for _ in range(rows)]

    def inside(self, column, row):
        return 1 <= column <= 80 and 1 <= row <= self.rows

    def put(self, column, row, char, fg=None, bg=None):
        """Sets one 1-based cell; `char` is a code or a one-letter string."""
        if not self.inside(column, row):
            return
        cell = self.cells[row - 1][column - 1]
        if char is not None:
            cell[0] = CP437.index(char) if isinstance(char, str) else char
        if fg is not None:
            cell[1] = fg
        if bg is not None:
            cell[2] = bg

    def text(self, column, row, text, fg=None, bg=None):
        for i, char in enumerate(text):
            self.put(column + i, row, char, fg, bg)

    def char(self, column, row):
        return self.cells[row - 1][column - 1][0]

    def colour(self, column, row, fg=None, bg=None):
        self.put(column, row, None, fg, bg)

    def write(self, path, comments):
        lines = ["# " + c if c else "#" for c in comments]
        lines.append("rows %d" % self.rows)
        lines.append("chars")
        for row in self.cells:
            lines.append("|" + "".join(CP437[c[0]] for c in row) + "|")
        lines.append("fg")
        for row in self.cells:
            lines.append("|" + "".join("%X" % c[1] for c in row) + "|")
        lines.append("bg")
        for row in self.cells:
            lines.append("|" + "".join("%X" % c[2] for c in row) + "|")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


def bitmap(text):
    """A picture of `#` pixels, one string per pixel row (two per text row)."""
    rows = [r for r in text.strip("\n").split("\n")]
    width = max(len(r) for r in rows)
    return [r.ljust(width, ".") for r in rows]


def set_pixel(picture, x, y):
    return 0 <= y < len(picture) and 0 <= x < len(picture[y]) and picture[y][x] == "#"
