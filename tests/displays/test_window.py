"""The window display under a virtual X server: keys typed with xdotool
reach the program as a PC keyboard gives them, and the window shows what
the headless display's snapshot of the same keys shows."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image, ImageChops, ImageStat

import zovar

TOOLS = ("Xvfb", "xdotool", "import")
MISSING = [t for t in TOOLS if not shutil.which(t)]

# Keys typed with xdotool, the same keys as a key script, and what the
# probe lists for them (ascii/scan).
TYPED = "aB1!"
KEYS = ["Up", "F1", "F12", "ctrl+a", "alt+x", "Return", "BackSpace", "Tab"]
SCRIPT = "aB1!{Up}{F1}{F12}{Ctrl-A}{Alt-X}{Enter}{Backspace}{Tab}"
LISTED = "97/30 66/48 49/2 33/2 0/72 0/59 0/134 1/30 0/45 13/28 8/14 9/15"
# Keys no script can name.
MORE_KEYS = ["shift+Tab", "ctrl+Left", "ctrl+BackSpace", "KP_Add", "alt+1", "shift+F2", "ctrl+bracketright"]
MORE_LISTED = "0/15 0/115 127/14 43/78 0/120 0/85 29/27"


def picture_rect(width, height):
    """Where the window puts the 4:3 picture: whole multiples of 400 lines."""
    factor = min(height // 400, width * 3 // 4 // 400)
    h = 400 * factor
    w = (h * 4 + 1) // 3
    return ((width - w) // 2, (height - h) // 2, w, h)


def listed_keys(dump_path):
    """The probe's list of keys, from a dump."""
    with open(dump_path) as f:
        text = bytes.fromhex(json.load(f)["text"])
    return zovar.cp437(text[11 * 160:12 * 160:2]).rstrip()


