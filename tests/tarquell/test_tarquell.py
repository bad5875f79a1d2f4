"""tarquell end to end on the headless display: the menu's keys, the
information pages, the five forms typed through and the files they leave,
the failure stops and the final state.

The expected form files are built from the stored form screens (read from
their sources) and the keys, following how the field input echoes each key.
"""
import os
import re
import resource
import stat
import subprocess
import tempfile
import unittest

from zovar import program, run, cp437

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "tarquell")
CP437 = {ch: i for i, ch in enumerate(cp437(bytes(range(256))))}
IDLE = ["--idle-limit=20000"]


def load_screen(name):
    """The 4000 bytes a `.screen` source builds to."""
    lines = [l.rstrip("\n") for l in open(os.path.join(ASSETS, name + ".screen"), encoding="utf-8")
             if not l.startswith("#")]
    rows = int(lines[0].split()[1])
    chars = lines[2:2 + rows]
    fg = lines[3 + rows:3 + 2 * rows]
    bg = lines[4 + 2 * rows:4 + 3 * rows]
    out = bytearray()
    for r in range(rows):
        for c in range(80):
            out.append(CP437[chars[r][1 + c]])
            out.append(int(bg[r][1 + c], 16) << 4 | int(fg[r][1 + c], 16))
    return bytes(out)


# The forms' fields in visiting order: (column, row, length).
PERSONAL = [(11, 3, 21), (15, 5, 14), (14, 6, 14), (12, 7, 3), (16, 7, 3), (20, 7, 4), (11, 8, 3),
            (15, 8, 3), (19, 8, 4), (10, 9, 2)]
REFERENCES = [(50, 4, 18), (50, 5, 18), (50, 6, 18), (50, 9, 18), (50, 10, 18), (50, 11, 18),
              (53, 14, 26), (52, 15, 27), (52, 16, 27), (53, 17, 26), (57, 19, 22), (48, 20, 31),
              (48, 21, 31)]
TAIL = [(18, 19, 17), (18, 20, 11), (15, 21, 16)]
FORMS = {
    1: ("AnsiFormScreen", "ansi.app", PERSONAL + [(22, 10, 17), (18, 12, 4), (23, 13, 13), (37, 14, 2),
                                                  (34, 15, 7), (4, 17, 12)] + TAIL + REFERENCES),
    2: ("VgaFormScreen", "vga.app", PERSONAL + [(22, 10, 15), (18, 12, 4), (22, 13, 13), (35, 14, 2),
                                                (32, 15, 7), (4, 17, 12)] + TAIL + REFERENCES),
    3: ("CoderFormScreen", "coder.app", PERSONAL + [(22, 10, 15), (17, 12, 4), (19, 13, 13), (28, 14, 14),
                                                    (36, 15, 7), (4, 17, 25)] + TAIL + REFERENCES),
    4: ("ModFormScreen", "mod.app", PERSONAL + [(22, 10, 15), (20, 12, 4), (22, 13, 13), (35, 14, 2),
                                                (32, 15, 7), (4, 17, 12)] + TAIL + REFERENCES),
    5: ("SiteFormScreen", "site.app", PERSONAL + [
        (22, 10, 15), (15, 12, 24), (17, 13, 11), (17, 14, 3), (21, 14, 3), (25, 14, 4), (21, 15, 13),
        (20, 16, 3), (23, 17, 15), (9, 18, 19), (18, 19, 8), (13, 20, 24), (26, 21, 18)] + REFERENCES),
}

# What WaitKey delivers for the named keys of a key script.
NAMED = {"Enter": [13], "Esc": [27], "Backspace": [8], "Tab": [9], "Up": [0, 72], "Down": [0, 80],
         "Left": [0, 75], "Right": [0, 77], "PgUp": [0, 73], "PgDn": [0, 81], "Home": [0, 71],
         "End": [0, 79], "F1": [0, 59], "Ctrl-Break": [3]}


def key_codes(script):
    codes = []
    for name, literal in re.findall(r"\{([^}]+)\}|(.)", script):
        if literal:
            codes.append(ord(literal))
        elif name.startswith("Ctrl-") and len(name) == 6:
            codes.append(ord(name[5]) - 64)
        else:
            codes += NAMED[name]
    return codes


