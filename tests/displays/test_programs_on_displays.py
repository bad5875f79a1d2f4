"""The five programs on the real-time displays, driven as a user drives
them: in a window under a virtual X server and in a terminal inside tmux.

Each run types a key script that brings the program to a screen where it
waits for a key, checks that the display shows there what the headless
display shows after the same keys, then presses the remaining keys one by
one as a user would (xdotool in the window, send-keys in the terminal),
each time waiting for the next screen, and at the end checks the exit
status, the last screen and the files left against a headless run of all
the keys. The terminal must be back as it was, with anything the program
said on standard error readable below.

Every program here runs for real on the clock (tarquell's start-up alone
takes 13 s), so each program and display is a test of its own and ctest
runs them side by side.
"""
import json
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest
import wave
from dataclasses import dataclass, field

from PIL import Image

import zovar
from displays import Tmux, XServer, difference, looks_like, missing_tools, wait_until, worst_cell_difference

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_ART = os.path.join(HERE, "..", "ombrisk", "fixtures", "SAMPLE.ZVR")

# The keys of a step by key-script name, as tmux and xdotool name them.
TMUX_KEYS = {"{Esc}": "Escape", "{Enter}": "Enter"}
XDOTOOL_KEYS = {"{Esc}": "Escape", "{Enter}": "Return"}


@dataclass
class Case:
    program: str
    keys: str = ""                 # the key script that leads to the waiting screen
    wait_at_ms: int = 0            # without keys: the moment the waiting screen is up
    steps: list = field(default_factory=list)   # keys pressed one by one from there
    exit: int = 0
    files: tuple = ()              # files the run leaves, as a headless run leaves them
    setup: object = None           # prepares the working folder
    message: str = ""              # the program's words on standard error
    not_before_ms: int = 0         # the waiting screen cannot be complete sooner


def copy_sample(folder):
    shutil.copy(SAMPLE_ART, folder)


def copy_module(folder):
    shutil.copy(os.path.join(zovar.BIN, "mo-zovar.dat"), folder)


def block_application_file(folder):
    # A folder in the way of the file morgavel creates at start-up.
    os.mkdir(os.path.join(folder, "MORGAVEL.APP"))


CASES = {
    # The ANSI artist form with a handle, the menu again, the information
    # pages down to page 2; Esc back to the menu and Esc through the exit
    # sequence.
    "tarquell": Case("tarquell", keys="{Enter}Zed{Enter}" + "{Enter}" * 31 + "{Down}" * 5 + "{Enter}{PgDn}",
                     steps=["{Esc}", "{Esc}"], files=("ansi.app",)),
    # The title, the form with a handle and the rest left empty, to the
    # credits; a key for the last screen and one to end.
    "morgavel": Case("morgavel", keys="xZed{Enter}" + "{Enter}" * 15, steps=["k", "k"], files=("MORGAVEL.APP",)),
    "morgavel_stop": Case("morgavel", setup=block_application_file, exit=5,
                          message="morgavel: Runtime error 005 at 0000:0000."),
    # The picture during its hold, then the fade and the end on its own.
    "picintro": Case("picintro", wait_at_ms=5500),
    "musintro": Case("musintro", wait_at_ms=6500, setup=copy_module),
    # The sample art at Allegro (about 1 ms a character: the headless
    # clock has not finished it after 1 s); a key back to the browser, Esc
    # to end.
    "ombrisk": Case("ombrisk", keys="{F2}{Right}{Enter}{Enter}", steps=["x", "{Esc}"], setup=copy_sample,
                    not_before_ms=1000),
}


def screen_lines(dump, blocks="\u2588"):
    """The text rows of a dump as a terminal shows them: code page 437 as
    Unicode, codes 0 and 255 blank, full blocks as `blocks`, trailing blanks
    gone."""
    text = bytes.fromhex(dump["text"])
    rows = []
    for r in range(dump["rows"]):
        row = zovar.cp437(text[r * 160:(r + 1) * 160:2])
        rows.append(row.replace("\u2400", " ").replace("\u00a0", " ").replace("\u2588", blocks))
    return [row.rstrip() for row in rows]


def pane_lines(screen, rows=25):
    return [line.rstrip() for line in (screen.split("\n") + [""] * rows)[:rows]]


