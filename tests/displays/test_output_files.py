"""What a run leaves behind when the disk will not take it: a full device
or a file-size limit leaves whatever had the output's name as it was, a
symbolic link in its place keeps its link, no temporary file stays, and
one line says what failed.  Each output (--snapshot, --tall-snapshot,
--dump, --audio-out) meets each way of failing."""
import os
import random
import resource
import shutil
import stat
import subprocess
import tempfile
import unittest

from zovar import program

EARLIER = b"earlier"
# Far below any of the outputs, far above what the programs write before
# they end.
LIMIT = 1024


def noisy_art():
    """Rows of random characters in random colours: pictures that no PNG
    compresses into a few kilobytes, taller than the screen."""
    rng = random.Random(7)
    out = b""
    for _ in range(80):
        for _ in range(79):
            out += b"\x1b[%d;3%d;4%dm%c" % (rng.randrange(2), rng.randrange(8), rng.randrange(8),
                                             rng.randrange(33, 127))
        out += b"\r\n"
    return out


# (output, program, option, name ending, the file's first bytes)
OUTPUTS = [
    ("snapshot", "ombrisk", "--snapshot=", ".png", b"\x89PNG"),
    ("tall snapshot", "ombrisk", "--tall-snapshot=", ".png", b"\x89PNG"),
    ("dump", "ombrisk", "--dump=", ".json", b"{"),
    ("music", "musintro", "--audio-out=", ".wav", b"RIFF"),
]


class OutputFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="outputs")
        self.addCleanup(shutil.rmtree, self.dir)
        self.art_dir = os.path.join(self.dir, "art")
        os.mkdir(self.art_dir)
        with open(os.path.join(self.art_dir, "NOISE.ZVR"), "wb") as f:
            f.write(noisy_art())

    def run_with(self, name, option, limit=None):
        """Runs the program headless with one output; its standard output
        (bytes) and standard error."""
        if name == "musintro":
            cwd, options = os.path.dirname(program("musintro")), ["--stop-at=1500"]
        else:
            cwd, options = self.art_dir, ["--keys={Enter}", "--idle-limit=50"]

        def limit_files():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
        proc = subprocess.run([program(name), "--display=headless", option] + options, cwd=cwd,
                              preexec_fn=limit_files, capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 124, proc.stderr)
        return proc.stdout, proc.stderr.decode()

    def test_a_failed_output_leaves_what_had_its_name(self):
        # (case, make what stands at the name, the file-size limit, the
        # reason in the message)
        def earlier_file(path):
            with open(path, "wb") as f:
                f.write(EARLIER)

        def link_to_full(path):
            os.symlink("/dev/full", path)

        def link_to_earlier_file(path):
            os.mkdir(os.path.join(self.dir, "kept"))
            earlier_file(os.path.join(self.dir, "kept", "target"))
            os.symlink(os.path.join("kept", "target"), path)

        cases = [
            ("a file, past the size limit", earlier_file, LIMIT, "File too large"),
            ("a link to /dev/full", link_to_full, None, "No space left on device"),
            ("a link to a file, past the size limit", link_to_earlier_file, LIMIT, "File too large"),
        ]
        for output, name, option, ending, _ in OUTPUTS:
            for case, make, limit, reason in cases:
                with self.subTest(output=output, case=case):
                    self.clear()
                    path = os.path.join(self.dir, "keep" + ending)
                    make(path)
                    before = self.listing()
                    link = os.readlink(path) if os.path.islink(path) else None
                    _, stderr = self.run_with(name, option + path, limit)
                    self.assertEqual(self.listing(), before, "a file was removed or left behind")
                    if link is not None:
                        self.assertEqual(os.readlink(path), link)
                    if link != "/dev/full":
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), EARLIER)
                    lines = stderr.splitlines()
                    self.assertEqual(len(lines), 1, stderr)
                    self.assertIn("cannot write", lines[0])
                    self.assertIn(reason, lines[0])

    def test_an_output_through_a_link_replaces_the_file_it_leads_to(self):
        # The link stays a link; the file it leads to is the new output and
        # keeps its permissions.
        for output, name, option, ending, magic in OUTPUTS:
            with self.subTest(output=output):
                self.clear()
                os.mkdir(os.path.join(self.dir, "kept"))
                target = os.path.join(self.dir, "kept", "target")
                with open(target, "wb") as f:
                    f.write(EARLIER)
                os.chmod(target, 0o640)
                path = os.path.join(self.dir, "keep" + ending)
                os.symlink(os.path.join("kept", "target"), path)
                self.assertEqual(self.run_with(name, option + path), (b"", ""))
                self.assertEqual(os.readlink(path), os.path.join("kept", "target"))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(len(magic)), magic)
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
                self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "kept"))), ["target"])

    def test_an_output_through_a_link_to_standard_output_is_written_there(self):
        # /dev/stdout leads to the pipe the run was given, not to a name.
        for output, name, option, ending, magic in OUTPUTS:
            with self.subTest(output=output):
                self.clear()
                path = os.path.join(self.dir, "keep" + ending)
                os.symlink("/dev/stdout", path)
                stdout, stderr = self.run_with(name, option + path)
                self.assertEqual(stderr, "")
                self.assertEqual(stdout[:len(magic)], magic)
                self.assertEqual(os.readlink(path), "/dev/stdout")
                self.assertEqual(self.listing(), ["keep" + ending])

    def listing(self):
        """Every name under the test's folder but the art, hidden ones too."""
        names = []
        for folder, _, files in os.walk(self.dir):
            if folder != self.art_dir:
                names += [os.path.relpath(os.path.join(folder, f), self.dir) for f in files]
        return sorted(names)

    def clear(self):
        for entry in os.listdir(self.dir):
            path = os.path.join(self.dir, entry)
            if path == self.art_dir:
                continue
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
