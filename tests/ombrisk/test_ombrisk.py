"""ombrisk end to end: the browser, its prompts and the display of files,
driven through the headless display with key scripts."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from displays import Tmux, missing_tools
from zovar import BIN, CORPUS, cp437, program, run

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "fixtures", "SAMPLE.ZVR")
ESC = b"\x1b["
STANDARD_FONT = os.path.join(BIN, "..", "rom", "standard_8x16.bin")
MINI_PALETTE_ENTRY_73 = bytes([5, 5, 47])


def make_files(folder, names, content=b"hello\r\n"):
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)


def dos_path(path):
    """The DOS form of a host path: drive C:, backslashes."""
    return "C:" + path.replace("/", "\\")


def signed_compare(a, b):
    """The list's comparison of two names (bytes): at the first differing
    byte, the shorter name's end counting as 0, the difference taken as a
    signed 8-bit value."""
    for x, y in zip(a + b"\0", b + b"\0"):
        if x != y:
            return ((x - y) & 0xFF) - (0x100 if (x - y) & 0x80 else 0)
    return 0


def listed_order(folder):
    """What the file window lists for "*.*" in a folder, worked out one name
    at a time: the readable ordinary files that DOS names can stand for
    (none hidden, none with a backslash), handed over in the byte order of
    their host names, each listed in upper case, cut to 12 characters with
    control characters as "?", and put before the first listed name that
    does not come before it."""
    found = sorted(n for n in os.listdir(folder.encode())
                   if not n.startswith(b".") and b"\\" not in n and os.path.isfile(os.path.join(folder.encode(), n))
                   and os.access(os.path.join(folder.encode(), n), os.R_OK))
    listed = []
    for host in found:
        name = bytes(b if b >= 32 else ord("?") for b in host.upper()[:12])
        at = next((i for i, (other, _) in enumerate(listed) if signed_compare(other, name) >= 0), len(listed))
        listed.insert(at, (name, host))
    return listed


def window(result):
    """The names in the file window's 16 rows."""
    return [result.row_text(row)[3:15].rstrip() for row in range(5, 21)]


def highlighted(result):
    """The rows of the file window drawn on blue."""
    return [row for row in range(5, 21) if result.cell(4, row)[1] >> 4 == 1]


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="om", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir)

    def ombrisk(self, keys="", args=(), options=(), cwd=None):
        return run("ombrisk", keys=keys, args=args, cwd=cwd or self.dir, options=list(options))


def asset(name):
    with open(os.path.join(BIN, "..", "assets", name + ".bin"), "rb") as f:
        return f.read()


class Assets(unittest.TestCase):
    def test_sizes(self):
        self.assertEqual([len(asset(n)) for n in ("MainScreen", "HelpScreen", "UiFont")], [4000, 3680, 4096])

    def test_ui_font_differs_from_the_standard_font_in_exactly_its_93_glyphs(self):
        with open(STANDARD_FONT, "rb") as f:
            standard = f.read()
        ui = asset("UiFont")
        changed = [c for c in range(256) if ui[16 * c:16 * c + 16] != standard[16 * c:16 * c + 16]]
        listed = list(range(33, 39)) + [40, 41] + list(range(43, 61)) + list(range(62, 126)) + [168, 173, 244]
        self.assertEqual(changed, listed)

    def test_main_screen_layout(self):
        screen = asset("MainScreen")

        def text(column, row, length):
            i = (row - 1) * 160 + (column - 1) * 2
            return cp437(screen[i:i + 2 * length:2])

        placed = [(1, 1, "Zovar ANSi ViEW"), (1, 2, "v1.0"), (23, 22, "Resolution ["), (45, 22, "]"),
                  (47, 22, "Viewing Speed ["), (72, 22, "]"), (23, 23, "Path ["), (72, 23, "]"),
                  (23, 19, "Code:"), (23, 20, "ANSi by:"), (43, 19, "F1\u2219Help"), (61, 19, "F4\u2219Path"),
                  (43, 20, "F2\u2219Viewing Speed"), (43, 21, "F3\u2219Resolution")]
        for column, row, expected in placed:
            self.assertEqual(text(column, row, len(expected)), expected, (column, row))
        for column, row, length in ((35, 22, 10), (62, 22, 10), (29, 23, 43)):
            self.assertEqual(text(column, row, length), " " * length, (column, row))
        for row in range(5, 21):
            i = (row - 1) * 160 + 4
            self.assertEqual(screen[i:i + 28], b" \x0f" * 14, row)
        self.assertEqual(screen[23 * 160:], bytes(screen[23 * 160:23 * 160 + 2]) * 160)
        self.assertEqual(screen[23 * 160], 32)


