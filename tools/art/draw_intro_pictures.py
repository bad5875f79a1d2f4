#!/usr/bin/env python3
"""Draws the source pictures of the two intros as 320x200 indexed PNGs.

    tools/art/draw_intro_pictures.py FONT_8x16 FONT_8x8 OUTPUT_DIR

FONT_8x16 and FONT_8x8 are the standard VGA fonts as the build makes them
(build/rom/standard_8x16.bin and build/rom/rom_8x8.bin); the lettering of
both pictures is set in them.  The script writes OUTPUT_DIR/picintro/
picture.png (the advertisement of the allied board) and OUTPUT_DIR/
musintro/picture.png (the group's logo under the night sky).  The build
encodes these to PCX at their exact sizes; this script is run by hand
when the pictures change.

Every colour index stays below 192, so that a lone pixel costs the PCX
encoding one byte, and areas are kept flat or banded row by row, the way
the pictures of the time were drawn for run-length coding.
"""
import math
import random
import sys

from PIL import Image

W, H = 320, 200


class Canvas:
    """A 320x200 grid of palette indices with the palette being built."""

    def __init__(self):
        self.px = [[0] * W for _ in range(H)]
        self.palette = [(0, 0, 0)] * 256
        self.next_index = 1

    def ramp(self, stops, count):
        """Reserves `count` palette entries running through the colour stops
        (8-bit RGB) and returns their indices, darkest stop first."""
        first = self.next_index
        self.next_index += count
        assert self.next_index <= 192
        for i in range(count):
            t = i / max(1, count - 1) * (len(stops) - 1)
            k = min(int(t), len(stops) - 2)
            f = t - k
            a, b = stops[k], stops[k + 1]
            self.palette[first + i] = tuple(round(a[c] + (b[c] - a[c]) * f) for c in range(3))
        return list(range(first, first + count))

    def put(self, x, y, colour):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = colour

    def get(self, x, y):
        return self.px[y][x] if 0 <= x < W and 0 <= y < H else 0

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                self.px[y][x] = colour

    def save(self, path):
        image = Image.new("P", (W, H))
        image.putdata([c for row in self.px for c in row])
        flat = []
        for entry in self.palette:
            flat.extend(entry)
        image.putpalette(flat)
        image.save(path, optimize=False)

    def pcx_size(self):
        """The size of the natural PCX encoding: runs of up to 63 within a
        line, a lone byte below 192 stored as itself."""
        size = 128 + 769
        for row in self.px:
            x = 0
            while x < W:
                n = 1
                while x + n < W and n < 63 and row[x + n] == row[x]:
                    n += 1
                size += 1 if (n == 1 and row[x] < 0xC0) else 2
                x += n
        return size


def load_font(path, height):
    data = open(path, "rb").read()
    return [data[c * height:(c + 1) * height] for c in range(256)]


def text_mask(font, height, text, sx=1, sy=1):
    """The set pixels of `text` in the font, scaled by sx, sy: (width,
    height, set of (x, y))."""
    pixels = set()
    for i, ch in enumerate(text.encode("cp437")):
        glyph = font[ch]
        for gy in range(height):
            for gx in range(8):
                if glyph[gy] & (0x80 >> gx):
                    for dy in range(sy):
                        for dx in range(sx):
                            pixels.add(((i * 8 + gx) * sx + dx, gy * sy + dy))
    return len(text) * 8 * sx, height * sy, pixels


def draw_text(canvas, font, height, text, x, y, colour, shadow=None):
    _, _, pixels = text_mask(font, height, text)
    if shadow is not None:
        for px, py in pixels:
            canvas.put(x + px + 1, y + py + 1, shadow)
    for px, py in pixels:
        canvas.put(x + px, y + py, colour)


def shaded_lettering(canvas, pixels, x, y, ramp, light, dark, shadow):
    """Letters with a bevel: a drop shadow, a light upper-left edge, a dark
    lower-right edge and a face shaded row by row through `ramp`."""
    top = min(py for _, py in pixels)
    bottom = max(py for _, py in pixels)
    for px, py in pixels:
        for d in (1, 2, 3):
            canvas.put(x + px + d, y + py + d, shadow)
    for px, py in pixels:
        if (px, py - 1) not in pixels or (px - 1, py) not in pixels:
            colour = light
        elif (px, py + 1) not in pixels or (px + 1, py) not in pixels:
            colour = dark
        else:
            t = (py - top) / max(1, bottom - top)
            colour = ramp[min(len(ramp) - 1, int(t * len(ramp)))]
        canvas.put(x + px, y + py, colour)


