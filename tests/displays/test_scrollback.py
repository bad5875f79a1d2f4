"""The scrollback on the real-time displays, as a person uses it: ombrisk
draws a file taller than the screen, and the mouse wheel and Shift+PgUp
show the rows that scrolled off the top, in the window (compared with the
headless tall snapshot's slice) and in a terminal (tmux); a key then
returns to the live screen and reaches the program."""
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from PIL import Image, ImageDraw

import zovar
from displays import Tmux, XServer, looks_like, missing_tools, picture_rect, wait_until

ESC = b"\x1b["
LINES = 60


def art():
    """60 numbered lines in changing colours, then "end": 36 rows scroll off
    an 80x25 screen."""
    out = b""
    for i in range(LINES):
        out += ESC + b"%d;3%dm" % (i % 2, 1 + i % 7) + b"line %02d " % i + b"\xdb" * (i % 40) + b"\r\n"
    return out + ESC + b"0mend"


def without_indicator(image, x=0, width=None):
    """The picture with the indicator's strip at its right edge blacked
    out: the tall snapshot has no indicator."""
    width = width or image.width
    image = image.copy()
    ImageDraw.Draw(image).rectangle((x + width * 712 // 720, 0, x + width, image.height), fill=(0, 0, 0))
    return image


def window_options():
    """The window at whole-factor scaling, the way the grabs are compared,
    asked for by name where the programs take --scale."""
    helped = subprocess.run([zovar.program("ombrisk"), "--help"], capture_output=True, text=True).stdout
    return ["--scale=integer"] if "--scale=" in helped else []


# tarquell's keys to its first information page with rows kept: in the
# ANSI artist's form Ctrl-J moves the input down a row, and on the bottom
# row scrolls the screen; Enter goes through the rest of the fields, the
# menu returns and its sixth entry opens the pages.
TARQUELL_KEPT_ROWS = "{Enter}" + "{Ctrl-J}" * 100 + "{Enter}" * 20 + "{Down}" * 5 + "{Enter}"


class Art(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sbd", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir)
        with open(os.path.join(self.dir, "ART.ZVR"), "wb") as f:
            f.write(art())

    def headless(self, keys, *options):
        return zovar.run("ombrisk", keys=keys, cwd=self.dir, options=["--idle-limit=50"] + list(options))


@unittest.skipIf(missing_tools(*XServer.TOOLS), "skipped: %s not installed" % ", ".join(missing_tools(*XServer.TOOLS)))
class WindowScrollback(Art):
    def test_the_wheel_and_shift_pgup_show_the_kept_rows_and_a_key_returns(self):
        tall_path = os.path.join(self.dir, "tall.png")
        r = self.headless("{Enter}", "--tall-snapshot=" + tall_path)
        kept = len(bytes.fromhex(r.dump["scrollback"])) // 160
        self.assertEqual(kept, LINES + 1 - 25)
        tall = Image.open(tall_path).convert("RGB")

        def slice_at(top):
            return without_indicator(tall.crop((0, top * 16, 720, top * 16 + 400)))

        browser_path = os.path.join(self.dir, "browser.png")
        self.headless("{Enter}x", "--snapshot=" + browser_path)
        browser = Image.open(browser_path).convert("RGB")

        xserver = XServer()
        self.addCleanup(xserver.close)
        dump = os.path.join(self.dir, "window.json")
        proc = subprocess.Popen([zovar.program("ombrisk"), "--display=window", "--keys=", "--dump=" + dump]
                                + window_options(),
                                cwd=self.dir, env=xserver.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = xserver.find_window("ombrisk", proc)
        grab_path = os.path.join(self.dir, "grab.png")

        def shows(expected):
            def close_enough(grab):
                x, _, w, _ = picture_rect(*grab.size)
                return looks_like(without_indicator(grab, x, w), expected)
            grab = xserver.grab_until(window, grab_path, close_enough)
            x, _, w, _ = picture_rect(*grab.size)
            self.assertTrue(looks_like(without_indicator(grab, x, w), expected))
            return grab

        xserver.type_keys(window, "Return")
        shows(slice_at(kept))
        # One notch of the wheel: three rows back.
        xserver.run("xdotool", "mousemove", "--window", window, "200", "200", "click", "4")
        grab = shows(slice_at(kept - 3))
        # The indicator: light at the right edge near the bottom, where the
        # view stands.
        x, y, w, h = picture_rect(*grab.size)
        self.assertGreater(min(grab.getpixel((x + w - 1, y + h - h // 4))), 0x90)
        self.assertLess(max(grab.getpixel((x + w - 1, y + 2))), 0x60)
        # Shift+PgUp: a screen further back.
        xserver.type_keys(window, "shift+Prior")
        shows(slice_at(kept - 3 - 25))
        # Shift+PgDn and the wheel towards the person come forward again.
        xserver.type_keys(window, "shift+Next")
        shows(slice_at(kept - 3))
        # Any other key: the live screen, and the key reaches ombrisk,
        # whose browser returns.
        xserver.type_keys(window, "x")
        shows(without_indicator(browser))
        xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 0)

    def test_shift_pgdn_reaches_the_program_while_nothing_is_kept(self):
        # The browser scrolls nothing off: Shift+PgDn is its PgDn, which
        # moves sixteen entries down.
        for i in range(20):
            open(os.path.join(self.dir, "F%02d.ZVR" % i), "wb").close()
        paged_path = os.path.join(self.dir, "paged.png")
        self.headless("{PgDn}", "--snapshot=" + paged_path)
        paged = Image.open(paged_path).convert("RGB")

        xserver = XServer()
        self.addCleanup(xserver.close)
        proc = subprocess.Popen([zovar.program("ombrisk"), "--display=window", "--keys="] + window_options(),
                                cwd=self.dir, env=xserver.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = xserver.find_window("ombrisk", proc)
        xserver.type_keys(window, "shift+Next")
        grab = xserver.grab_until(window, os.path.join(self.dir, "grab.png"), lambda g: looks_like(g, paged))
        self.assertTrue(looks_like(grab, paged))
        xserver.type_keys(window, "Escape")
        proc.wait(timeout=60)

    def test_shift_pgdn_on_the_live_view_reaches_the_program_while_rows_are_kept(self):
        # tarquell's first information page with rows kept from a form:
        # Shift+PgDn has nowhere to scroll to, and is the PgDn that turns
        # to the second page.
        page2_path = os.path.join(self.dir, "page2.png")
        zovar.run("tarquell", keys=TARQUELL_KEPT_ROWS + "{PgDn}", cwd=self.dir,
                  options=["--idle-limit=50", "--snapshot=" + page2_path])
        page2 = Image.open(page2_path).convert("RGB")
        page1_path = os.path.join(self.dir, "page1.png")
        zovar.run("tarquell", keys=TARQUELL_KEPT_ROWS, cwd=self.dir,
                  options=["--idle-limit=50", "--snapshot=" + page1_path])
        page1 = Image.open(page1_path).convert("RGB")
        self.assertGreater(len(bytes.fromhex(zovar.run("tarquell", keys=TARQUELL_KEPT_ROWS, cwd=self.dir,
                                                       options=["--idle-limit=50"]).dump["scrollback"])), 0)

        xserver = XServer()
        self.addCleanup(xserver.close)
        proc = subprocess.Popen([zovar.program("tarquell"), "--display=window", "--keys=" + TARQUELL_KEPT_ROWS],
                                cwd=self.dir, env=xserver.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = xserver.find_window("tarquell", proc)
        grab_path = os.path.join(self.dir, "grab.png")
        self.assertTrue(looks_like(xserver.grab_until(window, grab_path, lambda g: looks_like(g, page1)), page1))
        xserver.type_keys(window, "shift+Next")
        self.assertTrue(looks_like(xserver.grab_until(window, grab_path, lambda g: looks_like(g, page2)), page2))
        proc.kill()
        proc.wait(timeout=60)


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class TerminalScrollback(Art):
    def start(self, *options):
        self.tmux = Tmux(self.dir, " ".join([zovar.program("ombrisk"), "--display=terminal"] + list(options)),
                         cwd=self.dir)
        self.addCleanup(self.tmux.close)
        self.tmux.wait_for("Zovar")

    def first_line(self, text):
        return self.tmux.wait_for(lambda screen: screen.splitlines()[0].startswith(text), expected=repr(text))

    def mouse_reported(self):
        return self.tmux.run("display-message", "-p", "#{mouse_any_flag}#{mouse_standard_flag}").strip()

    def test_a_wheel_report_and_shift_pgup_show_the_kept_rows_and_a_key_returns(self):
        self.start()
        # The text screen shows: the terminal reports the mouse.
        self.assertTrue(wait_until(lambda: "1" in self.mouse_reported()))
        self.tmux.send("Enter")
        self.first_line("line 36")
        # A wheel report as a terminal sends it (SGR form, button 64: away).
        self.tmux.send("-H", *("%02x" % b for b in b"\x1b[<64;20;10M"))
        screen = self.first_line("line 33")
        # The indicator's thumb stands in the last column, low down.
        thumb = [i for i, line in enumerate(screen.splitlines()) if line.endswith("\u2590")]
        self.assertTrue(thumb and thumb[0] > 5 and thumb[-1] < 24, screen)
        self.tmux.send("S-PPage")
        self.first_line("line 08")
        self.tmux.send("S-NPage")
        self.first_line("line 33")
        self.tmux.send("-H", *("%02x" % b for b in b"\x1b[<65;20;10M"))
        self.first_line("line 36")
        # Back again, then a key: live, and the browser returns.
        self.tmux.send("S-PPage")
        self.first_line("line 11")
        self.tmux.send("x")
        self.first_line("Zovar")
        self.tmux.send("Escape")
        self.assertEqual(self.tmux.wait_for_exit(), 0)
        # The mouse reports are off once the program has gone.
        self.assertNotIn("1", self.mouse_reported())

    def test_shift_pgdn_reaches_the_program_while_nothing_is_kept(self):
        # The browser scrolls nothing off: Shift+PgDn is the browser's PgDn,
        # which moves from ART.ZVR sixteen entries down.
        names = ["F%02d.ZVR" % i for i in range(20)]
        for name in names:
            open(os.path.join(self.dir, name), "wb").close()
        self.start()
        self.tmux.send("S-NPage")
        self.tmux.wait_for(lambda screen: "F15.ZVR" in screen.splitlines()[4], expected="F15.ZVR on row 5")
        self.tmux.send("Escape")
        self.assertEqual(self.tmux.wait_for_exit(), 0)

    def test_shift_pgdn_on_the_live_view_reaches_the_program_while_rows_are_kept(self):
        # tarquell's first information page with rows kept from a form:
        # Shift+PgDn is the PgDn that turns to the second page.
        self.tmux = Tmux(self.dir, "%s --display=terminal '--keys=%s'" % (zovar.program("tarquell"), TARQUELL_KEPT_ROWS),
                         cwd=self.dir)
        self.addCleanup(self.tmux.close)
        self.tmux.wait_for("page 1 of 2")
        self.tmux.send("S-NPage")
        self.tmux.wait_for("page 2 of 2")
        # Shift+PgUp still looks back through the kept rows: the form's top
        # row, scrolled off, above the page.
        self.tmux.send("S-PPage")
        self.first_line("\u2552\u2550")

    def test_a_signal_that_ends_the_program_turns_the_mouse_reports_off(self):
        self.start()
        self.assertTrue(wait_until(lambda: "1" in self.mouse_reported()))
        shell = self.tmux.pane_pid()
        with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
            os.kill(int(f.read().split()[0]), signal.SIGTERM)
        self.assertEqual(self.tmux.wait_for_exit(), 128 + signal.SIGTERM)
        self.assertNotIn("1", self.mouse_reported())

    def test_the_picture_mode_turns_the_mouse_reports_off(self):
        self.start()
        self.assertTrue(wait_until(lambda: "1" in self.mouse_reported()))
        self.tmux.send("F3", "Right", "Right", "Enter", "Enter")
        self.assertTrue(wait_until(lambda: "1" not in self.mouse_reported()))
        self.tmux.send("x")
        self.assertTrue(wait_until(lambda: "1" in self.mouse_reported()))
        self.tmux.send("Escape")
        self.assertEqual(self.tmux.wait_for_exit(), 0)


if __name__ == "__main__":
    unittest.main()