class StartUp(Folder):
    def test_lists_the_matching_files_sorted_with_the_first_highlighted(self):
        make_files(self.dir, ["zed.zvr", "ABC.ZVR", "_x.zvr", "1st.zvr", "b12.Zvr", "notes.txt",
                              "a_rather_long_name.zvr"])
        os.mkdir(os.path.join(self.dir, "folder.zvr"))
        with open(os.path.join(self.dir.encode(), b"\xe9t.zvr"), "wb") as f:
            f.write(b"x")
        r = self.ombrisk()
        self.assertEqual(r.exit, 124)
        # Signed byte differences: 0xE9 sorts first; digits before letters, "_" after.
        self.assertEqual(window(r)[:7], [cp437(b"\xe9T.ZVR"), "1ST.ZVR", "ABC.ZVR", "A_RATHER_LON", "B12.ZVR",
                                         "ZED.ZVR", "_X.ZVR"])
        self.assertEqual(window(r)[7:], [""] * 9)
        self.assertEqual(highlighted(r), [5])
        self.assertEqual(r.cell(4, 5)[1], 0x1F)
        self.assertEqual(r.row_text(22)[34:44], " 80x25    ")
        self.assertEqual(r.row_text(22)[61:71], " Presto   ")
        self.assertEqual(r.row_text(23)[28:42], " *.ZVR        ")
        self.assertTrue(r.dump["cursor"]["hidden"])
        with open(os.path.join(BIN, "..", "assets", "UiFont.bin"), "rb") as f:
            ui_font = f.read()
        self.assertEqual(r.font[16 * 65:16 * 65 + 16], ui_font[16 * 65:16 * 65 + 16])

    def test_a_long_host_name_is_opened_whole(self):
        with open(os.path.join(self.dir, "a_rather_long_name.zvr"), "wb") as f:
            f.write(b"long names open")
        r = self.ombrisk("{Enter}")
        self.assertEqual(r.row_text(1)[:15], "long names open")

    def test_the_argument_sets_the_spec_and_its_directory(self):
        art = os.path.join(self.dir, "art")
        os.mkdir(art)
        make_files(art, ["one.zvr", "two.ans"], b"from art")
        r = self.ombrisk("{Enter}", args=[dos_path(art) + "\\*.zvr"])
        self.assertEqual(r.row_text(1)[:8], "from art")  # opened by bare name: art is current
        r = self.ombrisk(args=[dos_path(art) + "\\*.zvr"])
        self.assertEqual(window(r)[:2], ["ONE.ZVR", ""])
        spec = " " + dos_path(art) + "\\*.zvr"
        self.assertEqual(r.row_text(23)[28:28 + len(spec)], spec)

    def test_no_match_leaves_the_window_blank(self):
        r = self.ombrisk("{Down}{PgDn}{Enter}")
        self.assertEqual(r.exit, 124)
        self.assertEqual(window(r), [""] * 16)
        self.assertEqual(highlighted(r), [])

    def test_esc_ends_in_text_mode_with_the_standard_font(self):
        make_files(self.dir, ["a.zvr"])
        r = self.ombrisk("{Esc}")
        self.assertEqual(r.exit, 0)
        with open(STANDARD_FONT, "rb") as f:
            standard = f.read()
        self.assertEqual(r.font[16 * 65:16 * 65 + 16], standard[16 * 65:16 * 65 + 16])
        self.assertFalse(r.dump["cursor"]["hidden"])


