"""Draws the four stored screens of morgavel and writes their `*.screen`
sources into assets/morgavel/.  Run it from the repository's top folder
after changing the drawing; the build reads only the sources it writes.

    python3 tools/art/morgavel_screens.py
"""
import os

from screen_canvas import (BULLET, DARK, FULL, LIGHT, LOWER, MEDIUM,
                           MIDDLE_DOT, UPPER, Canvas, bitmap, set_pixel)

OUT = os.path.join("assets", "morgavel")
WHITE, GREY, DARK_GREY, BLUE, LIGHT_BLUE = 0xF, 0x7, 0x8, 0x1, 0x9


# ---------------------------------------------------------------------------
# Lettering: pictures of pixels, two pixel rows to a text row.

def draw_picture(canvas, picture, column, row, colour_of):
    """Draws a picture with half and full blocks.  `colour_of(x, y, full)`
    gives (char, fg, bg) for a cell whose top pixel row is y; `full` tells a
    cell with both pixels set from a half one.  Returns the cells drawn."""
    cells = set()
    for y in range(0, len(picture), 2):
        for x in range(len(picture[0])):
            top = set_pixel(picture, x, y)
            bottom = set_pixel(picture, x, y + 1)
            if not (top or bottom):
                continue
            char, fg, bg = colour_of(x, y, top and bottom)
            if not (top and bottom):
                char = UPPER if top else LOWER
            canvas.put(column + x, row + y // 2, char, fg, bg)
            cells.add((column + x, row + y // 2))
    return cells


def drop_shadow(canvas, letters, last_row, char, fg):
    """Puts a shade cell right of and below every cell of each letter, the
    way a light from the top left would cast it, on empty cells only.  The
    shade stays on the letter's outside: a cell with letter cells both to
    its right and below it (a counter, the notch of a V) is left black."""
    marks = []
    for cells in letters:
        for column, row in cells:
            for c, r in ((column + 1, row), (column + 1, row + 1)):
                if (c, r) in cells or not canvas.inside(c, r) or r > last_row:
                    continue
                if canvas.char(c, r) != 0x20:
                    continue
                right = any((c2, r) in cells for c2 in range(c + 1, c + 16))
                below = any((c, r2) in cells for r2 in range(r + 1, r + 24))
                if not (right and below):
                    marks.append((c, r))
    for c, r in marks:
        canvas.put(c, r, char, fg, 0)


# ---------------------------------------------------------------------------
# NetTitleScreen: the tall M down the left, "ORGA" and "VEL" beside it.

def tall_m():
    """The initial letter: 12 pixels wide and 40 tall.  Three-pixel legs, a
    V of one-pixel strokes stepping inwards from the top of the legs to a
    point in the middle columns, a cut across the legs and a foot plate
    under the left leg and the middle."""
    rows = []
    for y in range(40):
        row = ["."] * 12
        if y >= 38:
            for x in range(11):
                row[x] = "#"
        elif y != 27:
            for x in (0, 1, 2, 9, 10, 11):
                row[x] = "#"
            for step, (first, last) in enumerate(((0, 5), (4, 9), (8, 13))):
                if first <= y <= last:
                    row[3 + step] = row[8 - step] = "#"
            if 12 <= y <= 15:
                row[5] = row[6] = "#"
        rows.append("".join(row))
    return rows


SMALL_LETTERS = {
    "O": """
..#####..
.#######.
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
.#######.
..#####..
""",
    "R": """
########.
#########
###...###
###...###
###...###
########.
#######..
###.###..
###..###.
###...###
###...###
###...###
""",
    "G": """
..######.
.########
###......
###......
###......
###..####
###..####
###....##
###....##
###....##
.########
..######.
""",
    "A": """
..#####..
.#######.
###...###
###...###
###...###
#########
#########
###...###
###...###
###...###
###...###
###...###
""",
    "V": """
###...###
###...###
###...###
###...###
###...###
###...###
.###.###.
.###.###.
..#####..
..#####..
...###...
...###...
""",
    "E": """
#########
#########
###......
###......
###......
#######..
#######..
###......
###......
###......
#########
#########
""",
    "L": """
###......
###......
###......
###......
###......
###......
###......
###......
###......
###......
#########
#########
""",
}


def grey_ramp(height):
    """Chrome lettering: white on top, light grey in the middle, dark grey
    shade towards the foot, with a light grey half cell where white meets
    grey."""
    def colour_of(x, y, full):
        part = y / height
        if part < 0.3:
            return FULL, WHITE, 0
        if part < 0.4:
            return UPPER, WHITE, GREY if full else 0
        if part < 0.65:
            return FULL, GREY, 0
        if part < 0.8:
            return DARK, GREY, 0
        return MEDIUM, DARK_GREY if not full else GREY, 0
    return colour_of


def title_screen():
    c = Canvas(23)
    letters = [draw_picture(c, tall_m(), 4, 1, grey_ramp(40))]
    # The foot plate is a dark grey ledge the letter stands on.
    for column in range(4, 15):
        c.put(column, 20, UPPER, DARK_GREY, 0)
    x = 21
    for letter in "ORGA":
        letters.append(draw_picture(c, bitmap(SMALL_LETTERS[letter]), x, 5, grey_ramp(12)))
        x += 11
    x = 32
    for letter in "VEL":
        letters.append(draw_picture(c, bitmap(SMALL_LETTERS[letter]), x, 13, grey_ramp(12)))
        x += 11
    drop_shadow(c, letters, 19, LIGHT, DARK_GREY)
    # The foot's shadow reaches only the cells the title ever shows.
    c.put(15, 20, LIGHT, DARK_GREY, 0)
    c.put(16, 20, LIGHT, DARK_GREY, 0)

    # A thin rule under each line of letters, bright in the middle.
    for row, first, last in ((11, 20, 64), (19, 31, 64)):
        for column in range(first, last + 1):
            d = abs(column - (first + last) / 2) / ((last - first) / 2)
            fg = WHITE if d < 0.3 else GREY if d < 0.7 else DARK_GREY
            c.put(column, row, MIDDLE_DOT if d > 0.85 else 0xC4, fg, 0)

    # The artist's tag, row 1, columns 33 to 48.
    c.text(33, 1, "Vtl/Zovar Aug 93", DARK_GREY, 0)
    c.put(31, 1, BULLET, DARK_GREY, 0)
    c.put(50, 1, BULLET, DARK_GREY, 0)
    # Slogan tags between the letter lines.
    c.text(66, 7, "hack", GREY, 0)
    c.text(66, 8, "phreak", DARK_GREY, 0)
    c.text(66, 15, "net", GREY, 0)
    c.text(66, 16, "est.1993", DARK_GREY, 0)
    # Rows 21 to 23 are kept with the art but never shown.
    c.text(2, 21, "Morgavel HQ: The Iron Lung  (503) 555-0199  300-14.4k  24hrs", GREY, 0)
    c.text(2, 22, "Reach out and crash someone.", DARK_GREY, 0)
    c.text(2, 23, "Zovar for the art, Morgavel for the wire.", DARK_GREY, 0)
    c.write(os.path.join(OUT, "title.screen"), [
        "NetTitleScreen: the network's name in block letters.",
        "Only rows 1 to 19 and the first 20 cells of row 20 are ever shown.",
        "Drawn by tools/art/morgavel_screens.py.",
    ])


# ---------------------------------------------------------------------------
# NetFormScreen: the box, the two panels, labels, dots and phone templates.

def shade_line(length, pattern):
    """Colours along a line of `length` cells, stretching `pattern` (a list
    of colours) evenly over it."""
    return [pattern[min(len(pattern) - 1, i * len(pattern) // length)] for i in range(length)]


def label(c, column, row, text):
    """A label: white first letter, light grey, dark grey towards the colon."""
    grey_part = max(1, (len(text) - 1) * 2 // 3)
    for i, ch in enumerate(text):
        fg = WHITE if i == 0 else GREY if i <= grey_part else DARK_GREY
        c.put(column + i, row, ch, fg, 0)


def dots(c, first, last, row):
    for i, column in enumerate(range(first, last + 1)):
        fg = DARK_GREY if i < 2 else GREY if i < 4 else WHITE
        c.put(column, row, MIDDLE_DOT, fg, 0)


def phone_template(c, column, row):
    template = ["("] + [MIDDLE_DOT] * 3 + [")"] + [MIDDLE_DOT] * 3 + ["."] + [MIDDLE_DOT] * 4
    colours = [GREY, DARK_GREY, GREY, WHITE, GREY, DARK_GREY, GREY, WHITE, DARK_GREY,
               DARK_GREY, GREY, WHITE, WHITE]
    for i, (ch, fg) in enumerate(zip(template, colours)):
        c.put(column + i, row, ch, fg, 0)


def form_screen():
    c = Canvas(14)
    # Top edge: bright at the corners, dark towards the heading.
    top = shade_line(22, [WHITE, GREY, GREY, DARK_GREY])
    for i in range(22):
        c.put(2 + i, 1, 0xC4, top[i], 0)
        c.put(76 - i, 1, 0xC4, top[i], 0)
    c.put(2, 1, 0xDA, WHITE, 0)
    c.put(76, 1, 0xBF, WHITE, 0)
    for column, ch in ((6, "\u00b7"), (13, ":"), (68, "."), (72, "\u00b7")):
        c.put(column, 1, ch)
    heading = " \u2219\u00b7\u2219 Morgavel Application \u2219\u00b7\u2219 "
    start = 39 - len(heading) // 2
    c.text(start, 1, heading, GREY, 0)
    for i, ch in enumerate(heading):
        if ch == "\u2219":
            c.colour(start + i, 1, DARK_GREY)
        elif ch in "MA":
            c.colour(start + i, 1, WHITE)
    for column in range(start + 1, start + len(heading) - 1):
        if c.char(column, 1) == 0xC4:
            c.put(column, 1, " ")

    # Bottom edge: dark at the corners, bright in the middle.
    bottom = shade_line(37, [DARK_GREY, GREY, GREY, WHITE])
    for i in range(37):
        c.put(2 + i, 13, 0xC4, bottom[i], 0)
        c.put(76 - i, 13, 0xC4, bottom[i], 0)
    c.put(2, 13, 0xC0, DARK_GREY, 0)
    c.put(76, 13, 0xD9, DARK_GREY, 0)
    c.put(39, 13, 0xC1, WHITE, 0)
    for column, ch in ((8, "."), (20, "\u00b7"), (58, "\u00b7"), (71, ":")):
        c.put(column, 13, ch)

    # The sides and the divider: bright at the top, dark at the foot, broken
    # by colons and dots.
    side = shade_line(11, [WHITE, WHITE, GREY, GREY, DARK_GREY, DARK_GREY])
    for i, row in enumerate(range(2, 13)):
        c.put(2, row, 0xB3, side[i], 0)
        c.put(76, row, 0xB3, side[10 - i], 0)
        c.put(39, row, 0xB3, side[i], 0)
    for row, ch in ((5, ":"), (9, "\u00b7"), (11, ":")):
        c.put(2, row, ch)
    for row, ch in ((3, ":"), (7, "."), (10, "\u00b7")):
        c.put(76, row, ch)
    c.put(39, 10, ":")

    # The left panel: the person.
    label(c, 3, 2, "Handle (If any):")
    dots(c, 19, 37, 2)
    label(c, 3, 3, "First Name:")
    dots(c, 14, 37, 3)
    label(c, 3, 4, "Last Name:")
    dots(c, 13, 37, 4)
    label(c, 3, 5, "Age:")
    dots(c, 7, 37, 5)
    label(c, 10, 6, "Voice #:")
    phone_template(c, 18, 6)
    label(c, 11, 7, "Data #:")
    phone_template(c, 18, 7)
    rule = shade_line(27, [DARK_GREY, GREY, WHITE])
    for i, column in enumerate(range(12, 39)):
        c.put(column, 8, 0xC4, rule[i], 0)
    c.put(12, 8, BULLET, DARK_GREY, 0)
    c.put(13, 8, MIDDLE_DOT, GREY, 0)
    c.put(39, 8, 0xB4, WHITE, 0)
    c.put(5, 8, MIDDLE_DOT, DARK_GREY, 0)
    c.put(8, 8, BULLET, DARK_GREY, 0)
    # The credit under the rule.
    c.text(5, 10, "\u2219 Generator coded by Vantrel", GREY, 0)
    c.colour(5, 10, DARK_GREY)
    c.colour(7, 10, WHITE)
    c.colour(29, 10, WHITE)
    c.text(7, 11, "a Zovar production \u00b7 1993 \u2219", DARK_GREY, 0)
    c.colour(9, 11, WHITE)
    c.text(10, 11, "ovar", GREY, 0)

    # The right panel: the board.
    label(c, 40, 2, "BBS Name:")
    dots(c, 49, 74, 2)
    label(c, 45, 3, "BBS Number:")
    phone_template(c, 56, 3)
    rule = shade_line(24, [DARK_GREY, GREY, WHITE, GREY, DARK_GREY])
    for i, column in enumerate(range(45, 69)):
        c.put(column, 4, 0xC4, rule[i], 0)
    c.put(44, 4, MIDDLE_DOT, DARK_GREY, 0)
    c.put(69, 4, MIDDLE_DOT, DARK_GREY, 0)
    label(c, 40, 5, "Total Meggage:")
    dots(c, 54, 74, 5)
    label(c, 40, 6, "Other Nets:")
    dots(c, 52, 74, 6)
    dots(c, 40, 74, 7)
    dots(c, 40, 74, 8)
    label(c, 40, 9, "Affils:")
    dots(c, 47, 74, 9)
    dots(c, 40, 74, 10)
    dots(c, 40, 74, 11)
    label(c, 40, 12, "Software:")
    dots(c, 52, 74, 12)
    c.write(os.path.join(OUT, "form.screen"), [
        "NetFormScreen: the application form, rows 1 to 14.",
        "Labels, dot cells and the three phone templates sit where the form's",
        "inputs start; row 14 is blank.",
        "Drawn by tools/art/morgavel_screens.py.",
    ])


# ---------------------------------------------------------------------------
# NetCreditsScreen: plain text in vertical colour bands.

CREDITS_TEXT = [
    "Thanks for filling out the Morgavel Application!  Now get it to us:",
    "Pack MORGAVEL.APP together with an ad for your board into one ZIP or ARJ",
    "archive, named with a short acronym of your board.  For example, the Sunken",
    "Exchange would send us TSX.ZIP (or TSX.ARJ) holding MORGAVEL.APP and TSX.AD.",
    "",
    "Upload the archive to one of the Morgavel sites listed below:",
    "",
    ("The Iron Lung       [Morgavel HQ]", "(503) 555-0199"),
    ("Static Cathedral    [West Coast Hub]", "(206) 555-0163"),
    "",
    "Applications without an ad are not looked at.  No lamers, no narcs.",
    "Thanks....",
]


def band(column):
    if column <= 10:
        return DARK_GREY
    if column <= 25:
        return GREY
    if column <= 46:
        return WHITE
    if column <= 59:
        return GREY
    return DARK_GREY


def credits_screen():
    c = Canvas(13)
    for row, line in enumerate(CREDITS_TEXT, start=1):
        if isinstance(line, tuple):
            c.text(2, row, line[0])
            c.text(46, row, line[1])
        else:
            c.text(2, row, line)
    for row in range(1, 13):
        for column in range(1, 81):
            c.colour(column, row, band(column), 0)
    c.write(os.path.join(OUT, "credits.screen"), [
        "NetCreditsScreen: what to do with the application, rows 1 to 13.",
        "Vertical bands: 1-10 dark grey, 11-25 light grey, 26-46 white,",
        "47-59 light grey, 60-80 dark grey; row 13 is blank.",
        "Drawn by tools/art/morgavel_screens.py.",
    ])


# ---------------------------------------------------------------------------
# NetEndScreen: "This has been a", ZOVAR, PRODUCTION.

ZOVAR = {
    "Z": """
############
############
############
.......####.
......####..
.....####...
.....####...
....####....
...####.....
...####.....
..####......
.####.......
.####.......
####........
####........
####........
############
############
############
............
""",
    "O": """
...######...
.##########.
############
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
############
.##########.
...######...
............
""",
    "V": """
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
.####..####.
.####..####.
.####..####.
..########..
..########..
...######...
...######...
....####....
....####....
.....##.....
............
""",
    "A": """
...######...
.##########.
############
####....####
####....####
####....####
####....####
####....####
############
############
############
####....####
####....####
####....####
####....####
####....####
####....####
####....####
####....####
............
""",
    "R": """
##########..
###########.
############
####....####
####....####
####....####
####...####.
###########.
##########..
#########...
####.####...
####..####..
####..####..
####...####.
####...####.
####....####
####....####
####....####
####....####
............
""",
}

def production_letters():
    """PRODUCTION's letters: 6 pixels wide and 18 tall, two-pixel strokes."""
    side, top = "##..##", "######"
    return {
        "P": ["#####.", top] + [side] * 4 + [top, "#####."] + ["##...."] * 8,
        "R": ["#####.", top] + [side] * 4 + [top, "#####."] + ["##.##."] * 4 + [side] * 4,
        "O": [".####.", top] + [side] * 14 + [top, ".####."],
        "D": ["#####.", top] + [side] * 14 + [top, "#####."],
        "U": [side] * 16 + [top, ".####."],
        "C": [".#####", top] + ["##...."] * 14 + [top, ".#####"],
        "T": [top, top] + ["..##.."] * 16,
        "I": [top, top] + ["..##.."] * 14 + [top, top],
        "N": [side] * 3 + ["###.##"] * 4 + ["##.###"] * 4 + [side] * 7,
    }


def blue_chrome(height):
    """Light blue letters that turn, from their middle down, into shades of
    light blue on a blue ground, then blue, with dark grey at their foot."""
    def colour_of(x, y, full):
        part = (y // 2) / (height // 2)
        if not full:
            return FULL, LIGHT_BLUE if part < 0.75 else BLUE, 0
        if part < 0.35:
            return FULL, LIGHT_BLUE, 0
        if part < 0.45:
            return UPPER, LIGHT_BLUE, BLUE
        if part < 0.55:
            return DARK, LIGHT_BLUE, BLUE
        if part < 0.65:
            return MEDIUM, LIGHT_BLUE, BLUE
        if part < 0.75:
            return LIGHT, LIGHT_BLUE, BLUE
        if part < 0.85:
            return FULL, BLUE, 0
        return MEDIUM, DARK_GREY, BLUE
    return colour_of


def end_screen():
    c = Canvas(22)
    c.text(33, 1, "This has been a", WHITE, 0)
    c.put(31, 1, BULLET, DARK_GREY, 0)
    c.put(49, 1, BULLET, DARK_GREY, 0)
    x = 5
    letters = []
    for letter in "ZOVAR":
        letters.append(draw_picture(c, bitmap(ZOVAR[letter]), x, 3, blue_chrome(20)))
        x += 14
    drop_shadow(c, letters, 12, MEDIUM, DARK_GREY)
    # The artist's framed tag at the right of row 11.
    c.put(74, 11, 0xB4, BLUE, 0)
    c.text(75, 11, "vt", LIGHT_BLUE, 0)
    c.put(77, 11, 0xC3, BLUE, 0)
    x = 2
    letters = []
    for letter in "PRODUCTION":
        letters.append(draw_picture(c, production_letters()[letter], x, 13, blue_chrome(18)))
        x += 8
    drop_shadow(c, letters, 22, LIGHT, DARK_GREY)
    c.write(os.path.join(OUT, "end.screen"), [
        "NetEndScreen: the closing production screen, rows 1 to 22.",
        "Drawn by tools/art/morgavel_screens.py.",
    ])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    title_screen()
    form_screen()
    credits_screen()
    end_screen()
