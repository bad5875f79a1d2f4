"""InfoPage1 and InfoPage2 of tarquell: the author's letter, the greetings
and the instructions for applicants."""
from textart import Canvas, cp, gradient

FRAME = 8
HEADING = [10, 10, 2, 2]


def heading(s, row, text):
    """A green heading between dark-grey rules across the page."""
    rule = cp(196) * ((76 - len(text)) // 2)
    line = rule + cp(180) + " " + text + " " + cp(195) + rule
    col = s.centre(row, line, FRAME)
    start = col + len(rule) + 2
    s.put(start, row, text, gradient(text, HEADING))


def lines(s, row, texts, col=3, fg=15):
    for i, t in enumerate(texts):
        s.put(col, row + i, t, fg)


def header_box(s):
    s.put(1, 1, cp(218) + cp(196) * 78 + cp(191), FRAME)
    s.put(1, 4, cp(192) + cp(196) * 78 + cp(217), FRAME)
    for y in (2, 3):
        s.put(1, y, cp(179), FRAME)
        s.put(80, y, cp(179), FRAME)
    s.put(3, 2, "Date:", 2)
    s.put(9, 2, "11/10/93", 15)
    s.put(30, 2, "From:", 2)
    s.put(36, 2, "Sable of Zovar", 15)
    s.put(58, 2, "To:", 2)
    s.put(62, 2, "All Applicants", 15)
    s.put(3, 3, "RE:", 2)
    s.put(9, 3, "Zovar Info, Greets and How to Apply", 15)
    s.put(66, 3, "page 1 of 2", 8)


def page1():
    s = Canvas(fg=15)
    header_box(s)
    lines(s, 6, [
        "Hello there, and welcome!",
        "",
        "What you are running is my very first program as a coder of Zovar, so be",
        "gentle with it.  A whole lot of people helped me get it out of the door, and",
        "every last one of them is named in the greets below.  Should you find a bug,",
        "or have an idea that would make it better, leave mail to Sable or to Vorn on",
        "Zovar HQ or on any of our distribution sites and we will get back to you.",
        "",
        "If you have no idea what Zovar is, ask around the boards: somebody will tell",
        "you.  Once you have filled in an application, upload it to Zovar HQ at",
        "(555) 019-9323, 24 hours, 14.4k.  The steps are on the next page.",
    ])
    s.colour(3, 6, 25, 10)
    heading(s, 18, "Greets to the Groups")
    groups = [
        ["Nebula Crew", "Ironwood", "Polaris Art", "Kaleidosystems"],
        ["Mirage Designs", "Static Noise", "Halcyon", "The Lost Bit"],
        ["Umbra", "Cinder Labs", "Nocturne", "Axiom Crew"],
    ]
    table(s, 20, groups)
    hint(s, 24, [(UP_KEYS, "this page"), ("any other key", "page 2")])
    return s


# The keys of the pages as their keycaps show them: the arrows and PgUp,
# the arrows and PgDn.
UP_KEYS = cp(24) + " " + cp(27) + " PgUp"
DOWN_KEYS = cp(25) + " " + cp(26) + " PgDn"


def hint(s, row, parts):
    """The keys of a page and what each does, centred in the row: the keys
    in light grey, the rest dark grey, dots between the parts."""
    dot = cp(250)
    line = dot
    colours = [8]
    for keys, action in parts:
        text = " " + keys + ": " + action + " " + dot
        line += text
        colours += [8] + [7] * len(keys) + [8] * (len(text) - len(keys) - 1)
    col = s.centre(row, line, 8)
    s.put(col, row, line, colours)


def table(s, row, names):
    for r, names_row in enumerate(names):
        for c, name in enumerate(names_row):
            s.put(4 + c * 19, row + r, cp(254), 2)
            s.put(6 + c * 19, row + r, name, 7)


def page2():
    s = Canvas(fg=15)
    heading(s, 1, "Greets, Continued")
    table(s, 2, [
        ["Obsidian", "Quasar Art", "Threnody", "Helix Design"],
        ["Spectre", "Lumen", "Driftwood", "Echo Division"],
    ])
    heading(s, 5, "Greets to the Persons")
    table(s, 6, [
        ["Vorn", "Kalisto", "Dreadlock", "Mr. Fixit"],
        ["Orrin", "Tamsin", "Nightjar", "the Sysop Crew"],
    ])
    heading(s, 9, "How to Apply")
    lines(s, 11, [
        "1. Fill in the form, or the forms, completely: no blanks, please.",
        "2. Rename the output file to your two-letter signature with the extension",
        "   .APP  (for example ansi.app becomes SB.APP).",
        "3. Upload it to Zovar HQ as mail to Vorn, or as an ordinary upload.  If you",
        "   have no account there yet, apply for one and say in your new-user letter",
        "   that you want to join Zovar.",
    ])
    for r in (11, 12, 14):
        s.colour(3, r, 2, 10)
    lines(s, 18, [
        "Thanks for your interest in Zovar.  We hope to see your work in our next",
        "pack!",
    ])
    sig = "Sable / Zovar, 11/10/93"
    s.put(74 - len(sig), 21, sig, gradient(sig, [15, 15, 7, 7, 8]))
    s.put(74 - len(sig) - 2, 21, cp(196), 8)
    s.put(67, 23, "page 2 of 2", 8)
    hint(s, 24, [(UP_KEYS, "page 1"), (DOWN_KEYS, "this page"), ("any other key", "the menu")])
    return s


COMMENTS = ["An information page of tarquell.  Drawn with tools/art/tarquell_info.py;",
            "this file is the source the build reads."]


if __name__ == "__main__":
    import sys
    from textart import preview
    for name, fn in (("InfoPage1", page1), ("InfoPage2", page2)):
        s = fn()
        if len(sys.argv) > 1:
            s.write("%s/%s.screen" % (sys.argv[1], name), COMMENTS)
        preview(s.cells(), "/tmp/%s.png" % name)