class Roots(Folder):
    def test_a_spec_whose_directory_is_a_root_lists_the_root(self):
        make_files(self.dir, ["ONLYHERE.ZVR", "ALSO.TXT"])
        os.mkdir(os.path.join(self.dir, "art"))
        make_files(os.path.join(self.dir, "art"), ["INNER.ZVR"])
        names = [cp437(name) for name, _ in listed_order("/")][:16]
        root = names + [""] * (16 - len(names))
        cases = [
            ("argument C:\\*.*", "", ["C:\\*.*"], " C:\\*.*"),
            ("argument \\*.*", "", ["\\*.*"], " \\*.*"),
            ("F4 c:\\", "{F4}c:\\{Enter}", [], " C:\\*.*"),
            ("F4 c:", "{F4}c:{Enter}", [], " C:\\*.*"),
            ("F4 \\", "{F4}\\{Enter}", [], " \\*.*"),
        ]
        for what, keys, args, spec in cases:
            r = self.ombrisk(keys, args=args)
            self.assertEqual(window(r), root, what)
            self.assertEqual(r.row_text(23)[28:28 + len(spec) + 1], spec + " ", what)
        # The current directory stays as it was: a directory typed next is
        # found in it, and the list shows its files.
        for start in (["C:\\*.*"], ["\\*.*"]):
            r = self.ombrisk("{F4}art{Enter}", args=start)
            self.assertEqual(window(r)[:2], ["INNER.ZVR", ""], start)


class EqualNames(Folder):
    def test_equal_names_stand_latest_arrival_first(self):
        # Host names in byte order: "A.ZVR", "A.zvr", "a.zvr"; each lists
        # as A.ZVR and goes before the equal ones already listed.
        contents = {"A.ZVR": b"upper", "A.zvr": b"mixed", "a.zvr": b"lower",
                    "artwork-long-1.zvr": b"first long", "artwork-long-2.zvr": b"second long"}
        for name, content in contents.items():
            make_files(self.dir, [name], content)
        self.assertEqual([host.decode() for _, host in listed_order(self.dir)],
                         ["a.zvr", "A.zvr", "A.ZVR", "artwork-long-2.zvr", "artwork-long-1.zvr"])
        r = self.ombrisk()
        self.assertEqual(window(r)[:6], ["A.ZVR"] * 3 + ["ARTWORK-LONG"] * 2 + [""])
        for downs, content in enumerate([b"lower", b"mixed", b"upper", b"second long", b"first long"]):
            r = self.ombrisk("{Down}" * downs + "{Enter}")
            self.assertEqual(r.row_text(1)[:len(content)], content.decode(), downs)


class NamesDosCannotHold(Folder):
    def test_a_host_name_with_a_backslash_is_not_listed(self):
        # Opened by its name, this one would lead through A to /etc/hostname.
        os.mkdir(os.path.join(self.dir, "A"))
        make_files(self.dir, ["A\\..\\..\\..\\etc\\hostname", "B\\X.ZVR", "SAFE.ZVR"])
        r = self.ombrisk("", args=["*.*"])
        self.assertEqual(window(r)[:2], ["SAFE.ZVR", ""])
        r = self.ombrisk("{Enter}", args=["*.*"])
        self.assertEqual(r.row_text(1)[:5], "hello")


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class NotAFile(Folder):
    def test_a_listed_name_that_became_a_fifo_is_refused(self):
        # Listed while it was a file, a FIFO by the time Enter opens it: the
        # open is refused at once and the browser is drawn again, where Esc
        # still ends the program.
        make_files(self.dir, ["PIPE.ZVR"], b"text")
        tmux = Tmux(self.dir, program("ombrisk") + " --display=terminal", cwd=self.dir)
        self.addCleanup(tmux.close)
        tmux.wait_for("PIPE.ZVR")
        os.remove(os.path.join(self.dir, "PIPE.ZVR"))
        os.mkfifo(os.path.join(self.dir, "PIPE.ZVR"))
        tmux.send("Enter")
        tmux.send("Escape")
        self.assertEqual(tmux.wait_for_exit(), 0)


