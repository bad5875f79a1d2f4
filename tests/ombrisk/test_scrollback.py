"""ombrisk's scrollback and tall snapshot, headless: the rows a file's
drawing scrolls off the top of the screen are kept, oldest first, and the
tall snapshot draws them above the screen."""
import os
import shutil
import tempfile
import unittest

from PIL import Image

from zovar import CORPUS, run

ESC = b"\x1b["
BLANK = b" \x07"
RESOLUTION_80X50 = "{F3}{Right}{Enter}"


def cells(text, attribute=7, fill=BLANK):
    """A row of 80 cells: `text` in `attribute`, then `fill` cells."""
    row = b"".join(bytes([c, attribute]) for c in text)
    return row + fill * (80 - len(text))


def numbered(count, start=0):
    """`count` lines "line NN", each ended by CR LF."""
    return b"".join(b"line %02d\r\n" % i for i in range(start, start + count))


def numbered_rows(count, start=0, attribute=7, fill=BLANK):
    return [cells(b"line %02d" % i, attribute, fill) for i in range(start, start + count)]


# Each fixture with the rows its whole drawing makes, top to bottom, and the
# rows the screen shows of them (V): the kept rows are the ones above.
CASES = [
    # 30 lines and a last one without a line end: 31 rows, 6 above the screen.
    ("line feeds at the bottom", numbered(30) + b"last", "", numbered_rows(30) + [cells(b"last")], 25),
    # 24 lines, then 240 characters that wrap at column 80 on the last
    # row, and one more that scrolls the pending row in.
    ("wraps at column 80 on the last row", numbered(24) + b"a" * 80 + b"b" * 80 + b"c" * 80 + b"d", "",
     numbered_rows(24) + [cells(b"a" * 80), cells(b"b" * 80), cells(b"c" * 80), cells(b"d")], 25),
    # The last row filled to column 80 moves the drawing onto the pending
    # row, which scrolls nothing until a character is drawn there.
    ("the pending row", numbered(24) + b"a" * 80, "", numbered_rows(24) + [cells(b"a" * 80)], 25),
    # Ten tabs on the last row reach its end and scroll once; "t" lands on
    # the new bottom row.
    ("tabs at the bottom", numbered(24) + b"\t" * 10 + b"t", "", numbered_rows(24) + [cells(b""), cells(b"t")], 25),
    # The screen erased in blue keeps nothing of the first ten lines; the
    # rows that scroll in afterwards are blank blue too.
    ("ESC[2J then scrolling", numbered(10) + ESC + b"44m" + ESC + b"2J" + numbered(30, 50) + b"end", "",
     numbered_rows(30, 50, 0x17, b" \x17") + [cells(b"end", 0x17, b" \x17")], 25),
    # 50 rows fill before the first scroll.
    ("80x50", numbered(60) + b"end", RESOLUTION_80X50, numbered_rows(60) + [cells(b"end")], 50),
    # A 25-row picture ending in a line end stays whole: nothing scrolls.
    ("a 25-row picture ending in a line end", numbered(25), "", numbered_rows(25), 25),
]


def kept(rows, visible):
    """The rows above the screen when the drawing's last `visible` rows
    show."""
    return b"".join(rows[:max(0, len(rows) - visible)])


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sb", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir)

    def view(self, art, settings="", options=()):
        """Views ART.ZVR in the browser's settings and stops while the drawn
        file waits for its key."""
        with open(os.path.join(self.dir, "ART.ZVR"), "wb") as f:
            f.write(art)
        return run("ombrisk", keys=settings + "{Enter}", cwd=self.dir, options=["--idle-limit=50"] + list(options))

    def path(self, name):
        return os.path.join(self.dir, name)


class KeptRows(Folder):
    def test_the_rows_each_fixture_scrolls_off_are_kept_oldest_first(self):
        for name, art, settings, rows, visible in CASES:
            with self.subTest(name):
                r = self.view(art, settings)
                self.assertEqual(r.exit, 124, r.stderr)
                self.assertEqual(r.dump["rows"], visible)
                self.assertEqual(bytes.fromhex(r.dump["scrollback"]), kept(rows, visible), name)
                # And the screen shows the rest.
                shown = b"".join(rows[len(rows) - min(len(rows), visible):])
                self.assertEqual(r.text[:len(shown)], shown, name)

    def test_the_bound_keeps_the_newest_rows(self):
        rows = numbered_rows(40) + [cells(b"end")]
        for bound, expected in ((5, rows[11:16]), (0, []), (16, rows[:16])):
            with self.subTest(bound=bound):
                r = self.view(numbered(40) + b"end", options=["--scrollback=%d" % bound])
                self.assertEqual(bytes.fromhex(r.dump["scrollback"]), b"".join(expected))

    def test_a_new_file_begins_a_new_history(self):
        # The browser's mode set after the first file, and the second file's
        # own, leave only the second file's rows.
        with open(self.path("ART.ZVR"), "wb") as f:
            f.write(numbered(40) + b"end")
        with open(self.path("BRT.ZVR"), "wb") as f:
            f.write(numbered(27, 70) + b"end")
        r = run("ombrisk", keys="{Enter}x{Down}{Enter}", cwd=self.dir, options=["--idle-limit=50"])
        self.assertEqual(bytes.fromhex(r.dump["scrollback"]), b"".join(numbered_rows(3, 70)))


