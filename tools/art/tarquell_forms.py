"""The five application form screens of tarquell.  Each field is a run of
placeholder cells (character 4 in dark grey) at its column, row and length;
the left half's fields stand between braces after their labels, the
references block from column 48 has its labels directly left of the
fields."""
from textart import Canvas, cp, word_gradient, gradient, PLACEHOLDER

LABEL_COLOURS = [10, 10, 2, 2, 8]
BORDER = 9
TAG = cp(196) + " sbl!zvr"

PERSONAL = [
    # label, column, row, length (or a list of groups for phone numbers)
    ("Handle", 11, 3, 21),
    ("First Name", 15, 5, 14),
    ("Last Name", 14, 6, 14),
    ("Voice #", 12, 7, [3, 3, 4]),
    ("Data #", 11, 8, [3, 3, 4]),
    ("State", 10, 9, 2),
    ("Past Affiliations", 22, 10, None),  # length per form
]

TAIL = [("Computer Type", 18, 19, 17), ("Total Meggage", 18, 20, 11), ("Modem Type", 15, 21, 16)]

FORMS = {
    "AnsiFormScreen": (["Zovar", "ANSi", "Artist"], 17, [
        ("Years Drawing", 18, 12, 4),
        ("ANSi Software Used", 23, 13, 13),
        ("Number of Quality ANSi's a Month", 37, 14, 2),
        ("Average Time Spent on an ANSi", 34, 15, 7),
        ("Your Best ANSi (File Name)", 4, 17, 12),
    ] + TAIL),
    "VgaFormScreen": (["Zovar", "VGA", "Artist"], 15, [
        ("Years Drawing", 18, 12, 4),
        ("VGA Software Used", 22, 13, 13),
        ("Number of Quality VGAs a Month", 35, 14, 2),
        ("Average Time Spent on a VGA", 32, 15, 7),
        ("Your Best VGA (File Name)", 4, 17, 12),
    ] + TAIL),
    "CoderFormScreen": (["Zovar", "Coder"], 15, [
        ("Years Coding", 17, 12, 4),
        ("Languages Used", 19, 13, 13),
        ("Genre of Programs Coded", 28, 14, 14),
        ("Average Time Spent on a Program", 36, 15, 7),
        ("Your Best Program (Program Name)", 4, 17, 25),
    ] + TAIL),
    "ModFormScreen": (["Zovar", "Mod", "Creator"], 15, [
        ("Years Composing", 20, 12, 4),
        ("Mod Software Used", 22, 13, 13),
        ("Number of Quality Mods a Month", 35, 14, 2),
        ("Average Time Spent on a Mod", 32, 15, 7),
        ("Your Best Mod (File Name)", 4, 17, 12),
    ] + TAIL),
    "SiteFormScreen": (["Zovar", "Distro"], 15, [
        ("Board Name", 15, 12, 24),
        ("Age of Board", 17, 13, 11),
        ("Board Number", 17, 14, [3, 3, 4]),
        ("Software Running", 21, 15, 13),
        ("Number of Users", 20, 16, 3),
        ("Other Affiliations", 23, 17, 15),
        ("Nets", 9, 18, 19),
        ("Total Meggage", 18, 19, 8),
        ("CoSysops", 13, 20, 24),
        ("Modem Brand and Speed", 26, 21, 18),
    ]),
}

# The references block: headings, then (label, column, row, length).
REFERENCES = [
    ("Member References:", 3), ("1:", 50, 4, 18), ("2:", 50, 5, 18), ("3:", 50, 6, 18),
    ("Board References:", 8), ("1:", 50, 9, 18), ("2:", 50, 10, 18), ("3:", 50, 11, 18),
    ("Acronyms:", 13), ("VRTX:", 53, 14, 26), ("QDS:", 52, 15, 27), ("NMB:", 52, 16, 27),
    ("SRPH:", 53, 17, 26),
    ("Comments:", 57, 19, 22), ("", 48, 20, 31), ("", 48, 21, 31),
]


def label(s, col, row, text):
    s.put(col, row, text, word_gradient(text, LABEL_COLOURS))


def placeholders(s, col, row, length):
    s.put(col, row, PLACEHOLDER * length, 8)


def left_field(s, text, col, row, length):
    """A labelled field of the left half: "Label:{" then the placeholders
    (groups of them joined by dots) and "}"."""
    if text.startswith("Your Best"):
        label(s, 3, row - 1, text)
        s.put(col - 1, row, "{", 2)
    else:
        label(s, 3, row, text)
        s.put(col - 2, row, ":", 2)
        s.put(col - 1, row, "{", 2)
    groups = length if isinstance(length, list) else [length]
    x = col
    for i, n in enumerate(groups):
        if i:
            s.put(x, row, ".", 7)
            x += 1
        placeholders(s, x, row, n)
        x += n
    s.put(x, row, "}", 2)


def frame(s, words):
    """Double-line top border with the title, single-line sides in columns
    1 and 79, a double-line bottom border in row 23, a dotted divider
    between the two halves."""
    s.put(1, 1, cp(213) + cp(205) * 77 + cp(184), BORDER)
    s.put(1, 23, cp(212) + cp(205) * 77 + cp(190), BORDER)
    for y in range(2, 23):
        s.put(1, y, cp(179), BORDER)
        s.put(79, y, cp(179), BORDER)
        s.put(46, y, cp(250) if y % 2 else cp(249), 8)
    s.put(46, 1, cp(209), BORDER)
    s.put(46, 23, cp(207), BORDER)
    title = cp(181)
    for i, w in enumerate(words):
        title += (cp(198, 205, 181) if i else "") + " " + w + " "
    title += cp(198)
    col = s.centre(1, title, BORDER, left=2, right=78)
    i = 0
    for w in words:
        i = title.index(" " + w + " ", i) + 1
        s.put(col + i, 1, w, gradient(w, [15, 15, 11, 3]))
        i += len(w)


def draw_form(name):
    words, affiliations, middle = FORMS[name]
    s = Canvas(fg=7)
    frame(s, words)
    for text, col, row, length in PERSONAL:
        left_field(s, text, col, row, affiliations if length is None else length)
    for text, col, row, length in middle:
        left_field(s, text, col, row, length)
    for item in REFERENCES:
        if len(item) == 2:
            label(s, 48, item[1], item[0])
            continue
        text, col, row, length = item
        if text:
            s.put(col - len(text), row, text, word_gradient(text, LABEL_COLOURS))
            s.colour(col - 1, row, 1, 2)
        placeholders(s, col, row, length)
    # A dotted rule between the personal block and the form's own block.
    rule = cp(250) + (cp(196) * 40) + cp(250)
    s.put(3, 11, rule, gradient(rule, [8, 2, 10, 2, 8, 8]))
    s.put(77 - len(TAG), 22, TAG, [8, 8, 7, 15, 7, 7, 8, 8, 8])
    return s


COMMENTS = ["An application form of tarquell.  Every field is a run of placeholder",
            "cells (character 4, dark grey) at its column, row and length.  Drawn",
            "with tools/art/tarquell_forms.py; this file is the source the build reads."]


if __name__ == "__main__":
    import sys
    from textart import preview
    for name in FORMS:
        s = draw_form(name)
        if len(sys.argv) > 1:
            s.write("%s/%s.screen" % (sys.argv[1], name), COMMENTS)
        preview(s.cells(), "/tmp/%s.png" % name)
