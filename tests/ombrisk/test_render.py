"""ombrisk's render mode (--render=DIR): whole folders drawn as pictures by
child runs, named after their inputs inside DIR, skipped when up to date,
hostile pieces failing alone; the pieces' SAUCE records in the pictures'
text chunks; the progress line and the index page."""
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

from zovar import CORPUS, program

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
sys.path.insert(0, os.path.join(HERE, "..", "web"))


def chunks(path):
    """The PNG's chunks as (type, whole chunk bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    found, at = [], 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        found.append((data[at + 4:at + 8], data[at:at + 12 + length]))
        at += 12 + length
    return found


def texts(path):
    """The PNG's tEXt chunks as a dict of str (Latin-1)."""
    out = {}
    for kind, chunk in chunks(path):
        if kind == b"tEXt":
            key, _, value = chunk[8:-4].partition(b"\0")
            out[key.decode("latin-1")] = value.decode("latin-1")
    return out


def without_settings(path):
    """The PNG's bytes but for the render's settings chunk."""
    return b"".join(chunk for kind, chunk in chunks(path)
                    if not (kind == b"tEXt" and chunk[8:].startswith(b"Render settings\0")))


def sauce(title=b"Title", author=b"Author", group=b"Group", date=b"19960229", size=None, art=b"",
          comments=0):
    """A SAUCE record (with its end-of-file mark before it) for `art`."""
    record = (b"SAUCE00" + title[:35].ljust(35) + author[:20].ljust(20) + group[:20].ljust(20) + date[:8]
              + struct.pack("<I", len(art) if size is None else size) + b"\x01\x01" + struct.pack("<HHHH", 80, 25, 0, 0)
              + bytes([comments, 1]) + b"IBM VGA".ljust(22, b"\0"))
    assert len(record) == 128
    return b"\x1a" + record


ART = b"\x1b[1;33mhello\x1b[0m \x1b[44m blue \x1b[0m\r\n"


def render(args, cwd, env=None):
    proc = subprocess.run([program("ombrisk")] + args, cwd=cwd, capture_output=True, timeout=600, env=env)
    return proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")


def single(path, picture, keys="{Enter}", idle="0"):
    """The documented one-file recipe with the render's settings."""
    proc = subprocess.run([program("ombrisk"), "--display=headless", "--keys=" + keys, "--idle-limit=" + idle,
                           "--scrollback=1000000", "--tall-snapshot=" + picture, "--tall-snapshot-trim", path],
                          capture_output=True, timeout=600)
    assert proc.returncode == 124, proc.stderr


class RenderTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zovar-render-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def files_below(self, folder):
        found = set()
        for root, _, names in os.walk(os.path.join(self.dir, folder)):
            for name in names:
                found.add(os.path.relpath(os.path.join(root, name), os.path.join(self.dir, folder)))
        return found

    def test_a_hostile_tree_renders_the_rest_and_names_each_failure(self):
        self.write("tree/ok.ans", ART)
        self.write("tree/sub/with space 'single' \"double\".ans", ART * 3)
        self.write("tree/<b>markup</b>&amp;.ans".replace("/b>", "\\b>"), ART)
        self.write("tree/truncated.ans", b"\x1b[1;3" + b"\x1b[")
        self.write("tree/noise.bin", os.urandom(300000))
        self.write("tree/huge.ans", b"\x1b[32mrow\r\n" * 60000)
        self.write("tree/lying.ans", ART + sauce(size=0xFFFFFFFF, date=b"1999x231", comments=200))
        self.write("tree/.hidden.ans", ART)
        # A folder where a picture would go, and a FIFO named as an input.
        os.makedirs(os.path.join(self.dir, "out/tree/blocked.ans.png"))
        self.write("tree/blocked.ans", ART)
        os.mkfifo(os.path.join(self.dir, "fifo"))
        status, out, err = render(["--render=out", "--jobs=3", "tree", "fifo"], self.dir)
        self.assertEqual(status, 1, err)
        self.assertIn("ombrisk: 7 rendered, 0 skipped, 2 failed", out)
        self.assertIn("tree/blocked.ans: cannot write the tall snapshot", err)
        self.assertIn("fifo: not a regular file or a folder", err)
        self.assertEqual(len(err.strip().splitlines()), 2, err)
        self.assertEqual(self.files_below("out"), {
            "tree/ok.ans.png", "tree/sub/with space 'single' \"double\".ans.png",
            "tree/<b>markup<\\b>&amp;.ans.png", "tree/truncated.ans.png", "tree/noise.bin.png",
            "tree/huge.ans.png", "tree/lying.ans.png"})
        # The huge piece is whole: 60,000 rows of 16 lines.
        with open(os.path.join(self.dir, "out/tree/huge.ans.png"), "rb") as f:
            self.assertEqual(struct.unpack(">II", f.read(24)[16:24]), (720, 60000 * 16))
        self.assertEqual(texts(os.path.join(self.dir, "out/tree/lying.ans.png"))["Title"], "Title")
        self.assertEqual(set(texts(os.path.join(self.dir, "out/tree/ok.ans.png"))), {"Render settings"})

    def test_names_stay_inside_the_folder_and_never_meet(self):
        outside = tempfile.mkdtemp(prefix="zovar-render-outside-")
        self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
        with open(os.path.join(outside, "far.ans"), "wb") as f:
            f.write(ART)
        os.makedirs(os.path.join(self.dir, "work"))
        self.write("near.ans", ART)
        self.write("work/x", ART)
        self.write("out/x.png", b"an input, not a picture")
        rel_outside = os.path.relpath(os.path.join(outside, "far.ans"), os.path.join(self.dir, "work"))
        # The same file under two names is drawn once; an absolute path and
        # one with ".." land under _root/; a name that is an input's is
        # refused.
        status, out, err = render(["--render=../out", "--jobs=2", "../near.ans", os.path.join(self.dir, "near.ans"),
                                   rel_outside, "x", "../out/x.png"], os.path.join(self.dir, "work"))
        self.assertEqual(status, 1, err)
        self.assertIn("x: its output", err)
        self.assertIn("is an input", err)
        with open(os.path.join(self.dir, "out/x.png"), "rb") as f:
            self.assertEqual(f.read(), b"an input, not a picture")
        root = "_root" + self.dir
        self.assertEqual(self.files_below("out"), {
            "x.png", root + "/near.ans.png", root + "/out/x.png.png", "_root" + outside + "/far.ans.png"})
        self.assertIn("ombrisk: 3 rendered, 0 skipped, 1 failed", out)

    def test_two_inputs_never_write_one_picture(self):
        # An absolute input outside the current folder and the relative
        # one that mirrors it under _root/ would share a picture.
        outside = tempfile.mkdtemp(prefix="zovar-render-outside-")
        self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
        with open(os.path.join(outside, "a.ans"), "wb") as f:
            f.write(ART * 2)
        self.write("_root" + outside + "/a.ans", ART)
        self.write("_root/b.ans", ART)
        status, out, err = render(["--render=out", "_root", os.path.join(outside, "a.ans")], self.dir)
        self.assertEqual(status, 1, err)
        self.assertIn("_root%s/a.ans: its output" % outside, err)
        self.assertIn("is already that of", err)
        self.assertIn("ombrisk: 2 rendered, 0 skipped, 1 failed", out)

    def test_a_second_run_skips_what_is_up_to_date(self):
        for i in range(6):
            self.write("art/%d.ans" % i, ART * (i + 1))
        status, out, _ = render(["--render=out", "art"], self.dir)
        self.assertEqual((status, out.strip()), (0, "ombrisk: 6 rendered, 0 skipped, 0 failed"))
        cases = [
            ("nothing changed", [], None, "0 rendered, 6 skipped"),
            ("one piece changed", [], "2.ans", "1 rendered, 5 skipped"),
            ("other settings", ["--resolution=80x50"], None, "6 rendered, 0 skipped"),
            ("the same settings again", ["--resolution=80x50"], None, "0 rendered, 6 skipped"),
            ("--force", ["--resolution=80x50", "--force"], None, "6 rendered, 0 skipped"),
        ]
        for what, extra, touch, summary in cases:
            with self.subTest(what):
                if touch:
                    # The piece changed after its picture was made.
                    earlier = os.stat(os.path.join(self.dir, "art", touch)).st_mtime - 10
                    os.utime(os.path.join(self.dir, "out/art", touch + ".png"), (earlier, earlier))
                status, out, err = render(["--render=out"] + extra + ["art"], self.dir)
                self.assertEqual(status, 0, err)
                self.assertEqual(out.strip(), "ombrisk: %s, 0 failed" % summary)

    def test_a_run_cut_short_leaves_its_pictures_to_be_drawn_again(self):
        # The render syncs its pictures once, at its end; until then its
        # journal names them, and a crash leaves the journal behind.
        for i in range(3):
            self.write("art/%d.ans" % i, ART * (i + 1))
        journal = os.path.join(self.dir, "out", ".ombrisk-render-journal")
        status, out, err = render(["--render=out", "art"], self.dir)
        self.assertEqual(status, 0, err)
        self.assertFalse(os.path.exists(journal))
        single(os.path.join(self.dir, "art/0.ans"), os.path.join(self.dir, "one.png"))
        cases = [
            # what the crash left, the journal's names, the summary, the names left in it
            ("a picture cut short, its settings kept", [b"art/0.ans.png"], "0.ans", "1 rendered, 2 skipped", None),
            ("a picture whole", [b"art/1.ans.png"], None, "1 rendered, 2 skipped", None),
            ("two pictures", [b"art/0.ans.png", b"art/2.ans.png"], "0.ans", "2 rendered, 1 skipped", None),
            ("the picture of a piece not rendered now", [b"gone/x.ans.png"], None, "0 rendered, 3 skipped",
             b"gone/x.ans.png\0"),
            ("that and one of these", [b"gone/x.ans.png", b"art/0.ans.png"], "0.ans", "1 rendered, 2 skipped",
             b"gone/x.ans.png\0"),
        ]
        for what, names, truncated, summary, left in cases:
            with self.subTest(what):
                with open(journal, "wb") as f:
                    f.write(b"".join(name + b"\0" for name in names))
                if truncated:
                    picture = os.path.join(self.dir, "out/art", truncated + ".png")
                    os.truncate(picture, os.path.getsize(picture) // 2)
                status, out, err = render(["--render=out", "art"], self.dir)
                self.assertEqual(status, 0, err)
                self.assertEqual(out.strip(), "ombrisk: %s, 0 failed" % summary)
                if left is None:
                    self.assertFalse(os.path.exists(journal))
                else:
                    with open(journal, "rb") as f:
                        self.assertEqual(f.read(), left)
                    os.remove(journal)
                self.assertEqual(without_settings(os.path.join(self.dir, "out/art/0.ans.png")),
                                 without_settings(os.path.join(self.dir, "one.png")))

    def test_pictures_are_those_of_one_file_runs(self):
        pieces = [os.path.join(FIXTURES, name) for name in ("SAMPLE.ZVR", "TALL.ZVR")]
        if CORPUS and os.path.isdir(os.path.join(CORPUS, "ansi")):
            folder = os.path.join(CORPUS, "ansi")
            pieces += [os.path.join(folder, name) for name in sorted(os.listdir(folder))]
        art = os.path.join(self.dir, "art")
        os.makedirs(art)
        for path in pieces:
            shutil.copy(path, art)
        settings = [
            ([], "{Enter}", "0"),
            (["--resolution=80x50"], "{F3}{Right}{Enter}{Enter}", "0"),
            (["--resolution=320x200"], "{F3}{Right}{Right}{Enter}{Enter}", "0"),
        ]
        for options, keys, idle in settings:
            with self.subTest(options):
                status, _, err = render(["--render=out", "--force", "--quiet"] + options + ["art"], self.dir)
                self.assertEqual(status, 0, err)
                for name in sorted(os.listdir(art))[:8 if options else None]:
                    single(os.path.join(art, name), os.path.join(self.dir, "one.png"), keys, idle)
                    self.assertEqual(without_settings(os.path.join(self.dir, "out/art", name + ".png")),
                                     without_settings(os.path.join(self.dir, "one.png")), name)

    @unittest.skipUnless(shutil.which("ffprobe"), "no ffprobe")
    def test_a_video_of_the_piece_drawing_with_its_record(self):
        self.write("art/piece.ans", ART * 40 + sauce())
        self.write("art/plain.ans", ART * 40)
        status, out, err = render(["--render=out", "--render-video=mp4", "--speed=allegro", "art"], self.dir)
        self.assertEqual(status, 0, err)
        for name, tags in (("piece.ans", {"title": "Title", "artist": "Author", "comment": "Group, 1996-02-29"}),
                           ("plain.ans", {})):
            probe = subprocess.run(["ffprobe", "-v", "error", "-of", "json", "-show_entries", "format",
                                    os.path.join(self.dir, "out/art", name + ".mp4")],
                                   capture_output=True, text=True, timeout=60)
            found = json.loads(probe.stdout)["format"]
            # About a millisecond a character: the drawing takes more than
            # a second of the recording.
            self.assertGreater(float(found["duration"]), 1.5, name)
            got = found.get("tags", {})
            self.assertEqual({k: got.get(k) for k in tags}, tags, got)
            if not tags:
                self.assertNotIn("title", got)
        self.assertEqual(render(["--render=out", "--render-video=mp4", "--speed=allegro", "art"], self.dir)[1],
                         "ombrisk: 0 rendered, 2 skipped, 0 failed\n")
        os.remove(os.path.join(self.dir, "out/art/plain.ans.mp4"))
        self.assertEqual(render(["--render=out", "--render-video=mp4", "--speed=allegro", "art"], self.dir)[1],
                         "ombrisk: 1 rendered, 1 skipped, 0 failed\n")

    def test_the_record_goes_into_the_pictures(self):
        cases = [
            ("plain", ART + sauce(), {"Title": "Title", "Author": "Author", "Description": "Group, 1996-02-29"}),
            ("no date", ART + sauce(date=b"19961301"), {"Title": "Title", "Author": "Author", "Description": "Group"}),
            ("controls and code page 437", ART + sauce(title=b"\x1b]0;evil\x07 \x9b\x84", author=b"", group=b""),
             {"Title": "\\x1B]0;evil\\x07 \xa2\xe4", "Description": "1996-02-29"}),
            ("a size that lies", ART + sauce(size=1 << 31, comments=9), {"Title": "Title", "Author": "Author",
                                                                         "Description": "Group, 1996-02-29"}),
            ("none", ART, {}),
        ]
        for what, data, expected in cases:
            with self.subTest(what):
                path = self.write("piece.ans", data)
                single(path, os.path.join(self.dir, "one.png"))
                self.assertEqual(texts(os.path.join(self.dir, "one.png")), expected)
                status, _, err = render(["--render=out", "--force", "piece.ans"], self.dir)
                self.assertEqual(status, 0, err)
                got = texts(os.path.join(self.dir, "out/piece.ans.png"))
                self.assertTrue(got.pop("Render settings").startswith("resolution=80x25 speed=presto"))
                self.assertEqual(got, expected)

    @unittest.skipUnless(CORPUS and os.path.isdir(os.path.join(CORPUS, "ansi")), "no corpus")
    def test_the_corpus_records(self):
        folder = os.path.abspath(os.path.join(CORPUS, "ansi"))
        status, _, err = render(["--render=out", "--quiet", folder], self.dir)
        self.assertEqual(status, 0, err)
        found = {}
        for name in sorted(os.listdir(folder)):
            got = texts(os.path.join(self.dir, "out", "_root" + folder, name + ".png"))
            if "Title" in got:
                found[name] = got
        # Every piece that ends with a record has it, the one whose date is
        # no date and the one whose record has a line end after it too.
        self.assertEqual(found["BS-ALOVE.ANS"]["Title"], "ansilove")
        self.assertEqual(found["SVX-GAME.ANS"]["Description"], "seviin")
        self.assertEqual(found["SHD-GRDN.ANS"]["Author"], "Shadow")
        self.assertGreaterEqual(len(found), 16)


class TitleTest(unittest.TestCase):
    """The piece's record in the terminal's title while it is shown, the
    terminal's own title given back, and in --dump."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zovar-render-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        # Control bytes that would end the title's sequence and begin
        # others, and code page 437 above 127.
        self.record = sauce(title=b"\x1b]2;evil\x07\x1b\\ \x9b", author=b"An\x84", group=b"G\x9d")
        with open(os.path.join(self.dir, "PIECE.ANS"), "wb") as f:
            f.write(ART + self.record)
        with open(os.path.join(self.dir, "PLAIN.ANS"), "wb") as f:
            f.write(ART)

    def test_the_dump_has_the_record(self):
        dump = os.path.join(self.dir, "dump.json")
        for name, expected in (("PIECE.ANS", "\\x1B]2;evil\\x07\\x1B\\ \xa2"), ("PLAIN.ANS", None)):
            subprocess.run([program("ombrisk"), "--display=headless", "--keys={Enter}", "--idle-limit=0",
                            "--dump=" + dump, name], cwd=self.dir, capture_output=True, timeout=60)
            with open(dump) as f:
                got = json.load(f)["sauce"]
            if expected is None:
                self.assertIsNone(got)
            else:
                self.assertEqual((got["title"], got["author"], got["group"], got["date"]),
                                 (expected, "An\xe4", "G\xa5", "1996-02-29"))

    @unittest.skipUnless(shutil.which("tmux"), "no tmux")
    def test_the_terminal_title_names_the_piece_and_comes_back(self):
        from displays import Tmux, wait_until
        command = "printf '\\033]2;own title\\033\\\\'; %s --display=terminal '*.ANS'" % program("ombrisk")
        with Tmux(self.dir, command, cwd=self.dir, width=100, height=30) as tmux:
            def title():
                return tmux.run("display-message", "-p", "#{pane_title}").rstrip("\n")
            piece = "ombrisk: \\x1B]2;evil\\x07\\x1B\\ \xa2 by An\xe4 of G\xa5"
            tmux.wait_for("PIECE")
            self.assertTrue(wait_until(lambda: title() == "own title"), title())
            tmux.send("Enter")  # PIECE.ANS, the first listed
            self.assertTrue(wait_until(lambda: title() == piece), title())
            tmux.send("Escape")  # the drawn piece's key: back to the browser, the piece closed
            self.assertTrue(wait_until(lambda: title() == "own title"), title())
            tmux.wait_for(lambda screen: "hello" not in screen, expected="the browser")
            tmux.send("Down")
            tmux.send("Enter")  # PLAIN.ANS has no record
            tmux.wait_for(lambda screen: "hello" in screen, expected="the plain piece")
            self.assertEqual(title(), "own title")
            tmux.send("Escape")
            tmux.wait_for(lambda screen: "hello" not in screen, expected="the browser")
            tmux.send("Up")
            tmux.send("Enter")
            self.assertTrue(wait_until(lambda: title() == piece), title())
            # Ended while the piece shows: the title comes back too.
            pid = tmux.run("display-message", "-p", "#{pane_pid}").strip()
            children = subprocess.run(["pgrep", "-P", pid], capture_output=True, text=True).stdout.split()
            self.assertEqual(len(children), 1, children)
            os.kill(int(children[0]), signal.SIGTERM)
            tmux.wait_for("EXIT=")
            self.assertEqual(title(), "own title")


class WindowTitleTest(unittest.TestCase):
    def test_the_window_title_names_the_piece_while_it_shows(self):
        from displays import XServer, missing_tools, wait_until
        missing = missing_tools(*XServer.TOOLS)
        if missing:
            self.skipTest("missing " + ", ".join(missing))
        tmp = tempfile.mkdtemp(prefix="zovar-render-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        with open(os.path.join(tmp, "PIECE.ANS"), "wb") as f:
            f.write(ART + sauce(title=b"Sunrise\x07", author=b"Ann", group=b"Dawn"))
        xserver = XServer()
        self.addCleanup(xserver.close)
        proc = subprocess.Popen([program("ombrisk"), "--display=window", "--keys={Enter}", "PIECE.ANS"], cwd=tmp,
                                env=xserver.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        window = xserver.find_window(r"ombrisk: Sunrise\\x07 by Ann of Dawn", proc)
        xserver.type_keys(window, "Escape")  # back to the browser
        self.assertTrue(wait_until(lambda: xserver.run("xdotool", "getwindowname", window).strip() == "ombrisk"))


class ProgressTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zovar-render-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "art"))
        for i in range(40):
            with open(os.path.join(self.dir, "art/%02d.ans" % i), "wb") as f:
                f.write(ART * (i + 1))

    def test_no_progress_in_a_pipe(self):
        for options in ([], ["--quiet"]):
            status, out, err = render(["--render=out", "--force"] + options + ["art"], self.dir)
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(out, "ombrisk: 40 rendered, 0 skipped, 0 failed\n")

    @unittest.skipUnless(shutil.which("tmux"), "no tmux")
    def test_the_progress_line_on_a_terminal(self):
        from displays import Tmux
        log = os.path.join(self.dir, "pane.log")
        command = "read go; %s --render=out --jobs=2 art" % program("ombrisk")
        with Tmux(self.dir, command, cwd=self.dir, width=100, height=10) as tmux:
            tmux.run("pipe-pane", "-o", "cat >> " + log)
            tmux.send("Enter")
            tmux.wait_for("EXIT=0")
            screen = tmux.screen()
        with open(log, "rb") as f:
            written = f.read()
        self.assertIn(b"\r\x1b[Kombrisk: 0/40 files", written)
        self.assertIn(b"files/s", written)
        # The line is gone at the end; the summary stays.
        self.assertIn("ombrisk: 40 rendered, 0 skipped, 0 failed", screen)
        self.assertNotIn("files/s", screen)


class IndexTest(unittest.TestCase):
    def test_the_index_shows_markup_in_names_as_text(self):
        import browser
        if not browser.chromium_available():
            self.skipTest("no Chromium")
        tmp = tempfile.mkdtemp(prefix="zovar-render-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        name = "<img src=x onerror=document.title='hit'>&amp;'\".ans"
        os.makedirs(os.path.join(tmp, "art"))
        with open(os.path.join(tmp, "art", name), "wb") as f:
            f.write(ART + sauce(title=b"<script>alert('hit')</script>", author=b"a&b"))
        with open(os.path.join(tmp, "art", "plain.ans"), "wb") as f:
            f.write(ART)
        status, _, err = render(["--render=out", "--render-index", "art"], tmp)
        self.assertEqual(status, 0, err)
        for piece in (name, "plain.ans"):
            self.assertTrue(os.path.exists(os.path.join(tmp, "out/art", piece + ".thumb.png")))
        with browser.Browser() as page:
            page.open("file://" + os.path.join(tmp, "out", "index.html"))
            page.wait_for("document.readyState === 'complete'")
            self.assertEqual(page.evaluate("document.title"), "ombrisk render")
            self.assertEqual(page.evaluate("document.querySelectorAll('script, img[src=x]').length"), 0)
            cells = page.evaluate("Array.from(document.querySelectorAll('td')).map(td => td.textContent)")
            self.assertIn("art/" + name, cells)
            self.assertIn("<script>alert('hit')</script>", cells)
            self.assertIn("a&b", cells)
            # Every thumbnail loads.
            page.wait_for("Array.from(document.images).every(i => i.complete && i.naturalWidth == 180)")
            links = page.evaluate("Array.from(document.links).map(a => decodeURIComponent(a.href))")
            self.assertIn("file://" + os.path.join(tmp, "out/art", name + ".png"), links)


if __name__ == "__main__":
    unittest.main()
