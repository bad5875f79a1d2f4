"""The package installed as a Linux package: `cmake --install` into a
prefix of the test's own, and the Debian package made by cpack, unpacked
with dpkg-deb.  The installed programs run headless from folders that hold
nothing of the build; the manual pages, desktop entries and completion are
checked with the tools a distribution checks them with.

ZOVAR_BUILD is the build folder; the installation is made from it."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.environ.get("ZOVAR_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAMS = ["tarquell", "morgavel", "picintro", "musintro", "ombrisk"]
NOT_FOUND = "MO-ZOVAR.DAT not found"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def tool(name):
    return shutil.which(name)


def run_headless(binary, cwd, options=(), args=()):
    """Runs an installed program headless; returns (exit status, text rows)."""
    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "dump.json")
        proc = subprocess.run([binary, "--display=headless", "--dump=" + dump] + list(options) + list(args),
                              cwd=cwd, capture_output=True, timeout=120)
        rows = []
        if os.path.exists(dump):
            with open(dump) as f:
                state = json.load(f)
            if "text" in state:
                chars = bytes.fromhex(state["text"])[::2]
                rows = [chars[i:i + 80].decode("cp437") for i in range(0, len(chars), 80)]
        return proc.returncode, rows


# Each program as a person would first try it, and what its screen shows then.
FIRST_RUNS = [
    ("tarquell", ["--stop-at=15000"], [], 124, "Zovar"),
    ("morgavel", ["--stop-at=3000"], [], 124, None),
    ("picintro", ["--stop-at=200"], [], 124, "VGA detected"),
    ("ombrisk", ["--keys={Esc}"], [], 0, None),
]


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        proc = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                              capture_output=True, text=True)
        if proc.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + proc.stdout + proc.stderr)
        cls.install_log = proc.stdout

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_layout(self):
        expected = [os.path.join("bin", p) for p in PROGRAMS]
        expected += [os.path.join("share", "man", "man1", p + ".1") for p in PROGRAMS]
        expected += [os.path.join("share", "applications", "zovar-" + p + ".desktop") for p in PROGRAMS]
        expected += [os.path.join("share", "bash-completion", "completions", p) for p in PROGRAMS]
        expected += ["share/mime/packages/zovar.xml"]
        expected += ["share/zovar/mo-zovar.dat", "share/zovar/SAMPLE.ZVR",
                     "share/icons/hicolor/48x48/apps/zovar.png", "share/icons/hicolor/scalable/apps/zovar.svg",
                     "share/doc/zovar/README.md", "share/doc/zovar/LICENSE", "share/doc/zovar/copyright"]
        for rel in expected:
            self.assertTrue(os.path.isfile(self.path(rel)), rel)
        for p in PROGRAMS:
            self.assertTrue(os.access(self.path("bin", p), os.X_OK), p)
        # Everything the installation wrote lies inside the prefix.
        for line in self.install_log.splitlines():
            m = re.match(r"-- (?:Installing|Up-to-date): (.*)", line)
            if m:
                self.assertTrue(m.group(1).startswith(self.prefix + os.sep), m.group(1))

    def test_programs_run_from_an_empty_folder(self):
        for name, options, args, status, shown in FIRST_RUNS:
            with self.subTest(program=name), tempfile.TemporaryDirectory() as empty:
                code, rows = run_headless(self.path("bin", name), empty, options, args)
                self.assertEqual(code, status)
                self.assertEqual(len(rows), 25)
                if shown:
                    self.assertIn(shown, "\n".join(rows))

    def test_musintro_finds_its_module_where_it_is_installed(self):
        code, rows = run_headless(self.path("bin", "musintro"), self.path("share", "zovar"), ["--stop-at=200"])
        self.assertEqual(code, 124)
        self.assertIn("VGA detected", rows[0])
        self.assertNotIn(NOT_FOUND, "\n".join(rows))
        with tempfile.TemporaryDirectory() as empty:
            _, rows = run_headless(self.path("bin", "musintro"), empty, ["--stop-at=200"])
        self.assertIn(NOT_FOUND, "\n".join(rows))

    def test_ombrisk_lists_the_installed_sample_art(self):
        with tempfile.TemporaryDirectory() as home:
            code, rows = run_headless(self.path("bin", "ombrisk"), home, ["--stop-at=2000"],
                                      [self.path("share", "zovar", "*.ZVR")])
        self.assertEqual(code, 124)
        self.assertIn("SAMPLE.ZVR", "\n".join(rows))

    @unittest.skipUnless(tool("groff"), "groff is not installed")
    def test_manual_pages_render_without_warnings(self):
        for p in PROGRAMS:
            with self.subTest(page=p):
                page = self.path("share", "man", "man1", p + ".1")
                proc = subprocess.run(["groff", "-man", "-ww", "-z", "-Tutf8", page], capture_output=True, text=True)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(proc.stdout + proc.stderr, "")
                text = subprocess.run(["groff", "-man", "-Tutf8", "-P", "-cbou", page],
                                      capture_output=True, text=True).stdout
                for heading in ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "HOST OPTIONS",
                                "EXAMPLES", "SEE ALSO"]:
                    self.assertIn("\n" + heading + "\n", text)
                for other in PROGRAMS:
                    if other != p:
                        self.assertIn(other + "(1)", text)
                self.assertNotIn("@", text)
        musintro = read(self.path("share", "man", "man1", "musintro.1"))
        self.assertIn(self.path("share", "zovar"), musintro)

    def test_the_manuals_headless_examples_do_what_they_say(self):
        # Each example of a manual page that runs headless, typed into a
        # shell in a fresh folder with the installed programs on the PATH:
        # it runs to its end, and the files it names are there to look at.
        for p in PROGRAMS:
            source = read(self.path("share", "man", "man1", p + ".1"))
            examples = source.split(".SH EXAMPLES", 1)[1].split(".SH ", 1)[0]
            blocks = re.findall(r"^\.nf\n(.*?)^\.fi$", examples, re.M | re.S)
            self.assertTrue(blocks, p)
            for block in blocks:
                script = block.replace("\\-", "-").replace("\\e", "\\")
                if "--display=headless" not in script:
                    continue
                with self.subTest(page=p, example=script), tempfile.TemporaryDirectory() as folder:
                    env = dict(os.environ, HOME=folder, PATH=self.path("bin") + os.pathsep + os.environ["PATH"])
                    proc = subprocess.run(["sh", "-c", script], cwd=folder, env=env, capture_output=True,
                                          timeout=120)
                    self.assertIn(proc.returncode, (0, 124), proc.stderr)
                    for name in re.findall(r"--(?:snapshot|tall-snapshot|audio-out)=(\S+)", script):
                        written = os.path.join(folder, name.replace("$HOME", folder))
                        self.assertGreater(os.path.getsize(written), 0, name)
                    if p == "morgavel":
                        lines = proc.stdout.decode("cp437").split("\r\n")
                        self.assertEqual(len(lines), 23, lines)
                        self.assertTrue(any(re.match(r"First: \S", line) for line in lines), lines)

    @unittest.skipUnless(tool("desktop-file-validate"), "desktop-file-utils is not installed")
    def test_desktop_entries_are_valid_and_name_the_installed_programs(self):
        for p in PROGRAMS:
            with self.subTest(entry=p):
                entry = self.path("share", "applications", "zovar-" + p + ".desktop")
                proc = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
                self.assertEqual(proc.stdout + proc.stderr, "")
                self.assertEqual(proc.returncode, 0)
                fields = dict(line.split("=", 1) for line in read(entry).splitlines() if "=" in line)
                self.assertIn(self.path("bin", p), fields["Exec"])
                self.assertIn("--display=window", fields["Exec"])
                self.assertEqual(fields["Icon"], "zovar")
                # ombrisk opens the art types of the package's MIME file.
                if p == "ombrisk":
                    self.assertEqual(fields["MimeType"], "text/x-zovar-ansi;text/x-zovar-art;")
                else:
                    self.assertNotIn("MimeType", fields)
                # Every entry sits in the desktop's Games or Graphics menu.
                self.assertIn(fields["Categories"].split(";")[0], ("Game", "Graphics"))
                if p == "musintro":
                    self.assertEqual(fields["Path"], self.path("share", "zovar"))

    def test_desktop_entries_for_the_home_folder_start_there(self):
        # The Exec line, read as a desktop reads it, runs the program in
        # $HOME whatever HOME holds: a stand-in for the program says where
        # it was started.  A HOME that cd could take as an option, or "-"
        # (the previous folder), is a folder's name like any other; an
        # empty or missing one leaves the folder the desktop started in.
        with tempfile.TemporaryDirectory() as start:
            start = os.path.realpath(start)
            for name in ("home", "-", "-P"):
                os.mkdir(os.path.join(start, name))
            cases = [  # (HOME, or None for none, where the program starts)
                (os.path.join(start, "home"), os.path.join(start, "home")),
                ("-", os.path.join(start, "-")),
                ("-P", os.path.join(start, "-P")),
                ("", start),
                (None, start),
            ]
            for p in ("tarquell", "morgavel"):
                fields = dict(line.split("=", 1) for line in
                              read(self.path("share", "applications", "zovar-" + p + ".desktop")).splitlines()
                              if "=" in line)
                argv = exec_arguments(fields["Exec"])
                self.assertEqual(argv[:2], ["sh", "-c"])
                command, _, started = argv[2].partition(" && exec ")
                self.assertTrue(started.endswith(" --display=window"), argv)
                for home, expected in cases:
                    with self.subTest(entry=p, home=home):
                        env = {k: v for k, v in os.environ.items() if k != "HOME"}
                        env["OLDPWD"] = "/"
                        if home is not None:
                            env["HOME"] = home
                        proc = subprocess.run(["sh", "-c", command + " && pwd"], cwd=start, env=env,
                                              capture_output=True, text=True)
                        self.assertEqual((proc.stdout.strip(), proc.stderr), (expected, ""))

    def test_ombrisk_entry_opens_the_file_it_is_given(self):
        # The Exec line, read as a desktop reads it and given a file (%f)
        # or none, run with a stand-in for ombrisk that says where it was
        # started and with what; then the real ombrisk started the same way
        # lists the file highlighted, and Enter shows it.
        entry = self.path("share", "applications", "zovar-ombrisk.desktop")
        fields = dict(line.split("=", 1) for line in read(entry).splitlines() if "=" in line)
        argv = exec_arguments(fields["Exec"])
        self.assertEqual(argv[:2], ["sh", "-c"])
        self.assertEqual(argv[-1], "%f")
        program = self.path("bin", "ombrisk")
        self.assertIn(program, argv[2])
        with tempfile.TemporaryDirectory() as tmp:
            tmp = os.path.realpath(tmp)
            stand_in = os.path.join(tmp, "stand-in")
            with open(stand_in, "w") as f:
                f.write('#!/bin/sh\npwd\nprintf "%s\\n" "$@"\n')
            os.chmod(stand_in, 0o755)
            art = os.path.join(tmp, "-art folder")
            os.mkdir(art)
            for name in ("WAVE.ANS", "-x.ans", "other.zvr"):
                with open(os.path.join(art, name), "wb") as f:
                    f.write(b"\x1b[1;33mZOVAR " + name.encode() + b"\x1b[0m\r\n")
            cases = [  # the file given (None: started bare), where and with what
                (os.path.join(art, "WAVE.ANS"), art, ["--display=window", "--", "WAVE.ANS"]),
                (os.path.join(art, "-x.ans"), art, ["--display=window", "--", "-x.ans"]),
                (None, self.path("share", "zovar"), ["--display=window"]),
            ]
            for given, folder, arguments in cases:
                with self.subTest(given=given):
                    command = argv[:3] + argv[3:-1] + ([given] if given else [])
                    command[2] = command[2].replace(program, stand_in)
                    proc = subprocess.run(command, cwd="/", capture_output=True, text=True)
                    self.assertEqual((proc.stdout.splitlines(), proc.stderr), ([folder] + arguments, ""))
                    # The real program, headless, Enter and a key to come
                    # back: the file is the one listed and the one shown.
                    options = ["--keys={Enter}{wait:500}x", "--stop-at=5000"]
                    code, rows = run_headless(program, folder, options, arguments[1:])
                    self.assertEqual(code, 124)
                    if given:
                        self.assertIn(os.path.basename(given).upper(), rows[4])
                        self.assertNotIn("OTHER.ZVR", "\n".join(rows))
                    else:
                        self.assertIn("SAMPLE.ZVR", "\n".join(rows))
            _, rows = run_headless(program, art, ["--keys={Enter}", "--idle-limit=500"], ["--", "WAVE.ANS"])
            self.assertIn("ZOVAR WAVE.ANS", rows[0])

    @unittest.skipUnless(tool("update-mime-database"), "shared-mime-info is not installed")
    def test_the_art_types_are_read_by_the_desktop(self):
        with tempfile.TemporaryDirectory() as tmp:
            mime = os.path.join(tmp, "mime")
            shutil.copytree(self.path("share", "mime"), mime)
            proc = subprocess.run(["update-mime-database", "-V", mime], capture_output=True, text=True)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertNotIn("Warning", proc.stdout + proc.stderr)
            globs = read(os.path.join(mime, "globs2")).splitlines()
            self.assertIn("50:text/x-zovar-ansi:*.ans", globs)
            self.assertIn("50:text/x-zovar-art:*.zvr", globs)
            self.assertFalse(any(":*.asc" in line for line in globs), globs)

    @unittest.skipUnless(os.path.exists("/usr/share/bash-completion/bash_completion"), "bash-completion is not installed")
    def test_bash_completion_of_host_options_and_values(self):
        script = self.path("share", "bash-completion", "completions", "tarquell")
        help_text = subprocess.run([self.path("bin", "tarquell"), "--help"], capture_output=True, text=True)
        options = set(re.findall(r"(--[a-z][a-z-]*)", help_text.stdout + help_text.stderr))
        self.assertTrue(options)
        cases = [
            ("tarquell --dis", {"--display="}),
            ("picintro --display=", {"window", "terminal", "headless"}),
            ("ombrisk --adapter=mc", {"mcga-color", "mcga-mono"}),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                words = line.split(" ")
                if words[-1].endswith("="):
                    # bash splits "--opt=" into "--opt" "=" and an empty word.
                    words = words[:-1] + [words[-1][:-1], "=", ""]
                elif "=" in words[-1]:
                    opt, val = words[-1].split("=", 1)
                    words = words[:-1] + [opt, "=", val]
                quoted = " ".join("'%s'" % w for w in words)
                probe = (". /usr/share/bash-completion/bash_completion; . '%s'; "
                         "COMP_WORDS=(%s); COMP_CWORD=%d; COMP_LINE='%s'; COMP_POINT=${#COMP_LINE}; "
                         "_zovar_programs %s; printf '%%s\\n' \"${COMPREPLY[@]}\"") % (
                             script, quoted, len(words) - 1, line, words[0])
                proc = subprocess.run(["bash", "-c", probe], capture_output=True, text=True)
                self.assertEqual(set(proc.stdout.split()), expected, proc.stderr)
        # Every host option --help lists is offered.
        listed = set(re.findall(r"(--[a-z][a-z-]*)=?", read(script)))
        self.assertEqual(options - listed, set())


def record(binary, out, cwd, env=None):
    """Runs a program headless with --record for a second of its clock;
    returns (exit status, lines of standard error)."""
    proc = subprocess.run([binary, "--display=headless", "--record=" + out, "--record-to=1000"], cwd=cwd,
                          capture_output=True, timeout=120, env=env)
    return proc.returncode, proc.stderr.decode().splitlines()


class InstalledRecorder(unittest.TestCase):
    """The installed programs load the recorder module the installation
    put in the prefix, whatever folder they are copied to, and refuse one
    that someone other than the user or root could have changed."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True, capture_output=True)
        modules = [os.path.join(folder, name) for folder, _, names in os.walk(cls.prefix) for name in names
                   if name == "zovar-recorder.so"]
        assert len(modules) == 1, modules
        cls.module = modules[0]
        cls.picintro = os.path.join(cls.prefix, "bin", "picintro")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)

    def test_the_installed_program_and_its_copy_record(self):
        # The copy sits in a folder of its own with a module planted where
        # the folder's ../lib/zovar/modules/ would hold one; the planted
        # module never runs.
        planted = os.environ.get("ZOVAR_PLANTED_MODULE")
        copy_bin = os.path.join(self.work.name, "copy", "bin")
        os.makedirs(copy_bin)
        shutil.copy(self.picintro, copy_bin)
        mark = os.path.join(self.work.name, "planted-module-ran")
        if planted:
            lib = os.path.join(self.work.name, "copy", os.path.relpath(os.path.dirname(self.module), self.prefix))
            os.makedirs(lib)
            shutil.copy(planted, os.path.join(lib, "zovar-recorder.so"))
        env = dict(os.environ, ZOVAR_PLANTED_MARK=mark)
        for binary in (self.picintro, os.path.join(copy_bin, "picintro")):
            with self.subTest(program=binary):
                out = os.path.join(self.work.name, "run.mp4")
                code, lines = record(binary, out, self.work.name, env)
                self.assertEqual((code, lines), (0, []))
                self.assertGreater(os.path.getsize(out), 0)
                os.remove(out)
        self.assertFalse(os.path.exists(mark), "the planted module was loaded")

    def test_the_manual_pages_name_the_installed_module(self):
        for p in PROGRAMS:
            with self.subTest(page=p):
                self.assertIn(self.module, read(os.path.join(self.prefix, "share", "man", "man1", p + ".1")))

    def refused(self, message, undo):
        """Runs the installed program with --record, which must be refused
        before the run with one line holding `message`; `undo` then puts
        the installation back, and a run that does not record goes on."""
        try:
            out = os.path.join(self.work.name, "refused.mp4")
            code, lines = record(self.picintro, out, self.work.name)
            self.assertEqual(code, 2, lines)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(message, lines[0])
            self.assertFalse(os.path.exists(out))
            proc = subprocess.run([self.picintro, "--display=headless", "--stop-at=100"], capture_output=True,
                                  timeout=120)
            self.assertEqual(proc.returncode, 124)
        finally:
            undo()

    def test_a_module_others_could_change_is_refused(self):
        lib = os.path.join(self.prefix, "lib")
        folder = os.path.dirname(self.module)
        refused = "refusing to load the recorder module " + self.module + ": "
        # (what is changed, its mode then, what the message names)
        cases = [
            (folder, 0o777, refused + folder + " can be written by every user"),
            (folder, 0o1777, refused + folder + " can be written by every user"),
            (lib, 0o777, refused + lib + " can be written by every user"),
            (self.module, 0o757, refused + self.module + " can be written by every user"),
            (self.prefix, 0o722, refused + self.prefix + " can be written by every user"),
        ]
        for path, mode, message in cases:
            with self.subTest(path=path, mode=oct(mode)):
                before = os.stat(path).st_mode & 0o7777
                os.chmod(path, mode)
                self.refused(message, lambda: os.chmod(path, before))
        # A folder above the module's own with the sticky bit, as /tmp has
        # it: only an entry's owner can replace the entry, so it passes.
        os.chmod(lib, 0o1777)
        try:
            code, lines = record(self.picintro, os.path.join(self.work.name, "sticky.mp4"), self.work.name)
            self.assertEqual((code, lines), (0, []))
        finally:
            os.chmod(lib, 0o755)

    @unittest.skipUnless(os.geteuid() == 0, "only root can give a file to another user or group")
    def test_a_module_of_another_user_or_group_is_refused(self):
        other = 65534  # nobody
        lib = os.path.join(self.prefix, "lib")
        for path in (self.module, lib):
            with self.subTest(path=path):
                os.chown(path, other, -1)
                self.refused("refusing to load the recorder module %s: %s belongs to another user (uid %d)"
                             % (self.module, path, other), lambda: os.chown(path, 0, -1))
        # Writable by its group: refused for a group of other users, taken
        # for the user's own group that holds nobody else (root's here).
        os.chmod(self.module, 0o775)
        try:
            os.chown(self.module, -1, 100)  # users
            self.refused("refusing to load the recorder module %s: %s can be written by the users of its group"
                         % (self.module, self.module), lambda: os.chown(self.module, -1, 0))
            code, lines = record(self.picintro, os.path.join(self.work.name, "own-group.mp4"), self.work.name)
            self.assertEqual((code, lines), (0, []))
        finally:
            os.chmod(self.module, 0o755)

    def test_without_the_module(self):
        # An installation that lost its module: recording is refused with
        # the path it looked for, and every other run goes on.
        away = self.module + ".away"
        os.rename(self.module, away)
        self.refused("cannot load the recorder: " + self.module, lambda: os.rename(away, self.module))