def shaded_ellipse(canvas, cx, cy, rx, ry, ramp, light=(-0.55, -0.6), outline=None, clip=None):
    """A filled ellipse lit from the upper left, in bands of the ramp's
    colours (brightest last), with an optional outline colour."""
    lx, ly = light
    lz = math.sqrt(max(0.0, 1 - lx * lx - ly * ly))
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            nx, ny = (x - cx) / rx, (y - cy) / ry
            d = nx * nx + ny * ny
            if d > 1 or (clip and not clip(x, y)):
                continue
            nz = math.sqrt(1 - d)
            i = max(0.0, nx * lx + ny * ly + nz * lz)
            colour = ramp[min(len(ramp) - 1, int(i * len(ramp)))]
            if outline is not None and d > 1 - 2.2 / min(rx, ry):
                colour = outline
            canvas.put(x, y, colour)


def ice_plate(canvas, box, plate, frost, ink):
    """A bevelled plate: an ink outline, a light upper-left edge and a dark
    lower-right edge, and a face banded dark to light downwards with an
    ordered dither between the bands."""
    x0, y0, x1, y1 = box
    bayer = [[0, 2], [3, 1]]
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1) * (len(plate) - 1)
        k = min(int(t), len(plate) - 2)
        f = t - k
        for x in range(x0, x1):
            step = 1 if f * 4 > bayer[y % 2][x % 2] + 0.5 else 0
            canvas.put(x, y, plate[k + step])
    for x in range(x0, x1):
        canvas.put(x, y0, ink)
        canvas.put(x, y1 - 1, ink)
        canvas.put(x, y0 + 1, frost[7])
        canvas.put(x, y1 - 2, frost[1])
    for y in range(y0, y1):
        canvas.put(x0, y, ink)
        canvas.put(x1 - 1, y, ink)
        if y0 < y < y1 - 1:
            canvas.put(x0 + 1, y, frost[7])
            canvas.put(x1 - 2, y, frost[1])
    for x, y in ((x0 + 4, y0 + 4), (x1 - 5, y0 + 4), (x0 + 4, y1 - 5), (x1 - 5, y1 - 5)):
        canvas.put(x, y, frost[8])
        canvas.put(x + 1, y + 1, ink)


def chrome_heading(canvas, font, text, centre_x, y, chrome, ink, shadow):
    """A heading in the 8x16 font at twice its width, centred on centre_x:
    chrome letters (sky above a bright horizon line, warm earth below), an
    ink outline and a drop shadow."""
    _, _, pixels = text_mask(font, 16, text, 2, 1)
    x = centre_x - len(text) * 8
    for px, py in pixels:
        canvas.put(x + px + 2, y + py + 2, shadow)
    for px, py in pixels:
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            if (px + dx, py + dy) not in pixels:
                canvas.put(x + px + dx, y + py + dy, ink)
    for px, py in pixels:
        canvas.put(x + px, y + py, chrome[min(len(chrome) - 1, py)])


def glint(canvas, x, y, bright, dim):
    """A four-rayed sparkle."""
    for d in (1, 2, 3, 4):
        colour = bright if d <= 2 else dim
        for px, py in ((x + d, y), (x - d, y), (x, y + d), (x, y - d)):
            canvas.put(px, py, colour)
    canvas.put(x, y, bright)


# ---------------------------------------------------------------------------
# picintro: the advertisement of the allied board Koldhaven.

