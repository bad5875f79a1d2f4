"""The window display under a virtual X server: keys typed with xdotool
reach the program as a PC keyboard gives them, and the window shows what
the headless display's snapshot of the same keys shows."""
import glob
import json
import os
import subprocess
import tempfile
import unittest

from PIL import Image

import zovar
from displays import XServer, difference, missing_tools, picture_rect, wait_until

MISSING = missing_tools(*XServer.TOOLS)

# Keys typed with xdotool, the same keys as a key script, and what the
# probe lists for them (ascii/scan).
TYPED = "aB1!"
KEYS = ["Up", "F1", "F12", "ctrl+a", "alt+x", "Return", "BackSpace", "Tab"]
SCRIPT = "aB1!{Up}{F1}{F12}{Ctrl-A}{Alt-X}{Enter}{Backspace}{Tab}"
LISTED = "97/30 66/48 49/2 33/2 0/72 0/59 0/134 1/30 0/45 13/28 8/14 9/15"
# Keys no script can name.
MORE_KEYS = ["shift+Tab", "ctrl+Left", "ctrl+BackSpace", "KP_Add", "alt+1", "shift+F2", "ctrl+bracketright"]
MORE_LISTED = "0/15 0/115 127/14 43/78 0/120 0/85 29/27"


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
        self.xserver = XServer()
        self.addCleanup(self.xserver.close)

    def x(self, *command):
        return self.xserver.run(*command)

    def start_probe(self, *options):
        # The keys typed into the window drive the run; the empty script
        # marks it as scripted, so the window closes as soon as the probe
        # ends instead of holding its last screen for a key.
        proc = subprocess.Popen([zovar.program("display_probe"), "--display=window", "--keys="] + list(options),
                                env=self.xserver.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, self.xserver.find_window("display_probe", proc)

    def grab_until(self, window, close_enough):
        return self.xserver.grab_until(window, os.path.join(self.tmp.name, "grab.png"), close_enough)

    def test_typed_keys_reach_the_program_and_the_window_shows_the_screen(self):
        # The same keys typed headless give the screen the window must show.
        headless_png = os.path.join(self.tmp.name, "headless.png")
        r = zovar.run("display_probe", keys=SCRIPT + "{Esc}", options=["--snapshot=" + headless_png])
        self.assertEqual(r.exit, 3)
        own = Image.open(headless_png).convert("RGB")
        self.assertEqual(own.size, (720, 400))

        snapshot = os.path.join(self.tmp.name, "window.png")
        dump = os.path.join(self.tmp.name, "window.json")
        proc, window = self.start_probe("--snapshot=" + snapshot, "--dump=" + dump)
        self.xserver.type_text(window, TYPED)
        self.xserver.type_keys(window, *KEYS)
        # The window holds the picture scaled to 4:3: compare it with the
        # headless snapshot scaled the same way.
        window_image = self.grab_until(window, lambda grab: max(difference(grab, own)) < 4.0)
        self.xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 3)
        self.assertEqual(listed_keys(dump), LISTED)
        self.assertEqual(own.tobytes(), Image.open(snapshot).convert("RGB").tobytes())
        self.assertLess(max(difference(window_image, own)), 4.0)
        # Whole cells of solid colour come through exactly.
        x, y, w, h = picture_rect(*window_image.size)
        for column, row in ((40, 5), (2, 20)):
            cx = x + int((column * 9 + 4.5) * w / 720)
            cy = y + int((row * 16 + 8) * h / 400)
            self.assertEqual(window_image.getpixel((cx, cy)), own.getpixel((column * 9 + 4, row * 16 + 8)))

    def test_keys_with_shift_ctrl_and_alt(self):
        dump = os.path.join(self.tmp.name, "window.json")
        proc, window = self.start_probe("--dump=" + dump)
        self.xserver.type_keys(window, *MORE_KEYS)
        self.xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        self.assertEqual(listed_keys(dump), MORE_LISTED)

    def test_mode_13h_picture_fills_the_window_with_doubled_lines(self):
        headless_png = os.path.join(self.tmp.name, "headless.png")
        r = zovar.run("display_probe", keys="g", options=["--snapshot=" + headless_png, "--idle-limit=10"])
        self.assertEqual(r.dump["mode"], 19)
        expected = Image.open(headless_png).convert("RGB")

        proc, window = self.start_probe()
        self.xserver.type_text(window, "g")
        window_image = self.grab_until(window, lambda grab: max(difference(grab, expected)) < 4.0)
        self.xserver.type_keys(window, "space", "Escape")
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 3)
        self.assertLess(max(difference(window_image, expected)), 4.0)

    def test_a_resized_window_shows_the_picture_at_its_new_size(self):
        headless_png = os.path.join(self.tmp.name, "headless.png")
        zovar.run("display_probe", keys="q{Esc}", options=["--snapshot=" + headless_png])
        expected = Image.open(headless_png).convert("RGB")

        proc, window = self.start_probe()
        self.x("xdotool", "windowsize", "--sync", window, "900", "500")
        self.xserver.type_text(window, "q")

        def redrawn(grab):
            return grab.size == (900, 500) and max(difference(grab, expected, smooth=True)) < 8.0
        window_image = self.grab_until(window, redrawn)
        self.xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        self.assertEqual(window_image.size, (900, 500))
        x, y, w, h = picture_rect(*window_image.size)
        self.assertEqual((x, y, w, h), (183, 50, 533, 400))
        self.assertEqual(window_image.getpixel((x - 1, 200)), (0, 0, 0))
        self.assertLess(max(difference(window_image, expected, smooth=True)), 8.0)

    def test_ctrl_break_ends_the_program_as_a_console_break(self):
        proc, window = self.start_probe()
        self.xserver.type_keys(window, "ctrl+Pause")
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 255)


