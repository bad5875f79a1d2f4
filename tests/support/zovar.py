"""Runs the Zovar programs the way a user does, on the headless display
with a key script, and reads back what the screen showed.

    from zovar import run, program
    r = run("tarquell", keys="{Esc}", cwd=tmp)
    r.exit, r.dump["time_ms"], r.row_text(1), r.cell(1, 1)

The programs are found in $ZOVAR_BIN (set by ctest); the real-file corpus
in $ZOVAR_CORPUS (absent in a user's clone: tests then skip).
"""
import json
import os
import subprocess
import tempfile

BIN = os.environ.get("ZOVAR_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
CORPUS = os.environ.get("ZOVAR_CORPUS", "")

_CP437 = (
    "\u2400\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
    + "".join(chr(c) for c in range(0x20, 0x7F)) + "\u2302"
    "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5"
    "\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192"
    "\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb"
    "\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510"
    "\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567"
    "\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580"
    "\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229"
    "\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0"
)
assert len(_CP437) == 256


def cp437(data):
    """The Unicode text for bytes of code page 437."""
    return "".join(_CP437[b] for b in data)


def program(name):
    return os.path.join(BIN, name)


class Result:
    def __init__(self, proc, dump):
        self.exit = proc.returncode
        self.stdout = proc.stdout
        self.stderr = proc.stderr
        self.dump = dump

    @property
    def text(self):
        return bytes.fromhex(self.dump["text"]) if "text" in self.dump else b""

    @property
    def pixels(self):
        return bytes.fromhex(self.dump["pixels"]) if "pixels" in self.dump else b""

    @property
    def dac(self):
        return bytes.fromhex(self.dump["dac"])

    @property
    def font(self):
        return bytes.fromhex(self.dump["font"]) if "font" in self.dump else b""

    def cell(self, column, row):
        """(character, attribute) of a 1-based cell."""
        i = (row - 1) * 160 + (column - 1) * 2
        return self.text[i], self.text[i + 1]

    def row_bytes(self, row):
        return self.text[(row - 1) * 160:(row) * 160:2]

    def row_text(self, row):
        """The characters of a 1-based row as Unicode text."""
        return cp437(self.row_bytes(row))


def run(name, keys="", args=(), cwd=None, options=(), timeout=120, env=None):
    """Runs a program headless and returns its Result with the --dump state."""
    with tempfile.TemporaryDirectory() as tmp:
        dump_path = os.path.join(tmp, "dump.json")
        cmd = [program(name), "--display=headless", "--dump=" + dump_path]
        if keys:
            cmd.append("--keys=" + keys)
        cmd += list(options) + list(args)
        proc = subprocess.run(cmd, cwd=cwd, capture_output=True, timeout=timeout, env=env)
        dump = {}
        if os.path.exists(dump_path):
            with open(dump_path) as f:
                dump = json.load(f)
        return Result(proc, dump)