class Scrolling(Folder):
    def setUp(self):
        super().setUp()
        self.names = ["F%02d.ZVR" % i for i in range(20)]
        make_files(self.dir, self.names)

    def test_down_and_up_scroll_the_window_past_sixteen_entries(self):
        cases = [
            ("{Down}" * 15, 0, 20),
            ("{Down}" * 16, 1, 20),
            ("{Down}" * 19, 4, 20),
            ("{Down}" * 25, 4, 20),                        # stops at the last entry
            ("{Down}" * 17 + "{Up}" * 15, 2, 5),
            ("{Down}" * 17 + "{Up}" * 16, 1, 5),           # scrolls down
            ("{Up}", 0, 5),
        ]
        for keys, top, row in cases:
            r = self.ombrisk(keys)
            self.assertEqual(window(r), self.names[top:top + 16], keys)
            self.assertEqual(highlighted(r), [row], keys)

    def test_page_keys_put_the_current_entry_at_the_top(self):
        cases = [
            ("{PgDn}", 16, self.names[16:] + [""] * 12),
            ("{PgDn}{PgDn}", 19, self.names[19:] + [""] * 15),
            ("{PgDn}{PgDn}{PgUp}", 3, self.names[3:19]),
            ("{Down}{Down}{PgUp}", 0, self.names[:16]),
        ]
        for keys, current, rows in cases:
            r = self.ombrisk(keys)
            self.assertEqual(window(r), rows, keys)
            self.assertEqual(highlighted(r), [5], keys)
            r = self.ombrisk(keys + "{Down}")
            self.assertEqual(highlighted(r), [6] if current < 19 else [5], keys)


class Screens(Folder):
    def test_help_screen_and_back(self):
        make_files(self.dir, ["a.zvr", "b.zvr"])
        r = self.ombrisk("{Down}{F1}")
        self.assertEqual(r.row_text(2)[28:40], "Ombrisk Help")
        lines = {5: (16, "F1: Display this screen."), 6: (20, "For more detailed help, consult the"),
                 7: (20, "accompanying documentation."), 9: (16, "F2: Select speed at which Ombrisk scrolls."),
                 11: (16, "F3: Select display resolution."),
                 13: (16, "F4: Specify path/filespec of files to view."),
                 16: (16, "\u2191,\u2193: Scroll through file list."), 17: (16, "[Enter]: Display selected file.")}
        for row, (column, text) in lines.items():
            self.assertEqual(r.row_text(row)[column - 1:column - 1 + len(text)], text)
            self.assertEqual(r.cell(column, row)[1], 0x0F)
        r = self.ombrisk("{Down}{F1}x")
        self.assertEqual(window(r)[:2], ["B.ZVR", ""])  # the current entry at the top
        self.assertEqual(highlighted(r), [5])


