"""The asset builders: text screens, fonts and PCX pictures, driven as the
build drives them, with their error messages."""

import io
import os
import random
import subprocess
import tempfile
import unittest

from PIL import Image

BIN = os.environ.get("ZOVAR_BIN", "")
STANDARD_FONT = os.environ.get("ZOVAR_STANDARD_FONT", "")


def tool(name, *args):
    return subprocess.run([os.path.join(BIN, name), *map(str, args)],
                          capture_output=True, text=True)


class Folder(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(self.path(name), mode, **({} if mode == "wb" else {"encoding": "utf-8"})) as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assertFails(self, result, *fragments):
        self.assertNotEqual(result.returncode, 0, result.stderr)
        for fragment in fragments:
            self.assertIn(fragment, result.stderr)


def screen_source(rows=2, chars=None, fg=None, bg=None):
    chars = chars or ["░▒▓█ Zovar" + " " * 70] * rows
    fg = fg or ["F" * 40 + "7" * 40] * rows
    bg = bg or ["1" * 40 + "C" * 40] * rows
    lines = ["# a test screen", f"rows {rows}", "chars"]
    lines += [f"|{c}|" for c in chars] + ["fg"] + [f"|{c}|" for c in fg]
    lines += ["", "bg"] + [f"|{c}|" for c in bg]
    return "\n".join(lines) + "\n"


class ScreenTool(Folder):
    def test_cells_and_attributes(self):
        chars = ["␀" + "A" * 78 + "\u00a0", "█" * 80]
        bg = ["0" + "7" * 78 + "8", "F" * 80]
        self.write("s.screen", screen_source(2, chars=chars, bg=bg))
        result = tool("zovar_screen_tool", self.path("s.screen"), self.path("s.bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        out = self.read("s.bin")
        self.assertEqual(len(out), 2 * 160)
        self.assertEqual(out[0:2], bytes([0x00, 0x0F]))        # fg F, bg 0
        self.assertEqual(out[2:4], bytes([0x41, 0x7F]))        # bg 7
        self.assertEqual(out[158:160], bytes([0xFF, 0x87]))    # bg 8: blink, background 0
        self.assertEqual(out[160:162], bytes([0xDB, 0xFF]))    # bg F: blink, background 7

    def test_round_trip(self):
        rng = random.Random(7)
        screen = bytes(rng.randrange(256) for _ in range(25 * 160))
        self.write("in.bin", screen)
        result = tool("zovar_screen_tool", "--decompile", self.path("in.bin"), 25, self.path("s.screen"))
        self.assertEqual(result.returncode, 0, result.stderr)
        result = tool("zovar_screen_tool", self.path("s.screen"), self.path("out.bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("out.bin"), screen)

    def test_decompile_wrong_size(self):
        self.write("in.bin", bytes(161))
        self.assertFails(tool("zovar_screen_tool", "--decompile", self.path("in.bin"), 1, self.path("s.screen")),
                         "in.bin: holds 161 bytes")

    def test_malformed_sources(self):
        good = screen_source(2).splitlines()
        # Line numbers: 1 comment, 2 rows, 3 chars, 4-5 rows, 6 fg, 7-8, 9 blank, 10 bg, 11-12.
        cases = [
            ("short row", 4, "|" + "x" * 79 + "|", ":4:81: row has 79 cells, expected 80"),
            ("long row", 5, "|" + "x" * 81 + "|", ":5:82: row has 81 cells, expected 80"),
            ("no closing bar", 4, "|" + "x" * 80, ":4:82: row must end with '|'"),
            ("unknown character", 4, "|" + "x" * 9 + "€" + "x" * 70 + "|", ":4:11: character U+20AC is not in code page 437"),
            ("tab in row", 5, "|\t" + "x" * 79 + "|", ":5:2: character U+0009"),
            ("bad foreground", 8, "|" + "7" * 20 + "G" + "7" * 59 + "|", ":8:22: foreground U+0047 is not a hex digit"),
            ("bad background", 12, "|" + "0" * 79 + " |", ":12:81: background U+0020 is not a hex digit"),
            ("missing row", 12, None, ":10: section 'bg' has 1 rows, expected 2"),
            ("extra row", 8, good[7] + "\n" + good[7], ":9:1: section 'fg' has more than 2 rows"),
            ("fewer rows than declared", 2, "rows 3", ":3: section 'chars' has 2 rows, expected 3"),
            ("bad row count", 2, "rows many", ":2:1: 'rows' needs a number"),
            ("zero rows", 2, "rows 0", ":2:1: 'rows' needs a number"),
            ("missing rows line", 2, "", ":3:1: section 'chars' before 'rows N'"),
            ("missing section", 9, "END", ":8: missing 'bg' section"),
            ("duplicate section", 10, "fg", ":10:1: second 'fg' section (first at line 6)"),
            ("unknown keyword", 6, "foreground", ":6:1: expected 'rows N'"),
            ("invalid UTF-8", 4, "|\udcff" + "x" * 79 + "|", ":4:2: invalid UTF-8 byte"),
        ]
        for name, line, replacement, message in cases:
            with self.subTest(name):
                lines = list(good)
                if replacement is None:
                    del lines[line - 1]
                elif replacement == "END":
                    del lines[line - 1:]
                else:
                    lines[line - 1] = replacement
                self.write("bad.screen", ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape"))
                result = tool("zovar_screen_tool", self.path("bad.screen"), self.path("bad.bin"))
                self.assertFails(result, "bad.screen" + message)
                self.assertFalse(os.path.exists(self.path("bad.bin")), "nothing is written on failure")

    def test_failure_keeps_older_result(self):
        self.write("old.bin", b"kept")
        self.write("bad.screen", "rows 1\nchars\n|x|\n")
        self.assertFails(tool("zovar_screen_tool", self.path("bad.screen"), self.path("old.bin")))
        self.assertEqual(self.read("old.bin"), b"kept")


def glyph(code, rows):
    return f"glyph {code}\n" + "\n".join(rows) + "\n"


CHECKER = ["#.#.#.#.", ".#.#.#.#"] * 8
LEFT = ["#......."] * 16


@unittest.skipUnless(os.path.exists(STANDARD_FONT), "the standard font is not built")
class FontTool(Folder):
    def base(self):
        with open(STANDARD_FONT, "rb") as f:
            return f.read()

    def test_changes_exactly_the_listed_glyphs(self):
        source = "# thin test glyphs\n\n" + glyph("'A'", CHECKER) + glyph("0x10  # arrow", LEFT)
        source += glyph("200", LEFT) + glyph("'░'", CHECKER)
        self.write("t.glyphs", source)
        result = tool("zovar_font_tool", STANDARD_FONT, self.path("t.glyphs"), self.path("f.bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        base, font = self.base(), self.read("f.bin")
        self.assertEqual(len(font), 4096)
        changed = {c for c in range(256) if font[16 * c:16 * c + 16] != base[16 * c:16 * c + 16]}
        self.assertEqual(changed, {0x41, 0x10, 200, 0xB0})
        self.assertEqual(font[16 * 0x41:16 * 0x42], bytes([0xAA, 0x55] * 8))
        self.assertEqual(font[16 * 0x10:16 * 0x11], bytes([0x80] * 16))

        result = tool("zovar_font_tool", "--decompile", STANDARD_FONT, self.path("f.bin"), self.path("back.glyphs"))
        self.assertEqual(result.returncode, 0, result.stderr)
        text = self.read("back.glyphs").decode()
        self.assertEqual(text.count("glyph "), 4)
        result = tool("zovar_font_tool", STANDARD_FONT, self.path("back.glyphs"), self.path("again.bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("again.bin"), font)

    def test_malformed_sources(self):
        cases = [
            ("duplicate", glyph("65", LEFT) + glyph("'A'", LEFT), ":18:7: glyph 65 is already given at line 1"),
            ("bad pixel", glyph("1", LEFT[:3] + ["#..x...."] + LEFT[4:]), ":5:4: a glyph row holds only"),
            ("short row", glyph("1", LEFT[:3] + ["#......"] + LEFT[4:]), ":5:8: glyph row has 7 pixels, expected 8"),
            ("long row", glyph("1", ["#........"] + LEFT[1:]), ":2:9: glyph row is longer than 8 pixels"),
            ("too few rows", glyph("1", LEFT[:15]), ":1: glyph 1 has 15 rows, expected 16"),
            ("code too large", glyph("256", LEFT), ":1:7: glyph code 256 is out of range 0 to 255"),
            ("hex too large", glyph("0x100", LEFT), ":1:7: glyph code 0x100 is out of range"),
            ("bad code", glyph("A", LEFT), ":1:7: bad glyph code 'A'"),
            ("not in code page", glyph("'€'", LEFT), ":1:8: the quoted character is not in code page 437"),
            ("two characters", glyph("'AB'", LEFT), ":1:7: a quoted glyph code is one character"),
            ("trailing text", glyph("65 66", LEFT), ":1:7: unexpected text after the glyph code"),
            ("stray line", "glyf 65\n", ":1:1: expected 'glyph CODE'"),
        ]
        for name, source, message in cases:
            with self.subTest(name):
                self.write("bad.glyphs", source)
                result = tool("zovar_font_tool", STANDARD_FONT, self.path("bad.glyphs"), self.path("bad.bin"))
                self.assertFails(result, "bad.glyphs" + message)
                self.assertFalse(os.path.exists(self.path("bad.bin")))

    def test_base_of_wrong_size(self):
        self.write("base.bin", bytes(2048))
        self.write("t.glyphs", "")
        self.assertFails(tool("zovar_font_tool", self.path("base.bin"), self.path("t.glyphs"), self.path("f.bin")),
                         "base.bin: holds 2048 bytes, a font has 4096")


def palette_png(folder, name, width, height, pixel, colours=256):
    image = Image.new("P", (width, height))
    image.putpalette([(i * 5 + k * 77) % 256 for i in range(colours) for k in range(3)])
    image.putdata([pixel(x, y) for y in range(height) for x in range(width)])
    return folder.write(name, _png_bytes(image))


def _png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, format="PNG")
    return buffer.getvalue()


def picture(x, y):
    """Runs that reach the line end, long runs, literals and values >= 0xC0."""
    if y % 4 == 0:
        return 7
    if y % 4 == 1:
        return (x * 7 + y) % 256
    return 0xC5 if x >= 100 else (x // 3) % 0xC0


def parse_lines(data, width, height):
    """The compressed lines of a PCX file: for each line its tokens, failing
    if a run crosses the line end."""
    at, lines = 128, []
    for _ in range(height):
        filled, tokens = 0, []
        while filled < width:
            b = data[at]
            count, value, at = (b & 0x3F, data[at + 1], at + 2) if b >= 0xC0 else (1, b, at + 1)
            tokens.append((b >= 0xC0, count, value))
            filled += count
        if filled != width:
            raise AssertionError(f"a run crosses the end of line {len(lines)}")
        lines.append(tokens)
    return lines, at


class PcxTool(Folder):
    def build(self, png, *size):
        return tool("zovar_pcx_tool", png, self.path("out.pcx"), *(["--size", size[0]] if size else []))

    def check_picture(self, png, data):
        source = Image.open(png)
        width, height = source.size
        self.assertEqual(data[0:4], bytes([10, 5, 1, 8]))
        words = lambda at, n: [int.from_bytes(data[at + 2 * i:at + 2 * i + 2], "little") for i in range(n)]
        self.assertEqual(words(4, 6), [0, 0, width - 1, height - 1, width, height])
        self.assertEqual(data[16:65], bytes(49))
        self.assertEqual(data[65], 1)
        self.assertEqual(words(66, 2), [width, 1])
        self.assertEqual(data[70:128], bytes(58))
        lines, end = parse_lines(data, width, height)
        self.assertEqual(end, len(data) - 769, "the palette follows the last line")
        self.assertEqual(data[-769], 12)
        for tokens in lines:
            for is_run, count, value in tokens:
                self.assertLessEqual(count, 63)
                self.assertTrue(is_run or value < 0xC0)
        decoded = Image.open(io.BytesIO(data))
        self.assertEqual(decoded.size, source.size)
        self.assertEqual(list(decoded.getdata()), list(source.getdata()))
        palette = bytes(source.getpalette())
        self.assertEqual(decoded.getpalette(), list(palette + bytes(768 - len(palette))))
        return lines

    def test_natural_encoding(self):
        png = palette_png(self, "p.png", 320, 12, picture)
        result = self.build(png)
        self.assertEqual(result.returncode, 0, result.stderr)
        data = self.read("out.pcx")
        lines = self.check_picture(png, data)
        self.assertEqual(lines[0], [(True, 63, 7)] * 5 + [(True, 5, 7)], "runs stop at the line end")
        self.assertTrue(all(count == 1 and is_run == (value >= 0xC0) for is_run, count, value in lines[1]),
                        "single bytes are literals, or runs of one from 0xC0 up")

    def test_short_palette_is_padded_with_zeros(self):
        png = palette_png(self, "p.png", 8, 2, lambda x, y: x % 4, colours=4)
        self.assertEqual(self.build(png).returncode, 0)
        data = self.read("out.pcx")
        self.assertEqual(data[-768 + 12:], bytes(768 - 12))
        self.check_picture(png, data)

    def test_exact_sizes(self):
        png = palette_png(self, "p.png", 320, 12, picture)
        self.assertEqual(self.build(png).returncode, 0)
        natural = len(self.read("out.pcx"))
        for extra in (0, 1, 2, 101, 1000, 1001, 3000):
            with self.subTest(extra=extra):
                result = self.build(png, natural + extra)
                self.assertEqual(result.returncode, 0, result.stderr)
                data = self.read("out.pcx")
                self.assertEqual(len(data), natural + extra)
                self.check_picture(png, data)

    def test_sizes_that_cannot_be_reached(self):
        png = palette_png(self, "p.png", 320, 12, picture)
        self.assertEqual(self.build(png).returncode, 0)
        natural = len(self.read("out.pcx"))
        self.write("out.pcx", b"kept")
        self.assertFails(self.build(png, natural - 1),
                         f"encodes to {natural} bytes, more than the required {natural - 1}")
        self.assertFails(self.build(png, natural + 320 * 12 * 2 + 1), "cannot be padded to exactly")
        self.assertEqual(self.read("out.pcx"), b"kept", "a failed build keeps the older file")

    def test_odd_padding_without_literals(self):
        png = palette_png(self, "flat.png", 126, 4, lambda x, y: y)
        self.assertEqual(self.build(png).returncode, 0)
        natural = len(self.read("out.pcx"))
        self.assertEqual(self.build(png, natural + 2).returncode, 0)
        self.check_picture(png, self.read("out.pcx"))
        self.assertFails(self.build(png, natural + 3), "cannot be padded to exactly", "in steps of 2")

    def test_bad_sources(self):
        odd = palette_png(self, "odd.png", 5, 2, lambda x, y: 1)
        self.assertFails(self.build(odd), "odd.png: is 5 pixels wide", "must be even")
        rgb = self.write("rgb.png", _png_bytes(Image.new("RGB", (4, 4))))
        self.assertFails(self.build(rgb), "rgb.png: is not a palette")
        junk = self.write("junk.png", b"not a picture")
        self.assertFails(self.build(junk), "junk.png:")
        self.assertFails(self.build(odd, "many"), "many: is not a size")

    def test_decode_back_to_png(self):
        png = palette_png(self, "p.png", 320, 12, picture)
        self.assertEqual(self.build(png).returncode, 0)
        self.assertEqual(self.build(png, len(self.read("out.pcx")) + 99).returncode, 0)
        result = tool("zovar_pcx_tool", "--decode", self.path("out.pcx"), self.path("back.png"))
        self.assertEqual(result.returncode, 0, result.stderr)
        back, source = Image.open(self.path("back.png")), Image.open(png)
        self.assertEqual(back.mode, "P")
        self.assertEqual(list(back.getdata()), list(source.getdata()))
        self.assertEqual(back.getpalette()[:768], source.getpalette()[:768])


if __name__ == "__main__":
    unittest.main()
