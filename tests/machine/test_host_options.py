"""The host options, driven through a small program over the machine."""
import json
import os
import subprocess
import tempfile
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
                    "--keys={wait:99999999999999999999}a"]:
            with self.subTest(option=bad):
                proc = subprocess.run([program("machine_probe"), bad], capture_output=True, text=True)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(len(proc.stderr.strip().splitlines()), 1)
                self.assertIn(bad.split("=")[0], proc.stderr)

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


if __name__ == "__main__":
    unittest.main()
