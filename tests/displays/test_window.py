"""The window display under a virtual X server: keys typed with xdotool
reach the program as a PC keyboard gives them, and the window shows what
the headless display's snapshot of the same keys shows."""
import glob
import json
import math
import os
import resource
import shutil
import signal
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
            return grab.size == (900, 500) and max(difference(grab, expected)) < 4.0
        window_image = self.grab_until(window, redrawn)
        self.xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        self.assertEqual(window_image.size, (900, 500))
        x, y, w, h = picture_rect(*window_image.size)
        self.assertEqual((x, y, w, h), (116, 0, 667, 500))
        self.assertEqual(window_image.getpixel((x - 1, 200)), (0, 0, 0))
        self.assertLess(max(difference(window_image, expected)), 4.0)

    def test_scale_modes_place_the_picture(self):
        expected = self.start_headless_screen()
        for scale, rect in (("integer", (183, 50, 533, 400)), ("stretch", (0, 0, 900, 500)),
                            ("fit", (116, 0, 667, 500))):
            with self.subTest(scale=scale):
                proc, window = self.start_probe("--scale=" + scale)
                self.x("xdotool", "windowsize", "--sync", window, "900", "500")
                shown = self.grab_until(window, lambda g: g.size == (900, 500)
                                        and max(difference(g, expected, rect)) < 4.0)
                self.xserver.type_keys(window, "Escape")
                proc.wait(timeout=60)
                self.assertLess(max(difference(shown, expected, rect)), 4.0)
                if rect[0] > 0:
                    self.assertEqual(shown.getpixel((rect[0] - 1, 250)), (0, 0, 0))
                if rect[1] > 0:
                    self.assertEqual(shown.getpixel((450, rect[1] - 1)), (0, 0, 0))

    def start_headless_screen(self):
        headless_png = os.path.join(self.tmp.name, "headless.png")
        zovar.run("display_probe", keys="{Esc}", options=["--snapshot=" + headless_png])
        return Image.open(headless_png).convert("RGB")

    def test_ctrl_break_ends_the_program_as_a_console_break(self):
        proc, window = self.start_probe()
        self.xserver.type_keys(window, "ctrl+Pause")
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 255)


