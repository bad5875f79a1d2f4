"""The --dump file's exact bytes: one line of JSON without spaces, its
fields always in the same order, the bytes of the screen, the kept rows,
the font and the palette as lower-case hexadecimal.  Scripts read it as
text, so it is compared byte for byte with that layout rebuilt from the
values it holds, on screens of each kind and on kept rows far longer than
anything the writer holds at a time (on art without a SAUCE record: its
"sauce" is null)."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from zovar import program


def layout(d):
    """The dump as its writer lays it out, from its parsed values."""
    out = '{"exit":%d,"time_ms":%d,"mode":%d' % (d["exit"], d["time_ms"], d["mode"])
    if d["mode"] == 19:
        out += ',"pixels":"%s"' % d["pixels"]
    else:
        out += ',"rows":%d,"text":"%s","scrollback":"%s","font":"%s"' % (d["rows"], d["text"], d["scrollback"],
                                                                       d["font"])
    c = d["cursor"]
    out += ',"dac":"%s","cursor":{"column":%d,"row":%d,"start":%d,"end":%d,"hidden":%s}' % (
        d["dac"], c["column"], c["row"], c["start"], c["end"], "true" if c["hidden"] else "false")
    out += ',"keys_left":%d,"sauce":null}\n' % d["keys_left"]
    return out.encode()


def lines(count):
    """Art of numbered lines, each in a colour of its own."""
    return b"".join(b"\x1b[3%dm line %d\r\n" % (i % 8, i) for i in range(count))


# (what, program, options, art lines, the mode and rows the dump shows,
# how many rows it keeps)
CASES = [
    ("a text screen and a few kept rows", "ombrisk", ["--keys={Enter}"], 40, 3, 25, 15),
    ("80x50 text", "ombrisk", ["--keys={F3}{Right}{Enter}{Enter}"], 60, 3, 50, 10),
    ("no rows kept", "ombrisk", ["--keys={Enter}", "--scrollback=0"], 40, 3, 25, 0),
    ("kept rows of a few megabytes", "ombrisk", ["--keys={Enter}", "--scrollback=20000"], 20100, 3, 25, 20000),
    ("a screen left in graphics mode", "musintro", ["--stop-at=5000"], 0, 19, None, None),
]


class DumpLayout(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dump")
        self.addCleanup(shutil.rmtree, self.dir)

    def test_layout(self):
        for what, name, options, art_lines, mode, rows, kept in CASES:
            with self.subTest(what):
                path = os.path.join(self.dir, "dump.json")
                if name == "musintro":
                    cwd = os.path.dirname(program(name))
                else:
                    cwd = self.dir
                    with open(os.path.join(self.dir, "ART.ZVR"), "wb") as f:
                        f.write(lines(art_lines))
                    options = options + ["--idle-limit=50", "ART.ZVR"]
                proc = subprocess.run([program(name), "--display=headless", "--dump=" + path] + options, cwd=cwd,
                                      capture_output=True, timeout=120)
                self.assertEqual(proc.stderr, b"")
                with open(path, "rb") as f:
                    data = f.read()
                d = json.loads(data)
                self.assertEqual((d["mode"], d.get("rows")), (mode, rows))
                if kept is not None:
                    self.assertEqual(len(d["scrollback"]), kept * 320)
                self.assertEqual(data, layout(d))


if __name__ == "__main__":
    unittest.main()