def expected_form(entry, script, attribute=0x07):
    """The screen after the form's last field: the stored form with the
    keys echoed into it the way the field input does."""
    name, _, fields = FORMS[entry]
    cells = bytearray(load_screen(name))
    keys = key_codes(script)
    state = {"col": 1, "row": 1, "attr": attribute}

    def put(c):
        col, row = state["col"], state["row"]
        if c == 7:
            return
        if c == 8:
            state["col"] = max(1, col - 1)
        elif c == 10:
            state["row"] = row + 1
        elif c == 13:
            state["col"] = 1
        else:
            i = (row - 1) * 160 + (col - 1) * 2
            cells[i], cells[i + 1] = c, state["attr"]
            state["col"] = col + 1
        assert state["row"] <= 25 and state["col"] <= 80, "the model does not scroll"

    def move(col, row):
        if 1 <= col <= 80 and 1 <= row <= 25:
            state["col"], state["row"] = col, row

    for column, row, length in fields:
        move(column, row)
        count = 0
        while True:
            if state["col"] < column or state["row"] < row:
                move(column, row)
            x, y = state["col"], state["row"]
            put(32)  # the spinner leaves a space behind
            move(x, y)
            c = keys.pop(0)
            put(c)
            if c == 8:
                state["attr"] = (attribute & 0xF0) | 8
                move(x, y)
                put(4)
                state["attr"] = attribute
                move(x - 1, y)
            if c != 8:
                count += 1
            elif state["col"] >= column:
                count -= 1
            if c in (13, 27) or count == length:
                break
    assert not keys, "keys left over: %r" % keys
    return bytes(cells)


def menu_with_bar(row):
    cells = bytearray(load_screen("MenuScreen"))
    for column in range(22, 59):
        cells[(row - 1) * 160 + (column - 1) * 2 + 1] = 0x38
    return bytes(cells)


def open_entry(entry):
    return "{Down}" * (entry - 1) + "{Enter}"


def changed_glyphs(font_a, font_b):
    """The codes whose glyphs differ between two dumped fonts."""
    return {c for c in range(256) if font_a[c * 16:c * 16 + 16] != font_b[c * 16:c * 16 + 16]}


DISPLAY_FONT_CODES = ({16, 17, 30, 31, 33, 45, 174, 175, 240, 247} | set(range(40, 44)) | set(range(47, 64))
                      | set(range(65, 95)) | set(range(97, 128)))


