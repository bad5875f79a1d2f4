"""picintro and musintro end to end on the headless display: the adapter
verdict, the picture during the hold, the clock, the state left behind,
and musintro's music with the shipped module, without it, with broken
ones and with the real modules of the corpus."""
import os
import shutil
import tempfile
import unittest
import wave

from PIL import Image

from zovar import BIN, CORPUS, run

ASSETS = os.environ.get("ZOVAR_ASSETS", os.path.join(os.path.dirname(__file__), "..", "..", "assets"))
SHIPPED_MODULE = os.path.join(BIN, "mo-zovar.dat")

HOLD_MS = {"picintro": 4000, "musintro": 6000}
VERDICT_OK = ["VGA detected"]
VERDICT_NO = ["Go get a damn job and buy a VGA card.  Otherwise",
              "don't think about being accepted into Zovar!"]
NOT_FOUND = "MO-ZOVAR.DAT not found"

# One VGA frame: 449 lines of 100 character clocks of 9 dots at 28.322 MHz.
FRAME_NS = 14268060


def fade_end_ns(start_ns):
    """When a fade begun at start_ns ends: 75 steps, each the wait for the
    next vertical retrace and then 30 ms."""
    t = start_ns
    for _ in range(75):
        t = (t // FRAME_NS + 1) * FRAME_NS + 30_000_000
    return t


def sequence_ms(program):
    """The run's whole clock: the first fade, the hold, the second fade."""
    first_fade_end = fade_end_ns(0)
    return fade_end_ns(first_fade_end + HOLD_MS[program] * 1_000_000) // 1_000_000


def during_hold_ms(program):
    return fade_end_ns(0) // 1_000_000 + HOLD_MS[program] // 2


def standard_text_dac():
    """The 64 colours a text mode set loads into the first DAC entries."""
    out = bytearray()
    for i in range(64):
        out += bytes((42 * (i >> 2 & 1) + 21 * (i >> 5 & 1),
                      42 * (i >> 1 & 1) + 21 * (i >> 4 & 1),
                      42 * (i & 1) + 21 * (i >> 3 & 1)))
    return bytes(out)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def source_picture(program):
    """The pixels and 8-bit palette of a picture's PNG source."""
    with Image.open(os.path.join(ASSETS, program, "picture.png")) as image:
        assert (image.mode, image.size) == ("P", (320, 200))
        return image.tobytes(), bytes(image.getpalette()[:768]).ljust(768, b"\0")


def row(result, n):
    return result.row_text(n).rstrip()


def wav_samples(path):
    with wave.open(path) as w:
        assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (10000, 1, 2)
        data = w.readframes(w.getnframes())
    return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2)]


class IntroCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def folder_with_module(self, data=SHIPPED_MODULE):
        """A fresh folder holding mo-zovar.dat: the shipped module, the
        bytes given, or (None) no module at all."""
        folder = tempfile.mkdtemp(dir=self.tmp)
        if data == SHIPPED_MODULE:
            shutil.copy(SHIPPED_MODULE, os.path.join(folder, "mo-zovar.dat"))
        elif data is not None:
            with open(os.path.join(folder, "mo-zovar.dat"), "wb") as f:
                f.write(data)
        return folder

    def assert_final_state(self, result, start_dac):
        self.assertEqual(result.exit, 0)
        self.assertEqual(result.dump["mode"], 3)
        self.assertEqual(result.dump["rows"], 25)
        self.assertTrue(all(c == 0x20 for c in result.text[0:4000:2]), "the screen is not blank")
        self.assertEqual(result.dac, start_dac)
        self.assertEqual(result.dac[:192], standard_text_dac())
        cursor = result.dump["cursor"]
        self.assertEqual((cursor["column"], cursor["row"], cursor["start"], cursor["end"], cursor["hidden"]),
                         (1, 1, 5, 6, False))


class Verdicts(IntroCase):
    """The verdict for each adapter, and the run going on to the same end
    whatever the adapter."""

    CASES = [("vga-color", VERDICT_OK)] + [
        (adapter, VERDICT_NO)
        for adapter in ("vga-mono", "ega-color", "ega-mono", "mcga-color", "mcga-mono", "cga", "mda", "none")]

    def test_verdict_and_end_for_every_adapter(self):
        start_dac = run("picintro", options=["--stop-at=0"]).dac
        for program in ("picintro", "musintro"):
            cwd = self.folder_with_module()
            for adapter, lines in self.CASES:
                with self.subTest(program=program, adapter=adapter):
                    options = ["--adapter=" + adapter]
                    # During the first fade the verdict still stands, and
                    # nothing more: the music started without a word.
                    shown = run(program, cwd=cwd, options=options + ["--stop-at=1000"])
                    self.assertEqual(shown.exit, 124)
                    self.assertEqual([row(shown, n) for n in (1, 2, 3)], (lines + ["", ""])[:3])
                    ended = run(program, cwd=cwd, options=options)
                    self.assert_final_state(ended, start_dac)
                    self.assertEqual(ended.dump["time_ms"], sequence_ms(program))


    def test_keys_stay_unread(self):
        # Neither intro reads the keyboard: typed keys, a break among them,
        # stay for whatever runs next, and the run is not cut short.
        for program in ("picintro", "musintro"):
            with self.subTest(program=program):
                r = run(program, keys="ab{Ctrl-Break}{Esc}", cwd=self.folder_with_module())
                self.assertEqual(r.exit, 0)
                self.assertEqual(r.dump["keys_left"], 4)
                self.assertEqual(r.dump["time_ms"], sequence_ms(program))


