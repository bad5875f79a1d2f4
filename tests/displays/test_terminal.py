"""The terminal display inside tmux: keys sent with send-keys reach the
program as PC keys, the screen shows the text in its colours, and the
terminal is given back as it was however the program ends."""
import glob
import os
import shutil
import signal
import tempfile
import unittest

import zovar
from displays import Tmux, missing_tools, wait_until

LISTED = "97/30 66/48 49/2 33/2 0/72 0/59 0/134 0/73 1/30 0/45 13/28 8/14 9/15 3/46"


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class TerminalDisplayTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmux = Tmux(tmp.name, zovar.program("display_probe") + " --display=terminal", width=100, height=30)
        self.addCleanup(self.tmux.close)

    def assert_terminal_restored(self, exit_code, screen_left=True):
        self.assertEqual(self.tmux.wait_for_exit(), exit_code)
        # The alternate screen is gone.  A program that ended by itself
        # leaves its last text screen above the shell's line, as DOS did;
        # one stopped by a signal leaves nothing.
        lines = [line for line in self.tmux.screen().split("\n") if line.strip()]
        self.assertEqual(lines[0].startswith("\u2554\u2550"), screen_left)
        before, after = self.tmux.terminal_modes()
        self.assertEqual(after, before)

    def test_keys_text_and_colours(self):
        self.tmux.wait_for("DISPLAY PROBE")
        self.tmux.send("aB1!", "Up", "F1", "F12", "PPage", "C-a", "M-x", "Enter", "BSpace", "Tab", "C-c")
        screen = self.tmux.wait_for(LISTED)
        self.assertIn("╔" + "═" * 78 + "╗", screen)
        self.assertIn("░" * 76, screen)
        # The frame: light cyan on blue, through the attribute palette and DAC.
        coloured = self.tmux.screen("-e")
        self.assertIn("38;2;85;255;255", coloured)
        self.assertIn("48;2;0;0;170", coloured)
        self.tmux.send("Escape")
        self.assert_terminal_restored(3)

    def test_cursor_shows_where_the_program_puts_it(self):
        self.tmux.wait_for("DISPLAY PROBE")
        self.assertEqual(self.tmux.run("display-message", "-p", "#{cursor_flag}").strip(), "0")
        self.tmux.send("c")
        self.tmux.wait_for("99/46")
        def cursor():
            return self.tmux.run("display-message", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").strip()
        wait_until(lambda: cursor() == "1 6 11")
        self.assertEqual(cursor(), "1 6 11")
        self.tmux.send("Escape")
        self.assert_terminal_restored(3)

    def test_mode_13h_picture_in_half_blocks(self):
        self.tmux.wait_for("DISPLAY PROBE")
        self.tmux.send("g")
        # 30 lines of 100 columns: a 4:3 picture of 80 x 60 dots.
        screen = self.tmux.wait_for(lambda s: s.count("▀" * 80) == 30)
        rows = [line for line in screen.splitlines() if "▀" in line]
        self.assertEqual(len(rows), 30)
        self.assertEqual(rows[0].count("▀"), 80)
        self.tmux.send("x", "Escape")
        self.assert_terminal_restored(3)

    def test_standard_error_waits_until_the_terminal_is_back(self):
        # What a library writes to standard error would break into the
        # picture: it shows once the program has ended.
        self.tmux.wait_for("DISPLAY PROBE")
        self.tmux.send("e", "x")
        self.tmux.wait_for("101/18 120/45")
        self.assertNotIn("probe note", self.tmux.screen())
        self.tmux.send("Escape")
        self.assert_terminal_restored(3)
        self.assertIn("probe note on standard error\nEXIT=3", self.tmux.screen())

    def test_a_pasted_line_arrives_whole(self):
        # The terminal hands the whole line over at once, twice what the
        # BIOS buffer holds.
        line = "abcdefghijklmnopqrstuvwxyz0123"
        headless = zovar.run("display_probe", keys=line + "{Esc}")
        expected = [headless.row_text(row).rstrip() for row in (12, 13)]
        self.tmux.wait_for("DISPLAY PROBE")
        self.tmux.send_text(line)
        self.tmux.wait_for(lambda screen: [l.rstrip() for l in screen.split("\n")[11:13]] == expected,
                           expected="\n".join(expected))
        self.tmux.send("Escape")
        self.assert_terminal_restored(3)

    def test_ctrl_backslash_is_ctrl_break(self):
        self.tmux.wait_for("DISPLAY PROBE")
        self.tmux.send("C-\\")
        self.assert_terminal_restored(255)

    def check_signal(self, number):
        self.tmux.wait_for("DISPLAY PROBE")
        shell = self.tmux.pane_pid()
        with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
            os.kill(int(f.read().split()[0]), number)
        self.assert_terminal_restored(128 + number, screen_left=False)

    def test_sigterm_restores_the_terminal(self):
        self.check_signal(15)

    def test_sighup_restores_the_terminal(self):
        self.check_signal(1)

    def test_every_signal_that_ends_the_program_restores_the_terminal(self):
        # Those that only end a process, and SIGXCPU, whose default dumps
        # core, raised again once the terminal is back.
        for number in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU, signal.SIGVTALRM,
                       signal.SIGPROF, signal.SIGRTMIN + 1):
            with self.subTest(signal=number), tempfile.TemporaryDirectory() as tmp:
                self.tmux = Tmux(tmp, zovar.program("display_probe") + " --display=terminal", width=100, height=30)
                self.addCleanup(self.tmux.close)
                self.check_signal(number)

    def test_a_stale_desktop_leaves_the_choice_to_the_terminal(self):
        # DISPLAY names an X server that is not there: SDL would fall back
        # on a driver that shows nothing, and the program must show here.
        if any(os.access(card, os.R_OK | os.W_OK) for card in glob.glob("/dev/dri/card*")):
            self.skipTest("skipped: a KMS display device gives SDL a screen without a desktop")
        with tempfile.TemporaryDirectory() as tmp:
            command = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:999 XDG_RUNTIME_DIR=%s %s" % (
                tmp, zovar.program("display_probe"))
            self.tmux = Tmux(tmp, command, width=100, height=30)
            self.addCleanup(self.tmux.close)
            self.tmux.wait_for("DISPLAY PROBE")
            self.tmux.send("Escape")
            self.assert_terminal_restored(3)

    def test_a_closed_standard_error_loses_messages_but_not_the_program(self):
        # Standard error into a pipe whose reader has gone: the probe's
        # note (a sound library's complaint, say) is lost and the program
        # goes on.
        with tempfile.TemporaryDirectory() as tmp:
            command = "bash -c 'set -o pipefail; %s --display=terminal 2>&1 >/dev/tty | true'" % (
                zovar.program("display_probe"))
            self.tmux = Tmux(tmp, command, width=100, height=30)
            self.addCleanup(self.tmux.close)
            self.tmux.wait_for("DISPLAY PROBE")
            self.tmux.send("e", "x")
            self.tmux.wait_for("101/18 120/45")
            self.tmux.send("Escape")
            self.assert_terminal_restored(3)


if __name__ == "__main__":
    unittest.main()