class Prompts(Folder):
    def test_speed_and_resolution_prompts(self):
        speed_line = "Viewing Speed:  Presto    Allegro   Moderato  Andante   Grave   "
        r = self.ombrisk("{F2}")
        self.assertEqual(r.row_text(25)[:len(speed_line)], speed_line)
        self.assertEqual([r.cell(c, 25)[1] >> 4 for c in (16, 25, 26)], [1, 1, 0])
        cases = [
            ("{F2}{Esc}{Right}{Right}{Esc}{Enter}", 62, " Moderato "),
            ("{F2}{Left}{Enter}", 62, " Presto   "),
            ("{F2}" + "{Right}" * 7 + "{Enter}", 62, " Grave    "),
            ("{F2}{Right}{Right}{Left}{Enter}", 62, " Allegro  "),
            ("{F3}{Right}{Enter}", 35, " 80x50   "),
            ("{F3}" + "{Right}" * 5 + "{Enter}", 35, " 320x200 "),
            ("{F3}{Right}{Right}{Left}{Left}{Left}{Enter}", 35, " 80x25   "),
        ]
        for keys, column, field in cases:
            r = self.ombrisk(keys)
            self.assertEqual(r.row_text(22)[column - 1:column - 1 + len(field)], field, keys)
            self.assertEqual(r.row_text(25), " " * 80, keys)
        r = self.ombrisk("{F3}{Right}{Right}")
        self.assertEqual(r.row_text(25)[:39], "Resolution:  80x25    80x50    320x200 ")
        self.assertEqual([r.cell(c, 25)[1] >> 4 for c in (13, 31, 39)], [0, 1, 1])

    def test_path_entry_echoes_upper_case_and_ignores_other_keys(self):
        r = self.ombrisk("{F4}{Backspace}a{Up}{F1}{Esc}b.z{Backspace}x")
        self.assertEqual(r.row_text(25)[:10], "Path: AB.X")

    def test_path_entry_composes_the_spec(self):
        art = os.path.join(self.dir, "art")
        os.makedirs(os.path.join(art, "art", "art"))
        make_files(art, ["one.zvr", "two.ans", "six.ans"])
        make_files(os.path.join(art, "art"), ["inner.zvr"])
        make_files(os.path.join(art, "art", "art"), ["nested.zvr"])
        start = dos_path(art) + "\\*.ZVR"
        cases = [
            ("*.ans", start[:-5] + "*.ANS", ["SIX.ANS", "TWO.ANS"]),
            ("D:\\PICS", "D:\\PICS\\*.*", []),
            ("D:\\PICS\\", "D:\\PICS\\*.*", []),
            # From art, "art" makes art\art current and lists its files,
            # the ones Enter opens there by their bare names.
            ("art", "ART\\*.*", ["INNER.ZVR"]),
        ]
        for typed, spec, names in cases:
            r = self.ombrisk("{F4}" + typed + "{Enter}", args=[start])
            self.assertEqual(r.row_text(23)[28:28 + min(len(spec), 41) + 1], " " + spec[:41], typed)
            self.assertEqual(window(r)[:len(names) + 1], names + [""], typed)
            self.assertEqual(r.row_text(25).strip(), "", typed)
        # An empty entry names the root; the current directory stays, so a
        # file there still opens by its bare name.
        r = self.ombrisk("{F4}{Enter}{F4}*.zvr{Enter}{Enter}", args=[start])
        self.assertEqual(r.row_text(23)[28:35], " \\*.ZVR")
        r = self.ombrisk("{F4}{Enter}", args=[start])
        self.assertEqual(r.row_text(23)[28:34], " \\*.* ")

    def test_a_spec_longer_than_79_characters_is_refused(self):
        make_files(self.dir, ["a.zvr"])
        notice = "Path too long: at most 79 characters."
        r = self.ombrisk("", args=["C:\\" + "X" * 76 + "\\*.ZVR"])
        self.assertEqual(r.row_text(25)[:len(notice)], notice)
        self.assertEqual(r.row_text(23)[28:35], " *.ZVR ")
        self.assertEqual(window(r)[:1], ["A.ZVR"])
        r = self.ombrisk("x", args=["C:\\" + "X" * 76 + "\\*.ZVR"])
        self.assertEqual(r.row_text(25), " " * 80)
        # Eighty typed characters end the entry at once and cannot fit.
        r = self.ombrisk("{F4}" + "y" * 80)
        self.assertEqual(r.row_text(25)[:len(notice)], notice)
        self.assertEqual(r.row_text(23)[28:35], " *.ZVR ")
        self.assertEqual(window(r)[:1], ["A.ZVR"])
        # 79 characters fit.
        r = self.ombrisk("{F4}" + "Z" * 75 + "{Enter}")
        self.assertEqual(r.row_text(23)[28:34], " ZZZZZ")
        self.assertEqual(r.row_text(25).strip(), "")


def picture():
    """A small picture: red full block, light shade of light blue on blue,
    a blinking attribute, and an 80-column line."""
    return (ESC + b"1;31m\xdb" + ESC + b"0;1;34;44m\xb0" + ESC + b"0;5;32m\xdf" + ESC + b"0m\r\n"
            + b"-" * 80 + b"\r\nend")


