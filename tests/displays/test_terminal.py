"""The terminal display inside tmux: keys sent with send-keys reach the
program as PC keys, the screen shows the text in its colours, and the
terminal is given back as it was however the program ends."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import zovar

LISTED = "97/30 66/48 49/2 33/2 0/72 0/59 0/134 0/73 1/30 0/45 13/28 8/14 9/15 3/46"


@unittest.skipIf(not shutil.which("tmux"), "skipped: tmux not installed")
class TerminalDisplayTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.socket = "zovar-test-%d" % os.getpid()
        self.addCleanup(lambda: self.tmux("kill-server"))
        self.stty_file = os.path.join(self.tmp.name, "stty")
        # The shell notes the terminal's modes before and after the run.
        script = ("stty -a > {0}.before; {1} --display=terminal; echo EXIT=$?; stty -a > {0}.after; sleep 60"
                  .format(self.stty_file, zovar.program("display_probe")))
        self.tmux("new-session", "-d", "-x", "100", "-y", "30", "sh", "-c", script)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True,
                              timeout=30).stdout

    def screen(self, *options):
        return self.tmux("capture-pane", "-p", *options)

    def wait_for(self, text, *options):
        deadline = time.time() + 10
        while time.time() < deadline:
            shown = self.screen(*options)
            if text in shown:
                return shown
            time.sleep(0.1)
        self.fail("%r never showed; the screen:\n%s" % (text, self.screen()))

    def probe_pid(self):
        shell = self.tmux("display-message", "-p", "#{pane_pid}").strip()
        with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
            return int(f.read().split()[0])

    def assert_terminal_restored(self, exit_code):
        self.wait_for("EXIT=%d" % exit_code)
        self.assertNotIn("DISPLAY PROBE", self.screen())   # the alternate screen is gone
        deadline = time.time() + 5
        while not os.path.exists(self.stty_file + ".after") and time.time() < deadline:
            time.sleep(0.05)
        time.sleep(0.1)
        with open(self.stty_file + ".before") as f:
            before = f.read()
        with open(self.stty_file + ".after") as f:
            self.assertEqual(f.read(), before)

    def test_keys_text_and_colours(self):
        self.wait_for("DISPLAY PROBE")
        self.tmux("send-keys", "aB1!", "Up", "F1", "F12", "PPage", "C-a", "M-x", "Enter", "BSpace", "Tab", "C-c")
        screen = self.wait_for(LISTED)
        self.assertIn("╔" + "═" * 78 + "╗", screen)
        self.assertIn("░" * 76, screen)
        # The frame: light cyan on blue, through the attribute palette and DAC.
        coloured = self.screen("-e")
        self.assertIn("38;2;85;255;255", coloured)
        self.assertIn("48;2;0;0;170", coloured)
        self.tmux("send-keys", "Escape")
        self.assert_terminal_restored(3)

    def test_cursor_shows_where_the_program_puts_it(self):
        self.wait_for("DISPLAY PROBE")
        self.assertEqual(self.tmux("display-message", "-p", "#{cursor_flag}").strip(), "0")
        self.tmux("send-keys", "c")
        self.wait_for("99/46")
        time.sleep(0.2)
        self.assertEqual(self.tmux("display-message", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").strip(),
                         "1 6 11")
        self.tmux("send-keys", "Escape")
        self.assert_terminal_restored(3)

    def test_mode_13h_picture_in_half_blocks(self):
        self.wait_for("DISPLAY PROBE")
        self.tmux("send-keys", "g")
        screen = self.wait_for("▀" * 40)
        rows = [line for line in screen.splitlines() if "▀" in line]
        # 30 lines of 100 columns: a 4:3 picture of 80 x 60 dots.
        self.assertEqual(len(rows), 30)
        self.assertEqual(rows[0].count("▀"), 80)
        self.tmux("send-keys", "x", "Escape")
        self.assert_terminal_restored(3)

    def test_ctrl_backslash_is_ctrl_break(self):
        self.wait_for("DISPLAY PROBE")
        self.tmux("send-keys", "C-\\")
        self.assert_terminal_restored(255)

    def check_signal(self, number):
        self.wait_for("DISPLAY PROBE")
        os.kill(self.probe_pid(), number)
        self.assert_terminal_restored(128 + number)

    def test_sigterm_restores_the_terminal(self):
        self.check_signal(15)

    def test_sighup_restores_the_terminal(self):
        self.check_signal(1)


if __name__ == "__main__":
    unittest.main()
