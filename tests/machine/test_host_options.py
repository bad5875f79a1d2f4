"""The host options, driven through a small program over the machine."""
import json
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

from zovar import program, run


class HostOptions(unittest.TestCase):
    def test_dump_holds_the_screen_clock_and_keys(self):
        r = run("machine_probe", keys="ab{Up}p{Esc}x", args=["one", "two"])
        self.assertEqual(r.exit, 7)
        d = r.dump
        self.assertEqual(d["exit"], 7)
        self.assertEqual(d["mode"], 3)
        self.assertEqual(d["rows"], 25)
        self.assertEqual(len(d["text"]), 25 * 160 * 2)
        self.assertEqual(len(d["font"]), 4096 * 2)
        self.assertEqual(len(d["dac"]), 768 * 2)
        self.assertEqual(d["keys_left"], 1)
        self.assertEqual(d["time_ms"], 1000)
        self.assertTrue(r.row_text(1).startswith("C:\\ZOVAR>probe"))
        self.assertEqual(r.row_text(3).rstrip(), "arg:one")
        self.assertEqual(r.row_text(5).rstrip(), "97/30@0 98/48@0 0/72@0 112/25@0 27/1@1000")
        self.assertEqual(set(d["cursor"]), {"column", "row", "start", "end", "hidden"})

    def test_waits_idle_limit_and_stop_at(self):
        r = run("machine_probe", keys="a{wait:250}b", options=["--idle-limit=500"])
        self.assertEqual(r.exit, 124)
        self.assertEqual(r.dump["time_ms"], 750)
        self.assertIn("97/30@0 98/48@250", r.row_text(3))
        r = run("machine_probe", keys="a{wait:400}", options=["--idle-limit=100"])
        self.assertEqual((r.exit, r.dump["time_ms"], r.dump["keys_left"]), (124, 500, 0),
                         "a closing wait keeps the script going; it is no key")
        r = run("machine_probe", options=["--stop-at=300"])
        self.assertEqual((r.exit, r.dump["time_ms"]), (124, 300))

    def test_bad_options_are_refused_before_anything_runs(self):
        for bad in ["--display=tv", "--keys={Nope}", "--keys-file=/nonexistent/keys", "--keys-file=" + os.path.dirname(os.path.abspath(__file__)), "--idle-limit=soon",
                    "--adapter=hercules", "--frobnicate", "--display=tv\nset", "--keys={Ent\ner}",
                    "--keys={wait:99999999999999999999}a", "--scale=huge", "--colors=8", "--colors=",
                    "--snapshot=screen.jpg", "--snapshot=png", "--snapshot=x.png.txt",
                    "--tall-snapshot=foo.txt", "--tall-snapshot=png", "--tall-snapshot-trim",
                    "--tall-snapshot-trim=yes"]:
            with self.subTest(option=bad):
                proc = subprocess.run([program("machine_probe"), bad], capture_output=True, text=True)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(len(proc.stderr.strip().splitlines()), 1)
                self.assertIn(bad.split("=")[0], proc.stderr)

    def test_snapshot_names_end_in_png_in_any_case(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("a.png", "B.PNG", "c.Png"):
                with self.subTest(name=name):
                    path = os.path.join(tmp, name)
                    proc = subprocess.run([program("machine_probe"), "--display=headless", "--keys={Esc}",
                                           "--snapshot=" + path], capture_output=True, text=True)
                    self.assertEqual(proc.returncode, 7, proc.stderr)
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            proc = subprocess.run([program("machine_probe"), "--snapshot=" + os.path.join(tmp, "x.jpg")],
                                  capture_output=True, text=True)
            self.assertEqual(proc.returncode, 2)
            self.assertIn("its name ends in .png", proc.stderr)
            self.assertFalse(os.path.exists(os.path.join(tmp, "x.jpg")))

    def test_help_names_the_programs_keys_and_the_host_keys_and_version_says_the_version(self):
        own = {
            "tarquell": ["Up and Down", "Esc ends", "Ctrl-Break", "ansi.app"],
            "morgavel": ["MORGAVEL.APP", "Ctrl-Break", "255"],
            "ombrisk": ["[FILE SPEC]", "*.ZVR", "C:", "F1", "F2", "F3", "F4", "Quote a pattern"],
            "picintro": ["no keys"],
            "musintro": ["mo-zovar.dat", "no keys"],
        }
        host = ["Alt+Enter", "Ctrl+F5", "Ctrl+Pause", "Ctrl-\\", "--scale=", "--colors=", "--verbose", "--version"]
        for name, words in own.items():
            with self.subTest(program=name):
                proc = subprocess.run([program(name), "--help"], capture_output=True, text=True)
                self.assertEqual((proc.returncode, proc.stderr), (0, ""))
                self.assertTrue(proc.stdout.startswith("Usage: %s [HOST OPTIONS]" % name))
                for word in words + host:
                    self.assertIn(word, proc.stdout)
                proc = subprocess.run([program(name), "--version"], capture_output=True, text=True)
                self.assertEqual(proc.returncode, 0)
                self.assertRegex(proc.stdout, r"^%s \(Zovar\) \d+\.\d+\.\d+\n$" % name)

    def test_a_dump_that_cannot_be_written_is_reported_and_the_exit_status_kept(self):
        proc = subprocess.run([program("machine_probe"), "--display=headless", "--keys={Esc}", "--dump=/dev/full"],
                              capture_output=True, text=True)
        self.assertEqual(proc.returncode, 7)
        self.assertIn("cannot write the dump /dev/full", proc.stderr)

    def test_keys_file_and_snapshot(self):
        with tempfile.TemporaryDirectory() as tmp:
            keys = os.path.join(tmp, "keys.txt")
            with open(keys, "w") as f:
                f.write("q\n{Esc}\n")
            shot = os.path.join(tmp, "shot.png")
            r = run("machine_probe", options=["--keys-file=" + keys, "--snapshot=" + shot])
            self.assertEqual(r.exit, 7)
            self.assertIn("113/16@0 27/1@0", r.row_text(3))
            with open(shot, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


    def test_key_scripts_come_from_regular_files_or_pipes_of_at_most_a_mebibyte(self):
        limit = 1 << 20
        # Line breaks only lay a script out: a file of exactly the limit
        # that types "q" and Esc.
        at_limit = "\n" * (limit - len("q{Esc}")) + "q{Esc}"
        with tempfile.TemporaryDirectory() as tmp:
            def write(name, text):
                path = os.path.join(tmp, name)
                with open(path, "w") as f:
                    f.write(text)
                return path
            cases = [  # (what, text fed through a pipe or path of a file, taken?)
                ("file at the limit", write("at_limit.keys", at_limit), True),
                ("file over the limit", write("over.keys", at_limit + "\n"), False),
                ("pipe at the limit", ("pipe", at_limit), True),
                ("pipe over the limit", ("pipe", "q" * (4 * limit)), False),
                ("endless device", "/dev/zero", False),
                ("empty device", "/dev/null", False),
                ("folder", tmp, False),
            ]
            for what, source, taken in cases:
                with self.subTest(what):
                    fds, writer = (), None
                    if isinstance(source, tuple):
                        read_end, write_end = os.pipe()

                        def feed(fd=write_end, text=source[1].encode()):
                            try:
                                os.write(fd, text)
                            except BrokenPipeError:
                                pass  # the program stopped reading: the script was refused
                            finally:
                                os.close(fd)
                        writer = threading.Thread(target=feed)
                        writer.start()
                        fds, path = (read_end,), "/dev/fd/%d" % read_end
                    else:
                        path = source
                    proc = subprocess.run([program("machine_probe"), "--display=headless", "--keys-file=" + path],
                                          pass_fds=fds, capture_output=True, text=True, timeout=60)
                    for fd in fds:
                        os.close(fd)
                    if writer:
                        writer.join()
                    if taken:
                        self.assertEqual(proc.returncode, 7, proc.stderr)
                    else:
                        self.assertEqual(proc.returncode, 2)
                        self.assertEqual(len(proc.stderr.strip().splitlines()), 1, proc.stderr)
                        self.assertIn("--keys-file=" + path, proc.stderr)

    def test_relative_option_paths_are_taken_from_the_start_directory(self):
        # ombrisk changes into the folder of its file spec before anything
        # is written; the files the options name land where it started.
        with tempfile.TemporaryDirectory() as tmp:
            start, art = os.path.join(tmp, "start"), os.path.join(tmp, "art")
            os.mkdir(start)
            os.mkdir(art)
            with open(os.path.join(art, "PIC.ANS"), "wb") as f:
                f.write(b"\x1b[1;33mhello\r\n")
            with open(os.path.join(start, "keys.txt"), "w") as f:
                f.write("{Esc}")
            proc = subprocess.run([program("ombrisk"), "--display=headless", "--keys-file=keys.txt",
                                   "--snapshot=shot.png", "--dump=state.json", "..\\ART\\*.ANS"],
                                  cwd=start, capture_output=True, timeout=60)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual(sorted(os.listdir(art)), ["PIC.ANS"])
            self.assertEqual(sorted(os.listdir(start)), ["keys.txt", "shot.png", "state.json"])
            with open(os.path.join(start, "state.json")) as f:
                self.assertEqual(json.load(f)["exit"], 0)

    def test_messages_quote_control_characters(self):
        # ESC, a C1 CSI in UTF-8 (U+009B), a raw CSI byte and DEL in a
        # user's text (options, file names, the environment) must not reach
        # the terminal as they are.
        hostile = b"x\x1b[2J\xc2\x9b31m\x9b\x7fy"
        quoted = b"x\\x1B[2J\\xC2\\x9B31m\\x9B\\x7Fy"
        with tempfile.TemporaryDirectory() as tmp:
            missing = os.path.join(tmp, "none").encode() + b"/"
            shutil.copy(os.path.join(os.path.dirname(program("musintro")), "mo-zovar.dat"), tmp)
            cases = [  # (program, host options, exit status)
                ("machine_probe", [b"--display=" + hostile], 2),
                ("machine_probe", [b"--adapter=" + hostile], 2),
                ("machine_probe", [b"--" + hostile], 2),
                ("machine_probe", [b"--keys={" + hostile + b"}"], 2),
                ("machine_probe", [b"--keys-file=" + missing + hostile], 2),
                ("machine_probe", [b"--keys={Esc}", b"--dump=" + missing + hostile], 7),
                ("machine_probe", [b"--keys={Esc}", b"--snapshot=" + missing + hostile + b".png"], 7),
                ("machine_probe", [b"--keys={Esc}", b"--snapshot=" + hostile], 2),
                ("musintro", [b"--stop-at=3000", b"--audio-out=" + missing + hostile], 124),
                # SDL names the video driver it was asked for in its reason.
                ("display_probe", [b"--display=window"], 2),
            ]
            for name, options, status in cases:
                with self.subTest(program=name, options=options):
                    env = dict(os.environb, SDL_VIDEODRIVER=hostile) if name == "display_probe" else None
                    proc = subprocess.run([program(name).encode(), b"--display=headless"] + options, cwd=tmp,
                                          env=env, capture_output=True, timeout=60)
                    self.assertEqual(proc.returncode, status, proc.stderr)
                    message = proc.stderr.rstrip(b"\n")
                    self.assertIn(quoted, message)
                    self.assertEqual([b for b in message if b < 0x20 or b == 0x7F], [])
                    self.assertNotIn(b"\xc2\x9b", message)


if __name__ == "__main__":
    unittest.main()