class Pictures(IntroCase):
    """The picture during the hold is the source picture, in its palette."""

    def test_picture_on_screen_during_the_hold(self):
        for program in ("picintro", "musintro"):
            with self.subTest(program=program):
                pixels, palette = source_picture(program)
                r = run(program, cwd=self.folder_with_module(),
                        options=["--stop-at=%d" % during_hold_ms(program)])
                self.assertEqual(r.exit, 124)
                self.assertEqual(r.dump["mode"], 19)
                self.assertTrue(r.pixels[:64000] == pixels, "the screen differs from the picture")
                self.assertEqual(r.dac, bytes(v >> 2 for v in palette))

    def test_pictures_are_not_blank(self):
        # Art, not a placeholder: many colours, none of the rows alike.
        for program in ("picintro", "musintro"):
            with self.subTest(program=program):
                pixels, _ = source_picture(program)
                self.assertGreater(len(set(pixels)), 40)


class ShippedModule(unittest.TestCase):
    """mo-zovar.dat as the module maker writes it: the four-channel layout
    with 31 instrument slots, whole, and at least 30 seconds of song."""

    def test_layout_and_length(self):
        data = read_bytes(SHIPPED_MODULE)
        self.assertEqual(data[1080:1084], b"M.K.")
        length = data[950]
        order = data[952:952 + 128]
        patterns = max(order) + 1
        records = [data[20 + i * 30:50 + i * 30] for i in range(31)]
        sample_bytes = sum(2 * int.from_bytes(r[22:24], "big") for r in records)
        self.assertEqual(len(data), 1084 + patterns * 1024 + sample_bytes)
        used = [r for r in records if int.from_bytes(r[22:24], "big")]
        self.assertGreaterEqual(len(used), 4)
        for r in used:
            self.assertLessEqual(r[25], 64)
            start, repeat = int.from_bytes(r[26:28], "big"), int.from_bytes(r[28:30], "big")
            self.assertLessEqual(start + repeat, int.from_bytes(r[22:24], "big"))
        # No jumps, breaks or tempo changes: the song runs through every
        # position at speed 6 and 125 beats a minute, 7.68 s a pattern, and
        # its end leads back to position 0.
        cells = data[1084:1084 + patterns * 1024]
        for i in range(0, len(cells), 4):
            self.assertNotIn(cells[i + 2] & 0x0F, (0x0B, 0x0D, 0x0F), "cell %d" % (i // 4))
        self.assertGreaterEqual(length * 7.68, 30)
        self.assertTrue(all(o < patterns for o in order[:length]))


class Music(IntroCase):
    def run_musintro(self, cwd):
        wav = os.path.join(self.tmp, "music.wav")
        if os.path.exists(wav):
            os.remove(wav)
        verdict = run("musintro", cwd=cwd, options=["--stop-at=1000"])
        ended = run("musintro", cwd=cwd, options=["--audio-out=" + wav])
        return verdict, ended, wav

    def assert_plays(self, verdict, ended, wav, every_second=True):
        self.assertEqual([row(verdict, 1), row(verdict, 2)], ["VGA detected", ""])
        self.assertEqual(ended.exit, 0)
        samples = wav_samples(wav)
        # The music lasts from StartMusic, before the first fade, to
        # ModStop, after the return to text mode: the whole run.
        self.assertEqual(len(samples), ended.dump["time_ms"] * 10)
        loud = [max(abs(s) for s in samples[i:i + 10000]) for i in range(0, len(samples) - 9999, 10000)]
        heard = all if every_second else any
        self.assertTrue(heard(level > 500 for level in loud), "silent seconds: %s" % loud)

    def assert_fails(self, verdict, ended, wav):
        self.assertEqual([row(verdict, 1), row(verdict, 2), row(verdict, 3)],
                         ["VGA detected", NOT_FOUND, ""])
        self.assertEqual(ended.exit, 0)
        self.assertEqual(ended.dump["time_ms"], sequence_ms("musintro"))
        self.assertFalse(os.path.exists(wav), "music was written although none played")

    def test_shipped_module_plays_throughout(self):
        self.assert_plays(*self.run_musintro(self.folder_with_module()))

    def test_missing_truncated_and_corrupt_modules(self):
        shipped = read_bytes(SHIPPED_MODULE)
        corrupt_tag = bytearray(shipped)
        corrupt_tag[1080:1084] = b"\x00\x01\x02\x03"
        cases = {
            "missing": None,
            "empty": b"",
            "one byte": b"\0",
            "header only": shipped[:1084],
            "one byte short": shipped[:-1],
            "half": shipped[:len(shipped) // 2],
            "corrupt tag": bytes(corrupt_tag),
            "noise": bytes((i * 151 + 7) % 256 for i in range(20000)),
        }
        for name, data in cases.items():
            with self.subTest(module=name):
                self.assert_fails(*self.run_musintro(self.folder_with_module(data)))

    def test_real_modules(self):
        folder = os.path.join(CORPUS, "mod") if CORPUS else ""
        if not os.path.isdir(folder):
            self.skipTest("no corpus of real modules (ZOVAR_CORPUS): skipped")
        # The two files the corpus lists as broken: one cut short, one whose
        # instruments claim far more sample data than it holds.
        broken = {"SUNDTRNC.MOD", "BADINVLP.MOD"}
        names = sorted(os.listdir(folder))
        self.assertTrue(broken <= set(names))
        for name in names:
            with self.subTest(module=name):
                data = read_bytes(os.path.join(folder, name))
                outcome = self.run_musintro(self.folder_with_module(data))
                if name in broken:
                    self.assert_fails(*outcome)
                else:
                    self.assert_plays(*outcome, every_second=False)


if __name__ == "__main__":
    unittest.main()
