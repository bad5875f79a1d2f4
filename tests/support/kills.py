"""Runs that a signal ends at a chosen moment, on any display, and the
checks of what they leave behind: shared by the recording tests, which kill
a handful of runs, and bench/kill_recordings.py, which kills hundreds.

    kill = Kill("window", "musintro", "mp4", signal.SIGTERM, 1.5)
    outcome = kill.run(tmp, xserver)   # a Tmux of its own for "terminal"
    problems = outcome.problems()      # [] when all is as it must be

A run is started, left alone for `delay` seconds and sent the signal.
SIGTERM, SIGINT and SIGHUP end it the ordinary way: exit status 128 plus
the signal's number, the recording finished (it decodes without an
error, and its pictures last up to the run's end, which --dump tells),
the dump written.  After SIGKILL the file plays up to its last flush,
about a second of the host's time before the kill.
"""
import json
import os
import signal
import subprocess
import time

from displays import Tmux, wait_until
from zovar import program

FRAME_S = 14268060 / 1e9  # one retrace of the emulated VGA
FORMATS = ("mp4", "webm", "mkv", "gif", "apng")
DISPLAYS = ("window", "terminal", "headless")
SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL)
# How far behind the kill a file may end after SIGKILL: the recorder
# flushes every half second of the host's time, the last frame's length is
# unknown (or, in GIF and APNG, the frame held back), and a loaded machine
# may be late.
SIGKILL_SLACK_S = 1.6

# A signal ignored here would be ignored by the programs started too (a
# runner started with nohup, or in the background of a shell, ignores
# SIGHUP or SIGINT), and they keep it so: the runs must take them.
if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)
if signal.getsignal(signal.SIGHUP) == signal.SIG_IGN:
    signal.signal(signal.SIGHUP, signal.SIG_DFL)


def ffprobe(path, *arguments):
    proc = subprocess.run(["ffprobe", "-v", "quiet", "-of", "json"] + list(arguments) + [path],
                          capture_output=True, text=True, timeout=120)
    return json.loads(proc.stdout or "{}")


def recorded_end(path):
    """The moment (in seconds) the file's pictures end, and their number.
    The container says it where it keeps a duration for the picture track
    (MP4's fragments add up to one, GIF's delays too) or for the whole file
    (Matroska); else the last picture's moment and delay (APNG)."""
    packets = ffprobe(path, "-select_streams", "v", "-show_entries", "packet=pts_time,duration_time").get("packets", [])
    streams = ffprobe(path, "-select_streams", "v", "-show_entries", "stream=start_time,duration").get("streams", [{}])
    stream = streams[0] if streams else {}
    if stream.get("duration", "N/A") != "N/A":
        start = stream.get("start_time", "N/A")
        return (float(start) if start != "N/A" else 0) + float(stream["duration"]), len(packets)
    duration = ffprobe(path, "-show_entries", "format=duration").get("format", {}).get("duration", "N/A")
    if duration != "N/A":
        return float(duration), len(packets)
    end = 0.0
    for p in packets:
        start = p.get("pts_time", "N/A")
        if start != "N/A":
            duration = p.get("duration_time", "N/A")
            end = max(end, float(start) + (float(duration) if duration != "N/A" else 0))
    return end, len(packets)


def decodes(path, strict):
    """True when ffmpeg decodes every frame (`strict`: stopping at the first
    error; else a file cut short by a kill may end in a partial packet)."""
    command = ["ffmpeg", "-v", "error", "-nostdin"] + (["-xerror"] if strict else []) + \
              ["-i", path, "-fps_mode", "passthrough", "-f", "null", "-"]
    return subprocess.run(command, capture_output=True, timeout=300).returncode == 0


