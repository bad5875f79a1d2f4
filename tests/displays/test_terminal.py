"""The terminal display inside tmux: keys sent with send-keys reach the
program as PC keys, the screen shows the text in its colours, and the
terminal is given back as it was however the program ends."""
import fcntl
import glob
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import zovar
from displays import Tmux, missing_tools, process_alive, wait_until

LISTED = "97/30 66/48 49/2 33/2 0/72 0/59 0/134 0/73 1/30 0/45 13/28 8/14 9/15 3/46"


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class TerminalDisplayTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        # tmux shows 24-bit colour; COLORTERM says so to the program.
        self.tmux = Tmux(tmp.name, "COLORTERM=truecolor " + zovar.program("display_probe") + " --display=terminal",
                         width=100, height=30)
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
            # Each server ends before its socket's folder is removed.
            with self.subTest(signal=number), tempfile.TemporaryDirectory() as tmp, \
                    Tmux(tmp, zovar.program("display_probe") + " --display=terminal", width=100,
                         height=30) as self.tmux:
                self.check_signal(number)

    def test_a_stale_desktop_leaves_the_choice_to_the_terminal(self):
        # DISPLAY names an X server that is not there: SDL would fall back
        # on a driver that shows nothing, and the program must show here.
        if any(os.access(card, os.R_OK | os.W_OK) for card in glob.glob("/dev/dri/card*")):
            self.skipTest("skipped: a KMS display device gives SDL a screen without a desktop")
        with tempfile.TemporaryDirectory() as tmp:
            command = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:999 XDG_RUNTIME_DIR=%s %s" % (
                tmp, zovar.program("display_probe"))
            with Tmux(tmp, command, width=100, height=30) as self.tmux:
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
            with Tmux(tmp, command, width=100, height=30) as self.tmux:
                self.tmux.wait_for("DISPLAY PROBE")
                self.tmux.send("e", "x")
                self.tmux.wait_for("101/18 120/45")
                self.tmux.send("Escape")
                self.assert_terminal_restored(3)


def child_of(pid):
    """The first child of process `pid`, once it has one."""
    def child():
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            children = f.read().split()
        return int(children[0]) if children else None
    found = wait_until(child)
    if not found:
        raise AssertionError("process %d started nothing" % pid)
    return found


