"""morgavel driven as a user drives it: key scripts on the headless display,
checking the screen, the palette, the clock and MORGAVEL.APP."""
import functools
import os
import tempfile
import unittest

from zovar import run

STANDARD_FONT = os.environ.get("ZOVAR_STANDARD_FONT", "")


def standard_font():
    with open(STANDARD_FONT, "rb") as f:
        return f.read()

# Keys for the 16 inputs after the handle, every one left empty.
REST_EMPTY = "{Enter}" * 15


def full_run_keys(entries):
    """The title key, the 16 entries each ended by Enter, and the keys of
    the credits and the closing screen."""
    return "x" + "".join(e + "{Enter}" for e in entries) + "kk"


def expected_file(handle=b"", first=b"", last=b"", age=b"", voice=b"", data=b"", board=b"",
                  line=b"", meg=b"", nets=(b"", b"", b""), affils=(b"", b"", b""), software=b""):
    lines = [b"Morgavel Application", b"", b"Handle:" + handle, b"First: " + first,
             b"Last: " + last, b"Age: " + age, b"Voice: " + voice, b"Data: " + data, b"",
             b"BBS Info", b"\xc4" * 8, b"", b"BBS Name: " + board, b"BBS Line: " + line,
             b"Total Meg: " + meg, b"Other Nets: " + nets[0], nets[1], nets[2],
             b"Affils: " + affils[0], affils[1], affils[2], b"BBS Software: " + software]
    assert len(lines) == 22
    return b"".join(l + b"\r\n" for l in lines)


def run_in(tmp, keys, options=()):
    result = run("morgavel", keys=keys, cwd=tmp, options=list(options))
    path = os.path.join(tmp, "MORGAVEL.APP")
    content = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            content = f.read()
    return result, content


def screen_text(result):
    return "\n".join(result.row_text(r) for r in range(1, 26))


def run_fresh(keys, options=()):
    with tempfile.TemporaryDirectory() as tmp:
        return run_in(tmp, keys, options)


@functools.lru_cache(maxsize=None)
def start_palette():
    """The palette the adapter has at start-up, as the title shows it once
    its fade-up has ended (no key pressed)."""
    result, _ = run_fresh("", ["--stop-at=5200"])
    return result.dac


def darker(palette, steps):
    return bytes(max(0, c - steps) for c in palette)


def capped(palette, level):
    return bytes(min(c, level) for c in palette)


class FullRuns(unittest.TestCase):
    def test_typical_entries_make_the_exact_file_and_exit_cleanly(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "MORGAVEL.APP"), "wb") as f:
                f.write(b"an older application that is replaced without a question" * 10)
            entries = ["Vexx", "John", "Smith", "23", "5035550123", "2065550144",
                       "The Sunken Exchange", "5035550147", "1200", "FidoNet", "WWIVnet",
                       "PhreakNet", "Zovar", "Blight", "", "WWIV 4.22"]
            result, content = run_in(tmp, full_run_keys(entries))
        self.assertEqual(result.exit, 0)
        self.assertEqual(content, expected_file(
            b"Vexx", b"John", b"Smith", b"23", b"5035550123", b"2065550144",
            b"The Sunken Exchange", b"5035550147", b"1200", (b"FidoNet", b"WWIVnet", b"PhreakNet"),
            (b"Zovar", b"Blight", b""), b"WWIV 4.22"))
        # The exit puts back text mode, the standard font and the default
        # palette, with the cursor shown.
        self.assertEqual(result.dump["mode"], 3)
        self.assertEqual(result.dac, start_palette())
        self.assertFalse(result.dump["cursor"]["hidden"])
        if STANDARD_FONT:
            self.assertEqual(result.font, standard_font())

    def test_empty_entries_still_write_all_22_lines(self):
        result, content = run_fresh(full_run_keys([""] * 16))
        self.assertEqual(result.exit, 0)
        self.assertEqual(content, expected_file())

    def test_long_entries_keep_their_first_characters(self):
        handle = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"
        # F1 at the credits prompt: its zero ends the wait, its scan code
        # ends the closing screen's fade-up and satisfies its prompt.
        keys = ("x" + handle + "{Enter}{Enter}{Enter}wxyz{Enter}" + "{Enter}" * 11
                + "N" * 60 + "{Enter}{F1}")
        result, content = run_fresh(keys)
        self.assertEqual(result.exit, 0)
        self.assertEqual(result.dump["keys_left"], 0)
        self.assertEqual(content, expected_file(handle=handle[:30].encode(), age=b"wxy",
                                                software=b"N" * 30))

    def test_long_handle_echo_runs_over_the_board_name(self):
        handle = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"
        result, _ = run_fresh("x" + handle, ["--idle-limit=100"])
        self.assertEqual(result.exit, 124)
        self.assertEqual(result.row_text(2)[18:58], handle)
        cells = [result.cell(c, 2) for c in range(19, 59)]
        self.assertTrue(all(attr == 0x07 for _, attr in cells), "echo in light grey")
        self.assertEqual((result.dump["cursor"]["column"], result.dump["cursor"]["row"]), (59, 2))

    def test_function_key_at_the_title_gives_the_handle_its_scan_code(self):
        result, content = run_fresh("{F1}" + REST_EMPTY + "{Enter}kk")
        self.assertEqual(result.exit, 0)
        self.assertEqual(content, expected_file(handle=b";"))