def half_block_picture(screen):
    """True when the pane shows a whole 320x200 picture in half blocks and
    nothing else: 25 lines of 66 cells in an 80x25 terminal, from column 8,
    each a half block or, where its two dots agree, a space on their
    colour."""
    lines = [line.ljust(80) for line in pane_lines(screen)]
    return (all(line[:7].isspace() and line[73:].isspace() and set(line[7:73]) <= {"\u2580", " "} for line in lines)
            and sum("\u2580" * 8 in line for line in lines) >= 13)


class Headless:
    """Runs of the same keys on the headless display, for reference."""

    def __init__(self, case, folder):
        self.case = case
        self.folder = folder

    def run(self, keys, options=()):
        """The dump, the snapshot and the files of a headless run of `keys`
        in a fresh working folder."""
        work = tempfile.mkdtemp(dir=self.folder)
        if self.case.setup:
            self.case.setup(work)
        snapshot = os.path.join(work, "snapshot.png")
        result = zovar.run(self.case.program, keys=keys, cwd=work,
                           options=["--snapshot=" + snapshot] + list(options))
        files = {name: read(os.path.join(work, name)) for name in self.case.files}
        picture = Image.open(snapshot).convert("RGB") if os.path.exists(snapshot) else None
        return result, picture, files

    def screens(self):
        """The waiting screen and the one after each step but the last
        (dump and snapshot), and the run of every key."""
        case = self.case
        screens = []
        if case.keys or case.wait_at_ms:
            options = ["--stop-at=%d" % case.wait_at_ms] if case.wait_at_ms else []
            result, picture, _ = self.run(case.keys, options)
            screens.append((result.dump, picture))
            for i in range(1, len(case.steps)):
                result, picture, _ = self.run(case.keys + "".join(case.steps[:i]))
                screens.append((result.dump, picture))
        return screens, self.run(case.keys + "".join(case.steps))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ProgramsOnDisplays:
    display = None

    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)

    def test_tarquell(self):
        self.check("tarquell")

    def test_morgavel(self):
        self.check("morgavel")

    def test_morgavel_stop(self):
        self.check("morgavel_stop")

    def test_picintro(self):
        self.check("picintro")

    def test_musintro(self):
        self.check("musintro")

    def test_ombrisk(self):
        self.check("ombrisk")

    def check(self, name):
        case = CASES[name]
        if case.setup:
            case.setup(self.work)
        screens, (final, _, final_files) = Headless(case, self.tmp).screens()
        self.final = final
        self.assertEqual(final.exit, case.exit)
        dump_path = os.path.join(self.tmp, "run.json")
        command = [zovar.program(case.program), "--display=" + self.display, "--dump=" + dump_path]
        if case.keys:
            command.append("--keys=" + case.keys)
        if case.program == "musintro":
            command.append("--audio-out=" + os.path.join(self.tmp, "music.wav"))
        self.run_program(case, command, screens)

        with open(dump_path) as f:
            dump = json.load(f)
        self.assertEqual(dump["exit"], case.exit)
        self.assertEqual((dump["mode"], dump["cursor"]), (final.dump["mode"], final.dump["cursor"]))
        self.assertEqual(dump["text"], final.dump["text"], "the last screen differs from the headless one")
        for name in case.files:
            self.assertEqual(read(os.path.join(self.work, name)), final_files[name], name)
        # The real clock ran no faster than the emulated one does.
        self.assertGreaterEqual(dump["time_ms"], final.dump["time_ms"] - 100)
        if case.program == "musintro":
            with wave.open(os.path.join(self.tmp, "music.wav")) as w:
                seconds = w.getnframes() / w.getframerate()
            # The music plays from before the first fade until the end:
            # both fades and the 6 s hold.
            self.assertTrue(12.0 <= seconds <= dump["time_ms"] / 1000, seconds)