@unittest.skipIf(missing_tools("tmux", "bash"), "skipped: tmux or bash not installed")
class TerminalStopTest(unittest.TestCase):
    """A job-control stop from outside: the shell gets its terminal back
    as it was (no alternate screen, no mouse reports, the cursor shown, its
    modes), and fg takes it again with the whole screen drawn."""

    # The pane's alternate screen, mouse reports (standard, SGR) and cursor.
    STATE = "#{alternate_on} #{mouse_standard_flag} #{mouse_sgr_flag} #{cursor_flag}"
    GIVEN_BACK = "0 0 0 1"
    TAKEN = "1 1 1 0"

    def start(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        # An interactive shell with job control, as a person has.
        tmux = Tmux(self.dir, "PS1=\"prompt> \" bash --norc --noprofile -i", width=100, height=30)
        self.addCleanup(tmux.close)
        tmux.wait_for("prompt>")
        return tmux

    def state(self, tmux):
        return tmux.run("display-message", "-p", self.STATE).strip()

    def wait_for_state(self, tmux, state):
        wait_until(lambda: self.state(tmux) == state)
        self.assertEqual(self.state(tmux), state)

    def shell_modes(self, tmux, name):
        """The terminal's modes (stty -a) as the shell sees them now."""
        path = os.path.join(self.dir, name)
        tmux.send_text("stty -a > %s.tmp && mv %s.tmp %s" % (path, path, path))
        tmux.send("Enter")
        if not wait_until(lambda: os.path.exists(path)):
            raise AssertionError("the shell never noted its modes")
        with open(path) as f:
            return f.read()

    def test_a_stop_gives_the_terminal_back_and_fg_takes_it_again(self):
        for number in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
            with self.subTest(signal=number):
                tmux = self.start()
                before = self.shell_modes(tmux, "before")
                tmux.send_text("COLORTERM=truecolor " + zovar.program("display_probe") + " --display=terminal")
                tmux.send("Enter")
                tmux.wait_for("DISPLAY PROBE")
                self.wait_for_state(tmux, self.TAKEN)
                probe = child_of(child_of(tmux.pane_pid()))
                os.kill(probe, number)
                tmux.wait_for("Stopped")
                self.wait_for_state(tmux, self.GIVEN_BACK)
                self.assertEqual(self.shell_modes(tmux, "stopped"), before)
                # Continued in the background it stays off the terminal;
                # in the foreground again it draws the whole screen.
                tmux.send_text("bg")
                tmux.send("Enter")
                tmux.send_text("fg")
                tmux.send("Enter")
                tmux.wait_for(lambda screen: screen.startswith("\u2554\u2550"), expected="the probe's frame")
                self.wait_for_state(tmux, self.TAKEN)
                tmux.send("a")
                tmux.wait_for("97/30")
                tmux.send("Escape")
                tmux.wait_for(lambda screen: screen.rstrip().endswith("prompt>"), expected="the prompt")
                self.assertEqual(self.state(tmux), self.GIVEN_BACK)
                self.assertEqual(self.shell_modes(tmux, "after"), before)
                tmux.close()


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class TmuxServerTest(unittest.TestCase):
    """The tests' tmux servers end with their tests, and what runs in them
    with them, even when a socket's folder has gone first."""

    def test_a_server_whose_socket_folder_is_gone_still_ends(self):
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        tmux = Tmux(tmp, zovar.program("display_probe") + " --display=terminal", width=100, height=30)
        self.addCleanup(tmux.close)
        tmux.wait_for("DISPLAY PROBE")
        server = int(tmux.run("display-message", "-p", "#{pid}").strip())
        probe = child_of(tmux.pane_pid())
        shutil.rmtree(tmp)
        tmux.close()
        self.assertFalse(process_alive(server))
        self.assertTrue(wait_until(lambda: not process_alive(probe)))


def run_in_pty(command, env, columns=80, lines=25, quit_after=b"DISPLAY PROBE", keys=b"\x1b"):
    """Runs `command` on a pty of its own of that size, types `keys` once
    `quit_after` has been written, and returns the exit status and every
    byte the program wrote."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
    proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
    os.close(slave)
    written, typed = b"", False
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            written += chunk
        if not typed and quit_after in written:
            os.write(master, keys)
            typed = True
        if proc.poll() is not None and not ready:
            break
    os.close(master)
    proc.wait(timeout=30)
    return proc.returncode, written


def colour_sequences(written):
    """The parameters of every colour sequence (ESC [ ... m) written."""
    return re.findall(rb"\x1b\[([0-9;]*)m", written)


class PtyRun:
    """A program on a pty of its own of the given size, driven step by
    step: what it writes is collected, keys are typed when the test says,
    and `finish` gives its exit status and the most memory it held."""

    def __init__(self, command, env=None, columns=80, lines=25):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
        self.proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, env=env,
                                     start_new_session=True)
        os.close(slave)
        self.written = b""

    def read(self, timeout):
        """Collects what the program writes for up to `timeout` seconds;
        False once it has closed the terminal."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = os.read(self.master, 1 << 20)
        except OSError:
            return False
        self.written += chunk
        return bool(chunk)

    def wait_for(self, data, start=0, timeout=60):
        """Reads until `data` has been written after byte `start`."""
        deadline = time.monotonic() + timeout
        while data not in self.written[start:]:
            if time.monotonic() > deadline or not self.read(0.2):
                raise AssertionError("%r never written; the last bytes: %r" % (data, self.written[-300:]))

    def type(self, data):
        os.write(self.master, data)

    def finish(self):
        """Reads to the end; the exit status and the largest resident size
        in bytes."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and self.read(0.2):
            if self.proc.poll() is not None and not select.select([self.master], [], [], 0)[0]:
                break
        _, status, usage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        os.close(self.master)
        return self.proc.returncode, usage.ru_maxrss * 1024

    def close(self):
        if self.proc.returncode is None:
            self.proc.kill()
            self.finish()


class TerminalInputTest(unittest.TestCase):
    """Keys and reports as a slow link delivers them, on a pty of the
    test's own."""

    def test_a_mouse_report_split_by_a_slow_link_types_nothing(self):
        probe = PtyRun([zovar.program("display_probe"), "--display=terminal"], env=dict(os.environ, TERM="xterm"))
        self.addCleanup(probe.close)
        probe.wait_for(b"DISPLAY PROBE")
        # Esc would end the probe (exit status 3) and the rest type text.
        sent = time.monotonic()
        probe.type(b"\x1b[<64;10")
        time.sleep(0.2)
        probe.type(b";5M")
        gap = time.monotonic() - sent
        if gap > 0.9:
            self.skipTest("skipped: the pieces were %.2f s apart, more than a sequence waits for" % gap)
        # The first key shown stands where the probe lists its first key
        # (column 1, row 12): nothing came before it.
        mark = len(probe.written)
        probe.type(b"q")
        probe.wait_for(b"113/16", mark)
        self.assertRegex(probe.written[mark:], rb"\x1b\[12;1H(\x1b\[[0-9;]*m)*113/16")
        probe.type(b"\x1b")
        status, _ = probe.finish()
        self.assertEqual(status, 3)


class TerminalSizeCostTest(unittest.TestCase):
    """A terminal that reports a huge size costs no more memory or output
    than the screen and the notice need."""

    def cost(self, columns, lines):
        """The most memory the probe held and the bytes it wrote, showing
        its text screen and its picture on a pty of that size."""
        probe = PtyRun([zovar.program("display_probe"), "--display=terminal"], env=dict(os.environ, TERM="xterm"),
                       columns=columns, lines=lines)
        self.addCleanup(probe.close)
        probe.wait_for(b"DISPLAY PROBE")
        mark = len(probe.written)
        probe.type(b"g")
        probe.wait_for("\u2580".encode(), mark)
        mark = len(probe.written)
        probe.type(b"x")
        probe.wait_for(b"DISPLAY PROBE", mark)
        probe.type(b"\x1b")
        status, largest = probe.finish()
        self.assertEqual(status, 3)
        return largest, len(probe.written)

    def test_a_huge_terminal_costs_what_a_small_one_does(self):
        usual, _ = self.cost(80, 25)
        for columns, lines in ((20000, 20000), (65535, 24), (60, 20000)):
            with self.subTest(size="%dx%d" % (columns, lines)):
                largest, written = self.cost(columns, lines)
                # Under 50 MB, or (in a sanitizer's build, where even a small
                # terminal takes more) within 30 MB of the small terminal's.
                self.assertLess(largest, max(50 << 20, usual + (30 << 20)))
                self.assertLess(written, 4 << 20)


class TerminalColoursTest(unittest.TestCase):
    """The bytes the terminal display writes, read from a pty of the test's
    own: the colours the terminal can show, by TERM and COLORTERM."""

    def environment(self, **settings):
        env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update(settings)
        return env

    def test_each_terminal_gets_only_the_colours_it_shows(self):
        cases = [
            ({"TERM": "xterm-256color"}, [], rb"^(0|[34]8;5;\d+)$", rb"[34]8;5;"),
            ({"TERM": "linux"}, [], rb"^(0|3[0-7]|9[0-7]|4[0-7])$", rb"^4[0-7]$"),
            ({"TERM": "xterm"}, [], rb"^(0|3[0-7]|9[0-7]|4[0-7]|10[0-7])$", rb"^3[0-7]$"),
            ({"TERM": "xterm", "COLORTERM": "truecolor"}, [], rb"^(0|[34]8;2;\d+;\d+;\d+)$", rb"8;2;"),
            ({"TERM": "xterm-256color", "COLORTERM": "24bit"}, ["--colors=16"], rb"^(0|3[0-7]|9[0-7]|4[0-7]|10[0-7])$",
             rb"^9[0-7]$"),
            ({"TERM": "linux"}, ["--colors=256"], rb"^(0|[34]8;5;\d+)$", rb"8;5;"),
        ]
        for settings, options, form, seen in cases:
            with self.subTest(settings=settings, options=options):
                status, written = run_in_pty([zovar.program("display_probe"), "--display=terminal"] + options,
                                             self.environment(**settings))
                self.assertEqual(status, 3)
                sequences = colour_sequences(written)
                self.assertGreater(len(sequences), 10)
                for sequence in sequences:
                    self.assertRegex(sequence, form)
                self.assertTrue(any(re.search(seen, sequence) for sequence in sequences))
                # The frame's corner as its Unicode box character.
                self.assertIn("╔".encode(), written)

    def test_the_linux_console_gets_only_characters_its_font_has(self):
        status, written = run_in_pty([zovar.program("display_probe"), "--display=terminal"],
                                     self.environment(TERM="linux"))
        self.assertEqual(status, 3)
        text = re.sub(rb"\x1b\[[0-9;? ]*[A-Za-z]", b"", written).decode("utf-8")
        for character in set(text):
            code = ord(character)
            self.assertTrue(code in (13, 10) or 0x20 <= code < 0x7F or 0xA0 <= code <= 0xFF
                            or 0x2500 <= code <= 0x259F or code == 0x25A0, "%r (U+%04X)" % (character, code))
        # The probe's smiling face (code 1) stands as a plain letter.
        self.assertIn(b"DISPLAY PROBE o keys:", written)
        for shade in "░▒▓":
            self.assertIn(shade, text)


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class TerminalSizeTest(unittest.TestCase):
    """Terminals smaller than the screen: the notice and the bottom rows,
    the whole screen once the terminal is large enough, and 80x50 in half
    blocks."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def start(self, command, width, height):
        tmux = Tmux(self.tmp.name, command, cwd=self.tmp.name, width=width, height=height)
        self.addCleanup(tmux.close)
        return tmux

    def test_an_80x24_terminal_shows_the_notice_and_row_25_then_all_once_enlarged(self):
        tmux = self.start(zovar.program("display_probe") + " --display=terminal", 80, 24)
        screen = tmux.wait_for("terminal 80x24: 80x25 needed, enlarge it")
        lines = screen.split("\n")
        self.assertTrue(lines[0].startswith("terminal 80x24: 80x25 needed, enlarge it"))
        # Below the notice the screen from its second row: the frame's side.
        self.assertTrue(lines[1].startswith("║"), lines[1])
        # Keys typed still reach the program, on the rows shown.
        tmux.send("a")
        tmux.wait_for("97/30")
        tmux.run("resize-window", "-x", "80", "-y", "25")
        screen = tmux.wait_for(lambda s: s.startswith("╔"), expected="the whole screen")
        self.assertNotIn("needed, enlarge it", screen)
        self.assertIn("97/30", screen)
        tmux.send("Escape")
        self.assertEqual(tmux.wait_for_exit(), 3)

    def test_80x50_art_in_an_80x25_terminal_shows_whole_in_half_blocks(self):
        # Fifty rows of full blocks: red above blue in each pair of rows.
        rows = []
        for row in range(50):
            rows.append(b"\x1b[1;31m" if row % 2 == 0 else b"\x1b[1;34m")
            rows.append(b"\xdb" * 79 + (b"\r\n" if row < 49 else b""))
        with open(os.path.join(self.tmp.name, "TALL.ZVR"), "wb") as f:
            f.write(b"".join(rows))
        tmux = self.start(zovar.program("ombrisk") + " --display=terminal", 80, 25)
        tmux.wait_for("TALL.ZVR")
        tmux.send("F3")
        time.sleep(0.3)
        tmux.send("Right")
        time.sleep(0.3)
        tmux.send("Enter")
        time.sleep(0.3)
        tmux.send("Enter")
        screen = tmux.wait_for(lambda s: s.count("▀" * 79) == 25, expected="25 lines of half blocks")
        self.assertNotIn("needed, enlarge it", screen)
        # Each half block: red on top, blue below (in whichever colours tmux
        # passes on): the two differ, on every line alike.
        coloured = tmux.screen("-e").split("\n")
        pens = [re.match(r"((?:\x1b\[[0-9;]*m)+)▀", line).group(1) for line in coloured[:25]]
        self.assertEqual(len(set(pens)), 1, pens[:3])
        self.assertEqual(len(re.findall(r"\x1b\[[0-9;]*m", pens[0])), 2, pens[0])
        tmux.send("x")
        tmux.wait_for("TALL.ZVR")
        tmux.send("Escape")
        self.assertEqual(tmux.wait_for_exit(), 0)


if __name__ == "__main__":
    unittest.main()