class Outcome:
    def __init__(self, kill, status, path, dump, first_data_s, killed_s, stderr):
        self.kill = kill
        self.status = status            # the exit status as a shell gives it
        self.path = path
        self.dump = dump                # the --dump state, or None
        self.first_data_s = first_data_s  # when the file first held data (from the start), or None
        self.killed_s = killed_s        # when the signal went (from the start)
        self.stderr = stderr

    def problems(self):
        """What is wrong with what the run left; empty when all is right."""
        kill, found = self.kill, []
        self.note = ""
        exists = os.path.exists(self.path)
        size = os.path.getsize(self.path) if exists else 0
        if kill.signal != signal.SIGKILL:
            if self.status != 128 + kill.signal:
                found.append("exit status %s, not %d" % (self.status, 128 + kill.signal))
            if not self.dump:
                found.append("no --dump")
                return found
            if not exists or size == 0:
                return found + ["no recording"]
            if not decodes(self.path, strict=True):
                found.append("the recording does not decode cleanly")
            end, frames = recorded_end(self.path)
            run_s = self.dump["time_ms"] / 1000
            # The last picture lasts until the run's end (GIF counts
            # hundredths, and merges pictures closer than two of them).  On
            # a real-time display the clock goes on while the recording is
            # finished, before the dump reads it, and Matroska's one
            # duration also covers the sound the audio device took ahead.
            slack = 2 * FRAME_S + 0.02 if kill.display == "headless" else 0.15
            if frames == 0 or abs(end - run_s) > slack:
                found.append("the recording ends at %.3f s with %d frames, the run at %.3f s" % (end, frames, run_s))
            return found
        if self.status != 128 + signal.SIGKILL:
            found.append("exit status %s after SIGKILL" % self.status)
        if self.first_data_s is None:
            # Killed before the first picture was flushed: there is nothing
            # to play, and nothing that claims to be more.
            if size != 0:
                found.append("a file of %d bytes written after the kill" % size)
            self.note = " (killed before the first flush: an empty file)"
            return found
        playable = decodes(self.path, strict=False)
        end, frames = recorded_end(self.path) if playable else (0, 0)
        if not playable or frames == 0:
            # The first flush may have put out only the header (GIF and
            # APNG hold the first frame back until the next one).
            if self.killed_s - self.first_data_s > SIGKILL_SLACK_S:
                found.append("the recording does not decode" if not playable else "the recording holds no frame")
            self.note = " (killed %.2f s after the first flush: no frame yet)" % (self.killed_s - self.first_data_s)
            return found
        if kill.display == "headless":
            # The emulated clock runs ahead of the host's: what counts is
            # that the file was written to within the last second or so.
            if self.killed_s - self.first_data_s > SIGKILL_SLACK_S:
                behind = kill.killed_at - os.path.getmtime(self.path)
                if behind > SIGKILL_SLACK_S:
                    found.append("last written %.2f s before the kill" % behind)
        else:
            # The run's clock started before the file first held data, so
            # it stood at least this far on at the kill.
            least_run_s = self.killed_s - self.first_data_s
            if end < least_run_s - SIGKILL_SLACK_S:
                found.append("the recording ends at %.3f s, the run was at %.3f s or more" % (end, least_run_s))
        return found

    def __str__(self):
        problems = self.problems()
        return "%s: exit %s, %s%s" % (self.kill, self.status, "; ".join(problems) or "ok", self.note)


class Kill:
    """One run on `display` of `name` recording to a file of `extension`,
    sent `sig` after `delay` seconds."""

    def __init__(self, display, name, extension, sig, delay):
        self.display, self.name, self.extension = display, name, extension
        self.signal, self.delay = sig, delay
        self.killed_at = None

    def __str__(self):
        return "%s %s .%s %s at %.2f s" % (self.display, self.name, self.extension,
                                           signal.Signals(self.signal).name, self.delay)

    def command(self, folder):
        """The program's command line; its files go into `folder`."""
        out = os.path.join(folder, "run." + self.extension)
        command = [program(self.name), "--display=" + self.display, "--record=" + out,
                   "--dump=" + os.path.join(folder, "run.json")]
        if self.display == "headless":
            # The ANSi artist form, its cursor spinning: the picture changes
            # at every step of the spin, so that the emulated clock takes
            # more seconds of the host's time to reach the idle stop, twenty
            # minutes on, than the latest kill waits.
            command += ["--keys={Enter}", "--idle-limit=1200000"]
        return command, out

    def run(self, folder, xserver=None):
        """Starts the run, kills it, waits for its end; the Outcome."""
        command, out = self.command(folder)
        cwd = os.path.dirname(program("musintro"))  # the folder of its module
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        tmux = None
        if self.display == "window":
            env.update(xserver.env)
        if self.display == "terminal":
            pid_file = os.path.join(folder, "pid")
            inner = "echo $$ > %s; exec env SDL_AUDIODRIVER=dummy %s" % (pid_file, " ".join(command))
            # The status goes to a file: after SIGKILL the terminal is left
            # as the program had it, where the shell's line may be broken.
            tmux = Tmux(folder, "sh -c '%s' 2>%s/stderr; echo $? > %s/status" % (inner, folder, folder), cwd=cwd)
            started = time.monotonic()
            if not wait_until(lambda: os.path.exists(pid_file) and open(pid_file).read().strip(), timeout=60):
                tmux.close()
                raise AssertionError("the terminal never started %s" % self)
            pid = int(open(pid_file).read())
            proc = None
        else:
            proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            started = time.monotonic()
            pid = proc.pid
        try:
            first_data = None
            deadline = started + self.delay
            while True:
                now = time.monotonic()
                if first_data is None and os.path.exists(out) and os.path.getsize(out) > 0:
                    first_data = now - started
                if now >= deadline:
                    break
                time.sleep(min(0.01, deadline - now))
            self.killed_at = time.time()
            killed = time.monotonic() - started
            os.kill(pid, self.signal)
            if proc:
                _, err = proc.communicate(timeout=120)
                status = proc.returncode if proc.returncode >= 0 else 128 - proc.returncode
            else:
                status_file = os.path.join(folder, "status")
                if not wait_until(lambda: os.path.exists(status_file) and open(status_file).read().strip()):
                    raise AssertionError("%s never ended" % self)
                status = int(open(status_file).read())
                with open(os.path.join(folder, "stderr"), "rb") as f:
                    err = f.read()
        finally:
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()
            if tmux:
                tmux.close()
        dump = None
        dump_path = os.path.join(folder, "run.json")
        if os.path.exists(dump_path):
            with open(dump_path) as f:
                dump = json.load(f)
        return Outcome(self, status, out, dump, first_data, killed, err)