@unittest.skipIf(missing_tools("tmux"), "skipped: tmux not installed")
class OnTerminal(ProgramsOnDisplays, unittest.TestCase):
    display = "terminal"

    def run_program(self, case, command, screens):
        started = time.monotonic()
        # A terminal of 24-bit colour, as tmux under a modern terminal is.
        tmux = Tmux(self.tmp, "COLORTERM=truecolor " + " ".join(shlex.quote(word) for word in command), cwd=self.work)
        self.addCleanup(tmux.close)
        for i, (dump, _) in enumerate(screens):
            if dump["mode"] == 19:
                tmux.wait_for(half_block_picture, expected="the picture in half blocks")
                colours = set(tmux.screen("-e").split("\x1b[38;2;"))
                self.assertGreater(len(colours), 20, "the picture has too few colours")
            else:
                # The display sends full blocks as spaces on their colour.
                expected = screen_lines(dump, blocks=" ")
                tmux.wait_for(lambda screen: pane_lines(screen, len(expected)) == expected,
                              expected="screen %d:\n%s\n" % (i, "\n".join(expected)))
            if i == 0:
                self.assertGreaterEqual(time.monotonic() - started, case.not_before_ms / 1000)
            if i < len(case.steps):
                key = case.steps[i]
                if key in TMUX_KEYS:
                    tmux.send(TMUX_KEYS[key])
                else:
                    tmux.send_text(key)
        self.assertEqual(tmux.wait_for_exit(), case.exit)
        before, after = tmux.terminal_modes()
        self.assertEqual(after, before, "the terminal's modes were not restored")
        # The program's last text screen stays on the terminal's own screen,
        # its rows above the cursor it ended with, as DOS left a program's
        # screen above its prompt; what the program said on standard error
        # follows, right above the exit status.
        lines = [line.rstrip() for line in tmux.screen().split("\n") if line.strip()]
        self.assertEqual(lines[-1], "EXIT=%d" % case.exit)
        if case.message:
            self.assertEqual(lines[-2], case.message)
        last = self.final.dump
        left = [] if last["mode"] == 19 else [
            row for row in screen_lines(last)[:last["cursor"]["row"] - 1] if row.strip()]
        self.assertEqual(lines[:len(left)], left)


@unittest.skipIf(missing_tools(*XServer.TOOLS), "skipped: %s not installed" % ", ".join(missing_tools(*XServer.TOOLS)))
class InWindow(ProgramsOnDisplays, unittest.TestCase):
    display = "window"

    def run_program(self, case, command, screens):
        xserver = XServer()
        self.addCleanup(xserver.close)
        errors_path = os.path.join(self.tmp, "stderr")
        started = time.monotonic()
        with open(errors_path, "wb") as errors:
            proc = subprocess.Popen(command, cwd=self.work, env=xserver.env, stdout=subprocess.DEVNULL,
                                    stderr=errors)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        if screens:
            window = xserver.find_window(case.program, proc)
            grab = os.path.join(self.tmp, "grab.png")
            for i, (_, picture) in enumerate(screens):
                shown = xserver.grab_until(window, grab, lambda g: looks_like(g, picture))
                self.assertIsNotNone(shown, "the window went away")
                self.assertTrue(looks_like(shown, picture), "screen %d differs: %s, worst cell %d" % (
                    i, difference(shown, picture), worst_cell_difference(shown, picture)))
                if i == 0:
                    self.assertGreaterEqual(time.monotonic() - started, case.not_before_ms / 1000)
                if i < len(case.steps):
                    xserver.type_keys(window, XDOTOOL_KEYS.get(case.steps[i], case.steps[i]))
        # A run that nobody scripted and that ends on a screen with text on
        # it keeps that screen in its window until a key is pressed: the
        # dump is written when the program ends, then a key closes it.
        dump_path = next(word.split("=", 1)[1] for word in command if word.startswith("--dump="))
        wait_until(lambda: proc.poll() is not None or os.path.exists(dump_path))
        if proc.poll() is None and not case.keys:
            held = wait_until(lambda: proc.poll() is not None or xserver.run(
                "xdotool", "search", "--onlyvisible", "--name", r"^%s \(ended" % case.program).split())
            self.assertTrue(held, "the ended program's window is not titled so")
            if proc.poll() is None:
                xserver.type_keys(held[0], "space")
        proc.wait(timeout=120)
        self.assertEqual(proc.returncode, case.exit)
        if case.message:
            self.assertIn(case.message, read(errors_path).decode(errors="replace").splitlines())


if __name__ == "__main__":
    unittest.main()
