"""Drawing helpers for text-mode art: an 80-column canvas of cells
(character, foreground, background) that is written out as a `.screen`
source, and a preview renderer that shows a screen or font as a PNG the way
the VGA would.

Positions are 1-based (column, row), as on the PC's text screen.
"""
import gzip
import os

# Code page 437 as Unicode, code 0 as U+2400 and code 255 as U+00A0 so that
# every code has a character of its own.
# The code page's glyphs as Unicode, shared by the drawing scripts.
from screen_canvas import CP437  # noqa: E402
assert len(CP437) == 256
CODE = {ch: i for i, ch in enumerate(CP437)}

FULL, UPPER, LOWER = "\u2588", "\u2580", "\u2584"
LIGHT, MEDIUM, DARK = "\u2591", "\u2592", "\u2593"
PLACEHOLDER = CP437[4]


class Canvas:
    def __init__(self, rows=25, fg=7, bg=0):
        self.rows = rows
        self.ch = [[" "] * 80 for _ in range(rows)]
        self.fg = [[fg] * 80 for _ in range(rows)]
        self.bg = [[bg] * 80 for _ in range(rows)]

    def put(self, col, row, text, fg=None, bg=None):
        """Writes text from (col, row); fg and bg are a colour, a list of
        colours (one per character) or None to keep what is there."""
        for i, c in enumerate(text):
            x, y = col - 1 + i, row - 1
            if not (0 <= x < 80 and 0 <= y < self.rows):
                continue
            if c not in CODE:
                raise ValueError("not in code page 437: %r" % c)
            self.ch[y][x] = c
            if fg is not None:
                self.fg[y][x] = fg[i] if isinstance(fg, (list, tuple)) else fg
            if bg is not None:
                self.bg[y][x] = bg[i] if isinstance(bg, (list, tuple)) else bg

    def colour(self, col, row, length, fg=None, bg=None):
        for x in range(col, col + length):
            if fg is not None:
                self.fg[row - 1][x - 1] = fg
            if bg is not None:
                self.bg[row - 1][x - 1] = bg

    def centre(self, row, text, fg=None, bg=None, left=1, right=80):
        col = left + (right - left + 1 - len(text)) // 2
        self.put(col, row, text, fg, bg)
        return col

    def get(self, col, row):
        return self.ch[row - 1][col - 1]

    def write(self, path, comments=()):
        with open(path, "w", encoding="utf-8") as f:
            for line in comments:
                f.write("# " + line + "\n" if line else "#\n")
            f.write("rows %d\n" % self.rows)
            f.write("chars\n")
            for r in range(self.rows):
                f.write("|" + "".join(self.ch[r]) + "|\n")
            f.write("fg\n")
            for r in range(self.rows):
                f.write("|" + "".join("%X" % v for v in self.fg[r]) + "|\n")
            f.write("bg\n")
            for r in range(self.rows):
                f.write("|" + "".join("%X" % v for v in self.bg[r]) + "|\n")

    def cells(self):
        """The screen's bytes: character, attribute for every cell."""
        out = bytearray()
        for r in range(self.rows):
            for c in range(80):
                out.append(CODE[self.ch[r][c]])
                out.append((self.bg[r][c] << 4) | self.fg[r][c])
        return bytes(out)


def gradient(text, colours):
    """One colour per character, spreading `colours` evenly along the text."""
    n = len(text)
    return [colours[min(len(colours) - 1, i * len(colours) // max(n, 1))] for i in range(n)]


def word_gradient(text, colours):
    """The colours spread along each word of the text separately; spaces
    and punctuation get the last colour."""
    out = [colours[-1]] * len(text)
    i = 0
    while i < len(text):
        if text[i].isalnum() or text[i] in "'#":
            j = i
            while j < len(text) and (text[j].isalnum() or text[j] in "'#"):
                j += 1
            out[i:j] = gradient(text[i:j], colours)
            i = j
        else:
            i += 1
    return out


def half_block_rows(bitmap):
    """Turns a bitmap (list of strings, '#' set) into text rows of half
    blocks, two pixel rows per text row."""
    if len(bitmap) % 2:
        bitmap = bitmap + [" " * len(bitmap[0])]
    width = max(len(r) for r in bitmap)
    bitmap = [r.ljust(width) for r in bitmap]
    rows = []
    for y in range(0, len(bitmap), 2):
        line = ""
        for x in range(width):
            top, bottom = bitmap[y][x] == "#", bitmap[y + 1][x] == "#"
            line += FULL if top and bottom else UPPER if top else LOWER if bottom else " "
        rows.append(line)
    return rows


# ---------------------------------------------------------------------------
# Preview: the screen as the VGA shows it (9-pixel cells are not needed for
# judging art; 8-pixel cells are drawn).

VGA_COLOURS = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
    (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
    (255, 85, 255), (255, 255, 85), (255, 255, 255),
]


def load_psf(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read()
    height = data[3]
    return bytes(data[4:4 + 256 * height]), height


def standard_font():
    return load_psf("/usr/share/consolefonts/default8x16.psf.gz")[0]


def preview(cells, path, font=None, rows=25):
    from PIL import Image
    font = font or standard_font()
    img = Image.new("RGB", (640, rows * 16))
    px = img.load()
    for r in range(rows):
        for c in range(80):
            code, attr = cells[(r * 80 + c) * 2], cells[(r * 80 + c) * 2 + 1]
            fg, bg = VGA_COLOURS[attr & 15], VGA_COLOURS[(attr >> 4) & 7]
            for y in range(16):
                bits = font[code * 16 + y]
                for x in range(8):
                    px[c * 8 + x, r * 16 + y] = fg if bits & (0x80 >> x) else bg
    img.save(path)


def parse_glyphs(path, base):
    """Applies a `.glyphs` source to a copy of the base font."""
    font = bytearray(base)
    lines = [l.rstrip("\n") for l in open(path, encoding="utf-8")]
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith("#"):
            continue
        assert line.startswith("glyph "), line
        spec = line[6:].strip()
        if spec.startswith("'"):
            code = CODE[spec[1]]
        else:
            code = int(spec, 0)
        for y in range(16):
            row = lines[i].strip()
            i += 1
            font[code * 16 + y] = sum(0x80 >> x for x in range(8) if row[x] == "#")
    return bytes(font)


def cp(*codes):
    """The characters of these code page 437 codes."""
    return "".join(CP437[c] for c in codes)