@unittest.skipIf(MISSING, "skipped: %s not installed" % ", ".join(MISSING))
class WindowDisplayTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        self.addCleanup(self.stop_xvfb)
        self.env = dict(os.environ, DISPLAY=":" + number)

    def stop_xvfb(self):
        self.xvfb.terminate()
        self.xvfb.wait()

    def x(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30).stdout

    def start_probe(self, *options):
        proc = subprocess.Popen([zovar.program("display_probe"), "--display=window"] + list(options),
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = self.x("xdotool", "search", "--sync", "--name", "^display_probe$").split()[0]
        return proc, window

    def test_typed_keys_reach_the_program_and_the_window_shows_the_screen(self):
        snapshot = os.path.join(self.tmp.name, "window.png")
        grab = os.path.join(self.tmp.name, "grab.png")
        dump = os.path.join(self.tmp.name, "window.json")
        proc, window = self.start_probe("--snapshot=" + snapshot, "--dump=" + dump)
        self.x("xdotool", "windowfocus", "--sync", window)
        self.x("xdotool", "type", "--delay", "30", TYPED)
        self.x("xdotool", "key", "--delay", "30", *KEYS)
        time.sleep(1.0)
        self.x("import", "-window", window, grab)
        self.x("xdotool", "key", "Escape")
        proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 3)

        self.assertEqual(listed_keys(dump), LISTED)

        # The same keys typed headless give the same screen.
        headless_png = os.path.join(self.tmp.name, "headless.png")
        r = zovar.run("display_probe", keys=SCRIPT + "{Esc}", options=["--snapshot=" + headless_png])
        self.assertEqual(r.exit, 3)
        own = Image.open(headless_png).convert("RGB")
        self.assertEqual(own.size, (720, 400))
        self.assertEqual(own.tobytes(), Image.open(snapshot).convert("RGB").tobytes())

        # The window holds the picture scaled to 4:3: compare it with the
        # headless snapshot scaled the same way.
        window_image = Image.open(grab).convert("RGB")
        x, y, w, h = picture_rect(*window_image.size)
        picture = window_image.crop((x, y, x + w, y + h))
        expected = own.resize((720 * ((w + 719) // 720), h), Image.NEAREST).resize((w, h), Image.BILINEAR)
        difference = ImageStat.Stat(ImageChops.difference(picture, expected)).mean
        self.assertLess(max(difference), 4.0, difference)
        # Whole cells of solid colour come through exactly.
        for column, row in ((40, 5), (2, 20)):
            cx = x + int((column * 9 + 4.5) * w / 720)
            cy = y + int((row * 16 + 8) * h / 400)
            self.assertEqual(picture.getpixel((cx - x, cy - y)), own.getpixel((column * 9 + 4, row * 16 + 8)))

    def test_keys_with_shift_ctrl_and_alt(self):
        dump = os.path.join(self.tmp.name, "window.json")
        proc, window = self.start_probe("--dump=" + dump)
        self.x("xdotool", "windowfocus", "--sync", window)
        self.x("xdotool", "key", "--delay", "30", *MORE_KEYS)
        self.x("xdotool", "key", "Escape")
        proc.wait(timeout=30)
        self.assertEqual(listed_keys(dump), MORE_LISTED)

    def test_mode_13h_picture_fills_the_window_with_doubled_lines(self):
        proc, window = self.start_probe()
        self.x("xdotool", "windowfocus", "--sync", window)
        self.x("xdotool", "type", "g")
        time.sleep(1.0)
        grab = os.path.join(self.tmp.name, "grab.png")
        self.x("import", "-window", window, grab)
        self.x("xdotool", "key", "space", "Escape")
        proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 3)

        headless_png = os.path.join(self.tmp.name, "headless.png")
        r = zovar.run("display_probe", keys="g", options=["--snapshot=" + headless_png, "--idle-limit=10"])
        self.assertEqual(r.dump["mode"], 19)
        expected_small = Image.open(headless_png).convert("RGB")
        window_image = Image.open(grab).convert("RGB")
        x, y, w, h = picture_rect(*window_image.size)
        picture = window_image.crop((x, y, x + w, y + h))
        expected = expected_small.resize((320 * ((w + 319) // 320), h), Image.NEAREST).resize((w, h), Image.BILINEAR)
        difference = ImageStat.Stat(ImageChops.difference(picture, expected)).mean
        self.assertLess(max(difference), 4.0, difference)

    def test_a_resized_window_shows_the_picture_at_its_new_size(self):
        proc, window = self.start_probe()
        self.x("xdotool", "windowsize", "--sync", window, "900", "500")
        time.sleep(0.5)
        self.x("xdotool", "windowfocus", "--sync", window)
        self.x("xdotool", "type", "q")
        time.sleep(0.8)
        grab = os.path.join(self.tmp.name, "grab.png")
        self.x("import", "-window", window, grab)
        self.x("xdotool", "key", "Escape")
        proc.wait(timeout=30)

        headless_png = os.path.join(self.tmp.name, "headless.png")
        zovar.run("display_probe", keys="q{Esc}", options=["--snapshot=" + headless_png])
        window_image = Image.open(grab).convert("RGB")
        self.assertEqual(window_image.size, (900, 500))
        x, y, w, h = picture_rect(*window_image.size)
        self.assertEqual((x, y, w, h), (183, 50, 533, 400))
        self.assertEqual(window_image.getpixel((x - 1, 200)), (0, 0, 0))
        picture = window_image.crop((x, y, x + w, y + h))
        expected = Image.open(headless_png).convert("RGB").resize((w, h), Image.BILINEAR)
        difference = ImageStat.Stat(ImageChops.difference(picture, expected)).mean
        self.assertLess(max(difference), 8.0, difference)

    def test_ctrl_break_ends_the_program_as_a_console_break(self):
        proc, window = self.start_probe()
        self.x("xdotool", "windowfocus", "--sync", window)
        self.x("xdotool", "key", "ctrl+Pause")
        proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 255)


if __name__ == "__main__":
    unittest.main()