class Tarquell(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_font = run("tarquell", options=["--stop-at=100"]).font

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_menu_bar_moves_and_wraps(self):
        cases = [("", 13), ("{Up}", 19), ("{Left}", 19), ("{Up}{Down}", 13), ("{Down}" * 6, 19),
                 ("{Down}" * 7, 13), ("{Right}" * 7, 13), ("{Up}{Right}", 13), ("{Down}{Down}{Left}", 14),
                 ("x{F1}{Home}{Tab}", 13)]
        for keys, row in cases:
            with self.subTest(keys=keys):
                r = run("tarquell", keys=keys, cwd=self.dir, options=IDLE)
                self.assertEqual(r.exit, 124)
                self.assertEqual(r.text, menu_with_bar(row))
                self.assertTrue(r.dump["cursor"]["hidden"])
        # The menu shows in the display font.
        self.assertEqual(changed_glyphs(self.start_font, r.font), DISPLAY_FONT_CODES)

    def test_leaving_ends_on_the_closing_screen(self):
        for keys in ["{Esc}", "{Down}{Down}{Esc}", "{Up}{Enter}", "{Down}" * 6 + "{Enter}"]:
            with self.subTest(keys=keys):
                r = run("tarquell", keys=keys, cwd=self.dir, options=IDLE)
                self.assertEqual(r.exit, 0)
                self.assertEqual(r.dump["keys_left"], 0)
                self.assertEqual(r.text, load_screen("ClosingScreen"))
                self.assertEqual(r.font, self.start_font)
                self.assertEqual(r.dump["cursor"]["column"], 1)
                self.assertEqual(r.dump["cursor"]["row"], 24)
                self.assertFalse(r.dump["cursor"]["hidden"])
                self.assertEqual(os.listdir(self.dir), [])

    def test_info_pages_keys(self):
        page1, page2, menu = load_screen("InfoPage1"), load_screen("InfoPage2"), menu_with_bar(13)
        cases = [("", page1), ("{Up}", page1), ("{Left}", page1), ("{PgUp}", page1), ("{PgDn}", page2),
                 ("{Enter}", page2), ("q", page2), ("{Home}", page2), ("{Esc}", page2),
                 ("{PgDn}{PgUp}", page1), ("{PgDn}{Up}", page1), ("{PgDn}{PgDn}", page2),
                 ("{PgDn}{Down}{Right}", page2), ("{PgDn}{Enter}", menu), ("{PgDn}{Esc}", menu),
                 ("{PgDn}x", menu), ("{PgDn}{Home}", menu), ("{PgDn}{Down}{Home}", menu),
                 ("{Home}{Home}{Down}", menu_with_bar(14))]
        for keys, screen in cases:
            with self.subTest(keys=keys):
                r = run("tarquell", keys=open_entry(6) + keys, cwd=self.dir, options=IDLE)
                self.assertEqual(r.exit, 124)
                self.assertEqual(r.text, screen)
                self.assertTrue(r.dump["cursor"]["hidden"])

    def test_info_pages_hint_lines_say_what_the_keys_do(self):
        # Each page's hint line in row 24, read as "keys: action" parts
        # between dots, is followed key by key, and every key it does not
        # name does what its "any other key" part says.
        page1, page2, menu = load_screen("InfoPage1"), load_screen("InfoPage2"), menu_with_bar(13)
        keycaps = {"\u2191": "{Up}", "\u2190": "{Left}", "\u2193": "{Down}", "\u2192": "{Right}",
                   "PgUp": "{PgUp}", "PgDn": "{PgDn}"}
        every_key = ["{Up}", "{Left}", "{PgUp}", "{Down}", "{Right}", "{PgDn}", "{Enter}", "{Esc}", "q", " ",
                     "{Home}", "{End}", "{F1}", "{Tab}", "{Ctrl-Break}"]
        for name, reach, this_page in (("InfoPage1", "", page1), ("InfoPage2", "{Enter}", page2)):
            screens = {"this page": this_page, "page 1": page1, "page 2": page2, "the menu": menu}
            hint = cp437(this_page[23 * 160:24 * 160:2]).strip()
            parts = [p.strip() for p in hint.strip("\u00b7").split("\u00b7")]
            actions, other = {}, None
            for part in parts:
                keys, _, action = part.partition(": ")
                self.assertIn(action, list(screens), "%s: %r is not \"keys: what they do\"" % (name, part))
                if keys in ("any key", "any other key"):
                    other = action
                else:
                    for cap in keys.split():
                        self.assertIn(cap, keycaps, "%s: %r" % (name, part))
                        actions[keycaps[cap]] = action
            self.assertIsNotNone(other, "%s names no action for the other keys: %r" % (name, hint))
            for key in every_key:
                action = actions.get(key, other)
                with self.subTest(page=name, key=key, action=action):
                    r = run("tarquell", keys=open_entry(6) + reach + key, cwd=self.dir, options=IDLE)
                    self.assertEqual(r.exit, 124)
                    self.assertEqual(r.text, screens[action])

    def test_forms_write_the_screen_after_the_last_field(self):
        letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        full = "".join(letters[i % 26:i % 26 + n] for i, (_, _, n) in enumerate(FORMS[2][2]))
        mixed = ("ab{Backspace}{Enter}"           # Handle: a, then a space
                 "{Backspace}Kimberly Quorn"       # First Name: Backspace in the first cell, then 14 keys
                 "{Esc}"                           # Last Name: the Esc glyph
                 "{Up}x"                           # Voice # 1: glyph 0, "H", "x"
                 "{Ctrl-J}{Enter}"                 # Voice # 2: line feed, then Enter a row down
                 "12{Backspace}{Backspace}{Backspace}34{Enter}"
                 "{Enter}{Enter}{Enter}"
                 "a{Backspace}xy"                  # State: filled without Enter after a Backspace
                 + "{Enter}" * 22)
        odd = ("{Ctrl-G}{Ctrl-Break}{F1}{Enter}"  # bell counted, break as 3, F1 as 0 and ";"
               + "{Tab}{Enter}" + "{Enter}" * 30)
        site = "".join("z" * n if i % 3 == 0 else "{Enter}" for i, (_, _, n) in enumerate(FORMS[5][2]))
        cases = [(1, "{Enter}" * 32), (2, full), (3, mixed), (4, odd), (5, site)]
        for entry, keys in cases:
            name, file_name, fields = FORMS[entry]
            with self.subTest(form=name):
                r = run("tarquell", keys=open_entry(entry) + keys, cwd=self.dir, options=IDLE)
                self.assertEqual(r.exit, 124)
                self.assertEqual(r.dump["keys_left"], 0)
                with open(self.path(file_name), "rb") as f:
                    written = f.read()
                self.assertEqual(len(written), 4000)
                expected = expected_form(entry, keys)
                for row in range(25):
                    self.assertEqual(cp437(written[row * 160:(row + 1) * 160]),
                                     cp437(expected[row * 160:(row + 1) * 160]), "row %d" % (row + 1))
                self.assertEqual(written, expected)
                # The menu is back with the bar on its first entry.
                self.assertEqual(r.text, menu_with_bar(13))

    def test_enter_only_leaves_spaces_in_each_first_cell(self):
        for entry in (1, 5):
            name, file_name, fields = FORMS[entry]
            with self.subTest(form=name):
                run("tarquell", keys=open_entry(entry) + "{Enter}" * len(fields), cwd=self.dir, options=IDLE)
                stored = bytearray(load_screen(name))
                for column, row, _ in fields:
                    i = (row - 1) * 160 + (column - 1) * 2
                    stored[i:i + 2] = b"\x20\x07"
                with open(self.path(file_name), "rb") as f:
                    self.assertEqual(f.read(), bytes(stored))

    def test_a_file_of_the_same_name_is_replaced(self):
        with open(self.path("coder.app"), "wb") as f:
            f.write(b"x" * 5000)
        run("tarquell", keys=open_entry(3) + "{Enter}" * 32, cwd=self.dir, options=IDLE)
        with open(self.path("coder.app"), "rb") as f:
            self.assertEqual(f.read(), expected_form(3, "{Enter}" * 32))

    def test_failing_file_stops_after_the_last_field(self):
        keys = open_entry(1) + "{Enter}" * 32
        form = expected_form(1, "{Enter}" * 32)
        for kind, code in [("read-only", 5), ("full disk", 101)]:
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as d:
                target = os.path.join(d, "ansi.app")
                if kind == "read-only":
                    with open(target, "wb") as f:
                        f.write(b"earlier")
                    os.chmod(target, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
                else:
                    os.symlink("/dev/full", target)
                r = run("tarquell", keys=keys, cwd=d, options=IDLE)
                self.assertEqual(r.exit, code)
                # The message stands where the last field left the cursor
                # (column 1 of row 21); the form is on screen above it, in
                # the display font, without a fade.
                self.assertTrue(r.row_text(21).startswith("Runtime error %03d at " % code), r.row_text(21))
                self.assertEqual(r.text[:20 * 160], form[:20 * 160])
                self.assertEqual(changed_glyphs(self.start_font, r.font), DISPLAY_FONT_CODES)
                self.assertNotEqual(r.dac[:48], bytes(48))
                if kind == "read-only":
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), b"earlier")

    def test_a_file_size_limit_stops_with_a_short_write(self):
        # Past the host's file-size limit a write falls short, as on a full
        # disk: run-time error 101, not a program killed by the host.
        def limit_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (2048, 2048))
        proc = subprocess.run([program("tarquell"), "--display=headless", "--idle-limit=20000",
                               "--keys=" + open_entry(1) + "{Enter}" * 32], cwd=self.dir, preexec_fn=limit_files,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(proc.returncode, 101, proc.stderr)
        self.assertEqual(proc.stderr, "tarquell: Runtime error 101 at 0000:0000.\n")
        self.assertEqual(os.path.getsize(self.path("ansi.app")), 2048)

    def test_ctrl_break(self):
        # Before the break guard is installed the console ends the program
        # at the menu's first key read; afterwards the menu ignores it.
        r = run("tarquell", keys="{wait:100}{Ctrl-Break}", cwd=self.dir, options=IDLE)
        self.assertEqual(r.exit, 255)
        self.assertEqual(r.row_text(1)[:2], "^C")
        menu = menu_with_bar(13)
        self.assertEqual(r.text[160:], menu[160:])
        self.assertEqual(changed_glyphs(self.start_font, r.font), DISPLAY_FONT_CODES)
        r = run("tarquell", keys="{wait:700}{Ctrl-Break}{Down}", cwd=self.dir, options=IDLE)
        self.assertEqual(r.exit, 124)
        self.assertEqual(r.text, menu_with_bar(14))

    def test_title_picture_shows_between_the_fades(self):
        from PIL import Image
        source = Image.open(os.path.join(ASSETS, "TitlePicture.png"))
        r = run("tarquell", cwd=self.dir, options=["--stop-at=5000"])
        self.assertEqual(r.exit, 124)
        self.assertEqual(r.dump["mode"], 19)
        self.assertEqual(r.pixels[:64000], source.tobytes())
        palette = bytes(v >> 2 for v in source.getpalette()[:768])
        self.assertEqual(r.dac[:len(palette)], palette)

    def test_vga_note_only_on_a_colour_vga(self):
        for adapter, noted in [("vga-color", True), ("ega-color", False), ("vga-mono", False), ("none", False)]:
            with self.subTest(adapter=adapter):
                r = run("tarquell", cwd=self.dir, options=["--adapter=" + adapter, "--stop-at=300"])
                self.assertEqual(r.exit, 124)
                screen = "".join(r.row_text(row) for row in range(1, 26))
                self.assertEqual("VGA Color" in screen, noted)
                # The start-up goes on to the menu either way.
                r = run("tarquell", cwd=self.dir, options=["--adapter=" + adapter] + IDLE)
                self.assertEqual(r.text, menu_with_bar(13))


if __name__ == "__main__":
    unittest.main()