BLANK, DOT = " ", "\u00b7"
TEMPLATE = "(" + DOT * 3 + ")" + DOT * 3 + "." + DOT * 4


class PhoneNumbers(unittest.TestCase):
    # keys typed into the voice field, the digits stored, the 13 cells from
    # the bracket afterwards, and the cursor's column.
    CASES = [
        ("Enter first", "", "", TEMPLATE, 19),
        ("ten digits and an eleventh", "12345678901", "1234567890", "(123)456-7890", 31),
        ("backspace after the third", "123{Backspace}", "12", "(12" + BLANK * 2 + TEMPLATE[5:], 21),
        ("a digit after that backspace", "123{Backspace}4", "124", "(124)" + TEMPLATE[5:], 23),
        ("backspace after the sixth", "123456{Backspace}", "12345", "(123)45" + BLANK * 2 + TEMPLATE[9:], 25),
        ("backspace at no digit", "{Backspace}{Backspace}9", "9", "(9" + TEMPLATE[2:], 20),
        ("ignored keys", "a -()+{Esc}{Tab}{Ctrl-C}{Up}7", "7", "(7" + TEMPLATE[2:], 20),
        ("Alt+B counts as 0", "1{Alt-B}", "10", "(10" + TEMPLATE[3:], 21),
    ]

    def test_cases(self):
        for name, keys, digits, cells, cursor_column in self.CASES:
            with self.subTest(name):
                shown, _ = run_fresh("x{Enter}{Enter}{Enter}{Enter}" + keys, ["--idle-limit=100"])
                self.assertEqual(shown.exit, 124)
                self.assertEqual(shown.row_text(6)[17:30], cells)
                self.assertEqual((shown.dump["cursor"]["column"], shown.dump["cursor"]["row"]),
                                 (cursor_column, 6))
                done, content = run_fresh("x{Enter}{Enter}{Enter}{Enter}" + keys + "{Enter}"
                                          + "{Enter}" * 11 + "kk")
                self.assertEqual(done.exit, 0)
                self.assertEqual(content, expected_file(voice=digits.encode()))


