"""The programs in the web page, driven in headless Chromium as a user
drives them: the page's canvas against the native headless --snapshot of
the same keys at quiet moments, the files downloaded from the page against
the native run's files, musintro's first second of music against the
native --audio-out, the scrolled-back view against the native tall
snapshot, the page on a phone's screen driven by touch alone, and no
JavaScript error along the way.

The page is found in $ZOVAR_SITE (built by web/build.sh), the native
programs in $ZOVAR_BIN.
"""
import base64
import contextlib
import functools
import http.server
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import wave

from PIL import Image

import browser
from zovar import BIN, program

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "intros"))
from test_intros import during_hold_ms  # noqa: E402

SITE = os.environ.get("ZOVAR_SITE", os.path.join(HERE, "..", "..", "build-web", "site"))
SAMPLE = os.path.join(HERE, "..", "ombrisk", "fixtures", "SAMPLE.ZVR")
SKIP_CODE = 77

MISSING = [what for what, ok in (("chromium", browser.chromium_available()),
                                 ("the built page (web/build.sh)", os.path.exists(os.path.join(SITE, "zovar.wasm"))))
           if not ok]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def native_folder():
    """The folder a native run starts in: what the page's folder holds."""
    folder = tempfile.mkdtemp(prefix="zovar-native-")
    shutil.copy(SAMPLE, os.path.join(folder, "SAMPLE.ZVR"))
    shutil.copy(os.path.join(BIN, "mo-zovar.dat"), os.path.join(folder, "mo-zovar.dat"))
    return folder


def native_run(name, keys, options=(), folder=None):
    """A native headless run with a snapshot: the picture's RGB, the
    folder it ran in."""
    folder = folder or native_folder()
    shot = os.path.join(folder, ".snapshot.png")
    command = [program(name), "--display=headless", "--keys=" + keys, "--idle-limit=30000",
               "--snapshot=" + shot] + list(options)
    subprocess.run(command, cwd=folder, capture_output=True, timeout=120)
    with Image.open(shot) as picture:
        rgb = picture.convert("RGB")
        result = (rgb.width, rgb.height, rgb.tobytes())
    os.remove(shot)
    return result, folder


def tall_art():
    """60 numbered lines in changing colours, then "end": 36 rows scroll off
    an 80x25 screen, for the scrollback."""
    out = b""
    for i in range(60):
        out += b"\x1b[%d;3%dm" % (i % 2, 1 + i % 7) + b"line %02d " % i + b"\xdb" * (i % 40) + b"\r\n"
    return out + b"\x1b[0mend"


def without_indicator(rgb, width=720):
    """A frame's RGB with the scrolled-back view's indicator (the last four
    columns) blacked out: the tall snapshot has none."""
    rows = bytearray(rgb)
    stride = width * 3
    for top in range(0, len(rows), stride):
        rows[top + stride - 12:top + stride] = bytes(12)
    return bytes(rows)


# The phone screens the page is tried on, in CSS pixels, as Chromium's
# device emulation gives them.
PHONES = [("portrait", 390, 844), ("landscape", 844, 390)]


# The quiet moments compared: a program, its keys, and the native run's
# extra options.
SNAPSHOT_CASES = [
    ("tarquell menu", "tarquell", "", ()),
    ("tarquell form half filled", "tarquell", "{Enter}Zed{Enter}Sky{Enter}", ()),
    ("morgavel form half filled", "morgavel", "xVexx{Enter}John{Enter}", ()),
    ("ombrisk browser", "ombrisk", "", ()),
    ("ombrisk file in 80x50", "ombrisk", "{F3}{Right}{Enter}{Enter}", ()),
    ("ombrisk miniature", "ombrisk", "{F3}{Right}{Right}{Enter}{Enter}", ()),
    ("picintro hold", "picintro", "", ("--stop-at=%d" % during_hold_ms("picintro"),)),
    ("musintro hold", "musintro", "", ("--stop-at=%d" % during_hold_ms("musintro"),)),
]