class Viewing(Folder):
    def setUp(self):
        super().setUp()
        with open(os.path.join(self.dir, "PIC.ZVR"), "wb") as f:
            f.write(picture())

    def test_80x25(self):
        r = self.ombrisk("{Enter}")
        self.assertEqual((r.dump["mode"], r.dump["rows"]), (3, 25))
        self.assertEqual([r.cell(c, 1) for c in (1, 2, 3, 4)], [(0xDB, 0x0C), (0xB0, 0x19), (0xDF, 0x82), (32, 7)])
        self.assertEqual(r.row_text(2), "-" * 80)
        self.assertEqual(r.row_text(3), " " * 80)
        self.assertEqual(r.row_text(4)[:3], "end")
        with open(STANDARD_FONT, "rb") as f:
            standard = f.read()
        self.assertEqual(r.font[16 * 65:16 * 65 + 16], standard[16 * 65:16 * 65 + 16])
        self.assertTrue(r.dump["cursor"]["hidden"])

    def test_80x50(self):
        r = self.ombrisk("{F3}{Right}{Enter}{Enter}")
        self.assertEqual((r.dump["mode"], r.dump["rows"]), (3, 50))
        self.assertEqual(r.cell(1, 1), (0xDB, 0x0C))
        self.assertEqual(r.row_text(4)[:3], "end")

    def test_320x200(self):
        r = self.ombrisk("{F3}{Right}{Right}{Enter}{Enter}")
        self.assertEqual(r.dump["mode"], 19)
        p = r.pixels
        self.assertEqual([p[120], p[320 + 120]], [12, 12])
        self.assertEqual([p[121], p[320 + 121]], [73, 73])
        self.assertEqual([p[122], p[320 + 122]], [2, 0])
        self.assertEqual(r.dac[73 * 3:74 * 3], MINI_PALETTE_ENTRY_73)
        # The dashes and "end" fill bottom pixels only; the wrapped line end
        # leaves text row 3 empty.
        self.assertEqual(p[2 * 320 + 120:2 * 320 + 200], bytes(80))
        self.assertEqual(p[3 * 320 + 120:3 * 320 + 200], bytes([7]) * 80)
        self.assertEqual(p[6 * 320 + 120:6 * 320 + 123], bytes(3))
        self.assertEqual(p[7 * 320 + 120:7 * 320 + 124], bytes([7, 7, 7, 0]))
        self.assertEqual(p[0], 0)

    def test_the_browser_returns_after_a_key(self):
        r = self.ombrisk("{Enter}x")
        self.assertEqual(r.dump["mode"], 3)
        self.assertEqual(window(r)[:1], ["PIC.ZVR"])


class Pacing(Folder):
    def setUp(self):
        super().setUp()
        with open(os.path.join(self.dir, "X.ZVR"), "wb") as f:
            f.write(b"x" * 1000)

    def drawn(self, keys, stop_at):
        r = self.ombrisk(keys, options=["--stop-at=%d" % stop_at])
        return r.text[:4000:2].count(b"x")

    def test_each_speed_draws_at_its_delay(self):
        # Allegro: about 1 ms a character; Grave: about 4.
        self.assertEqual(self.drawn("{Enter}", 100), 1000)
        self.assertTrue(450 <= self.drawn("{F2}{Right}{Enter}{Enter}", 500) <= 500)
        self.assertTrue(110 <= self.drawn("{F2}" + "{Right}" * 4 + "{Enter}{Enter}", 500) <= 125)

    def test_a_key_stops_the_drawing_and_answers_the_final_wait(self):
        # Grave would take about 4 s over the file; a key at 200 ms stops
        # it, is taken by the final wait, and the browser is back by 1 s.
        grave = "{F2}" + "{Right}" * 4 + "{Enter}{Enter}"
        r = self.ombrisk(grave + "{wait:200}x", options=["--stop-at=1000"])
        self.assertEqual(window(r)[:1], ["X.ZVR"])
        self.assertEqual(r.dump["keys_left"], 0)
        r = self.ombrisk(grave, options=["--stop-at=1000"])
        self.assertEqual(r.row_text(1), "x" * 80)  # still drawing without the key


class EndOfFile(Folder):
    def view(self, data):
        with open(os.path.join(self.dir, "F.ZVR"), "wb") as f:
            f.write(data)
        return self.ombrisk("{Enter}")

    def test_byte_26_ends_the_display(self):
        r = self.view(b"abc\x1adef")
        self.assertEqual(r.row_text(1)[:6], "abc   ")

    def test_a_file_of_whole_blocks_ends_after_its_last_block(self):
        r = self.view(b"b" * 4096)
        self.assertEqual(r.row_text(24), "b" * 80)
        self.assertEqual(r.row_text(25), "b" * 16 + " " * 64)

    def test_a_sequence_split_between_blocks_acts_whole(self):
        for before in (2045, 2046, 2047):
            r = self.view(b"a" * before + b"\x1b[1;31mZ")
            row, column = divmod(before, 80)
            self.assertEqual(r.cell(column + 1, row + 1 - 1), (ord("Z"), 0x0C), before)


