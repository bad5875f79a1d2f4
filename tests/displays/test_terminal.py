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
from displays import Tmux, XServer, missing_tools, process_alive, wait_until

def pane_cells(coloured):
    """The cells of a pane captured with -e, line by line, as (character,
    foreground, background), each colour as the SGR parameters that set it
    (None for the terminal's default)."""
    lines = []
    fg = bg = None
    for line in coloured.split("\n"):
        cells = []
        for sequence, character in re.findall(r"(\x1b\[[0-9;]*m)|(.)", line):
            if not sequence:
                cells.append((character, fg, bg))
                continue
            params = sequence[2:-1].split(";")
            i = 0
            while i < len(params):
                p = int(params[i] or 0)
                if p in (38, 48):
                    n = 5 if params[i + 1] == "2" else 3
                    value = ";".join(params[i + 1:i + n])
                    fg, bg = (value, bg) if p == 38 else (fg, value)
                    i += n
                    continue
                if p == 0:
                    fg = bg = None
                elif 30 <= p <= 37 or 90 <= p <= 97 or p == 39:
                    fg = None if p == 39 else str(p)
                elif 40 <= p <= 47 or 100 <= p <= 107 or p == 49:
                    bg = None if p == 49 else str(p)
                i += 1
        lines.append(cells)
    return lines


def shown_colour(cell):
    """The colour a cell shows at its top: a half block's foreground, a
    space's background."""
    character, fg, bg = cell
    return fg if character == "\u2580" else bg