def draw_picintro(font16, font8):
    c = Canvas()
    night = c.ramp([(8, 4, 28), (36, 12, 64), (70, 20, 84)], 24)
    frost = c.ramp([(40, 90, 160), (150, 210, 255), (255, 255, 255)], 10)
    skin = c.ramp([(120, 52, 28), (214, 128, 80), (255, 200, 150)], 6)
    red = c.ramp([(90, 0, 12), (196, 24, 36), (255, 96, 80)], 5)
    wool = c.ramp([(120, 120, 140), (220, 220, 230), (255, 255, 255)], 4)
    black = c.ramp([(0, 0, 0)], 1)[0]
    white = c.ramp([(255, 255, 255)], 1)[0]
    ink = c.ramp([(20, 10, 30)], 1)[0]
    yellow = c.ramp([(255, 220, 60)], 1)[0]
    cyan = c.ramp([(90, 220, 255)], 1)[0]
    grey = c.ramp([(150, 150, 170)], 1)[0]
    pink = c.ramp([(255, 120, 150)], 1)[0]
    mouth = c.ramp([(90, 10, 20)], 1)[0]
    iris = c.ramp([(40, 140, 90)], 1)[0]

    # The night behind it all, in bands, lighter towards the bottom.
    for y in range(H):
        band = night[min(len(night) - 1, y * len(night) // H)]
        c.fill(0, y, W, y + 1, band)
    # Frost crystals scattered in the dark.
    rnd = random.Random(1993)
    for _ in range(70):
        x, y = rnd.randrange(W), rnd.randrange(40, H - 16)
        c.put(x, y, frost[rnd.randrange(3, 7)])

    # The board's name in large letters across the top.
    width, height, pixels = text_mask(font16, 16, "KOLDHAVEN", 4, 2)
    shaded_lettering(c, pixels, (W - width) // 2, 4, frost[1:9], white, frost[0], black)
    draw_text(c, font8, 8, "B  .  B  .  S", (W - 13 * 8) // 2, 38, cyan, black)

    # The face: a cartoon head under a knitted cap with the group's name.
    cx, cy = 160, 128
    shaded_ellipse(c, cx - 35, cy + 6, 8, 12, skin[:5], outline=ink)
    shaded_ellipse(c, cx + 35, cy + 6, 8, 12, skin[:5], outline=ink)
    shaded_ellipse(c, cx, cy + 8, 36, 40, skin, outline=ink)
    # Eyes with green irises looking up at the board's name.
    for ex in (cx - 14, cx + 14):
        shaded_ellipse(c, ex, cy + 2, 9, 10, [grey, white, white], outline=ink)
        shaded_ellipse(c, ex + 1, cy - 1, 4, 5, [iris])
        shaded_ellipse(c, ex + 1, cy - 1, 2, 3, [black])
        c.put(ex - 1, cy - 3, white)
        c.put(ex, cy - 3, white)
        for x in range(ex - 9, ex + 8):
            c.put(x, cy - 10 - (1 if abs(x - ex) < 5 else 0), ink)
    # Nose, cheeks and a wide grin with teeth.
    shaded_ellipse(c, cx, cy + 16, 7, 6, skin[1:], outline=ink)
    shaded_ellipse(c, cx - 24, cy + 22, 5, 3, [pink])
    shaded_ellipse(c, cx + 24, cy + 22, 5, 3, [pink])
    for y in range(cy + 25, cy + 42):
        for x in range(cx - 22, cx + 23):
            nx, ny = (x - cx) / 22, (y - (cy + 25)) / 16
            if nx * nx + ny * ny <= 1:
                c.put(x, y, mouth)
    c.fill(cx - 18, cy + 26, cx + 19, cy + 30, white)
    for x in range(cx - 18, cx + 19, 6):
        c.fill(x, cy + 26, x + 1, cy + 30, grey)
    shaded_ellipse(c, cx, cy + 37, 10, 4, [red[3]])
    for x in range(cx - 23, cx + 24):
        c.put(x, cy + 25, ink)

    # The cap: a knitted dome with ribs, a folded brim and a pompom.
    top = cy - 42
    for y in range(top, cy - 12):
        t = (y - top) / (cy - 12 - top)
        half = int(34 * math.sqrt(max(0.0, 1 - (1 - t) ** 2))) + 4
        for x in range(cx - half, cx + half + 1):
            rib = ((x - cx + 60) // 4) % 2
            stripe = ((y - top) // 6) % 2
            shade = 3 if x < cx - half // 3 else (2 if x < cx + half // 3 else 1)
            colour = (red if stripe == 0 else wool)[max(0, shade - rib)]
            c.put(x, y, colour)
        c.put(cx - half - 1, y, ink)
        c.put(cx + half + 1, y, ink)
    c.fill(cx - 42, cy - 17, cx + 43, cy - 2, red[1])
    c.fill(cx - 42, cy - 17, cx + 43, cy - 16, red[3])
    c.fill(cx - 42, cy - 3, cx + 43, cy - 2, red[0])
    for x in range(cx - 42, cx + 43, 3):
        c.put(x, cy - 4, red[0])
    draw_text(c, font8, 8, "ZOVAR", cx - 20, cy - 14, white, red[0])
    shaded_ellipse(c, cx, top - 3, 9, 7, wool, outline=ink)

    # Snowdrifts along the bottom, behind the two panels and under the
    # chin: white crests, bluer in the hollows.
    for x in range(W):
        crest = int(184 + 4 * math.sin(x / 19.0) + 2 * math.sin(x / 6.7 + 1.3))
        for y in range(crest, H):
            depth = y - crest
            c.put(x, y, white if depth == 0 else frost[max(2, 8 - depth // 2)])

    # Staff and the number to call on the left, allied groups on the right,
    # each on a bevelled plate of ice.
    plate = c.ramp([(6, 10, 40), (18, 34, 86)], 6)
    chrome = c.ramp([(40, 120, 220), (170, 225, 255), (255, 255, 255), (120, 70, 30), (230, 160, 70),
                     (255, 230, 150)], 16)
    gold = c.ramp([(255, 250, 190), (255, 200, 40), (190, 90, 10)], 8)
    left, right = (3, 52, 115, 198), (205, 52, 317, 198)
    for box in (left, right):
        ice_plate(c, box, plate, frost, ink)

    x0, y0, x1, _ = left
    mid = (x0 + x1) // 2
    chrome_heading(c, font16, "STAFF", mid, y0 + 5, chrome, ink, black)
    rows = [("SYSOP", yellow, 78), ("FROSTBYTE", white, 87), ("CO-SYSOPS", yellow, 100),
            ("MEDEA", white, 109), ("GRIMLOCK", white, 118)]
    for text, colour, y in rows:
        indent = 0 if colour == yellow else 8
        draw_text(c, font8, 8, text, x0 + 7 + indent, y, colour, black)
    for x in range(x0 + 8, x1 - 7, 3):
        c.put(x, 131, frost[5])
    chrome_heading(c, font16, "CALL", mid, 136, chrome, ink, black)
    # The number sits in a recess, in gold digits.
    recess = (x0 + 6, 155, x1 - 6, 190)
    c.fill(recess[0], recess[1], recess[2], recess[3], black)
    c.fill(recess[0], recess[1], recess[2], recess[1] + 1, plate[0])
    c.fill(recess[0], recess[3] - 1, recess[2], recess[3], frost[6])
    c.fill(recess[2] - 1, recess[1], recess[2], recess[3], frost[6])
    for y, text in ((157, "+31-20"), (173, "555-0193")):
        _, _, pixels = text_mask(font16, 16, text)
        rows_of = [gold[min(len(gold) - 1, py // 2)] for py in range(16)]
        width = len(text) * 8
        for px, py in pixels:
            c.put(mid - width // 2 + px, y + py, rows_of[py])
    glint(c, mid + 23, 159, white, frost[7])

    x0, y0, x1, _ = right
    mid = (x0 + x1) // 2
    chrome_heading(c, font16, "ALLIED", mid, y0 + 5, chrome, ink, black)
    draw_text(c, font8, 8, "- WITH -", mid - 32, 75, yellow, black)
    groups = [("ZOVAR", cyan), ("VORTANE", white), ("ISKRA", white), ("DELPHAX", white),
              ("NOCTURA", white), ("ASHGROVE", white), ("HALCYON", white)]
    for i, (name, colour) in enumerate(groups):
        y = 90 + i * 13
        draw_text(c, font8, 8, "\x04", x0 + 8, y, frost[6], black)
        draw_text(c, font8, 8, name, x0 + 20, y, colour, black)
    glint(c, x0 + 20 + 5 * 8 - 1, 89, white, frost[7])
    for x in range(x0 + 8, x1 - 7, 3):
        c.put(x, 180, frost[5])
    draw_text(c, font8, 8, "2 NODES 24H", mid - 44, 185, frost[7], black)
    return c


# ---------------------------------------------------------------------------
# musintro: the Zovar logo under a starry sky over blue mountains.

LOGO = {
    "Z": ["#######", "#######", "....##.", "...##..", "..##...", ".##....", "##.....", "#######", "#######"],
    "O": [".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."],
    "V": ["##...##", "##...##", "##...##", "##...##", "##...##", ".##.##.", ".##.##.", "..###..", "...#..."],
    "A": ["..###..", ".##.##.", "##...##", "##...##", "#######", "#######", "##...##", "##...##", "##...##"],
    "R": ["######.", "##...##", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##", "##...##"],
}


def logo_mask(word, cell):
    pixels = set()
    for i, letter in enumerate(word):
        for gy, line in enumerate(LOGO[letter]):
            for gx, mark in enumerate(line):
                if mark == "#":
                    for dy in range(cell):
                        for dx in range(cell):
                            pixels.add(((i * 8 + gx) * cell + dx, gy * cell + dy))
    return (len(word) * 8 - 1) * cell, 9 * cell, pixels


def draw_musintro(font16, font8):
    c = Canvas()
    sky = c.ramp([(0, 0, 16), (10, 6, 48), (40, 20, 90), (90, 40, 110)], 28)
    stone = c.ramp([(70, 70, 80), (150, 150, 160), (230, 230, 236), (120, 120, 132), (200, 200, 210)], 12)
    hills = c.ramp([(4, 10, 50), (20, 50, 120), (60, 110, 190)], 8)
    snow = c.ramp([(150, 180, 230), (230, 240, 255)], 2)
    star = c.ramp([(120, 120, 170), (200, 200, 240), (255, 255, 255)], 3)
    glow = c.ramp([(80, 90, 160), (170, 190, 255)], 2)
    black = c.ramp([(0, 0, 0)], 1)[0]
    white = c.ramp([(255, 255, 255)], 1)[0]
    dark = c.ramp([(40, 40, 52)], 1)[0]
    amber = c.ramp([(255, 190, 90)], 1)[0]
    pale = c.ramp([(160, 170, 220)], 1)[0]

    # The sky, in bands from black at the top to violet at the horizon.
    for y in range(H):
        c.fill(0, y, W, y + 1, sky[min(len(sky) - 1, y * len(sky) // 170)])
    rnd = random.Random(1991)
    for _ in range(140):
        x, y = rnd.randrange(W), rnd.randrange(0, 140)
        c.put(x, y, star[rnd.choice((0, 0, 0, 1, 1, 2))])
    # The one bright star, with its rays.
    sx, sy = 262, 22
    for d in range(1, 12):
        colour = glow[1] if d < 6 else glow[0]
        for x, y in ((sx + d, sy), (sx - d, sy), (sx, sy + d), (sx, sy - d)):
            c.put(x, y, colour)
    for d in range(1, 4):
        for x, y in ((sx + d, sy + d), (sx - d, sy - d), (sx + d, sy - d), (sx - d, sy + d)):
            c.put(x, y, glow[0])
    c.fill(sx - 1, sy - 1, sx + 2, sy + 2, white)

    # Mountains along the bottom: a far range and a near one, each peak lit
    # on its left flank and in shadow on its right, snow on the high peaks.
    def ridge(x, base, peaks):
        best, side = base, 0
        for p, a, slope in peaks:
            top = base - a + abs(x - p) * slope
            if top < best:
                best, side = top, (1 if x > p else 0)
        return int(best), side

    jag = random.Random(7)
    far = [(30, 52, 0.9), (98, 40, 0.8), (160, 60, 1.0), (228, 46, 0.85), (296, 56, 0.95)]
    near = [(0, 22, 0.5), (66, 30, 0.6), (130, 18, 0.45), (200, 28, 0.55), (270, 24, 0.5), (330, 30, 0.6)]
    wobble = [jag.choice((0, 0, 1, -1)) for _ in range(W)]
    for x in range(W):
        top_far, side_far = ridge(x, 192, far)
        top_far += wobble[x]
        for y in range(top_far, H):
            colour = hills[5 - side_far * 2 - min(1, (y - top_far) // 14)]
            if y < 150 and y - top_far < 6:
                colour = snow[1 - side_far]
            c.put(x, y, colour)
        top_near, side_near = ridge(x, 204, near)
        for y in range(top_near, H):
            depth = y - top_near
            colour = hills[min(2, 1 - side_near + depth // 8)]
            if depth == 0:
                colour = hills[6 - side_near * 2]
            c.put(x, y, colour)

    # The logo in large grey block letters.
    width, height, pixels = logo_mask("ZOVAR", 7)
    shaded_lettering(c, pixels, (W - width) // 2, 34, stone, white, dark, black)
    # The slogan under the logo and the artist's signature in the bottom row.
    slogan = "ART  .  MUSIC  .  CODE  .  SINCE 1991"
    draw_text(c, font8, 8, slogan, (W - len(slogan) * 8) // 2, 108, pale, black)
    draw_text(c, font8, 8, "gfx by Nyx/ZVR", W - 2 - 14 * 8, H - 8, amber, black)
    return c


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    font16 = load_font(sys.argv[1], 16)
    font8 = load_font(sys.argv[2], 8)
    for name, draw, limit in (("picintro", draw_picintro, 47291),
                              ("musintro", draw_musintro, 28391)):
        canvas = draw(font16, font8)
        size = canvas.pcx_size()
        print(f"{name}: natural PCX size {size} bytes, built to {limit}")
        if size > limit:
            sys.exit(f"{name}: the picture is too busy for {limit} bytes")
        canvas.save(f"{sys.argv[3]}/{name}/picture.png")


if __name__ == "__main__":
    main()