class TallSnapshot(Folder):
    def pictures(self, art, settings="", options=()):
        r = self.view(art, settings, ["--tall-snapshot=tall.png", "--snapshot=" + self.path("screen.png")] + list(options))
        return r, Image.open(self.path("tall.png")), Image.open(self.path("screen.png")).convert("RGB")

    def test_kept_rows_above_the_screen_as_the_screen_draws_rows(self):
        for settings, row_height in (("", 16), (RESOLUTION_80X50, 8)):
            with self.subTest(row_height=row_height):
                # A kept row drawn again on the screen looks the same as in
                # the history: here the first 25 rows, kept, are drawn anew.
                art = numbered(25) + b"\x1b[44m" + b"x" * 80 + ESC + b"0m" + numbered(60) + ESC + b"H" + numbered(25)
                r, tall, screen = self.pictures(art, settings)
                history = len(bytes.fromhex(r.dump["scrollback"])) // 160
                self.assertGreater(history, 25)
                self.assertEqual(tall.mode, "P")
                self.assertLessEqual(len(tall.getcolors()), 16)
                self.assertEqual(tall.size, (720, history * row_height + 400))
                tall = tall.convert("RGB")
                bottom = tall.crop((0, tall.height - 400, 720, tall.height))
                self.assertEqual(bottom.tobytes(), screen.tobytes())
                rows_shown = 400 // row_height
                top = tall.crop((0, 0, 720, min(rows_shown, 25) * row_height))
                self.assertEqual(top.tobytes(), screen.crop((0, 0, 720, min(rows_shown, 25) * row_height)).tobytes())

    def test_blinking_text_shows_in_its_steady_phase(self):
        # A blinking row kept above the screen, and one on it.
        blink = ESC + b"5;1;37m" + b"\xdb" * 8 + ESC + b"0m\r\n"
        r, tall, screen = self.pictures(blink + numbered(30) + blink + b"end")
        tall = tall.convert("RGB")
        white = (255, 255, 255)
        self.assertEqual(tall.getpixel((4, 8)), white)
        self.assertEqual(tall.getpixel((4, tall.height - 400 + 23 * 16 + 8)), white)
        self.assertEqual(screen.getpixel((4, 23 * 16 + 8)), white)

    def test_the_trim_ends_the_picture_with_the_last_row_drawn_on(self):
        cases = [  # (what, art, settings, rows the trimmed picture keeps, or None: all of them)
            ("five lines", numbered(5), "", 5),
            ("five lines in 80x50", numbered(5), RESOLUTION_80X50, 5),
            ("empty lines after the art", numbered(40) + b"\r\n" * 6 + b"  ", "", 40),
            ("spaces on blue are drawing", numbered(3) + ESC + b"44m" + b" " * 80, "", 4),
            ("a screen erased in blue", numbered(3) + ESC + b"44m" + ESC + b"2J", "", None),
        ]
        for what, art, settings, rows in cases:
            with self.subTest(what):
                r, whole, _ = self.pictures(art, settings)
                r, trimmed, _ = self.pictures(art, settings, ["--tall-snapshot-trim"])
                self.assertEqual(r.exit, 124, r.stderr)
                row_height = 8 if settings else 16
                self.assertEqual(trimmed.height, whole.height if rows is None else rows * row_height)
                whole, trimmed = whole.convert("RGB"), trimmed.convert("RGB")
                self.assertEqual(trimmed.tobytes(), whole.crop((0, 0, 720, trimmed.height)).tobytes())
                # What the trim left out is black.
                rest = whole.crop((0, trimmed.height, 720, whole.height))
                self.assertTrue(rest.height == 0 or rest.getextrema() == ((0, 0),) * 3)

    def test_the_picture_mode_gives_the_ordinary_snapshot(self):
        r, tall, screen = self.pictures(numbered(40), "{F3}{Right}{Right}{Enter}")
        self.assertEqual(r.dump["mode"], 19)
        self.assertEqual(tall.size, (320, 200))
        self.assertEqual(tall.convert("RGB").tobytes(), screen.tobytes())

    def test_a_file_that_cannot_be_written_is_said_and_the_run_ends_as_ever(self):
        r = self.view(numbered(40), options=["--tall-snapshot=" + self.path("no/such/folder/tall.png")])
        self.assertEqual(r.exit, 124)
        self.assertIn(b"cannot write the tall snapshot", r.stderr)


class Corpus(unittest.TestCase):
    def test_a_tall_snapshot_of_a_real_file(self):
        folder = os.path.join(CORPUS, "ansi") if CORPUS else ""
        if not os.path.isdir(folder):
            print("skipped: no corpus at %r" % folder)
            self.skipTest("no corpus")
        name = "AVE-CL14.ANS"
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copy(os.path.join(folder, name), os.path.join(tmp, "ART.ZVR"))
            tall_path, screen_path = os.path.join(tmp, "tall.png"), os.path.join(tmp, "screen.png")
            r = run("ombrisk", keys="{Enter}", cwd=tmp,
                    options=["--idle-limit=50", "--tall-snapshot=" + tall_path, "--snapshot=" + screen_path])
            self.assertEqual(r.exit, 124, r.stderr)
            history = len(bytes.fromhex(r.dump["scrollback"])) // 160
            self.assertGreater(history, 300)
            tall = Image.open(tall_path)
            self.assertEqual(tall.size, (720, history * 16 + 400))
            tall = tall.convert("RGB")
            bottom = tall.crop((0, tall.height - 400, 720, tall.height))
            self.assertEqual(bottom.tobytes(), Image.open(screen_path).convert("RGB").tobytes())
            # The piece ends on the screen's last row: the trim keeps it all.
            trimmed_path = os.path.join(tmp, "trimmed.png")
            run("ombrisk", keys="{Enter}", cwd=tmp,
                options=["--idle-limit=50", "--tall-snapshot=" + trimmed_path, "--tall-snapshot-trim"])
            self.assertEqual(Image.open(trimmed_path).convert("RGB").tobytes(), tall.tobytes())


if __name__ == "__main__":
    unittest.main()