class Fades(unittest.TestCase):
    def test_font_intro_fade_down_takes_as_many_steps_as_the_brightest_component(self):
        palette = start_palette()
        self.assertEqual(max(palette), 63)
        # FadeDown(25) steps at 0, 25, 50 ...: eleven steps by 260 ms, the
        # 62nd leaves 1 at 1540 ms and the 63rd black at 1560 ms.
        for stop_ms, steps in ((260, 11), (1540, 62), (1560, 63), (2500, 63)):
            with self.subTest(stop_ms=stop_ms):
                result, _ = run_fresh("", ["--stop-at=%d" % stop_ms])
                self.assertEqual(result.dump["time_ms"], stop_ms)
                self.assertEqual(result.dac, darker(palette, steps))
                self.assertIn("Loading the Font..", screen_text(result))

    def test_font_loaded_fades_up_from_black_in_the_thin_font(self):
        palette = start_palette()
        # The mode set comes after the fade-down and the second's pause.
        result, _ = run_fresh("", ["--stop-at=2600"])
        self.assertEqual(result.row_text(1).rstrip(), "Font loadded")
        self.assertEqual(result.dac, capped(palette, 2))
        self.assertTrue(result.dump["cursor"]["hidden"])
        if STANDARD_FONT:
            self.assertNotEqual(result.font, standard_font())

    def test_key_during_the_title_fade_up_cuts_it_short(self):
        palette = start_palette()
        # The title fades up from 4465 ms in 10 ms steps; a key at 4500 ms
        # ends it after its fourth step.  Until the step's wait is over the
        # adapter shows the fourth level.
        result, _ = run_fresh("{wait:4500}x", ["--stop-at=4503"])
        self.assertEqual(result.dac, capped(palette, 4))
        self.assertEqual(result.row_text(22).strip(), "")
        # Then the key is taken by the prompt, the fade-down starts from the
        # partial level and takes four steps of 1 ms (4505 to 4509 ms), and
        # the form fades up in 15 ms steps: three by 4540 ms.
        result, _ = run_fresh("{wait:4500}x", ["--stop-at=4540"])
        self.assertEqual(result.dac, capped(palette, 3))
        self.assertEqual(result.row_text(2)[2:18], "Handle (If any):")
        self.assertEqual(result.dump["keys_left"], 0)

    def test_title_shows_its_motto_and_prompt_over_3080_bytes_of_art(self):
        result, _ = run_fresh("", ["--stop-at=5200"])
        self.assertEqual(result.row_text(22), "     " + " A H/P Net to serve and destroy our "
                         "favorite LD Companies! " + " " * 16)
        self.assertEqual(result.row_bytes(24)[:19], b"\xf9 \xfe Press A Key \xfe \xf9")
        self.assertEqual(result.row_text(20)[20:].strip(), "", "row 20 shows 20 cells only")
        self.assertEqual(result.row_text(21).strip(), "")
        self.assertEqual((result.dump["cursor"]["column"], result.dump["cursor"]["row"]), (20, 24))


class FailureStops(unittest.TestCase):
    def test_read_only_file_stops_at_the_create_on_the_prompt_screen(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "MORGAVEL.APP")
            with open(path, "wb") as f:
                f.write(b"kept\r\n")
            os.chmod(path, 0o444)
            result, content = run_in(tmp, "x")
        self.assertEqual(result.exit, 5)
        self.assertEqual(content, b"kept\r\n")
        self.assertIn("Runtime error 005 at ", screen_text(result))
        self.assertNotIn("Loading the Font", screen_text(result))
        self.assertEqual(result.dump["mode"], 3)

    def test_full_disk_stops_when_the_buffer_is_written_out(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.symlink("/dev/full", os.path.join(tmp, "MORGAVEL.APP"))
            result = run("morgavel", keys=full_run_keys([""] * 16), cwd=tmp)
        self.assertEqual(result.exit, 101)
        self.assertIn("Runtime error 101 at ", screen_text(result))
        # The first 128 bytes fill up with the "Total Meg" line, the ninth
        # entry's: seven entries and the two prompts' keys are left.
        self.assertEqual(result.dump["keys_left"], 9)

    def test_break_at_a_key_wait_keeps_only_what_left_the_buffer(self):
        entries = ["Vexx", "John", "Smith", "23", "5035550123", "2065550144",
                   "The Sunken Exchange", "5035550147", "1200"]
        written = expected_file(b"Vexx", b"John", b"Smith", b"23", b"5035550123",
                                b"2065550144", b"The Sunken Exchange", b"5035550147", b"1200")
        written = written[:written.index(b"Other Nets")]
        cases = [
            ("at the title prompt", "{Ctrl-Break}", b""),
            ("in the form", "x" + "".join(e + "{Enter}" for e in entries) + "Fido{Ctrl-Break}",
             written[:128 * (len(written) // 128)]),
        ]
        for name, keys, kept in cases:
            with self.subTest(name):
                result, content = run_fresh(keys)
                self.assertEqual(result.exit, 255)
                self.assertEqual(content, kept)
                self.assertIn("^C", screen_text(result))


if __name__ == "__main__":
    unittest.main()