def kms_device():
    """True when a KMS display device can be opened: SDL then finds a screen
    to show a window on without any desktop."""
    return any(os.access(card, os.R_OK | os.W_OK) for card in glob.glob("/dev/dri/card*"))


class NoDesktopTest(unittest.TestCase):
    """Where no desktop answers, SDL falls back on a driver that shows
    nothing; no window may open there unless SDL_VIDEODRIVER asks for it."""

    def setUp(self):
        if kms_device():
            self.skipTest("skipped: a KMS display device gives SDL a screen without a desktop")
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def environment(self, **settings):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
        # A runtime folder of its own, so the Wayland library finds none
        # quietly, as on a desktop machine.
        env["XDG_RUNTIME_DIR"] = self.tmp.name
        # In the sanitizer build the leak checker's note on the desktop bus
        # library it was told to overlook would add lines to the message.
        if env.get("LSAN_OPTIONS"):
            env["LSAN_OPTIONS"] += ":print_suppressions=0"
        env.update(settings)
        return env

    def run_probe(self, env, *options, wait_ms=300):
        dump = os.path.join(self.tmp.name, "dump.json")
        proc = subprocess.run([zovar.program("display_probe"), "--keys={wait:%d}{Esc}" % wait_ms, "--dump=" + dump]
                              + list(options), env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=60)
        return proc, dump

    def test_a_window_asked_for_with_no_desktop_is_refused(self):
        for settings in ({}, {"DISPLAY": ":999"}, {"WAYLAND_DISPLAY": "no-such-wayland"},
                         {"DISPLAY": ":999", "WAYLAND_DISPLAY": "no-such-wayland"}):
            with self.subTest(**settings):
                proc, dump = self.run_probe(self.environment(**settings), "--display=window")
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stderr, "display_probe: no desktop to open a window on: try --display=terminal\n")
                self.assertFalse(os.path.exists(dump), "the run never started")

    def test_the_automatic_choice_opens_no_window_that_nobody_sees(self):
        # With standard input and output no terminal, the choice after the
        # window is the headless display, whose clock jumps over the wait
        # at once: a run on the real clock could not end within the
        # minute's timeout.
        for settings in ({}, {"DISPLAY": ":999"}, {"WAYLAND_DISPLAY": "no-such-wayland"}):
            with self.subTest(**settings):
                proc, dump = self.run_probe(self.environment(**settings), wait_ms=120000)
                self.assertEqual(proc.returncode, 3, proc.stderr)
                with open(dump) as f:
                    self.assertEqual(json.load(f)["time_ms"], 120000)

    def test_a_driver_that_shows_nothing_serves_when_asked_for(self):
        for driver in ("dummy", "offscreen"):
            with self.subTest(driver=driver):
                env = self.environment(SDL_VIDEODRIVER=driver, DISPLAY=":999")
                if driver == "offscreen" and env.get("LSAN_OPTIONS"):
                    # The GL libraries the offscreen driver loads keep what
                    # they allocate, in modules unloaded before the check.
                    env["LSAN_OPTIONS"] += ":detect_leaks=0"
                proc, dump = self.run_probe(env, "--display=window")
                self.assertEqual(proc.returncode, 3, proc.stderr)
                self.assertTrue(os.path.exists(dump))


if __name__ == "__main__":
    unittest.main()
