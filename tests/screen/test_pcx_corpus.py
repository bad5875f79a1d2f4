"""Real PCX pictures decoded by the package's loader and by Pillow, compared
pixel by pixel over the part of the picture the screen shows, and the
loader's message for the pictures it does not take."""
import os
import subprocess
import tempfile
import unittest

from PIL import Image

CORPUS = os.path.join(os.environ.get("ZOVAR_CORPUS", ""), "pcx")
DUMP = os.environ.get("PCX_DUMP", "")

NOT_PCX = "This Is Not A Valid PCX Image File."
MESSED_UP = "The GFX file is messed up... Please contact (DaX)"


def header(data):
    word = lambda offset: data[offset] | data[offset + 1] << 8
    return {
        "manufacturer": data[0], "version": data[1], "encoding": data[2], "bits": data[3],
        "xmin": word(4), "ymin": word(6), "xmax": word(8), "ymax": word(10),
        "planes": data[65], "bytes_per_line": word(66),
    }


def decode(path):
    """The loader's exit status, mode, text rows, pixels and DAC."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "dump")
        proc = subprocess.run([DUMP, path, out], capture_output=True, text=True, timeout=60)
        if proc.returncode != 0:
            raise AssertionError("pcx_dump failed: " + proc.stderr)
        with open(out, "rb") as f:
            raw = f.read()
    lines = proc.stdout.splitlines()
    return int(lines[0]), int(lines[1]), lines[2:], raw[:64000], raw[64000:]


@unittest.skipUnless(os.path.isdir(CORPUS), "skipped: no PCX corpus (set ZOVAR_CORPUS)")
class CorpusPictures(unittest.TestCase):
    def pictures(self):
        names = sorted(n for n in os.listdir(CORPUS) if n.upper().endswith(".PCX"))
        self.assertTrue(names)
        for name in names:
            with open(os.path.join(CORPUS, name), "rb") as f:
                yield name, os.path.join(CORPUS, name), f.read()

    def test_pictures_match_pillow(self):
        compared = 0
        for name, path, data in self.pictures():
            h = header(data)
            if not (h["manufacturer"] == 10 and h["encoding"] == 1 and h["planes"] == 1 and h["bits"] == 8):
                continue
            with self.subTest(name):
                status, mode, _, pixels, dac = decode(path)
                self.assertEqual((status, mode), (0, 0x13))
                image = Image.open(path)
                image.load()
                self.assertEqual(image.mode, "P")
                width = min(h["xmax"] - h["xmin"] + 1, 320)
                rows = range(h["ymin"], min(h["ymin"] + 199, h["ymax"], 199) + 1)
                reference = image.tobytes()
                expected = bytearray(64000)
                for y in rows:
                    start = (y - h["ymin"]) * image.width
                    expected[y * 320:y * 320 + width] = reference[start:start + width]
                for y in range(200):
                    self.assertEqual(pixels[y * 320:(y + 1) * 320], bytes(expected[y * 320:(y + 1) * 320]),
                                     "screen row %d" % y)
                if h["version"] == 5:
                    palette = image.getpalette()
                    palette = (palette + [0] * 768)[:768]
                    self.assertEqual(list(dac), [v >> 2 for v in palette])
                compared += 1
        self.assertGreater(compared, 0)

    def test_rejected_pictures_give_the_loader_message(self):
        for name, path, data in self.pictures():
            h = header(data)
            if h["manufacturer"] != 10 or h["encoding"] != 1:
                message = NOT_PCX
            elif h["planes"] != 1 or h["bits"] != 8:
                message = MESSED_UP
            else:
                continue
            with self.subTest(name):
                status, mode, text, _, _ = decode(path)
                self.assertEqual((status, mode), (0, 3))
                self.assertEqual(text, ["ERROR", message])


if __name__ == "__main__":
    unittest.main()
