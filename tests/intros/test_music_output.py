"""musintro's music on a real-time display: the terminal display inside
tmux, once with SDL's disk audio driver standing in for a sound card (it
writes what the card would play to a file), and once with no audio output
at all, where the music plays on in silence."""
import array
import json
import math
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest
import wave

from zovar import program

RATE = 10000
# Seconds a run or a moment of it may take to come on a loaded machine.
DEADLINE = 90


def wav_samples(path):
    with wave.open(path) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE)
        return array.array("h", w.readframes(w.getnframes()))


def quiet_seconds(samples):
    """The whole seconds whose loudness stays below that of a soft note."""
    quiet = []
    for start in range(0, len(samples) - RATE + 1, RATE):
        second = samples[start:start + RATE]
        if math.sqrt(sum(s * s for s in second) / RATE) < 300:
            quiet.append(start // RATE)
    return quiet


def leading_silence(samples):
    """How many samples of silence come before the first sound."""
    return next((i for i, s in enumerate(samples) if s != 0), len(samples))


@unittest.skipIf(not shutil.which("tmux"), "skipped: tmux not installed")
class RealTimeMusic(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.socket = "zovar-music-%d" % os.getpid()
        self.addCleanup(lambda: self.tmux("kill-server"))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True,
                              timeout=30).stdout

    def path(self, name):
        return os.path.join(self.tmp, name)

    def start(self, session, driver_settings, options=()):
        """Starts musintro on the terminal display of its own tmux session,
        in the folder of the shipped module."""
        command = "cd {bin} && env {env} {musintro} --display=terminal --audio-out={wav} --dump={dump} {options}; " \
                  "echo $? > {exit}; sleep 60".format(
                      bin=shlex.quote(os.path.dirname(program("musintro"))),
                      env=" ".join(shlex.quote(s) for s in driver_settings),
                      musintro=shlex.quote(program("musintro")),
                      options=" ".join(shlex.quote(o) for o in options),
                      wav=shlex.quote(self.path(session + ".wav")),
                      dump=shlex.quote(self.path(session + ".json")),
                      exit=shlex.quote(self.path(session + ".exit")))
        self.tmux("new-session", "-d", "-s", session, "-x", "100", "-y", "30", "sh", "-c", command)

    def wait_until(self, condition, what):
        """Waits for a condition, with a deadline generous enough for a
        loaded machine."""
        deadline = time.monotonic() + DEADLINE
        while not condition():
            if time.monotonic() > deadline:
                self.fail("%s took more than %d s" % (what, DEADLINE))
            time.sleep(0.1)

    def finish(self, session):
        """Waits for the run to end; its exit status and its dump."""
        exit_file = self.path(session + ".exit")

        def status_written():
            # The shell creates the file before it writes the line.
            if not os.path.exists(exit_file):
                return False
            with open(exit_file) as f:
                return f.read().endswith("\n")
        self.wait_until(status_written, "the run of " + session)
        with open(exit_file) as f:
            status = int(f.read())
        with open(self.path(session + ".json")) as f:
            return status, json.load(f)

    def assert_music_of_the_run(self, samples, dump):
        # From the start of the music before the first fade to ModStop after
        # the return to text mode: the whole run, within half a second.
        self.assertAlmostEqual(len(samples) / RATE, dump["time_ms"] / 1000, delta=0.5)
        self.assertEqual(quiet_seconds(samples), [])

    def test_music_flows_from_the_output_and_without_one(self):
        played = self.path("played.raw")
        self.start("card", ["SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played])
        self.start("none", ["SDL_AUDIODRIVER=no-such-driver"])

        # The sound flows while the picture is held, and the disk driver's
        # own notice on the error output stays out of the picture.  The
        # music played so far is the run's own clock: the hold begins 3.3 s
        # into it, and the second looked at ends before 7.2 s.
        def played_seconds():
            return os.path.getsize(played) / 2 / RATE if os.path.exists(played) else 0
        self.wait_until(lambda: played_seconds() >= 4.5, "4.5 s of music")
        flowing = os.path.getsize(played)
        time.sleep(1)
        self.assertGreater(os.path.getsize(played) - flowing, RATE)
        self.assertNotIn("disk", self.tmux("capture-pane", "-p", "-t", "card"))

        status, dump = self.finish("card")
        self.assertEqual(status, 0)
        with open(played, "rb") as f:
            heard = array.array("h", f.read())
        written = wav_samples(self.path("card.wav"))
        self.assert_music_of_the_run(written, dump)
        # SDL opens the device paused and plays silence until it is told to
        # play, which on a loaded machine can come a buffer or more later:
        # the music begins in the device's file where the sound of the WAV
        # begins, as many silent samples later as the device played first.
        lead = leading_silence(heard) - leading_silence(written)
        self.assertGreaterEqual(lead, 0, "the music heard before it began")
        # Once the music stops the device is paused, and SDL plays silence
        # until the run closes it: for as long as that takes the machine.
        after = heard[lead + len(written):]
        self.assertEqual(after, array.array("h", bytes(2 * len(after))), "sound after the music's end")
        heard = heard[lead:lead + len(written)]
        # The WAV holds exactly what the output played.
        self.assertEqual(written[:len(heard)], heard)
        self.assertLessEqual(len(written) - len(heard), 1024)
        # The sound played: nothing of the libraries' talk is left behind,
        # unless --verbose asks for it all.
        self.assertNotIn("disk", self.tmux("capture-pane", "-p", "-t", "card"))
        self.assertNotIn("no sound output", self.tmux("capture-pane", "-p", "-t", "card"))

        # Without an output, one line says so once the terminal is back.
        status, dump = self.finish("none")
        self.assertEqual(status, 0)
        self.assert_music_of_the_run(wav_samples(self.path("none.wav")), dump)
        lines = [line for line in self.tmux("capture-pane", "-p", "-t", "none").splitlines() if "sound" in line]
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^musintro: no sound output \(.+\); playing silently$")

        # --verbose writes all that the libraries said.  Run on its own: the
        # disk driver's timing is part of what the first run checks.
        self.start("told", ["SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + self.path("told.raw")], ["--verbose"])
        self.assertEqual(self.finish("told")[0], 0)
        self.assertIn("disk", self.tmux("capture-pane", "-p", "-t", "told"))


if __name__ == "__main__":
    unittest.main()
