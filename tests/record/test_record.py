"""--record end to end: the programs recorded headless (and once on the
terminal display), the files read back with Debian's ffprobe and ffmpeg.

The lossless .mkv is the reference: decoded frame by frame, the frame
shown at a moment must be, pixel for pixel, what the headless --snapshot
shows when the run is stopped there, and its FLAC track must be the WAV
of --audio-out sample for sample."""
import array
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import wave

from PIL import Image

from zovar import program, run

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "ombrisk", "fixtures", "SAMPLE.ZVR")
FRAME_NS = 14268060          # one retrace of the emulated VGA, 70.086 Hz
BLINK_FRAMES = 16            # blinking text and the cursor toggle this often
MISSING = [t for t in ("ffmpeg", "ffprobe") if not shutil.which(t)]
needs_ffmpeg = unittest.skipIf(MISSING, "skipped: %s not installed" % " and ".join(MISSING))


def retrace_ms(n):
    """The first whole millisecond at or after retrace n."""
    return -(-n * FRAME_NS // 1000000)


def probe(path, entries, stream=None):
    command = ["ffprobe", "-v", "error", "-of", "json", "-show_entries", entries]
    if stream:
        command += ["-select_streams", stream]
    out = subprocess.run(command + [path], capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def decode(path, width, height):
    """The video frames of a file as (moment in ms, RGB bytes), in order."""
    times = [round(float(f["best_effort_timestamp_time"]) * 1000)
             for f in probe(path, "frame=best_effort_timestamp_time", "v")["frames"]]
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    size = width * height * 3
    assert len(raw) == size * len(times), (len(raw), len(times))
    return [(t, raw[i * size:(i + 1) * size]) for i, t in enumerate(times)]


def shown_at(frames, ms):
    """The frame on the screen at that moment: the last one begun by then."""
    return [f for t, f in frames if t <= ms][-1]


def scaled(image):
    """A snapshot as the recording's 720x400 frame holds it: the 320x200
    mode by nearest neighbour, 2.25 dots across and 2 down."""
    image = image.convert("RGB")
    if image.size == (720, 400):
        return image.tobytes()
    source = image.tobytes()
    columns = [x * image.width // 720 for x in range(720)]
    out = bytearray()
    for y in range(400):
        line = source[(y * image.height // 400) * image.width * 3:]
        for x in columns:
            out += line[x * 3:x * 3 + 3]
    return bytes(out)


def scaled_snapshot_of_musintro(test, ms):
    """musintro's screen at `ms`, headless, from the folder of its module."""
    png = test.path("musintro-%d.png" % ms)
    r = run("musintro", cwd=os.path.dirname(program("musintro")),
            options=["--stop-at=%d" % ms, "--snapshot=" + png])
    test.assertEqual(r.exit, 124)
    return scaled(Image.open(png))


def differing_pixels(a, b, width=720):
    return [(i // 3 % width, i // 3 // width) for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]


class Recording(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def record(self, name, file_name, keys="", options=(), cwd=None):
        """Runs a program headless with --record and returns its result."""
        out = self.path(file_name)
        r = run(name, keys=keys, cwd=cwd or self.tmp, options=["--record=" + out] + list(options))
        self.assertTrue(os.path.exists(out), r.stderr)
        self.assertEqual(r.stderr, b"")
        return r, out

    def snapshot(self, name, ms, keys="", cwd=None):
        """What the headless display shows when the run stops at `ms`."""
        png = self.path("snapshot-%d.png" % ms)
        r = run(name, keys=keys, cwd=cwd or self.tmp, options=["--stop-at=%d" % ms, "--snapshot=" + png])
        self.assertEqual(r.exit, 124)
        return scaled(Image.open(png))


@needs_ffmpeg
class LosslessFrames(Recording):
    """The .mkv against --snapshot at chosen retraces."""

    def check_frames(self, name, retraces, keys=""):
        _, mkv = self.record(name, "run.mkv", keys)
        self.assertEqual(probe(mkv, "stream=display_aspect_ratio", "v")["streams"][0]["display_aspect_ratio"], "4:3")
        frames = decode(mkv, 720, 400)
        self.assertEqual(frames[0][0], 0)
        for n in retraces:
            with self.subTest(program=name, retrace=n):
                expected = self.snapshot(name, retrace_ms(n), keys)
                got = shown_at(frames, retrace_ms(n))
                self.assertEqual(differing_pixels(got, expected)[:10], [])
        return frames

    def test_the_intro_s_fade_and_picture_hold(self):
        # Retrace 10 is in the fade of the text screen, 350 in the picture's
        # hold five seconds in.
        frames = self.check_frames("picintro", [10, 350])
        fade = shown_at(frames, retrace_ms(10))
        self.assertNotEqual(fade, frames[0][1])
        self.assertTrue(any(fade), "the fade step is not black")
        # The hold is one frame in the file, however long it lasts.
        self.assertEqual(len([t for t, _ in frames if retrace_ms(232) <= t <= retrace_ms(504)]), 0)

    def test_ombrisk_mid_drawing(self):
        shutil.copy(SAMPLE, self.path("SAMPLE.ZVR"))
        keys = "{F2}" + "{Right}" * 4 + "{Enter}{Enter}"   # Grave, then open the file
        # A retrace at which the drawing stands still for the millisecond
        # around it, so that a snapshot in whole milliseconds shows it.
        for n in range(60, 110):
            if self.snapshot("ombrisk", n * FRAME_NS // 1000000, keys) == self.snapshot("ombrisk", retrace_ms(n), keys):
                break
        else:
            self.fail("the drawing never stood still for a millisecond")
        frames = self.check_frames("ombrisk", [n], keys)
        mid = shown_at(frames, retrace_ms(n))
        self.assertNotIn(mid, (shown_at(frames, retrace_ms(n - 10)), frames[-1][1]))

    def test_cursor_blink_phases(self):
        # tarquell's start shows the DOS cursor for its first half second:
        # retrace 5 is in the blink's first (shown) phase, 20 in the second.
        frames = self.check_frames("tarquell", [5])
        off = shown_at(frames, retrace_ms(20))
        expected = self.snapshot("tarquell", retrace_ms(20))
        dots = differing_pixels(off, expected)
        self.assertTrue(dots, "the cursor shows in its hidden phase")
        # Only the cursor's cell, column 1 row 3, differs.
        self.assertTrue(all(x < 9 and 32 <= y < 48 for x, y in dots), dots[:10])

    def test_from_and_to_bound_the_recording(self):
        _, mkv = self.record("picintro", "span.mkv", options=["--record-from=2000", "--record-to=6000"])
        frames = decode(mkv, 720, 400)
        self.assertEqual(frames[0][0], 0)
        self.assertEqual(frames[0][1], self.snapshot("picintro", 2000))
        duration = float(probe(mkv, "format=duration")["format"]["duration"])
        self.assertAlmostEqual(duration, 4.0, delta=FRAME_NS / 1e9)

    def test_the_sound_track_is_the_wav_of_audio_out(self):
        wav = self.path("music.wav")
        r, mkv = self.record("musintro", "music.mkv", options=["--audio-out=" + wav], cwd=os.path.dirname(program("musintro")))
        streams = probe(mkv, "stream=codec_name,sample_rate")["streams"]
        self.assertEqual([s["codec_name"] for s in streams], ["ffv1", "flac"])
        self.assertEqual(streams[1]["sample_rate"], "10000")
        flac = subprocess.run(["ffmpeg", "-v", "error", "-i", mkv, "-map", "0:a", "-f", "s16le", "-"],
                              capture_output=True, check=True).stdout
        with wave.open(wav) as w:
            expected = w.readframes(w.getnframes())
        self.assertGreater(len(expected), 100000)
        self.assertEqual(flac, expected)
        # The music starts with the run, and a recording from a later
        # moment takes the samples from that moment on, timed from its start.
        self.assertEqual(float(probe(mkv, "stream=start_time", "a")["streams"][0]["start_time"]), 0)
        _, later = self.record("musintro", "later.mkv", options=["--record-from=3000", "--record-to=5000"],
                               cwd=os.path.dirname(program("musintro")))
        self.assertEqual(float(probe(later, "stream=start_time", "a")["streams"][0]["start_time"]), 0)
        part = subprocess.run(["ffmpeg", "-v", "error", "-i", later, "-map", "0:a", "-f", "s16le", "-"],
                              capture_output=True, check=True).stdout
        # 10000 samples a second, two bytes each: 3000 ms are 60000 bytes in.
        self.assertEqual(part, expected[60000:100000])


@needs_ffmpeg
class Containers(Recording):
    """The formats for players and pages, as ffprobe reads them."""

    def test_mp4_and_webm(self):
        bin_dir = os.path.dirname(program("musintro"))
        cases = [
            ("picintro", "intro.mp4", [], ("h264", None), (720, 400)),
            ("musintro", "intro.mp4", [], ("h264", "aac"), (720, 400)),
            ("musintro", "intro.webm", [], ("vp9", "opus"), (720, 400)),
            ("picintro", "big.webm", ["--record-size=960x720"], ("vp9", None), (960, 720)),
        ]
        for name, file_name, options, codecs, size in cases:
            with self.subTest(program=name, file=file_name, options=options):
                r, out = self.record(name, file_name, options=options + ["--dump=" + self.path("dump.json")],
                                     cwd=bin_dir)
                with open(self.path("dump.json")) as f:
                    run_ms = json.load(f)["time_ms"]
                info = probe(out, "stream=codec_type,codec_name,width,height,display_aspect_ratio,sample_rate:"
                                  "format=duration")
                video = [s for s in info["streams"] if s["codec_type"] == "video"]
                audio = [s for s in info["streams"] if s["codec_type"] == "audio"]
                self.assertEqual(video[0]["codec_name"], codecs[0])
                self.assertEqual((video[0]["width"], video[0]["height"]), size)
                # WebM gives the display size in whole pixels: 533x400 is
                # as near as 400 lines come to 4:3.
                aspect = [int(v) for v in video[0]["display_aspect_ratio"].split(":")]
                self.assertAlmostEqual(aspect[0] / aspect[1], 4 / 3, delta=0.001)
                if file_name.endswith(".mp4"):
                    self.assertEqual(aspect, [4, 3])
                self.assertEqual([a["codec_name"] for a in audio], [codecs[1]] if codecs[1] else [])
                # Every track ends with the run, within a frame.  The sound
                # starts up to one frame of its encoder (1024 or 960
                # samples) early: that is the encoder's priming, which the
                # container tells players to skip.
                info = probe(out, "stream=codec_type,start_time,duration:format=duration")
                if file_name.endswith(".mp4"):
                    for stream in info["streams"]:
                        end = float(stream["start_time"]) + float(stream["duration"])
                        self.assertAlmostEqual(end * 1000, run_ms, delta=FRAME_NS / 1e6, msg=stream)
                else:
                    # Matroska keeps one duration for the whole file.
                    self.assertAlmostEqual(float(info["format"]["duration"]) * 1000, run_ms, delta=FRAME_NS / 1e6)
                for stream in info["streams"]:
                    self.assertLessEqual(-float(stream["start_time"]), 1024 / 48000 + 0.001, stream)
                    if stream["codec_type"] == "video":
                        self.assertEqual(float(stream["start_time"]), 0)
                if audio:
                    self.assertEqual(audio[0]["sample_rate"], "48000")
                # Every frame decodes.
                subprocess.run(["ffmpeg", "-v", "error", "-xerror", "-i", out, "-f", "null", "-"], check=True)

    def test_the_last_frame_starts_at_the_end(self):
        # tarquell's menu holds still for the last seconds of the run: the
        # file still has a frame within one frame of its end, where a
        # player seeking to the end and a thumbnailer look.
        for file_name in ("end.mp4", "end.webm", "end.mkv", "end.gif"):
            with self.subTest(file=file_name):
                _, out = self.record("tarquell", file_name, options=["--stop-at=15000"])
                duration = float(probe(out, "format=duration")["format"]["duration"])
                frames = probe(out, "frame=best_effort_timestamp_time", "v")["frames"]
                last = float(frames[-1]["best_effort_timestamp_time"])
                one_frame = 0.02 if file_name.endswith(".gif") else FRAME_NS / 1e9
                self.assertAlmostEqual(duration, 15.0, delta=one_frame)
                self.assertLessEqual(duration - last, one_frame + 1e-5, (last, duration))

    def test_gif_of_tarquell_s_start_up_plays_its_fades(self):
        _, gif = self.record("tarquell", "start.gif", options=["--stop-at=15000"])
        info = probe(gif, "stream=width,height:format=duration")
        self.assertEqual((info["streams"][0]["width"], info["streams"][0]["height"]), (640, 480))
        self.assertAlmostEqual(float(info["format"]["duration"]), 15.0, delta=0.02)
        delays = [float(p["duration_time"]) for p in probe(gif, "packet=duration_time")["packets"]]
        self.assertGreaterEqual(min(delays), 0.02)
        frames = decode(gif, 640, 480)
        light = [sum(f[::97]) for _, f in frames]
        # The fades: runs of frames each darker (or lighter) than the last.
        runs = {"out": 0, "in": 0}
        down = up = 0
        for a, b in zip(light, light[1:]):
            down = down + 1 if b < a else 0
            up = up + 1 if b > a else 0
            if down == 8:
                runs["out"] += 1
            if up == 8:
                runs["in"] += 1
        self.assertGreaterEqual(runs["out"], 2, light)
        self.assertGreaterEqual(runs["in"], 1, light)

    def test_a_picture_held_for_hours(self):
        # tarquell's menu held for almost fourteen hours of the run's
        # clock: longer than one GIF delay (16 bits of hundredths) or one
        # frame of an MP4 fragment (32 bits of its time base) can say.
        # The file still lasts as long as the run, and plays.
        run_ms = 50000000
        for file_name in ("held.mp4", "held.gif"):
            with self.subTest(file=file_name):
                r, out = self.record("tarquell", file_name, options=["--stop-at=%d" % run_ms, "--idle-limit=%d" % run_ms])
                self.assertEqual(r.exit, 124)
                duration = float(probe(out, "format=duration")["format"]["duration"])
                self.assertAlmostEqual(duration * 1000, run_ms, delta=FRAME_NS / 1e6)
                subprocess.run(["ffmpeg", "-v", "error", "-xerror", "-i", out, "-f", "null", "-"], check=True)

    def test_apng_frames_are_square_640x480(self):
        _, apng = self.record("picintro", "intro.apng", options=["--stop-at=6000"])
        info = probe(apng, "stream=codec_name,width,height")["streams"][0]
        self.assertEqual((info["codec_name"], info["width"], info["height"]), ("apng", 640, 480))
        frames = decode(apng, 640, 480)
        # The 320x200 picture in its hold, doubled across and 2.4 times down.
        png = self.path("hold.png")
        run("picintro", options=["--stop-at=5000", "--snapshot=" + png])
        picture = Image.open(png).convert("RGB")
        self.assertEqual(picture.size, (320, 200))
        source = picture.tobytes()
        expected = b"".join(source[(y * 200 // 480 * 320 + x // 2) * 3:][:3] for y in range(480) for x in range(640))
        self.assertEqual(differing_pixels(shown_at(frames, 5000), expected, 640)[:10], [])


@needs_ffmpeg
class Refusals(Recording):
    def test_refused_before_the_run(self):
        os.mkdir(self.path("folder.mp4"))
        cases = [
            ("--record=" + self.path("run.avi"), "the file name ends in .mp4, .webm, .mkv, .gif or .apng"),
            ("--record=" + self.path("run"), "the file name ends in .mp4"),
            ("--record=" + self.path("missing/run.mp4"), "cannot record to"),
            ("--record=" + self.path("folder.mp4"), "cannot record to"),
            ("--record-size=721x400", "WIDTHxHEIGHT"),
            ("--record-size=100x100", "WIDTHxHEIGHT"),
            ("--record-to=abc", "milliseconds"),
        ]
        for option, message in cases:
            with self.subTest(option=option):
                dump = self.path("dump.json")
                r = run("picintro", options=[option, "--dump=" + dump], cwd=self.tmp)
                self.assertEqual(r.exit, 2)
                lines = r.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(message, lines[0])
                self.assertFalse(os.path.exists(dump), "the program ran")
        r = run("picintro", options=["--record=" + self.path("x.mp4"), "--record-from=5000", "--record-to=5000"])
        self.assertEqual(r.exit, 2)

    def test_only_local_files_are_written(self):
        # Names FFmpeg would read as URLs of its other protocols are
        # refused; a local file of such a name is written as ./NAME.
        for name in ("pipe:1.mp4", "http://127.0.0.1:9/run.mp4", "file:run.mp4", "tcp://127.0.0.1:9/r.mkv"):
            with self.subTest(name=name):
                proc = subprocess.run([program("picintro"), "--display=headless", "--record=" + name],
                                      cwd=self.tmp, capture_output=True, timeout=60)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stdout, b"")
                lines = proc.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("local file", lines[0])
                self.assertEqual(os.listdir(self.tmp), [])
        r = run("picintro", options=["--record=./pipe:1.mp4", "--stop-at=500"], cwd=self.tmp)
        self.assertEqual(r.exit, 124, r.stderr)
        self.assertEqual(os.listdir(self.tmp), ["pipe:1.mp4"])
        # Started in a folder that is gone, a relative name has nowhere to go.
        gone = self.path("gone")
        os.mkdir(gone)
        proc = subprocess.Popen(["sh", "-c", 'rmdir "$PWD" && exec "$0" --display=headless --record=run.mp4',
                                 program("picintro")], cwd=gone, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 2, err)
        self.assertEqual(out, b"")
        self.assertIn(b"cannot be found", err)

    def test_frame_sizes_the_memory_cannot_hold_are_refused(self):
        # FFV1 sets aside room for a frame's worst case and VP9 keeps
        # frames of its own: past these sizes they would take gigabytes.
        for name, size, message in [("big.mkv", "2048x1080", "1920x1080"), ("big.mkv", "3840x2160", "1920x1080"),
                                    ("big.webm", "2560x1920", "2560x1600"), ("big.webm", "3840x2160", "2560x1600")]:
            with self.subTest(file=name, size=size):
                r = run("picintro", options=["--record=" + self.path(name), "--record-size=" + size], cwd=self.tmp)
                self.assertEqual(r.exit, 2)
                lines = r.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(message, lines[0])
                self.assertFalse(os.path.exists(self.path(name)))
                self.assertEqual(r.dump, {}, "the program ran")

    def test_every_size_taken_fits_in_the_memory_the_recorder_allows(self):
        if os.environ.get("ZOVAR_SANITIZE", "").upper() in ("ON", "1", "TRUE", "YES"):
            self.skipTest("sanitizer build: the sanitizers keep memory of their own")
        # The largest frame each format takes, with the music's sound track.
        cases = [("mp4", "3840x2160"), ("webm", "2560x1600"), ("mkv", "1920x1080"), ("gif", "3840x2160"),
                 ("apng", "3840x2160")]
        for extension, size in cases:
            with self.subTest(format=extension, size=size):
                out = self.path("large." + extension)
                proc = subprocess.Popen([program("musintro"), "--display=headless", "--stop-at=4000",
                                         "--record=" + out, "--record-size=" + size],
                                        cwd=os.path.dirname(program("musintro")), stderr=subprocess.PIPE)
                _, status, usage = os.wait4(proc.pid, 0)
                err = proc.stderr.read()
                proc.stderr.close()
                self.assertEqual(os.waitstatus_to_exitcode(status), 124, err)
                self.assertLess(usage.ru_maxrss * 1024, 450 * 2**20, "resident set of the run, bytes")

    def test_a_copied_program_records_through_the_built_module(self):
        # A program copied into a folder of its own, with a module planted
        # wherever a program might look beside itself (its folder, and the
        # folder's ../lib/zovar/modules/, where an installation keeps it):
        # the copy records through the module the build made, and the
        # planted one never runs.
        planted = os.environ.get("ZOVAR_PLANTED_MODULE")
        if not planted:
            self.skipTest("ZOVAR_PLANTED_MODULE names no planted module (run through ctest)")
        bin_dir = self.path("copy/bin")
        for folder in (bin_dir, self.path("copy/lib/zovar/modules"), self.path("copy/bin/lib/zovar/modules")):
            os.makedirs(folder, exist_ok=True)
            shutil.copy(planted, os.path.join(folder, "zovar-recorder.so"))
        shutil.copy(program("picintro"), bin_dir)
        mark = self.path("planted-module-ran")
        out = self.path("copy.mp4")
        proc = subprocess.run([os.path.join(bin_dir, "picintro"), "--display=headless", "--record=" + out,
                               "--record-to=2000"], cwd=bin_dir, capture_output=True,
                              env=dict(os.environ, ZOVAR_PLANTED_MARK=mark))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stderr, b"")
        self.assertFalse(os.path.exists(mark), "the planted module was loaded")
        streams = probe(out, "stream=codec_name")["streams"]
        self.assertEqual([s["codec_name"] for s in streams], ["h264"])

    def test_a_run_that_does_not_record_loads_no_ffmpeg(self):
        if not shutil.which("ldd"):
            self.skipTest("no ldd")
        for name in ("tarquell", "morgavel", "picintro", "musintro", "ombrisk"):
            with self.subTest(program=name):
                libraries = subprocess.run(["ldd", program(name)], capture_output=True, text=True).stdout
                self.assertNotIn("libavcodec", libraries)

    def test_a_full_disk_ends_the_recording_and_the_run_goes_on(self):
        # Every format: a writer that holds a packet back (GIF's) lets go
        # of it too, which the sanitizer build's leak check sees.
        for extension in ("mp4", "webm", "mkv", "gif", "apng"):
            with self.subTest(format=extension):
                full = self.path("full." + extension)
                os.symlink("/dev/full", full)
                r = run("picintro", options=["--record=" + full], cwd=self.tmp)
                self.assertEqual(r.exit, 0, r.stderr)
                self.assertEqual(r.dump["mode"], 3)
                self.assertGreater(r.dump["time_ms"], 10000)
                lines = r.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("cannot write the recording", lines[0])
                self.assertTrue(os.path.islink(full))


@needs_ffmpeg
class RealTime(Recording):
    """On a real-time display the recording follows the real clock."""

    @unittest.skipIf(not shutil.which("Xvfb") or not shutil.which("xdotool"), "skipped: Xvfb or xdotool not installed")
    def test_musintro_in_a_window(self):
        from displays import XServer
        xserver = XServer()
        self.addCleanup(xserver.close)
        # SDL's dummy audio driver takes the music on its own thread at the
        # real rate, as a sound card does.
        env = dict(xserver.env, SDL_AUDIODRIVER="dummy")
        mkv, wav, dump = self.path("window.mkv"), self.path("window.wav"), self.path("window.json")
        proc = subprocess.run([program("musintro"), "--display=window", "--keys=", "--record=" + mkv,
                               "--audio-out=" + wav, "--dump=" + dump],
                              cwd=os.path.dirname(program("musintro")), env=env, capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(dump) as f:
            run_ms = json.load(f)["time_ms"]
        self.assertGreater(run_ms, 12000)
        self.assertAlmostEqual(float(probe(mkv, "format=duration")["format"]["duration"]) * 1000, run_ms, delta=100)
        # The picture's hold, from 3.3 s to 7.2 s of the emulated clock, as
        # the headless display shows it.  A loaded host keeps the run behind
        # the emulated clock now and then, never ahead of it: by as much as
        # its time_ms passes the headless run's at most, and the hold comes
        # that much later at most.
        frames = decode(mkv, 720, 400)
        headless_ms = run("musintro", cwd=os.path.dirname(program("musintro"))).dump["time_ms"]
        late_ms = max(0, run_ms - headless_ms)
        shown = [shown_at(frames, 5000)] + [f for t, f in frames if 5000 < t <= 5000 + late_ms]
        self.assertTrue(scaled_snapshot_of_musintro(self, 5000) in shown, "not held at 5000 ms, %d ms behind" % late_ms)
        # The sound track holds what the audio device played.
        flac = subprocess.run(["ffmpeg", "-v", "error", "-i", mkv, "-map", "0:a", "-f", "s16le", "-"],
                              capture_output=True, check=True).stdout
        with wave.open(wav) as w:
            played = w.readframes(w.getnframes())
        self.assertGreater(len(played), 200000)
        self.assertEqual(flac, played)


@needs_ffmpeg
class Paths(Recording):
    def test_a_relative_name_is_taken_from_the_start_directory(self):
        # ombrisk changes into the folder of its file spec at once.
        start, art = self.path("start"), self.path("art")
        os.mkdir(start)
        os.mkdir(art)
        shutil.copy(SAMPLE, os.path.join(art, "SAMPLE.ZVR"))
        r = run("ombrisk", keys="{Enter}", args=["..\\ART\\*.ZVR"], cwd=start,
                options=["--record=drawing.gif", "--stop-at=3000"])
        self.assertEqual(r.exit, 124, r.stderr)
        self.assertEqual(sorted(os.listdir(start)), ["drawing.gif"])
        self.assertEqual(sorted(os.listdir(art)), ["SAMPLE.ZVR"])
        self.assertTrue(decode(os.path.join(start, "drawing.gif"), 640, 480))


@needs_ffmpeg
class Stops(Recording):
    """A run that does not end by itself leaves a file that plays."""

    def test_a_run_that_ends_before_the_recording_starts(self):
        out = self.path("late.mp4")
        r = run("morgavel", keys="{wait:500}{Ctrl-Break}", cwd=self.tmp, options=["--record=" + out,
                                                                                 "--record-from=60000"])
        self.assertEqual(r.exit, 255)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("nothing was recorded", lines[0])
        self.assertFalse(os.path.exists(out))

    def test_ctrl_break(self):
        r, mp4 = self.record("morgavel", "break.mp4", keys="{wait:3000}{Ctrl-Break}")
        self.assertEqual(r.exit, 255)
        self.assertGreaterEqual(r.dump["time_ms"], 3000)
        duration = float(probe(mp4, "format=duration")["format"]["duration"])
        self.assertAlmostEqual(duration * 1000, r.dump["time_ms"], delta=FRAME_NS / 1e6)

    def test_a_run_time_error(self):
        # The ANSi artist form, all 32 fields left empty, written to a
        # full disk: run-time error 101 with the form on the screen.
        os.symlink("/dev/full", self.path("ansi.app"))
        out = self.path("error.mkv")
        r = run("tarquell", keys="{Enter}" * 33, cwd=self.tmp, options=["--record=" + out, "--idle-limit=20000"])
        self.assertEqual(r.exit, 101)
        self.assertIn(b"Runtime error 101", r.stderr)
        frames = decode(out, 720, 400)
        duration = float(probe(out, "format=duration")["format"]["duration"])
        self.assertAlmostEqual(duration * 1000, r.dump["time_ms"], delta=FRAME_NS / 1e6)
        png = self.path("error.png")
        run("tarquell", keys="{Enter}" * 33, cwd=self.tmp, options=["--snapshot=" + png, "--idle-limit=20000"])
        # The run ends in the cursor's hidden phase: only its cell, under
        # the message, differs from the snapshot, which shows the cursor.
        cursor = r.dump["cursor"]
        self.assertEqual(r.dump["time_ms"] * 1000000 // FRAME_NS // BLINK_FRAMES % 2, 1)
        dots = differing_pixels(frames[-1][1], scaled(Image.open(png)))
        self.assertTrue(dots)
        self.assertTrue(all((x // 9, y // 16) == (cursor["column"] - 1, cursor["row"] - 1) for x, y in dots), dots[:10])

    @unittest.skipIf(not shutil.which("tmux"), "tmux not installed")
    def test_a_signal_on_the_terminal_display(self):
        from displays import Tmux, wait_until
        mp4 = self.path("killed.mp4")
        # ombrisk's browser waits for a key, its picture unchanged: the
        # file still keeps up with the real clock.
        tmux = Tmux(self.tmp, "exec {} --display=terminal --record={}".format(program("ombrisk"), mp4))
        self.addCleanup(tmux.close)

        def seconds_recorded():
            if not os.path.exists(mp4):
                return 0
            info = subprocess.run(["ffprobe", "-v", "quiet", "-of", "json", "-show_entries", "format=duration", mp4],
                                  capture_output=True, text=True).stdout
            return float(json.loads(info or "{}").get("format", {}).get("duration", 0))
        self.assertTrue(wait_until(lambda: seconds_recorded() >= 2.0, timeout=60))
        pid = int(tmux.run("list-panes", "-F", "#{pane_pid}").split()[0])
        os.kill(pid, signal.SIGTERM)
        self.assertTrue(wait_until(lambda: not os.path.exists("/proc/%d/exe" % pid), timeout=30))
        self.assertGreaterEqual(seconds_recorded(), 2.0)
        subprocess.run(["ffmpeg", "-v", "error", "-xerror", "-i", mp4, "-f", "null", "-"], check=True)
