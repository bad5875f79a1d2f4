"""TitlePicture of tarquell: the group's name in large grey letters inside a
framed dark-blue panel, the credit and a motto with the year below in small
text.  Writes the indexed PNG source (320 x 200, 256-colour palette).

Flat runs along each line keep the run-length encoded file small: the
shading goes from line to line (vertical gradients), not along a line.
"""
import sys
from PIL import Image
from textart import load_psf
import logo

W, H = 320, 200

# Palette: 0 black; 1-16 the panel's dark blues; 32-47 the letters' greys
# from light to dark; 48-51 the frame; 64-71 the small text; 80 the
# letters' shadow.  Colour 255 stays unused.
palette = [(0, 0, 0)] * 256
for i in range(16):
    palette[1 + i] = (0, 0, 40 + i * 5)
for i in range(16):
    v = 232 - i * 9
    palette[32 + i] = (v, v, v + 8 if v < 240 else 255)
palette[48] = (120, 140, 220)
palette[49] = (60, 80, 170)
palette[50] = (200, 210, 255)
palette[51] = (20, 24, 80)
for i in range(8):
    palette[64 + i] = (90 + i * 20, 90 + i * 20, 110 + i * 18)
palette[72] = (90, 200, 255)
palette[80] = (4, 4, 24)


def letters_bitmap(word):
    """The large letters as a pixel grid: each text cell of the block
    letters becomes 4 x 8 pixels, half blocks halves of it."""
    rows = logo.word_rows(word)
    cells_w = len(rows[0])
    grid = [[0] * (cells_w * 4) for _ in range(64)]
    for r, line in enumerate(rows):
        for x, c in enumerate(line):
            top = c in "\u2588\u2580\u2593"
            bottom = c in "\u2588\u2584\u2593"
            left = c in "\u258c"
            right = c in "\u2590"
            for py in range(8):
                on_row = (py < 4 and top) or (py >= 4 and bottom)
                for px in range(4):
                    if on_row or (left and px < 2) or (right and px >= 2):
                        grid[r * 8 + py][x * 4 + px] = 1
    return grid


def draw():
    img = Image.new("P", (W, H), 0)
    px = img.load()

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[x, y] = c

    # A scatter of faint stars behind everything, from a fixed seed so
    # the picture is the same on every run.
    seed = 1993
    for _ in range(70):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x, y = seed % (W - 2), (seed >> 12) % H
        px[x, y] = 64 + (seed >> 20) % 4
    # A copper bar along the bottom edge.
    for i, c in enumerate([49, 48, 50, 48, 49]):
        rect(0, 186 + i, W - 2, 186 + i, c)

    # The panel with a dark-blue gradient, a bevelled frame around it.
    x0, y0, x1, y1 = 28, 18, 290, 122
    rect(x0 - 4, y0 - 4, x1 + 4, y1 + 4, 49)
    rect(x0 - 4, y0 - 4, x1 + 4, y0 - 4, 50)
    rect(x0 - 4, y0 - 4, x0 - 4, y1 + 4, 48)
    rect(x0 - 4, y1 + 4, x1 + 4, y1 + 4, 51)
    rect(x1 + 4, y0 - 4, x1 + 4, y1 + 4, 51)
    rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 51)
    for y in range(y0, y1 + 1):
        rect(x0, y, x1, y, 1 + min(15, (y - y0) * 16 // (y1 - y0 + 1)))

    # The letters: a shadow two pixels down and right, then the letters
    # in greys from light at the top to dark at the bottom.
    grid = letters_bitmap("ZOVAR")
    lx, ly = x0 + (x1 - x0 + 1 - len(grid[0])) // 2, y0 + 20
    for y, row in enumerate(grid):
        for x, on in enumerate(row):
            if on:
                px[lx + x + 3, ly + y + 3] = 80
    for y, row in enumerate(grid):
        for x, on in enumerate(row):
            if on:
                px[lx + x, ly + y] = 32 + min(15, y * 16 // 64)
    # A light line along the panel under the letters.
    rect(x0 + 20, ly + 72, x1 - 20, ly + 72, 48)

    # Small text below the panel.
    font, height = load_psf("/usr/share/consolefonts/alt-8x8.psf.gz")

    def text(s, y, colours):
        x = (W - 8 * len(s)) // 2
        for i, ch in enumerate(s):
            code = ord(ch)
            for gy in range(8):
                bits = font[code * height + gy]
                for gx in range(8):
                    if bits & (0x80 >> gx):
                        px[x + i * 8 + gx, y + gy] = colours[min(len(colours) - 1, gy)]
    text("tarquell v.10  coded by Sable of Zovar", 144, [71, 71, 70, 69, 68, 67, 66, 65])
    text("- pixels, notes and bytes since 1993 -", 164, [72, 72, 72, 49, 49, 48, 48, 48])

    # The rightmost column stays colour 0 throughout.
    for y in range(H):
        assert px[W - 1, y] == 0
    flat = []
    for c in palette:
        flat += list(c)
    img.putpalette(flat)
    return img


def encoded_size(img):
    """The natural PCX run-length encoding's size, header and palette
    block included."""
    data = img.tobytes()
    total = 128 + 769
    for y in range(H):
        line = data[y * W:(y + 1) * W]
        x = 0
        while x < W:
            n = 1
            while x + n < W and n < 63 and line[x + n] == line[x]:
                n += 1
            total += 1 if n == 1 and line[x] < 0xC0 else 2
            x += n
    return total


if __name__ == "__main__":
    img = draw()
    used = set(img.tobytes())
    assert 255 not in used
    print("natural encoding: %d bytes" % encoded_size(img))
    img.save(sys.argv[1] if len(sys.argv) > 1 else "/tmp/TitlePicture.png")
