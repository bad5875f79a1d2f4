"""A text-cell canvas for drawing stored screens and writing them as
`*.screen` sources: characters as code page 437 glyphs in Unicode, then
the foreground and background digits of every cell."""
import os


def _read_cp437(path):
    """Code page 437 as a string of 256 characters, from the table the
    machine compiles in."""
    with open(path, encoding="ascii") as f:
        words = [w.strip() for line in f if not line.lstrip().startswith("//") for w in line.split(",")]
    table = "".join(chr(int(w, 16)) for w in words if w)
    assert len(table) == 256, path
    return table


CP437 = _read_cp437(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "machine",
                                 "cp437_table.inc"))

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
