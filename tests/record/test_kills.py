"""Runs ended by a signal, on every display: SIGTERM, SIGINT and SIGHUP end
the run the ordinary way (the recording finished, --snapshot,
--tall-snapshot and --dump written, the terminal given back, exit status
128 plus the signal's number); after SIGKILL the recording plays up to its
last flush.  bench/kill_recordings.py kills hundreds of runs at random
moments; these are a few of each kind."""
import os
import select
import shutil
import signal
import subprocess
import tempfile
import unittest

from displays import Tmux, XServer, missing_tools, wait_until
from kills import Kill
from zovar import program

NO_FFMPEG = missing_tools("ffmpeg", "ffprobe")
NO_WINDOW = missing_tools("Xvfb", "xdotool")
NO_TMUX = missing_tools("tmux")


def unavailable(display):
    """Why runs on `display` cannot be made here, or None."""
    if display == "window" and NO_WINDOW:
        return " and ".join(NO_WINDOW) + " not installed"
    if display == "terminal" and NO_TMUX:
        return "tmux not installed"
    return None


class Folder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.xserver = None

    def xserver_for(self, display):
        if display == "window" and not self.xserver:
            self.xserver = XServer()
            self.addCleanup(self.xserver.close)
        return self.xserver

    def folder(self):
        return tempfile.mkdtemp(dir=self.tmp)


@unittest.skipIf(NO_FFMPEG, "ffmpeg and ffprobe not installed")
class Recordings(Folder):
    """A few kills of each kind.  The first two lost the whole recording
    once: the file's header waited up to two seconds of the run's clock."""

    def test_killed_runs_leave_files_that_play_up_to_the_kill(self):
        cases = [
            Kill("window", "musintro", "mp4", signal.SIGTERM, 1.5),
            Kill("headless", "tarquell", "mp4", signal.SIGKILL, 0.4),
            Kill("window", "tarquell", "webm", signal.SIGKILL, 2.5),
            Kill("terminal", "tarquell", "mkv", signal.SIGINT, 0.8),
            Kill("terminal", "musintro", "apng", signal.SIGKILL, 1.8),
            Kill("headless", "tarquell", "gif", signal.SIGHUP, 1.2),
            Kill("window", "musintro", "webm", signal.SIGHUP, 0.3),
        ]
        for kill in cases:
            with self.subTest(kill=str(kill)):
                if unavailable(kill.display):
                    self.skipTest(unavailable(kill.display))
                outcome = kill.run(self.folder(), self.xserver_for(kill.display))
                self.assertEqual(outcome.problems(), [], outcome.stderr)


