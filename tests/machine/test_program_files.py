"""The files the programs read and write, when something else stands where
the file should be: a FIFO, a device, a link into a directory that is not
there.  Each program is run as a user runs it, headless with its keys; none
may hang, and each ends as DOS would have it end."""
import os
import tempfile
import unittest

from zovar import run

# tarquell: past the title, entry 1 (the ANSI artist form), its 32 fields
# left empty; the form is written after the last one.
TARQUELL_FORM = "{Enter}" * 33
# morgavel: the key at the title; MORGAVEL.APP is created right after it.
MORGAVEL_START = "x"


def fifo(path):
    os.mkfifo(path)


fifo.what = "a FIFO"


def link_to(target):
    def make(path):
        os.symlink(target, path)
    make.what = "a link to " + target
    return make


class FilesThatAreNotFiles(unittest.TestCase):
    def test_each_program_refuses_what_is_not_a_file(self):
        # (program, file, what stands there, keys, exit status, text on the
        # screen: (row, start of the row's text)); musintro is stopped while
        # its verdict lines show.
        cases = [
            ("tarquell", "ansi.app", fifo, TARQUELL_FORM, 5, (21, "Runtime error 005 at ")),
            ("tarquell", "ansi.app", link_to("nodir/ansi.app"), TARQUELL_FORM, 3, (21, "Runtime error 003 at ")),
            ("tarquell", "ansi.app", link_to("/dev/null"), TARQUELL_FORM, 124, None),
            ("morgavel", "MORGAVEL.APP", fifo, MORGAVEL_START, 5, None),
            ("morgavel", "MORGAVEL.APP", link_to("nodir/MORGAVEL.APP"), MORGAVEL_START, 3, None),
            ("musintro", "mo-zovar.dat", fifo, "", 124, (2, "MO-ZOVAR.DAT not found")),
        ]
        for program, name, make, keys, status, shown in cases:
            with self.subTest(program=program, file=name, made=make.what), \
                    tempfile.TemporaryDirectory() as folder:
                make(os.path.join(folder, name))
                r = run(program, keys=keys, cwd=folder, timeout=60,
                        options=["--idle-limit=20000", "--stop-at=%d" % (1000 if program == "musintro" else 60000)])
                self.assertEqual(r.exit, status, r.stderr[-300:])
                screen = [r.row_text(row) for row in range(1, 26)]
                if shown:
                    row, text = shown
                    self.assertTrue(screen[row - 1].startswith(text), screen[row - 1])
                if status in (3, 5):
                    self.assertTrue(any(line.startswith("Runtime error %03d at " % status) for line in screen),
                                    screen)
                    self.assertIn(b"Runtime error %03d" % status, r.stderr)
                # Nothing was made where the link pointed.
                self.assertFalse(os.path.exists(os.path.join(folder, "nodir")))


if __name__ == "__main__":
    unittest.main()
