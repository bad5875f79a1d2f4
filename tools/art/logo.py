"""The group's name in large block letters, drawn cell by cell, and the
ways the screens shade it."""
from textart import FULL, UPPER, LOWER, LIGHT, MEDIUM, DARK

# Eight text rows per letter; every letter is ten cells wide.
LETTERS = {
    "Z": [
        "\u2588" * 10,
        "\u2580" * 6 + "\u2588" * 4,
        "     \u2584\u2588\u2588\u2588\u2580",
        "   \u2584\u2588\u2588\u2588\u2580  ",
        " \u2584\u2588\u2588\u2588\u2580    ",
        "\u2588\u2588\u2588\u2588\u2580     ",
        "\u2588\u2588\u2588\u2588" + "\u2584" * 6,
        "\u2588" * 10,
    ],
    "O": [
        "\u2584" + "\u2588" * 8 + "\u2584",
        "\u2588\u2588\u2588\u2580\u2580\u2580\u2580\u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588\u2584\u2584\u2584\u2584\u2588\u2588\u2588",
        "\u2580" + "\u2588" * 8 + "\u2580",
    ],
    "V": [
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2590\u2588\u2588\u258c  \u2590\u2588\u2588\u258c",
        " \u2588\u2588\u2588  \u2588\u2588\u2588 ",
        " \u2590\u2588\u2588\u258c\u2590\u2588\u2588\u258c ",
        "  \u2588\u2588\u2588\u2588\u2588\u2588  ",
        "  \u2580\u2588\u2588\u2588\u2588\u2580  ",
    ],
    "A": [
        "\u2584" + "\u2588" * 8 + "\u2584",
        "\u2588\u2588\u2588\u2580\u2580\u2580\u2580\u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588\u2584\u2584\u2584\u2584\u2588\u2588\u2588",
        "\u2588" * 10,
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2580\u2580\u2580    \u2580\u2580\u2580",
    ],
    "R": [
        "\u2588" * 9 + "\u2584",
        "\u2588\u2588\u2588\u2580\u2580\u2580\u2580\u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2588\u2588\u2588\u2584\u2584\u2584\u2584\u2588\u2588\u2580",
        "\u2588" * 8 + "\u2584 ",
        "\u2588\u2588\u2588   \u2580\u2588\u2588\u2588",
        "\u2588\u2588\u2588    \u2588\u2588\u2588",
        "\u2580\u2580\u2580    \u2580\u2580\u2580",
    ],
}


def word_rows(word, gap=2):
    """The rows of a word in the large letters."""
    rows = [""] * 8
    for i, letter in enumerate(word):
        for r in range(8):
            rows[r] += (" " * gap if i else "") + LETTERS[letter][r].ljust(10)
    return rows


def draw_word(canvas, col, row, word, row_colours, shade_colour, texture=True, shadow=True):
    """Draws the word with its top left cell at (col, row).  Each text row
    takes its colour from row_colours; the right-hand cell of every stroke
    is shaded with a denser-to-lighter block, and a light-shade shadow falls
    one cell to the right of the letters."""
    rows = word_rows(word)
    for r, line in enumerate(rows):
        for x, c in enumerate(line):
            if c == " ":
                continue
            ch = c
            colour = row_colours[r]
            if texture and c == FULL:
                right = line[x + 1] if x + 1 < len(line) else " "
                if right == " ":
                    ch = DARK
            canvas.put(col + x, row + r, ch, colour)
    if shadow:
        # The shadow falls right of each letter's last cell on every row.
        for r, line in enumerate(rows):
            for i in range(len(word)):
                left = i * 12
                cells = line[left:left + 10]
                last = len(cells.rstrip())
                if last:
                    canvas.put(col + left + last, row + r, LIGHT, shade_colour)
    return rows