BLACK = (None, "2;0;0;0")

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
        # Column 7, row 12 of the screen, centred on the 100x30 terminal.
        wait_until(lambda: cursor() == "1 16 13")
        self.assertEqual(cursor(), "1 16 13")
        self.tmux.send("Escape")
        self.assert_terminal_restored(3)

    def test_mode_13h_picture_in_half_blocks(self):
        self.tmux.wait_for("DISPLAY PROBE")
        self.tmux.send("g")
        # 30 lines of 100 columns: a 4:3 picture of 80 x 60 dots, from
        # column 11, of half blocks and, where a cell's two dots agree,
        # spaces on their colour.  The probe's picture has no black.  (tmux
        # leaves out some spaces at the end of a line.)
        def picture(coloured):
            lines = pane_cells(coloured)[:30]
            return len(lines) == 30 and all(
                len(cells) > 10 and all(cell[0] == " " and cell[2] in BLACK for cell in cells[:10] + cells[90:])
                and all(cell[0] in "\u2580 " and shown_colour(cell) not in BLACK for cell in cells[10:90])
                for cells in lines) and any(len(cells) >= 90 for cells in lines)
        screen = self.tmux.wait_for(picture, "-e", expected="the picture in half blocks")
        self.assertGreater(len({shown_colour(cell) for cells in pane_cells(screen) for cell in cells}), 20)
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
        # Rows 12 and 13 of the screen, centred on the 100x30 terminal.
        self.tmux.wait_for(lambda screen: [l[10:].rstrip() for l in screen.split("\n")[13:15]] == expected,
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
        # The keypad is back in its numeric mode.
        self.assertEqual(self.tmux.run("display-message", "-p", "#{keypad_flag}").strip(), "0")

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

    # The pane's alternate screen, mouse reports (standard, SGR), cursor
    # and keypad mode.
    STATE = "#{alternate_on} #{mouse_standard_flag} #{mouse_sgr_flag} #{cursor_flag} #{keypad_flag}"
    GIVEN_BACK = "0 0 0 1 0"
    TAKEN = "1 1 1 0 1"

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
                tmux.wait_for(lambda screen: screen.split("\n")[2].lstrip().startswith("\u2554\u2550"),
                              expected="the probe's frame")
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

    def exited(self):
        """True once the program has ended; it is left for `finish` to
        collect, with the memory it held."""
        return os.waitid(os.P_PID, self.proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None

    def finish(self):
        """Reads to the end; the exit status and the largest resident size
        in bytes."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and self.read(0.2):
            if self.exited() and not select.select([self.master], [], [], 0)[0]:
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
        # The picture's part of the terminal is cleared before it is sent.
        probe.wait_for(b"\x1b[2J", mark)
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
        text = re.sub(rb"\x1b(\[[0-9;? ]*[A-Za-z]|[=>])", b"", written).decode("utf-8")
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
        pens = {cells[0][1:] for cells in pane_cells(tmux.screen("-e"))[:25]}
        self.assertEqual(len(pens), 1, pens)
        fg, bg = pens.pop()
        self.assertNotEqual(fg, bg)
        tmux.send("x")
        tmux.wait_for("TALL.ZVR")
        tmux.send("Escape")
        self.assertEqual(tmux.wait_for_exit(), 0)


# An art file whose last character stands in the screen's bottom right
# cell.
LAST_CELL_ART = b"top line\r\n\x1b[25;1Hbottom\x1b[25;80HQ"


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class TerminalPlacementTest(unittest.TestCase):
    """The screen on terminals of its own size and larger, of both kinds,
    the keypad's keys, and the notice of 80x50 in half blocks (tmux)."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        with open(os.path.join(self.tmp.name, "LAST.ZVR"), "wb") as f:
            f.write(LAST_CELL_ART)

    def tmux(self, command, width=80, height=25):
        return Tmux(self.tmp.name, command, cwd=self.tmp.name, width=width, height=height)

    def test_the_bottom_right_cell_shows_the_arts_last_character(self):
        for term in ("xterm-256color", "linux"):
            with self.subTest(term=term), self.tmux("TERM=%s %s --display=terminal" % (
                    term, zovar.program("ombrisk"))) as tmux:
                tmux.wait_for("LAST.ZVR")
                tmux.send("Enter")
                screen = tmux.wait_for(lambda s: s.split("\n")[24].startswith("bottom"), expected="the art")
                # The whole art, not scrolled: its first line on top.
                self.assertTrue(screen.startswith("top line"), screen)
                self.assertEqual(tmux.wait_for(lambda s: s.split("\n")[24].rstrip().endswith("Q"),
                                               expected="Q in the bottom right cell").split("\n")[24].rstrip(),
                                 "bottom" + " " * 73 + "Q")
                tmux.send("x")
                tmux.wait_for("LAST.ZVR")
                tmux.send("Escape")
                self.assertEqual(tmux.wait_for_exit(), 0)

    def test_keypad_enter_opens_a_file_and_ends_a_field(self):
        with self.tmux(zovar.program("ombrisk") + " --display=terminal") as tmux:
            tmux.wait_for("LAST.ZVR")
            # The keypad is in application mode while the program runs.
            self.assertEqual(tmux.run("display-message", "-p", "#{keypad_flag}").strip(), "1")
            tmux.send("KPEnter")
            tmux.wait_for("bottom")
            tmux.send("x")
            tmux.wait_for("LAST.ZVR")
            tmux.send("Escape")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assertEqual(tmux.run("display-message", "-p", "#{keypad_flag}").strip(), "0")
        # tarquell's first field, Handle at column 11 of row 3: the keypad's
        # digits type themselves, and its Enter moves on to First Name at
        # column 15 of row 5.
        with self.tmux(zovar.program("tarquell") + " --display=terminal --keys={Enter}") as tmux:
            tmux.wait_for("Handle:")
            tmux.send("KP1", "KP2", "KPEnter")

            def cursor():
                return tmux.run("display-message", "-p", "#{cursor_x} #{cursor_y}").strip()
            self.assertTrue(wait_until(lambda: cursor() == "14 4"), cursor())
            self.assertEqual(tmux.screen().split("\n")[2][10:12], "12")

    def test_a_larger_terminal_shows_the_screen_centred(self):
        with self.tmux(zovar.program("display_probe") + " --display=terminal", 132, 43) as tmux:
            # 26 columns and 9 lines to each side of the 80x25 screen.
            screen = tmux.wait_for("DISPLAY PROBE").split("\n")
            self.assertEqual(screen[9], " " * 26 + "\u2554" + "\u2550" * 78 + "\u2557", "\n".join(screen))
            self.assertEqual(screen[18][26:], "\u255a" + "\u2550" * 78 + "\u255d")
            self.assertEqual([line for line in screen[:9] if line.strip()], [])
            # The cursor stands where the probe puts it, in the centred screen.
            tmux.send("c")
            tmux.wait_for("99/46")
            self.assertTrue(wait_until(lambda: tmux.run("display-message", "-p", "#{cursor_x} #{cursor_y}").strip()
                                       == "32 20"))
            tmux.send("Escape")
            self.assertEqual(tmux.wait_for_exit(), 3)

    def test_80x50_in_fewer_rows_says_what_its_text_needs(self):
        # "top line", then 49 rows of blocks, red above blue in each pair
        # of rows below the first: half blocks of two colours.
        rows = [b"\x1b[0;37mtop line\r\n"]
        for row in range(1, 50):
            rows.append((b"\x1b[1;34m" if row % 2 == 0 else b"\x1b[1;31m") + b"\xdb" * 79
                        + (b"\r\n" if row < 49 else b""))
        with open(os.path.join(self.tmp.name, "LAST.ZVR"), "wb") as f:
            f.write(b"".join(rows))
        notice = "80x50 text needs 50 rows: shown in half blocks"
        with self.tmux(zovar.program("ombrisk") + " --display=terminal", 80, 43) as tmux:
            tmux.wait_for("LAST.ZVR")
            # The 80x50 mode, then the file.
            for key in ("F3", "Right", "Enter", "Enter"):
                tmux.send(key)
                time.sleep(0.3)

            def picture(screen):
                # Centred below the notice's line: lines 10 to 33.
                lines = screen.split("\n")
                return all(lines[line].startswith("\u2580" * 79) for line in range(10, 34))
            screen = tmux.wait_for(lambda s: notice in s and picture(s), expected="the notice and the picture")
            self.assertTrue(screen.startswith(notice), screen)
            # It goes after a few seconds, the picture stays.
            screen = tmux.wait_for(lambda s: notice not in s, expected="the notice gone")
            self.assertTrue(picture(screen), screen)
            # Shown again, it goes once the terminal is tall enough for the
            # text, which then shows.
            tmux.send("x")
            tmux.wait_for("LAST.ZVR")
            tmux.send("Enter")
            tmux.wait_for(notice)
            tmux.run("resize-window", "-x", "80", "-y", "50")
            screen = tmux.wait_for(lambda s: s.startswith("top line"), expected="the text")
            self.assertNotIn(notice, screen)
            self.assertNotIn("\u2580", screen)
            tmux.send("x")
            tmux.wait_for("LAST.ZVR")
            tmux.send("Escape")
            self.assertEqual(tmux.wait_for_exit(), 0)


@unittest.skipIf(missing_tools("xterm", *XServer.TOOLS),
                 "skipped: %s not installed" % ", ".join(missing_tools("xterm", *XServer.TOOLS)))
class XtermBlocksTest(unittest.TestCase):
    """An area of full blocks in xterm with DejaVu Sans Mono, whose block
    glyph falls short of the cell: drawn as spaces on the block's colour,
    it has no dark line between its rows."""

    def test_a_full_block_area_has_no_gaps_between_rows(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        with open(os.path.join(tmp.name, "BLOCKS.ZVR"), "wb") as f:
            f.write(b"\x1b[0;31m" + (b"\xdb" * 60 + b"\r\n") * 10)
        xserver = XServer("1280x1024x24")
        self.addCleanup(xserver.close)
        proc = subprocess.Popen(["xterm", "-T", "zovar-blocks", "-fa", "DejaVu Sans Mono", "-fs", "14",
                                 "-geometry", "80x25", "-e", zovar.program("ombrisk"), "--display=terminal",
                                 "--keys={Enter}"],
                                cwd=tmp.name, env=xserver.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        window = xserver.find_window("zovar-blocks", proc)
        path = os.path.join(tmp.name, "xterm.png")

        def red(pixel):
            return pixel[0] > 120 and pixel[1] < 60 and pixel[2] < 60

        def block_area(picture):
            """The rows of pixels of the red area, each as the share of its
            width that is red; None until the whole area shows."""
            width, height = picture.size
            pixels = picture.load()
            rows = [[x for x in range(width) if red(pixels[x, y])] for y in range(height)]
            shown = [y for y, row in enumerate(rows) if row]
            if not shown:
                return None
            left = min(row[0] for row in rows if row)
            right = max(row[-1] for row in rows if row)
            # Sixty cells are wider than ten rows of them are tall.
            if right - left < 2 * (shown[-1] - shown[0]):
                return None
            return [len([x for x in rows[y] if left <= x <= right]) / (right - left + 1)
                    for y in range(shown[0], shown[-1] + 1)]
        picture = xserver.grab_until(window, path, block_area)
        area = block_area(picture)
        self.assertIsNotNone(area, "the blocks never showed")
        self.assertGreater(len(area), 100)
        self.assertEqual([i for i, share in enumerate(area) if share < 0.99], [])


if __name__ == "__main__":
    unittest.main()