class Outputs(Folder):
    """--snapshot, --tall-snapshot and --dump are written when a signal ends
    the run, on every display; a long delay or a wait for a key wakes."""

    def outputs(self, folder):
        return ["--snapshot=" + os.path.join(folder, "shot.png"),
                "--tall-snapshot=" + os.path.join(folder, "tall.png"),
                "--dump=" + os.path.join(folder, "dump.json")]

    def check_outputs(self, folder, status, sig):
        self.assertEqual(status, 128 + sig)
        for name in ("shot.png", "tall.png", "dump.json"):
            self.assertTrue(os.path.getsize(os.path.join(folder, name)) > 0, name)

    def test_on_the_real_time_displays(self):
        # The probe waits ten minutes in one delay, or waits for a key.
        cases = [(display, arguments, sig) for display in ("window", "terminal")
                 for arguments, sig in ((["pause"], signal.SIGTERM), (["pause"], signal.SIGHUP), ([], signal.SIGINT))]
        for display, arguments, sig in cases:
            with self.subTest(display=display, arguments=arguments, signal=signal.Signals(sig).name):
                if unavailable(display):
                    self.skipTest(unavailable(display))
                folder = self.folder()
                command = [program("display_probe"), "--display=" + display] + self.outputs(folder) + arguments
                if display == "window":
                    xserver = self.xserver_for(display)
                    proc = subprocess.Popen(command, env=dict(xserver.env, SDL_AUDIODRIVER="dummy"),
                                            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
                    xserver.find_window("display_probe", proc)
                    os.kill(proc.pid, sig)
                    _, err = proc.communicate(timeout=90)
                    status = proc.returncode
                else:
                    pid_file = os.path.join(folder, "pid")
                    tmux = Tmux(folder, "sh -c 'echo $$ > %s; exec %s'" % (pid_file, " ".join(command)))
                    self.addCleanup(tmux.close)
                    tmux.wait_for("PAUSED" if arguments else "DISPLAY PROBE")
                    os.kill(int(open(pid_file).read()), sig)
                    status = tmux.wait_for_exit()
                    before, after = tmux.terminal_modes()
                    self.assertEqual(before, after, "the terminal's modes are given back")
                    err = b""
                self.check_outputs(folder, status, sig)
                # (The sanitizer build's leak checker notes the window's
                # suppressed leaks there.)
                if display == "terminal":
                    self.assertEqual(err, b"")

    @unittest.skipIf(NO_TMUX, "tmux not installed")
    def test_a_second_signal_while_the_run_finishes_ends_it_at_once(self):
        # The probe writes its 100000 arguments, a line each, and waits for
        # a key.  Its dump goes to a pipe nobody reads past the first
        # bytes, so after the first signal the run is held in the middle of
        # writing it until the second one comes.
        folder = self.folder()
        pid_file = os.path.join(folder, "pid")
        dump = os.path.join(folder, "dump.json")
        os.mkfifo(dump)
        command = "%s --display=terminal --scrollback=1000000 %s $(seq 1 100000)" % (
            program("machine_probe"), " ".join(self.outputs(folder)))
        tmux = Tmux(folder, "sh -c 'echo $$ > %s; exec %s'" % (pid_file, command))
        self.addCleanup(tmux.close)
        tmux.wait_for("arg:100000")
        reader = os.open(dump, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        pid = int(open(pid_file).read())
        os.kill(pid, signal.SIGTERM)
        ready, _, _ = select.select([reader], [], [], 90)
        self.assertTrue(ready, "the dump was begun")
        first = os.read(reader, 4096)
        self.assertTrue(first.startswith(b"{"), first[:40])
        os.kill(pid, signal.SIGTERM)
        self.assertEqual(tmux.wait_for_exit(), 128 + signal.SIGTERM)
        self.assertTrue(os.path.getsize(os.path.join(folder, "tall.png")) > 0, "outputs before the dump were written")
        rest = b""
        while True:
            try:
                chunk = os.read(reader, 1 << 16)
            except BlockingIOError:
                break
            if not chunk:
                break
            rest += chunk
        self.assertFalse((first + rest).rstrip().endswith(b"}"), "the run ended before its dump was done")
        before, after = tmux.terminal_modes()
        self.assertEqual(before, after, "the terminal's modes are given back")

    @unittest.skipIf(NO_FFMPEG, "ffmpeg and ffprobe not installed")
    def test_headless(self):
        # Headless, the run takes the host's time only while it records:
        # the ANSi artist form, its cursor spinning, recorded until the
        # idle stop five minutes on.
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(sig).name):
                folder = self.folder()
                proc = subprocess.Popen([program("tarquell"), "--display=headless", "--keys={Enter}",
                                         "--idle-limit=300000", "--record=" + os.path.join(folder, "run.mkv")] +
                                        self.outputs(folder), cwd=folder, stderr=subprocess.PIPE)
                self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
                out = os.path.join(folder, "run.mkv")
                self.assertTrue(wait_until(lambda: os.path.exists(out) and os.path.getsize(out) > 0))
                os.kill(proc.pid, sig)
                _, err = proc.communicate(timeout=90)
                self.check_outputs(folder, proc.returncode, sig)
                self.assertEqual(err, b"")


if __name__ == "__main__":
    unittest.main()