@unittest.skipIf(MISSING, "skipped: %s missing" % ", ".join(MISSING))
class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = serve(SITE)
        cls.base = "http://127.0.0.1:%d/" % cls.server.server_address[1]
        cls.browser = browser.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.shutdown()

    def setUp(self):
        # Each test starts with a session of its own: no files kept from
        # the one before.
        self.browser.open(self.base + "index.html")
        self.browser.evaluate("localStorage.clear(), true")
        self.browser.exceptions.clear()
        self.browser.console.clear()

    def tearDown(self):
        self.assertEqual(self.browser.errors(), [], "JavaScript errors on the page")

    def url(self, name, keys=None, bare=True):
        query = {"run": name}
        if keys is not None:
            query["keys"] = keys
        if bare:
            query["bare"] = "1"
        return self.base + "index.html?" + urllib.parse.urlencode(query, quote_via=urllib.parse.quote)

    def frame(self):
        shown = self.browser.evaluate("window.zovarPage.test.frameBase64()")
        if not shown:
            return None
        return shown["width"], shown["height"], base64.b64decode(shown["rgb"])

    def wait_for_frame(self, expected, timeout=40):
        """Waits until the renderer's frame is the expected picture; on
        failure says how far the last frame was from it."""
        deadline = time.monotonic() + timeout
        self.browser.evaluate("window.zovarPage.test.expect(%d, %d, '%s'), true"
                              % (expected[0], expected[1], base64.b64encode(expected[2]).decode()))
        last = None
        while time.monotonic() < deadline:
            if self.browser.evaluate("window.zovarPage.test.matched"):
                return
            last = self.frame()
            if last == expected:
                return
            time.sleep(0.05)
        if last is None:
            self.fail("the page showed no frame")
        width, height, rgb = last
        if (width, height) != expected[:2]:
            self.fail("the frame is %dx%d, the native one %dx%d" % (width, height, *expected[:2]))
        differing = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != expected[2][i:i + 3])
        self.fail("%d of %d dots differ from the native snapshot" % (differing, width * height))

    def test_screens_equal_the_native_snapshots(self):
        for label, name, keys, options in SNAPSHOT_CASES:
            with self.subTest(label):
                expected, folder = native_run(name, keys, options)
                shutil.rmtree(folder)
                self.browser.open(self.url(name, keys))
                self.wait_for_frame(expected)

    def test_screenshot_in_virtual_time_equals_the_native_snapshot(self):
        # Chromium's own --screenshot, on its virtual clock: the page's
        # timers drive the machine, and the picture is the native one.
        expected, folder = native_run("tarquell", "{Down}{Down}")
        shutil.rmtree(folder)
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "shot.png")
            command = browser.headless_command(tmp) + [
                "--window-size=720,400", "--virtual-time-budget=20000", "--screenshot=" + shot,
                self.url("tarquell", "{Down}{Down}")]
            subprocess.run(command, capture_output=True, timeout=180)
            with Image.open(shot) as picture:
                rgb = picture.convert("RGB")
                self.assertEqual((rgb.width, rgb.height, rgb.tobytes()), expected)

    def test_bare_page_is_the_frame_alone(self):
        for name, size in (("tarquell", [720, 400]), ("picintro", [320, 200])):
            with self.subTest(name):
                keys = "" if name == "tarquell" else None
                self.browser.open(self.url(name, keys))
                if name == "picintro":
                    self.browser.wait_for("document.getElementById('canvas').width === 320", timeout=20)
                else:
                    self.browser.wait_for("window.zovarPage.test.frames > 0")
                layout = self.browser.evaluate("""(() => {
                    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
                    return [c.width, c.height, r.left, r.top, r.width, r.height,
                            getComputedStyle(c).display,
                            document.documentElement.scrollWidth <= innerWidth &&
                            document.documentElement.scrollHeight <= innerHeight,
                            [...document.body.querySelectorAll('*')].filter(e => e.offsetParent !== null &&
                              e !== c && !e.contains(c)).length];
                })()""")
                self.assertEqual(layout, size + [0, 0] + size + ["block", True, 0])

    def test_exit_status_on_the_body(self):
        self.browser.open(self.url("tarquell", "{Esc}{wait:100}{Esc}"))
        self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=60), "0")

    def test_scaled_canvas_fits_at_four_by_three(self):
        self.browser.open(self.url("tarquell", "", bare=False))
        self.browser.wait_for("window.zovarPage.test.frames > 0")
        box = self.browser.evaluate("""(() => {
            const c = document.getElementById('canvas'), f = document.getElementById('frame');
            return [c.width, c.height, f.clientWidth * devicePixelRatio, f.clientHeight * devicePixelRatio];
        })()""")
        width, height, room_width, room_height = box
        self.assertLessEqual(width, room_width)
        self.assertLessEqual(height, room_height)
        self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)
        # The largest 4:3 area that fits: as wide or as high as the room.
        self.assertTrue(abs(width - room_width) <= 1 or abs(height - room_height) <= 1, box)

    def test_full_screen_from_the_button_and_alt_enter(self):
        self.browser.open(self.url("tarquell", "", bare=False))
        self.browser.wait_for("window.zovarPage.test.frames > 0")
        x, y = self.browser.evaluate("""(() => {
            const r = document.getElementById('full-screen').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        })()""")
        self.browser.click(x, y)
        self.browser.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'screen'")
        # The picture fills the screen at 4:3 once the program draws again.
        self.browser.wait_for("""(() => {
            const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
            return Math.abs(r.width / r.height - 4 / 3) < 0.01 &&
                   (Math.abs(r.height - innerHeight) < 2 || Math.abs(r.width - innerWidth) < 2);
        })()""")
        self.browser.key("Enter", code="Enter", text="\r", modifiers=1, key_code=13)
        self.browser.wait_for("document.fullscreenElement === null")

    def test_a_link_with_keys_starts_musintro_at_once_and_silent_until_a_gesture(self):
        self.browser.open(self.url("musintro", "", bare=False))
        self.browser.wait_for("window.zovarPage.test.audioSamples.length > 0", timeout=30)
        self.assertFalse(self.browser.evaluate("window.zovarPage.test.audioStarted"))
        self.browser.key("x", code="KeyX", text="x", key_code=88)
        self.browser.wait_for("window.zovarPage.test.audioStarted")

    def downloaded(self, name):
        files = self.browser.evaluate("window.zovarPage.test.files()")
        link = self.browser.evaluate(
            "[...document.querySelectorAll('#file-links a')].map(a => a.download)")
        self.assertIn(name, link, "no download link for " + name)
        # The link's own bytes, as the browser would save them.
        fetched = self.browser.evaluate("""(async () => {
            const a = [...document.querySelectorAll('#file-links a')].find(a => a.download === %r);
            const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
            return btoa(String.fromCharCode.apply(null, bytes));
        })()""" % name)
        self.assertEqual(fetched, files[name])
        return base64.b64decode(fetched)

    def test_written_files_equal_the_native_ones(self):
        cases = [
            ("tarquell", "ansi.app", "{Enter}Zed{Enter}Sky{Enter}" + "{Enter}" * 30 + "{Esc}"),
            ("morgavel", "MORGAVEL.APP", "xVexx{Enter}John{Enter}" + "{Enter}" * 14 + "kk"),
        ]
        for name, file_name, keys in cases:
            with self.subTest(name):
                _, folder = native_run(name, keys)
                with open(os.path.join(folder, file_name), "rb") as f:
                    expected = f.read()
                shutil.rmtree(folder)
                self.browser.open(self.url(name, keys, bare=False))
                self.browser.wait_for("document.body.dataset.exit !== undefined", timeout=90)
                self.assertEqual(self.downloaded(file_name), expected)
                # A reload keeps the file in the browser's storage, until
                # the files are cleared.
                self.browser.open(self.base + "index.html")
                self.assertEqual(self.downloaded(file_name), expected)
                self.browser.evaluate("document.getElementById('clear-files').click(), true")
                self.assertEqual(self.browser.evaluate("document.querySelectorAll('#file-links a').length"), 0)
                self.browser.open(self.base + "index.html")
                self.assertEqual(self.browser.evaluate("window.zovarPage.test.files()"), {})

    def test_musintro_music_equals_the_native_output(self):
        folder = native_folder()
        try:
            wav = os.path.join(folder, "music.wav")
            subprocess.run([program("musintro"), "--display=headless", "--audio-out=" + wav],
                           cwd=folder, capture_output=True, timeout=120)
            with wave.open(wav) as w:
                self.assertEqual(w.getframerate(), 10000)
                native = w.readframes(10000)
        finally:
            shutil.rmtree(folder)
        # The intro waits for a key, then starts with its sound.
        self.browser.open(self.url("musintro", bare=False))
        self.browser.wait_for("document.getElementById('status').textContent.includes('press a key')")
        self.assertFalse(self.browser.evaluate("window.zovarPage.test.audioStarted"))
        self.browser.key("a", code="KeyA", text="a", key_code=65)
        self.browser.wait_for("window.zovarPage.test.audioStarted", timeout=30)
        self.browser.wait_for("window.zovarPage.test.audioSamples.length >= 10000", timeout=30)
        samples = self.browser.evaluate("window.zovarPage.test.audioSamples.slice(0, 10000)")
        page = b"".join(int(s).to_bytes(2, "little", signed=True) for s in samples)
        self.assertEqual(page, native)

    def wait_for_native(self, name, keys, options=(), folder=None):
        expected, folder = native_run(name, keys, options, folder)
        shutil.rmtree(folder)
        self.wait_for_frame(expected)

    def type(self, *keys):
        """Keys as a user types them: (key, code, text, windows key code)."""
        for key, code, text, key_code in keys:
            self.browser.key(key, code=code, text=text, key_code=key_code)

    def test_keys_typed_on_the_page_reach_the_program(self):
        # A person's run: the keys come from the browser's key events, and
        # from the row of keys under the screen.
        self.browser.open(self.url("tarquell", bare=False))
        self.wait_for_native("tarquell", "")
        enter = ("Enter", "Enter", "\r", 13)
        letters = [(c, "Key" + c.upper(), c, ord(c.upper())) for c in "vexx"]
        self.type(("Down", "ArrowDown", None, 40), ("Up", "ArrowUp", None, 38))
        self.type(enter, ("V", "KeyV", "V", 86), *letters[1:], enter)
        self.wait_for_native("tarquell", "{Down}{Up}{Enter}Vexx{Enter}")
        # The row's Backspace and Enter, clicked.
        self.browser.evaluate("""[...document.querySelectorAll('#key-row button')]
            .find(b => b.textContent === 'Enter').click(), true""")
        self.wait_for_native("tarquell", "{Down}{Up}{Enter}Vexx{Enter}{Enter}")

    def test_keys_the_browser_would_take_go_to_the_program(self):
        self.browser.open(self.url("tarquell", bare=False))
        self.browser.wait_for("window.zovarPage.test.frames > 0")
        self.browser.evaluate("""window.prevented = [];
            addEventListener('keydown', e => prevented.push(e.key + ':' + e.defaultPrevented)), true""")
        self.type(("Tab", "Tab", None, 9), ("F5", "F5", None, 116), ("Backspace", "Backspace", None, 8),
                  ("ArrowDown", "ArrowDown", None, 40), ("F1", "F1", None, 112))
        self.assertEqual(self.browser.evaluate("prevented"),
                         ["Tab:true", "F5:true", "Backspace:true", "ArrowDown:true", "F1:true"])

    def test_ctrl_break_from_ctrl_pause_and_from_the_key_row(self):
        native = subprocess.run([program("morgavel"), "--display=headless", "--keys={Ctrl-Break}"],
                                capture_output=True, timeout=60, cwd=tempfile.gettempdir())
        for how in ("keys", "row"):
            with self.subTest(how):
                self.browser.open(self.url("morgavel", bare=False))
                self.browser.wait_for("window.zovarPage.test.frames > 0")
                if how == "keys":
                    self.browser.key("Pause", code="Pause", modifiers=2, key_code=19)
                else:
                    self.browser.evaluate("""[...document.querySelectorAll('#key-row button')]
                        .find(b => b.textContent === 'Ctrl-Break').click(), true""")
                status = self.browser.wait_for("document.body.dataset.exit", timeout=60)
                self.assertEqual(int(status), native.returncode)

    def test_programs_button_ends_the_run_as_closing_the_window(self):
        # The run ends with status 255, as a window closed under it, and
        # the list comes back.
        self.browser.open(self.url("tarquell", bare=False))
        self.browser.wait_for("window.zovarPage.test.frames > 0")
        self.browser.evaluate("document.getElementById('back').click(), true")
        self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=60), "255")
        self.browser.wait_for("!document.getElementById('start').hidden")

    def test_files_given_to_the_page_are_listed_by_ombrisk(self):
        with tempfile.TemporaryDirectory() as tmp:
            given = os.path.join(tmp, "sunset2.zvr")
            shutil.copy(SAMPLE, given)
            self.browser.call("DOM.enable", session=True)
            document = self.browser.call("DOM.getDocument", session=True)["root"]["nodeId"]
            chooser = self.browser.call("DOM.querySelector", session=True, nodeId=document,
                                        selector="#file-chooser")["nodeId"]
            self.browser.call("DOM.setFileInputFiles", session=True, nodeId=chooser, files=[given])
            self.browser.wait_for("document.getElementById('status').textContent.includes('added')")
            self.browser.evaluate("window.zovarPage.run('ombrisk', '{Down}'), true")
            folder = native_folder()
            shutil.copy(SAMPLE, os.path.join(folder, "sunset2.zvr"))
            self.wait_for_native("ombrisk", "{Down}", folder=folder)

    def notices(self):
        """The page's notices as a user sees them: their text, or "" when
        none is shown."""
        return self.browser.evaluate("""(() => {
            const list = document.getElementById('notices');
            return list.checkVisibility() && list.offsetHeight > 0 ? list.textContent : '';
        })()""")

    def assert_only_text(self, element_id):
        """What the page shows from user data is text: the element holds no
        markup of it, and nothing in it ran."""
        self.assertEqual(self.browser.evaluate(
            "document.querySelectorAll('#%s *:not(li):not(a):not(span)').length" % element_id), 0)
        self.assertIsNone(self.browser.evaluate("window.pwned === undefined ? null : window.pwned"))

    def drop(self, files):
        """Drops (name, bytes) files onto the page as a file manager's drag
        does; the names need not be ones a disk can hold."""
        payload = json.dumps([[name, base64.b64encode(data).decode()] for name, data in files])
        self.browser.evaluate("""(() => {
            const transfer = new DataTransfer();
            for (const [name, data] of %s) {
                transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
            }
            document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
            return true;
        })()""" % payload)

    def test_hostile_dropped_names_are_refused_and_later_runs_go_on(self):
        with open(SAMPLE, "rb") as f:
            art = f.read()
        # Each is dropped beside a good file, which is added.
        hostile = [".", "..", "", "dir\\..", "nul\0name.zvr", "x" * 256 + ".zvr", "\u00e9" * 128 + ".zvr",
                   "__proto__", "hasOwnProperty", "<img src=x onerror=window.pwned=1>/x.zvr"]
        for name in hostile:
            with self.subTest(name=name[:40]):
                self.browser.evaluate("document.getElementById('status').textContent = '', true")
                self.drop([(name, b"hostile"), ("sunset2.zvr", art)])
                self.browser.wait_for("document.getElementById('status').textContent === '1 file(s) added'")
                shown = self.notices()
                self.assertIn("Not added: ", shown)
                if name.isprintable() and len(name) <= 60:
                    self.assertIn("\u201c%s\u201d" % name, shown)
                self.assert_only_text("notices")
        # A good drop takes the notice away.
        self.drop([("sunset2.zvr", art)])
        self.browser.wait_for("document.getElementById('notices').hidden")
        # The runs after them find their folder whole: ombrisk lists the good file.
        self.browser.evaluate("window.zovarPage.run('ombrisk', '{Down}'), true")
        folder = native_folder()
        shutil.copy(SAMPLE, os.path.join(folder, "sunset2.zvr"))
        self.wait_for_native("ombrisk", "{Down}", folder=folder)

    def test_damaged_stored_files_lose_only_what_is_bad(self):
        good = base64.b64encode(b"kept\r\n").decode()
        big = bytes(range(256)) * 1200   # 300 KB: more than one call can turn into text
        hostile_names = {".": good, "..": good, "": good, "a/b": good, "nul\0name": good, "\ud800": good,
                         "x" * 256: good, "__proto__": good, "hasOwnProperty": good}
        bad_values = {"number.app": 5, "null.app": None, "object.app": {"a": 1}, "list.app": [good],
                      "text.app": "not base64!"}
        good_files = {"keep.app": good, "<img src=x onerror=window.pwned=1>": good,
                      "big.bin": base64.b64encode(big).decode()}
        # (what the entry is, its text, the files kept from it)
        cases = [
            ("not JSON", '{"keep.app": "' + good, {}),
            ("a list", json.dumps([good]), {}),
            ("null", "null", {}),
            ("a number", "1e999", {}),
            ("a string", json.dumps(good), {}),
            ("hostile names", json.dumps({**hostile_names, **good_files}), good_files),
            ("values of the wrong type", json.dumps({**bad_values, **good_files}), good_files),
        ]
        for label, text, kept in cases:
            with self.subTest(label):
                self.browser.evaluate("localStorage.clear(), localStorage.setItem('zovar.files', %s), true"
                                      % json.dumps(text))
                self.browser.open(self.base + "index.html")
                self.assertEqual(self.browser.evaluate("window.zovarPage.test.files()"), kept)
                shown = self.notices()
                self.assertTrue("left out" in shown or "could not be read" in shown, shown)
                if kept:
                    left_out = len(json.loads(text)) - len(kept)
                    self.assertIn("%d of the files stored by an earlier visit were left out" % left_out, shown)
                    self.assertIn("%d were loaded" % len(kept), shown)
                self.assertEqual(sorted(self.browser.evaluate(
                    "[...document.querySelectorAll('#file-links a')].map(a => a.textContent)")), sorted(kept))
                self.assert_only_text("notices")
                self.assert_only_text("file-links")
        # A run after the hostile entry starts in a whole folder, writes its
        # file, and the storage then holds the good files and the new one.
        self.browser.evaluate("localStorage.setItem('zovar.files', %s), true"
                              % json.dumps(json.dumps({**hostile_names, **good_files})))
        keys = "{Enter}Zed{Enter}Sky{Enter}" + "{Enter}" * 30 + "{Esc}"
        self.browser.open(self.url("tarquell", keys, bare=False))
        self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=90), "0")
        self.browser.open(self.base + "index.html")
        files = self.browser.evaluate("window.zovarPage.test.files()")
        self.assertEqual(sorted(files), sorted(list(good_files) + ["ansi.app"]))
        self.assertEqual(base64.b64decode(files["big.bin"]), big)
        self.assertEqual(self.notices(), "")

    def test_a_file_the_full_storage_cannot_keep_is_named_and_keeps_its_link(self):
        # The browser's storage filled to the last few bytes before the run.
        self.browser.evaluate("""(() => {
            const block = 'x'.repeat(1 << 22);
            let size = block.length, i = 0;
            while (size >= 1) {
                try {
                    localStorage.setItem('filler' + i, block.slice(0, size));
                    ++i;
                } catch (error) {
                    size >>= 1;
                }
            }
            return i;
        })()""")
        keys = "{Enter}Zed{Enter}Sky{Enter}" + "{Enter}" * 30 + "{Esc}"
        self.browser.open(self.url("tarquell", keys, bare=False))
        self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=90), "0")
        shown = self.notices()
        self.assertIn("\u201cansi.app\u201d was not kept: the browser's storage is full", shown)
        self.assertEqual(len(self.downloaded("ansi.app")), 4000)
        self.assertIn("not kept", self.browser.evaluate("document.getElementById('file-links').textContent"))
        # As the notice says, a reload has lost it.
        self.browser.open(self.base + "index.html")
        self.assertEqual(self.browser.evaluate("window.zovarPage.test.files()"), {})

    def test_a_bad_key_script_shows_the_programs_reason(self):
        for script in ("{Nope}", "{<img src=x onerror=window.pwned=1>}", "{wait:"):
            with self.subTest(script):
                native = subprocess.run([program("tarquell"), "--display=headless", "--keys=" + script],
                                        capture_output=True, text=True, timeout=60, cwd=tempfile.gettempdir())
                reason = native.stderr.strip()
                self.assertTrue(reason and "\n" not in reason, native.stderr)
                self.browser.open(self.url("tarquell", script, bare=False))
                status = self.browser.wait_for("document.body.dataset.exit", timeout=60)
                self.assertEqual(int(status), native.returncode)
                self.browser.wait_for("document.getElementById('status').textContent.includes('exit status')")
                self.assertIn(reason, self.browser.evaluate("document.getElementById('status').textContent"))
                self.assertEqual(self.browser.evaluate("document.getElementById('status').children.length"), 0)
                self.assert_only_text("status")

    # -- the scrollback and the screenshot --------------------------------

    def wheel(self, notches):
        """Turns the mouse wheel over the canvas: away from the person when
        positive, 100 pixels a notch as Chromium gives a wheel's notch."""
        x, y = self.center("#canvas")
        self.browser.call("Input.dispatchMouseEvent", session=True, type="mouseWheel", x=x, y=y,
                          deltaX=0, deltaY=-100 * notches)

    def center(self, selector):
        return self.browser.evaluate("""(() => {
            const r = document.querySelector(%r).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        })()""" % selector)

    def wait_for_view(self, expected, timeout=30):
        """Waits until the renderer's frame, its indicator left out, is the
        expected 720x400 picture."""
        deadline = time.monotonic() + timeout
        while True:
            shown = self.frame()
            if shown and shown[:2] == (720, 400) and without_indicator(shown[2]) == expected:
                return shown
            if time.monotonic() > deadline:
                self.fail("the page's view is not the expected slice of the tall snapshot")
            time.sleep(0.05)

    def tall_art_folder(self):
        """A native folder holding the tall art beside the page's files, the
        number of rows showing it keeps, and the rows of the native tall
        snapshot from a kept row on, as the view shows them."""
        folder = native_folder()
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(folder, "ART.ZVR"), "wb") as f:
            f.write(tall_art())
        tall_path, dump_path = os.path.join(folder, "tall.png"), os.path.join(folder, "dump.json")
        subprocess.run([program("ombrisk"), "--display=headless", "--keys={Enter}", "--idle-limit=50",
                        "--tall-snapshot=" + tall_path, "--dump=" + dump_path],
                       cwd=folder, capture_output=True, timeout=120)
        with open(dump_path) as f:
            kept = len(bytes.fromhex(json.load(f)["scrollback"])) // 160
        self.assertEqual(kept, 36)
        with Image.open(tall_path) as picture:
            tall = picture.convert("RGB")

        def slice_at(top):
            return without_indicator(tall.crop((0, top * 16, 720, top * 16 + 400)).tobytes())

        return folder, kept, slice_at

    def test_the_wheel_and_shift_paging_scroll_back_and_the_screenshot_is_the_canvas(self):
        folder, kept, slice_at = self.tall_art_folder()
        browser_again, _ = native_run("ombrisk", "{Enter}x", folder=folder)

        self.drop([("ART.ZVR", tall_art())])
        self.browser.wait_for("document.getElementById('status').textContent === '1 file(s) added'")
        self.browser.evaluate("window.zovarPage.run('ombrisk', null), true")
        self.browser.wait_for("window.zovarPage.test.frames > 0")
        self.browser.key("Enter", code="Enter", text="\r", key_code=13)
        self.wait_for_view(slice_at(kept))
        # A notch away: three rows back, the indicator light near the
        # bottom of the right edge, dark at its top.
        self.wheel(1)
        _, _, rgb = self.wait_for_view(slice_at(kept - 3))
        self.assertGreater(min(rgb[(300 * 720 + 719) * 3:(300 * 720 + 720) * 3]), 0x90)
        self.assertLess(max(rgb[719 * 3:720 * 3]), 0x60)
        shift = 8
        self.browser.key("PageUp", code="PageUp", modifiers=shift, key_code=33)
        self.wait_for_view(slice_at(kept - 3 - 25))

        # The Screenshot button: a PNG of the canvas as it shows now (the
        # view stands still, its cursor hidden).
        downloads = tempfile.mkdtemp(prefix="zovar-downloads-")
        self.addCleanup(shutil.rmtree, downloads)
        self.browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        shown = self.browser.evaluate("""(() => {
            const c = document.getElementById('canvas');
            const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
            }
            return [c.width, c.height, btoa(text)];
        })()""")
        self.browser.click(*self.center("#screenshot"))
        shot = os.path.join(downloads, "ombrisk-001.png")
        deadline = time.monotonic() + 30
        while not os.path.exists(shot) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(shot), "no screenshot downloaded")
        with Image.open(shot) as picture:
            self.assertEqual((picture.width, picture.height, picture.convert("RGBA").tobytes()),
                             (shown[0], shown[1], base64.b64decode(shown[2])))
        # The canvas showed the scrolled-back view: the picture scaled from it.
        self.assertAlmostEqual(shown[0] / shown[1], 4 / 3, delta=0.01)

        # Keys go on reaching the page after the button: Shift+PgDn and the
        # wheel towards the person come forward again.
        self.browser.key("PageDown", code="PageDown", modifiers=shift, key_code=34)
        self.wait_for_view(slice_at(kept - 3))
        self.wheel(-1)
        self.wait_for_view(slice_at(kept))
        # On the live screen there is nothing to come forward to: Shift+PgDn
        # is the program's PgDn, which takes ombrisk back to its browser.
        self.browser.key("PageDown", code="PageDown", modifiers=shift, key_code=34)
        self.wait_for_frame(browser_again)
        # Any other key: the live screen, and the key reaches ombrisk, whose
        # browser returns.
        self.browser.key("Enter", code="Enter", text="\r", key_code=13)
        self.wait_for_view(slice_at(kept))
        self.wheel(2)
        self.wait_for_view(slice_at(kept - 6))
        self.browser.key("x", code="KeyX", text="x", key_code=88)
        self.wait_for_frame(browser_again)
        self.browser.key("Escape", code="Escape", key_code=27)
        self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=60), "0")

    def test_shift_pgdn_reaches_the_program_while_nothing_is_kept(self):
        # The browser scrolls nothing off: Shift+PgDn is its PgDn, which
        # moves sixteen entries down.
        names = ["F%02d.ZVR" % i for i in range(20)]
        folder = native_folder()
        for name in names:
            open(os.path.join(folder, name), "wb").close()
        self.drop([(name, b"") for name in names])
        self.browser.wait_for("document.getElementById('status').textContent === '20 file(s) added'")
        self.browser.evaluate("window.zovarPage.run('ombrisk', null), true")
        self.browser.wait_for("window.zovarPage.test.frames > 0")
        self.browser.key("PageDown", code="PageDown", modifiers=8, key_code=34)
        self.wait_for_native("ombrisk", "{PgDn}", folder=folder)

    # -- the gesture prompt and the page on a phone ------------------------

    @contextlib.contextmanager
    def phone(self, width, height):
        """The page as a phone of that size shows it: a mobile view port
        at twice the pixels, and touch in place of the mouse."""
        self.browser.call("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                          deviceScaleFactor=2, mobile=True)
        self.browser.call("Emulation.setTouchEmulationEnabled", session=True, enabled=True, maxTouchPoints=5)
        try:
            self.browser.open(self.base + "index.html")
            yield
        finally:
            self.browser.call("Emulation.setTouchEmulationEnabled", session=True, enabled=False)
            self.browser.call("Emulation.clearDeviceMetricsOverride", session=True)

    def tap(self, selector):
        # The touch's start and end go together: a tap held longer than
        # the browser's long press is no tap, and waiting for the first
        # answer on a loaded machine can hold it that long.
        x, y = self.center(selector)
        self.browser.calls([("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]}),
                            ("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})], session=True)

    def tap_key(self, label, times=1):
        """Taps a key of the row under (or beside) the screen."""
        index = self.browser.evaluate("[...document.querySelectorAll('#key-row button')]"
                                      ".findIndex(b => b.textContent === %r)" % label)
        self.assertGreaterEqual(index, 0, "no key " + label)
        for _ in range(times):
            self.tap("#key-row button:nth-child(%d)" % (index + 1))

    def soft_keyboard(self, text=None, key=None):
        """What a phone's own keyboard sends to the focused field: text as
        its input method inserts it, Enter and Backspace as key events."""
        self.assertEqual(self.browser.evaluate("document.activeElement.id"), "typing")
        if text is not None:
            self.browser.call("Input.insertText", session=True, text=text)
        if key is not None:
            self.browser.key(key, code=key, key_code={"Enter": 13, "Backspace": 8}[key])

    def test_the_gesture_prompt_stands_over_the_screen(self):
        # musintro from a link, before any click or key on the page: (how
        # the page is seen, how the gesture is made).
        for label, size, touch in (("desktop", None, False), ("phone", (390, 844), True)):
            with self.subTest(label), (self.phone(*size) if size else contextlib.nullcontext()):
                self.browser.open(self.url("musintro", bare=False))
                prompt = self.browser.wait_for("""(() => {
                    const g = document.getElementById('gesture'), f = document.getElementById('frame');
                    if (g.hidden) return null;
                    const r = g.getBoundingClientRect(), room = f.getBoundingClientRect();
                    const name = document.getElementById('gesture-name');
                    return [g.textContent, parseFloat(getComputedStyle(name).fontSize),
                            r.left <= room.left && r.top <= room.top && r.right >= room.right &&
                            r.bottom >= room.bottom, room.width * room.height > innerWidth * innerHeight / 3,
                            document.elementFromPoint(room.left + room.width / 2, room.top + room.height / 2)
                              .closest('#gesture') !== null];
                })()""")
                text, name_size, covers, large_room, on_top = prompt
                self.assertIn("musintro", text)
                self.assertIn("click, touch or press a key to start", text)
                self.assertGreaterEqual(name_size, 40)
                self.assertTrue(covers and large_room and on_top, prompt)
                self.assertFalse(self.browser.evaluate("window.zovarPage.test.audioStarted"))
                if touch:
                    self.tap("#gesture")
                else:
                    self.browser.key("a", code="KeyA", text="a", key_code=65)
                self.browser.wait_for("document.getElementById('gesture').hidden && "
                                      "window.zovarPage.test.audioStarted", timeout=30)

    def assert_phone_layout(self, orientation, width, height):
        """The picture is the largest 4:3 area beside the keys, and every
        key is on the screen and large enough for a finger."""
        layout = self.browser.evaluate("""(() => {
            const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
            return { canvas: box(document.getElementById('canvas')),
                     keys: [...document.querySelectorAll('#key-row button, #controls button')]
                       .filter(b => !b.hidden).map(b => [b.textContent, ...box(b)]),
                     screen: box(document.getElementById('screen')) };
        })()""")
        left, top, right, bottom = layout["canvas"]
        self.assertAlmostEqual((right - left) / (bottom - top), 4 / 3, delta=0.01)
        self.assertTrue(left >= 0 and top >= 0 and right <= width + 0.5 and bottom <= height + 0.5, layout)
        if orientation == "portrait":
            self.assertGreaterEqual(right - left, width - 1, layout)
        else:
            self.assertGreaterEqual(bottom - top, height - 1, layout)
        # The screen's part of the page fits the phone's screen (files
        # written are listed below it).
        self.assertTrue(layout["screen"][2] <= width + 0.5 and layout["screen"][3] <= height + 0.5, layout)
        for label, key_left, key_top, key_right, key_bottom in layout["keys"]:
            with self.subTest(orientation=orientation, key=label):
                self.assertGreaterEqual(key_right - key_left, 44)
                self.assertGreaterEqual(key_bottom - key_top, 44)
                self.assertTrue(key_left >= 0 and key_top >= 0 and key_right <= width and key_bottom <= height)
                overlaps = key_left < right and key_right > left and key_top < bottom and key_bottom > top
                self.assertFalse(overlaps, "%s lies over the picture" % label)

    def test_a_phone_takes_each_program_to_its_end_by_touch(self):
        # tarquell to a written form, held upright: its fields typed on the
        # phone's keyboard (a mistake taken back with the row's Backspace),
        # the rest with the row's keys.
        with self.phone(390, 844):
            self.tap('#programs button[data-program="tarquell"]')
            self.wait_for_native("tarquell", "")
            self.assert_phone_layout(*PHONES[0])
            self.tap_key("Enter")
            self.tap_key("Keyboard")
            self.soft_keyboard(text="Zex")
            self.tap_key("Backspace")
            self.soft_keyboard(text="d", key="Enter")
            self.soft_keyboard(text="Sky")
            self.soft_keyboard(key="Enter")
            self.wait_for_native("tarquell", "{Enter}Zed{Enter}Sky{Enter}")
            self.tap_key("Enter", 30)
            self.tap_key("Esc")
            self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=90), "0")
            _, folder = native_run("tarquell", "{Enter}Zed{Enter}Sky{Enter}" + "{Enter}" * 30 + "{Esc}")
            with open(os.path.join(folder, "ansi.app"), "rb") as f:
                self.assertEqual(self.downloaded("ansi.app"), f.read())
            shutil.rmtree(folder)
        # morgavel to MORGAVEL.APP, held sideways.
        with self.phone(844, 390):
            self.tap('#programs button[data-program="morgavel"]')
            self.browser.wait_for("window.zovarPage.test.frames > 0")
            self.assert_phone_layout(*PHONES[1])
            self.tap_key("Keyboard")
            self.soft_keyboard(text="xVexx")
            self.tap_key("Enter")
            self.soft_keyboard(text="John", key="Enter")
            self.tap_key("Enter", 14)
            self.soft_keyboard(text="kk")
            self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=90), "0")
            _, folder = native_run("morgavel", "xVexx{Enter}John{Enter}" + "{Enter}" * 14 + "kk")
            with open(os.path.join(folder, "MORGAVEL.APP"), "rb") as f:
                self.assertEqual(self.downloaded("MORGAVEL.APP"), f.read())
            shutil.rmtree(folder)
        # ombrisk showing a tall file, a finger dragged down the screen
        # scrolling it back (a notch of three rows for each three rows'
        # height), and Esc back to the browser and out.
        folder, kept, slice_at = self.tall_art_folder()
        with self.phone(390, 844):
            self.drop([("ART.ZVR", tall_art())])
            self.tap('#programs button[data-program="ombrisk"]')
            self.browser.wait_for("window.zovarPage.test.frames > 0")
            self.tap_key("Enter")
            self.wait_for_view(slice_at(kept))
            x, y = self.center("#canvas")
            notch = self.browser.evaluate("document.getElementById('canvas').getBoundingClientRect().height") / 25 * 3
            # The drag's touches go together, as a finger moves: one held
            # past the browser's long press on a loaded machine would be a
            # long press, not a drag.
            self.browser.calls([("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": x, "y": at}]})
                                for kind, at in (("touchStart", y - notch), ("touchMove", y),
                                                 ("touchMove", y + notch + 1))]
                               + [("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})],
                               session=True)
            self.wait_for_view(slice_at(kept - 6))
            # Esc: the live screen again, and ombrisk takes it.
            self.tap_key("Esc")
            self.wait_for_frame(native_run("ombrisk", "{Enter}{Esc}", folder=folder)[0])
            self.tap_key("Esc")
            self.assertEqual(self.browser.wait_for("document.body.dataset.exit", timeout=60), "0")
            # A tap after the end goes back to the list, and only that: the
            # end of the tap starts none of the programs now under it.
            self.tap("#canvas")
            self.browser.wait_for("!document.getElementById('start').hidden")
            self.browser.pump(0.5)
            self.assertFalse(self.browser.evaluate("document.getElementById('start').hidden"))

    def test_start_screen_lists_the_programs(self):
        names = self.browser.evaluate("[...document.querySelectorAll('#programs .name')].map(e => e.textContent)")
        self.assertEqual(names, ["tarquell", "morgavel", "picintro", "musintro", "ombrisk"])
        # Its number key starts a program; the title names it.
        self.browser.key("5", code="Digit5", text="5", key_code=53)
        self.browser.wait_for("document.title.startsWith('ombrisk')")


if __name__ == "__main__":
    if MISSING:
        print("skipped: %s missing" % ", ".join(MISSING))
        sys.exit(SKIP_CODE)
    unittest.main()