class OutOfMemory(Folder):
    MESSAGE = "Not enough memory.  Terminating."

    def test_memory_running_out_while_the_list_is_built_ends_with_status_2(self):
        if os.environ.get("ZOVAR_SANITIZE", "").upper() in ("ON", "1", "TRUE", "YES"):
            print("skipped: the sanitizers take address space of their own")
            self.skipTest("sanitizer build")
        for i in range(40000):
            open(os.path.join(self.dir, "F%05d.ZVR" % i), "w").close()
        small = tempfile.mkdtemp(prefix="om", dir="/tmp")
        self.addCleanup(shutil.rmtree, small)
        make_files(small, ["ONE.ZVR"])
        # The same names and one with a byte above 127, which leaves them in
        # no order to sort by: their places are found in a way that takes
        # memory of its own.
        unordered = tempfile.mkdtemp(prefix="om", dir="/tmp")
        self.addCleanup(shutil.rmtree, unordered)
        for i in range(40000):
            open(os.path.join(unordered, "F%05d.ZVR" % i), "w").close()
        make_files(unordered.encode(), [b"F\xc3\xa9.ZVR"])
        exe = os.path.join(BIN, "ombrisk")
        dump = os.path.join(small, "dump.json")

        def run_limited(limit_kb, cwd, keys=""):
            if os.path.exists(dump):
                os.remove(dump)
            cmd = "ulimit -v %d; exec '%s' --display=headless --idle-limit=10 --dump=%s" % (limit_kb, exe, dump)
            if keys:
                cmd += " '--keys=%s'" % keys
            proc = subprocess.run(["sh", "-c", cmd], cwd=cwd, capture_output=True, timeout=120)
            return proc

        # The limits at which this shows move with the build: start from the
        # smallest address space in which the small folder lists.
        low, high = 1000, 4000000
        if run_limited(high, small).returncode != 124:
            print("skipped: the address-space limit cannot be lowered usefully here")
            self.skipTest("no usable address-space limit")
        while high - low > 100:
            middle = (low + high) // 2
            if run_limited(middle, small).returncode == 124:
                high = middle
            else:
                low = middle
        base = high
        ways = [("at start-up", self.dir, ""),
                ("after F4", small, "{F4}" + dos_path(self.dir) + "\\*.ZVR{Enter}"),
                ("at start-up, names in no order", unordered, "")]
        for way, cwd, keys in ways:
            outcomes = []
            for limit in range(base, base + 30000, 250):
                proc = run_limited(limit, cwd, keys)
                outcomes.append((limit, proc.returncode))
                if proc.returncode == 124:
                    # The run that had memory enough lists the folder.
                    with open(dump) as f:
                        text = bytes.fromhex(json.load(f)["text"])
                    self.assertIn("F00000.ZVR", cp437(text[::2]), (way, limit))
                    break
                # The base was found without a key script: a run with one
                # may need a little more to start at all.
                if proc.stderr == b"ombrisk: not enough memory to start\n" and len(outcomes) == 1:
                    outcomes.pop()
                    continue
                # Never a run-time error: running out anywhere while the
                # list is built takes the program's own stop.
                self.assertEqual(proc.returncode, 2, (way, outcomes, proc.stderr[-300:]))
                self.assertEqual(proc.stdout, (self.MESSAGE + "\n").encode(), (way, limit))
                with open(dump) as f:
                    text = bytes.fromhex(json.load(f)["text"])
                self.assertIn(self.MESSAGE, cp437(text[::2]), (way, limit))
            self.assertEqual(outcomes[-1][1], 124, (way, outcomes))
            self.assertGreater(len(outcomes), 1, (way, "no limit short of the list's needs", outcomes))


class Corpus(unittest.TestCase):
    def test_every_corpus_file_views_to_the_end_in_every_resolution(self):
        folder = os.path.join(CORPUS, "ansi") if CORPUS else ""
        if not os.path.isdir(folder):
            print("skipped: no corpus at %r" % folder)
            self.skipTest("no corpus")
        names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
        with tempfile.TemporaryDirectory() as tmp:
            for name in names:
                shutil.copy(os.path.join(folder, name), os.path.join(tmp, "ART.ZVR"))
                for keys, mode in (("{Enter}", 3), ("{F3}{Right}{Enter}{Enter}", 3),
                                   ("{F3}{Right}{Right}{Enter}{Enter}", 19)):
                    r = run("ombrisk", keys=keys, cwd=tmp)
                    self.assertEqual(r.exit, 124, (name, keys, r.stderr[-300:]))
                    self.assertEqual(r.dump["mode"], mode, (name, keys))
                    self.assertEqual(r.dump["keys_left"], 0, (name, keys))


if __name__ == "__main__":
    unittest.main()
