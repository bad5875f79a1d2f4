"""Runs the Zovar programs the way a user does, on the headless display
with a key script, and reads back what the screen showed.

    from zovar import run, program
    r = run("tarquell", keys="{Esc}", cwd=tmp)
    r.exit, r.dump["time_ms"], r.row_text(1), r.cell(1, 1)

The programs are found in $ZOVAR_BIN (set by ctest); the real-file corpus
in $ZOVAR_CORPUS (absent in a user's clone: tests then skip).
"""
import importlib.util
import json
import os
import subprocess
import tempfile

BIN = os.environ.get("ZOVAR_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
CORPUS = os.environ.get("ZOVAR_CORPUS", "")


def _drawing_scripts_cp437():
    """Code page 437 as the drawing scripts read it from the machine's own
    table, so that the tests, the scripts and the machine agree."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art", "screen_canvas.py")
    spec = importlib.util.spec_from_file_location("zovar_screen_canvas", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.CP437


_CP437 = _drawing_scripts_cp437()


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