@unittest.skipIf(MISSING, "skipped: %s not installed" % ", ".join(MISSING))
class LostDesktopTest(unittest.TestCase):
    """The X server going under a running program (the session ends) ends
    it as a closed window does, with its outputs written."""

    # Seconds the program may take to end once its server is gone: it hangs
    # for good when it waits on the dead connection.
    END_TIMEOUT = 30

    def run_until_the_server_dies(self, program, arguments, signal_after=None, signal_first=False):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        xserver = XServer()
        self.addCleanup(xserver.close)
        dump = os.path.join(tmp.name, "run.json")
        env = dict(xserver.env)
        # In the sanitizer build the leak checker's note on the desktop bus
        # library it was told to overlook would add lines to the message.
        if env.get("LSAN_OPTIONS"):
            env["LSAN_OPTIONS"] += ":print_suppressions=0"
        proc = subprocess.Popen([zovar.program(program), "--display=window", "--dump=" + dump] + arguments,
                                cwd=tmp.name, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        xserver.find_window(program, proc)
        if signal_first:
            # The server stops answering before the signal comes, and goes
            # after it: the run may end before anything tells it of the
            # loss, and then closes a window whose desktop is gone.
            xserver.proc.send_signal(signal.SIGSTOP)
            proc.send_signal(signal_after)
        xserver.proc.kill()
        xserver.proc.wait()
        if signal_after is not None and not signal_first:
            proc.send_signal(signal_after)
        try:
            _, errors = proc.communicate(timeout=self.END_TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            self.fail("%s still runs %d s after its X server died" % (program, self.END_TIMEOUT))
        return proc.returncode, errors, dump

    def test_the_program_ends_as_a_closed_window_and_writes_its_dump(self):
        cases = (
            # The probe waits for a key, its word blinking.
            ("display_probe", ["--keys="], None, False, (255,)),
            # The probe in one long delay.
            ("display_probe", ["--keys=", "pause"], None, False, (255,)),
            # Tarquell drawing its opening.
            ("tarquell", [], None, False, (255,)),
            # A kill as the session ends comes with it; either ends the run.
            ("display_probe", ["--keys="], signal.SIGTERM, False, (255, 128 + signal.SIGTERM)),
            # The kill taken first: the window the run closes has lost its
            # desktop all the same.
            ("display_probe", ["--keys="], signal.SIGTERM, True, (255, 128 + signal.SIGTERM)),
        )
        for program, arguments, signal_after, signal_first, statuses in cases:
            with self.subTest(program=program, arguments=arguments, signal=signal_after, signal_first=signal_first):
                status, errors, dump = self.run_until_the_server_dies(program, arguments, signal_after,
                                                                      signal_first)
                self.assertIn(status, statuses, errors)
                lines = errors.strip().splitlines()
                self.assertEqual(len(lines), 1, errors)
                self.assertIn("the connection to the desktop was lost", lines[0])
                with open(dump) as f:
                    self.assertIn("text", json.load(f))


def stroke_runs(line):
    """The runs of bright dots (red above 128) along a line of RGB dots:
    (start, width) each."""
    runs, start = [], None
    for x, (r, _, _) in enumerate(line + [(0, 0, 0)]):
        if r > 128 and start is None:
            start = x
        elif r <= 128 and start is not None:
            runs.append((start, x - start))
            start = None
    return runs


@unittest.skipIf(MISSING, "skipped: %s not installed" % ", ".join(MISSING))
class ScreenSizesTest(unittest.TestCase):
    """The window on the screens people have: it opens at the largest whole
    factor when that fills two thirds of the screen's height, else at 4:3
    in 15/16 of it, and once sized to the whole screen (there is no window
    manager to maximise it) the fit scaling fills the screen's height at
    4:3 with the headless picture resampled."""

    # The screen, the scale option and the size the window opens at.
    # 1920x1080: two factors, 800 lines, fill more than 720 (two thirds).
    # 1366x768 and 1024x768: one factor, 400 lines, fills less than 512;
    # 15/16 of 768 is 720, and 960 (720 at 4:3) is within 15/16 of both
    # widths (1280, 960).
    SCREENS = [((1366, 768), "fit", (960, 720)), ((1920, 1080), "fit", (1067, 800)),
               ((1024, 768), "fit", (960, 720)), ((1366, 768), "integer", (533, 400))]

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.headless = os.path.join(self.tmp.name, "headless.png")
        r = zovar.run("display_probe", keys="{Esc}", options=["--snapshot=" + self.headless])
        self.assertEqual(r.exit, 3)
        self.own = Image.open(self.headless).convert("RGB")

    def start(self, xserver, *options):
        proc = subprocess.Popen([zovar.program("display_probe"), "--display=window", "--keys="] + list(options),
                                env=xserver.env, cwd=self.tmp.name, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, xserver.find_window("display_probe", proc)

    def geometry(self, xserver, window):
        shown = xserver.run("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in shown.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def test_the_window_opens_at_a_whole_factor_or_at_four_by_three_in_the_screen(self):
        grab = os.path.join(self.tmp.name, "grab.png")
        for (width, height), scale, opening in self.SCREENS:
            with self.subTest(screen="%dx%d" % (width, height), scale=scale):
                xserver = XServer("%dx%dx24" % (width, height))
                self.addCleanup(xserver.close)
                proc, window = self.start(xserver, "--scale=" + scale)
                self.assertEqual(self.geometry(xserver, window), opening)
                # The picture fills the window, drawn by the sharp scaler.
                rect = (0, 0) + opening
                shown = xserver.grab_until(window, grab, lambda g: max(difference(g, self.own, rect)) < 4.0)
                xserver.type_keys(window, "Escape")
                proc.wait(timeout=60)
                self.assertEqual(shown.size, opening)
                self.assertLess(max(difference(shown, self.own, rect)), 4.0)

    def test_the_picture_fills_the_screens_height_at_four_by_three(self):
        grab = os.path.join(self.tmp.name, "grab.png")
        for (width, height), scale, _ in self.SCREENS:
            if scale != "fit":
                continue
            with self.subTest(screen="%dx%d" % (width, height)):
                xserver = XServer("%dx%dx24" % (width, height))
                self.addCleanup(xserver.close)
                proc, window = self.start(xserver)
                # As a window manager maximises it: the whole screen.
                xserver.run("xdotool", "windowmove", "--sync", window, "0", "0")
                xserver.run("xdotool", "windowsize", "--sync", window, str(width), str(height))
                w, h = (height * 4 + 1) // 3, height
                rect = ((width - w) // 2, 0, w, h)
                shown = xserver.grab_until(window, grab, lambda g: g.size == (width, height)
                                           and max(difference(g, self.own, rect)) < 4.0)
                xserver.type_keys(window, "Escape")
                proc.wait(timeout=60)
                self.assertEqual(shown.size, (width, height))
                # The picture is the headless one resampled; beside it, black.
                measured = max(difference(shown, self.own, rect))
                print("%dx%d: mean difference %.2f" % (width, height, measured))
                self.assertLess(measured, 1.5)
                x = rect[0]
                if x > 0:
                    self.assertEqual(shown.getpixel((x - 1, height // 2)), (0, 0, 0))
                # The frame's blue ground reaches the top line.
                self.assertGreater(shown.getpixel((x + w // 2, 2))[2], 100)
                self.check_strokes(shown, rect)

    def check_strokes(self, shown, rect):
        # Along the middle of the probe's title (yellow on blue), each
        # stroke of the letters weighs its width in the 720-dot picture
        # times the scale: none comes out a dot thinner or thicker than
        # another of the same width.
        x, y, w, h = rect
        scale = w / 720
        source_y = 6 * 16 + 7
        own_line = [self.own.getpixel((i, source_y)) for i in range(720)]
        # A screen line that lies wholly in that picture line.
        screen_y = y + math.ceil(source_y * h / 400)
        self.assertLessEqual((screen_y - y + 1) * 400 / h, source_y + 1)
        screen_line = [shown.getpixel((x + i, screen_y)) for i in range(w)]
        runs = [run for run in stroke_runs(own_line) if 29 * 9 <= run[0] < 52 * 9]
        # Strokes with two dark dots or more on each side: no screen dot
        # takes from two of them.
        alone = [runs[i] for i in range(1, len(runs) - 1)
                 if runs[i][0] - sum(runs[i - 1]) >= 2 and runs[i + 1][0] - sum(runs[i]) >= 2]
        self.assertGreater(len(alone), 10)
        for start, width in alone:
            first, last = math.floor(start * scale), math.ceil((start + width) * scale)
            weight = sum(screen_line[i][0] / 255 for i in range(first, last))
            self.assertAlmostEqual(weight, width * scale, delta=0.1,
                                   msg="stroke at %d, %d dots wide" % (start, width))

    def test_alt_enter_shows_the_whole_picture_and_twice_gives_it_back_exactly(self):
        # (the desktop, the window's size at full screen)
        desktops = [
            # No window manager: the window covers the screen itself.
            ("no window manager", (1366, 768)),
            # The root window says full screen is kept, but nothing grants
            # it: the window stays as it was, whatever SDL takes for done.
            ("full screen claimed, never granted", (960, 720)),
        ]
        grab = os.path.join(self.tmp.name, "grab.png")
        for desktop, full_size in desktops:
            with self.subTest(desktop=desktop):
                xserver = XServer("1366x768x24")
                self.addCleanup(xserver.close)
                if full_size != xserver.screen:
                    if missing_tools("xprop"):
                        self.skipTest("skipped: xprop not installed")
                    xserver.run("xprop", "-root", "-f", "_NET_SUPPORTED", "32a", "-set", "_NET_SUPPORTED",
                                "_NET_WM_STATE_FULLSCREEN")
                proc, window = self.start(xserver)
                before = xserver.grab_until(window, grab, lambda g: max(difference(g, self.own)) < 1.5)
                self.assertEqual(before.size, (960, 720))
                xserver.type_keys(window, "alt+Return")
                # The whole picture, at 4:3 in what shows of the window.
                full = xserver.grab_until(window, grab, lambda g: g.size == full_size
                                          and max(difference(g, self.own)) < 1.5)
                self.assertEqual(full.size, full_size)
                self.assertEqual(self.geometry(xserver, window), full_size)
                self.assertLess(max(difference(full, self.own)), 1.5)
                xserver.type_keys(window, "alt+Return")
                after = xserver.grab_until(window, grab, lambda g: g.size == before.size
                                           and g.tobytes() == before.tobytes())
                xserver.type_keys(window, "Escape")
                proc.wait(timeout=60)
                self.assertEqual(after.size, before.size)
                self.assertEqual(after.tobytes(), before.tobytes())

    def title(self, xserver, window, expected):
        """Waits until the window's title is `expected`; true when it was."""
        return wait_until(lambda: xserver.run("xdotool", "getwindowname", window).strip() == expected)

    def test_ctrl_f5_takes_a_numbered_screenshot_and_says_so(self):
        xserver = XServer("1024x768x24")
        self.addCleanup(xserver.close)
        dump = os.path.join(self.tmp.name, "dump.json")
        # Relative names are the start directory's, wherever the program is.
        proc, window = self.start(xserver, "--dump=dump.json")
        grab = os.path.join(self.tmp.name, "grab.png")
        shown = xserver.grab_until(window, grab, lambda g: max(difference(g, self.own)) < 1.5)
        self.assertEqual(shown.size, (960, 720))
        for number in (1, 2):
            xserver.type_keys(window, "ctrl+F5")
            name = "display_probe-%03d.png" % number
            self.assertTrue(self.title(xserver, window, "display_probe (screenshot %s)" % name),
                            "the title never named " + name)
            path = os.path.join(self.tmp.name, name)
            self.assertTrue(wait_until(lambda: os.path.exists(path)))
            # The picture as the window shows it, dot for dot.
            self.assertEqual(Image.open(path).convert("RGB").tobytes(), shown.tobytes())
        # The title goes back to the program's name.
        self.assertTrue(wait_until(lambda: xserver.run("xdotool", "search", "--name", "^display_probe$").split(),
                                   timeout=20))
        xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        # The program saw no key.
        self.assertEqual(listed_keys(dump), "")

    def test_a_screenshot_is_the_picture_at_the_windows_size_then(self):
        xserver = XServer("1024x768x24")
        self.addCleanup(xserver.close)
        # (the window's size, the picture's area in it) in each scaling
        cases = [("fit", (900, 500), (116, 0, 667, 500)), ("integer", (700, 500), (83, 50, 533, 400)),
                 ("stretch", (700, 600), (0, 0, 700, 600)), ("fit", (640, 700), (0, 110, 640, 480))]
        grab = os.path.join(self.tmp.name, "grab.png")
        for number, (scale, size, rect) in enumerate(cases, 1):
            with self.subTest(scale=scale, size=size):
                proc, window = self.start(xserver, "--scale=" + scale)
                xserver.run("xdotool", "windowsize", "--sync", window, *map(str, size))
                x, y, w, h = rect
                shown = xserver.grab_until(window, grab, lambda g: g.size == size
                                           and max(difference(g, self.own, rect)) < 4.0)
                xserver.type_keys(window, "ctrl+F5")
                name = "display_probe-%03d.png" % number
                self.assertTrue(self.title(xserver, window, "display_probe (screenshot %s)" % name))
                xserver.type_keys(window, "Escape")
                proc.wait(timeout=60)
                shot = Image.open(os.path.join(self.tmp.name, name)).convert("RGB")
                self.assertEqual(shot.size, (w, h))
                self.assertEqual(shot.tobytes(), shown.crop((x, y, x + w, y + h)).tobytes())

    def test_a_screenshot_the_disk_will_not_take_leaves_no_file_and_its_number_free(self):
        xserver = XServer("1024x768x24")
        self.addCleanup(xserver.close)
        proc, window = self.start(xserver)
        grab = os.path.join(self.tmp.name, "grab.png")
        shown = xserver.grab_until(window, grab, lambda g: max(difference(g, self.own)) < 1.5)
        before = sorted(os.listdir(self.tmp.name))
        # Past a file-size limit a write fails as on a full disk.
        resource.prlimit(proc.pid, resource.RLIMIT_FSIZE, (1024, resource.RLIM_INFINITY))
        xserver.type_keys(window, "ctrl+F5")
        self.assertTrue(self.title(xserver, window, "display_probe (no screenshot: File too large)"),
                        "the title never said the screenshot failed")
        self.assertEqual(sorted(os.listdir(self.tmp.name)), before)
        resource.prlimit(proc.pid, resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        xserver.type_keys(window, "ctrl+F5")
        name = "display_probe-001.png"
        self.assertTrue(self.title(xserver, window, "display_probe (screenshot %s)" % name),
                        "the title never named " + name)
        self.assertEqual(sorted(os.listdir(self.tmp.name)), sorted(before + [name]))
        self.assertEqual(Image.open(os.path.join(self.tmp.name, name)).convert("RGB").tobytes(), shown.tobytes())
        xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)

    def read_only_directory(self):
        """A directory nobody may create files in, root included: root may
        write in any folder whatever its permissions, but not in a process's
        folder in /proc.  Anyone else gets a folder without write permission."""
        if os.geteuid() != 0:
            folder = os.path.join(self.tmp.name, "read-only")
            os.mkdir(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
        else:
            folder = "/proc/self"
        self.assertFalse(os.access(folder, os.W_OK), folder + " takes files")
        return folder

    def test_from_a_read_only_start_directory_the_screenshot_goes_to_the_pictures_folder(self):
        home = os.path.join(self.tmp.name, "home")
        config = os.path.join(self.tmp.name, "config")
        os.makedirs(os.path.join(home, ".config"))
        os.makedirs(os.path.join(home, "Bilder"))
        os.makedirs(os.path.join(home, "Elsewhere"))
        os.makedirs(config)
        own_file = os.path.join(home, ".config", "user-dirs.dirs")
        with open(own_file, "w") as f:
            f.write('XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_PICTURES_DIR="$HOME/Bilder"\n')
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_PICTURES_DIR="$HOME/Elsewhere"\n')
        # (the environment's XDG_CONFIG_HOME, whether ~/.config has the file,
        # the folder the screenshot goes to)
        cases = [(None, True, os.path.join(home, "Bilder")),
                 (config, True, os.path.join(home, "Elsewhere")),
                 (None, False, home)]
        start = self.read_only_directory()
        xserver = XServer("1366x768x24")
        self.addCleanup(xserver.close)
        grab = os.path.join(self.tmp.name, "grab.png")
        for config_home, has_file, folder in cases:
            with self.subTest(config_home=config_home, has_file=has_file):
                if not has_file:
                    os.rename(own_file, own_file + ".away")
                    self.addCleanup(os.rename, own_file + ".away", own_file)
                env = dict(xserver.env, HOME=home)
                env.pop("XDG_CONFIG_HOME", None)
                env.pop("XDG_PICTURES_DIR", None)
                if config_home:
                    env["XDG_CONFIG_HOME"] = config_home
                if shutil.which("xdg-user-dir"):
                    # The folder is the one xdg-user-dir names.
                    named = subprocess.run(["xdg-user-dir", "PICTURES"], env=env, capture_output=True, text=True)
                    self.assertEqual(named.stdout.strip(), folder.rstrip("/"))
                proc = subprocess.Popen([zovar.program("display_probe"), "--display=window", "--keys="], env=env,
                                        cwd=start, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(lambda proc=proc: proc.poll() is None and proc.kill())
                window = xserver.find_window("display_probe", proc)
                shown = xserver.grab_until(window, grab, lambda g: max(difference(g, self.own)) < 1.5)
                before = set(os.listdir(folder))
                xserver.type_keys(window, "ctrl+F5")
                path = os.path.join(folder, "display_probe-001.png")
                self.assertTrue(self.title(xserver, window, "display_probe (screenshot %s)" % path),
                                "the title never named " + path)
                xserver.type_keys(window, "Escape")
                proc.wait(timeout=60)
                self.assertEqual(set(os.listdir(folder)) - before, {"display_probe-001.png"})
                shot = Image.open(path).convert("RGB")
                # At 4:3, as the window showed it.
                self.assertEqual(shot.size, (960, 720))
                self.assertEqual(shot.tobytes(), shown.tobytes())
                os.remove(path)


# openbox with one key of its own: Super+F toggles the focused window's
# full screen, as a window manager's key or menu does behind the
# program's back.
OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-f"><action name="ToggleFullscreen"/></keybind>
  </keyboard>
</openbox_config>
"""
MISSING_WM = missing_tools(*XServer.TOOLS, "openbox", "xprop")


@unittest.skipIf(MISSING_WM, "skipped: %s not installed" % ", ".join(MISSING_WM))
class FullScreenUnderOpenboxTest(unittest.TestCase):
    """Alt+Enter under a window manager flips what the window is: full
    screen or not as the window manager holds it, even when the window
    manager changed it by itself, and over many presses in a row; on a
    laptop's screen the window opens at 4:3 in 15/16 of it, and full screen
    shows the whole picture."""

    # Presses in a row; the count is even, so the window ends as it began.
    PRESSES = 40

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def start_openbox(self, screen):
        self.xserver = XServer(screen)
        self.addCleanup(self.xserver.close)
        config = os.path.join(self.tmp.name, "rc.xml")
        with open(config, "w") as f:
            f.write(OPENBOX_CONFIG)
        openbox = subprocess.Popen(["openbox", "--config-file", config], env=self.xserver.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (openbox.terminate(), openbox.wait()))
        managing = wait_until(lambda: "window id" in self.xserver.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        self.assertTrue(managing, "openbox did not start")

    def full_screen(self, window):
        return "_NET_WM_STATE_FULLSCREEN" in self.xserver.run("xprop", "-id", window, "_NET_WM_STATE")

    def expect(self, window, full, step):
        shown = wait_until(lambda: self.full_screen(window) == full)
        self.assertTrue(shown, "after %s the window is %s" % (step, "windowed" if full else "full screen"))

    def start_probe(self):
        proc = subprocess.Popen([zovar.program("display_probe"), "--display=window", "--keys="],
                                env=self.xserver.env, cwd=self.tmp.name, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, self.xserver.find_window("display_probe", proc)

    def test_on_a_laptops_screen_full_screen_shows_the_whole_picture_and_back_exactly(self):
        self.start_openbox("1366x768x24")
        own_png = os.path.join(self.tmp.name, "headless.png")
        zovar.run("display_probe", keys="{Esc}", options=["--snapshot=" + own_png])
        own = Image.open(own_png).convert("RGB")
        proc, window = self.start_probe()
        grab = os.path.join(self.tmp.name, "grab.png")
        before = self.xserver.grab_until(window, grab, lambda g: max(difference(g, own)) < 1.5)
        # 960x720, as without a window manager, give or take what the
        # window manager's frame takes of the screen.
        self.assertLessEqual(abs(before.width - 960), 8, before.size)
        self.assertLessEqual(abs(before.height - 720), 8, before.size)
        self.assertLess(max(difference(before, own)), 1.5)
        self.xserver.type_keys(window, "alt+Return")
        self.expect(window, True, "Alt+Enter")
        full = self.xserver.grab_until(window, grab, lambda g: g.size == (1366, 768)
                                       and max(difference(g, own)) < 1.5)
        self.assertEqual(full.size, (1366, 768))
        self.assertLess(max(difference(full, own)), 1.5)
        self.xserver.type_keys(window, "alt+Return")
        self.expect(window, False, "Alt+Enter twice")
        after = self.xserver.grab_until(window, grab, lambda g: g.size == before.size
                                        and g.tobytes() == before.tobytes())
        self.xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        self.assertEqual(after.size, before.size)
        self.assertEqual(after.tobytes(), before.tobytes())

    def test_alt_enter_follows_what_the_window_is(self):
        self.start_openbox("1280x1024x24")
        proc = subprocess.Popen([zovar.program("display_probe"), "--display=window", "--keys="],
                                env=self.xserver.env, cwd=self.tmp.name, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = self.xserver.find_window("display_probe", proc)
        self.expect(window, False, "opening")
        # (the key, whose it is, full screen after it)
        steps = [("super+f", "the window manager's", True), ("alt+Return", "the program's", False),
                 ("alt+Return", "the program's", True), ("super+f", "the window manager's", False),
                 ("alt+Return", "the program's", True), ("alt+Return", "the program's", False)]
        for number, (key, whose, full) in enumerate(steps, 1):
            self.xserver.type_keys(window, key)
            self.expect(window, full, "step %d, %s %s" % (number, whose, key))
        # Many presses in a row, faster than the window manager answers
        # each; Ctrl+F5 after them names its screenshot in the title once
        # the program has taken every press before it.
        self.xserver.focus(window)
        self.xserver.run("xdotool", "key", "--delay", "20", *(["alt+Return"] * self.PRESSES), "ctrl+F5")
        titled = wait_until(lambda: self.xserver.run("xdotool", "search", "--name",
                                                     r"^display_probe \(screenshot ").split())
        self.assertTrue(titled, "the program never took the presses")
        self.expect(window, False, "%d presses in a row" % self.PRESSES)
        self.xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 3)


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