# The characters a desktop entry's Exec line must quote, outside quotes.
EXEC_RESERVED = set(" \t\n\"'\\><~|&;$*?#()`")


def exec_arguments(value):
    """The arguments of a desktop entry's Exec value, read as a desktop
    does: the string value's escapes first, then the command line's
    quoting (inside double quotes a backslash takes ", `, $ and itself),
    then %% as a literal %.  An unquoted argument holding a reserved
    character is an error, as desktops read Exec lines."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    text, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
            text += escapes[value[i + 1]]
            i += 2
        else:
            text += value[i]
            i += 1
    args, current, i = [], None, 0
    while i < len(text):
        c = text[i]
        if c == " ":
            if current is not None:
                args.append(current)
            current, i = None, i + 1
        elif c == '"':
            current, i = current or "", i + 1
            while text[i] != '"':
                if text[i] == "\\" and text[i + 1] in '"`$\\':
                    i += 1
                current, i = current + text[i], i + 1
            i += 1
        else:
            if c in EXEC_RESERVED:
                raise ValueError("unquoted %r in the Exec line %r" % (c, value))
            current, i = (current or "") + c, i + 1
    if current is not None:
        args.append(current)
    return [a.replace("%%", "%") for a in args]


@unittest.skipUnless(tool("desktop-file-validate"), "desktop-file-utils is not installed")
class PrefixWithSpaces(unittest.TestCase):
    """A prefix a person may well choose, with spaces and the characters
    a shell or a desktop reads specially: the desktop entries still start
    the installed programs."""

    def test_desktop_entries_start_the_installed_programs(self):
        with tempfile.TemporaryDirectory() as tmp:
            prefix = os.path.join(tmp, "My Apps $HOME it's `x` 100%")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
            # No desktop to open a window on: each program, found and
            # started, says so and ends with status 2.
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
            for p in PROGRAMS:
                with self.subTest(entry=p), tempfile.TemporaryDirectory() as home:
                    entry = os.path.join(prefix, "share", "applications", "zovar-" + p + ".desktop")
                    proc = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
                    self.assertEqual(proc.stdout + proc.stderr, "")
                    fields = dict(line.split("=", 1) for line in read(entry).splitlines() if "=" in line)
                    argv = exec_arguments(fields["Exec"])
                    if argv[-1] == "%f":
                        # Started bare, as from the menu: the desktop drops %f.
                        argv = argv[:-1]
                        self.assertIn(" --display=window", argv[2])
                    elif argv[0] == "sh":
                        self.assertEqual(argv[1], "-c")
                        self.assertTrue(argv[2].endswith(" --display=window"), argv)
                    else:
                        self.assertEqual(argv, [os.path.join(prefix, "bin", p), "--display=window"])
                    proc = subprocess.run(argv, cwd=fields.get("Path", tmp), env=dict(env, HOME=home),
                                          capture_output=True, text=True, timeout=60)
                    self.assertEqual(proc.returncode, 2, proc.stderr)
                    self.assertIn(p + ": no desktop to open a window on", proc.stderr)


@unittest.skipUnless(tool("dpkg-deb") and tool("dpkg-shlibdeps"), "dpkg-dev is not installed")
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        proc = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                               "-B", cls.tmp.name], capture_output=True, text=True, cwd=BUILD)
        if proc.returncode != 0:
            raise AssertionError("cpack failed:\n" + proc.stdout + proc.stderr)
        debs = [f for f in os.listdir(cls.tmp.name) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.tmp.name, debs[0])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_name_and_control_fields(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.assertRegex(os.path.basename(self.deb), r"^zovar_\d+\.\d+\.\d+_" + re.escape(arch) + r"\.deb$")
        info = subprocess.run(["dpkg-deb", "-I", self.deb], capture_output=True, text=True).stdout
        fields = dict(re.findall(r"^ (\w[\w-]*): (.*)$", info, re.M))
        self.assertEqual(fields["Package"], "zovar")
        # No maintainer scripts: `apt-get remove` then takes the package out
        # of dpkg's lists whole, with nothing left for a purge.
        control_files = re.findall(r"^\s+\d+ bytes,\s+\d+ lines\s+(?:\*\s+)?(\S+)", info, re.M)
        self.assertEqual(sorted(control_files), ["control", "md5sums"])
        self.assertIn("@", fields["Maintainer"])
        self.assertTrue(fields["Description"])
        depends = fields["Depends"]
        for library in ["libc6", "libsdl2-2.0-0", "libxmp4", "libpng16-16", "libdeflate0"]:
            self.assertIn(library, depends)

    @unittest.skipUnless(tool("lintian"), "lintian is not installed")
    def test_lintian_finds_no_error_or_warning(self):
        # Pedantic, with the information tags: the package is built as
        # Debian builds its own (hardening, stripped, compressed manuals,
        # a changelog, a copyright notice).
        proc = subprocess.run(["lintian", "--info", "--pedantic", "--allow-root", self.deb],
                              capture_output=True, text=True)
        tags = [line for line in proc.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        self.assertEqual(tags, [], proc.stdout + proc.stderr)

    def test_files_and_programs_unpacked(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True).stdout
        names = [line.split()[-1] for line in listing.splitlines()]
        for p in PROGRAMS:
            self.assertIn("./usr/bin/" + p, names)
            self.assertIn("./usr/share/man/man1/" + p + ".1.gz", names)
        for rel in ["./usr/share/zovar/mo-zovar.dat", "./usr/share/doc/zovar/copyright",
                    "./usr/share/icons/hicolor/scalable/apps/zovar.svg"]:
            self.assertIn(rel, names)
        self.assertTrue(all(n.startswith("./usr/") or n == "./" for n in names), names)
        root = os.path.join(self.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        entry = read(os.path.join(root, "usr/share/applications/zovar-musintro.desktop"))
        self.assertIn("Path=/usr/share/zovar", entry)
        copyright_text = read(os.path.join(root, "usr/share/doc/zovar/copyright"))
        self.assertIn("GPL-2+", copyright_text)
        self.assertIn("console-data", copyright_text)
        bin_dir = os.path.join(root, "usr", "bin")
        for name, options, args, status, shown in FIRST_RUNS:
            with self.subTest(program=name), tempfile.TemporaryDirectory() as empty:
                code, rows = run_headless(os.path.join(bin_dir, name), empty, options, args)
                self.assertEqual(code, status)
                if shown:
                    self.assertIn(shown, "\n".join(rows))
        code, rows = run_headless(os.path.join(bin_dir, "musintro"), os.path.join(root, "usr/share/zovar"),
                                  ["--stop-at=200"])
        self.assertNotIn(NOT_FOUND, "\n".join(rows))
        # The package's programs load the module where the package puts it
        # under /usr, never the build's: unpacked elsewhere they look for
        # it there.
        modules = [n[1:] for n in names if n.endswith("/zovar-recorder.so")]
        self.assertEqual(len(modules), 1, modules)
        self.assertTrue(modules[0].startswith("/usr/lib"), modules)
        if not os.path.exists(modules[0]):
            code, lines = record(os.path.join(bin_dir, "picintro"), os.path.join(self.tmp.name, "x.mp4"),
                                 self.tmp.name)
            self.assertEqual(code, 2)
            self.assertEqual(lines, ["picintro: cannot load the recorder: %s: No such file or directory" % modules[0]])


if __name__ == "__main__":
    unittest.main()
