"""The real-time displays for end-to-end tests: a private virtual X server
and a private tmux server, each made for one test and gone after it.

Many tests run at once on a loaded machine, so nothing here sleeps for a
fixed time: every step waits for a condition, with a generous deadline.

    x = XServer()                      # Xvfb on a free display number
    window = x.find_window("tarquell")
    x.type_keys(window, "Return")
    x.grab(window, "grab.png")

    t = Tmux(tmp, "build/bin/morgavel --display=terminal", cwd=tmp)
    t.wait_for("Press A Key")
    t.send("x")
    t.wait_for_exit()                  # the shell's EXIT=n line
    t.close()                          # the server and its shell end
"""
import os
import shutil
import signal
import subprocess
import time

from PIL import Image, ImageChops, ImageStat

# Seconds a condition may take to come true before a test gives up.
DEADLINE = 90


def wait_until(condition, timeout=DEADLINE, interval=0.05):
    """Calls `condition` until it returns a true value and returns that;
    returns the last (false) value once the deadline has passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def missing_tools(*tools):
    return [t for t in tools if not shutil.which(t)]


def picture_rect(width, height):
    """Where the window puts the picture in its default (fit) scaling: the
    largest 4:3 area, centred."""
    if width * 3 >= height * 4:
        h = height
        w = (h * 4 + 1) // 3
    else:
        w = width
        h = width * 3 // 4
    w, h = max(1, min(w, width)), max(1, min(h, height))
    return ((width - w) // 2, (height - h) // 2, w, h)


def resampled(own, w, h):
    """A headless snapshot brought to w x h as the window scales it: each
    screen dot the share of every picture dot it covers, as if the picture
    were taken up by a large whole factor and averaged down."""
    return own.resize((own.width * 8, own.height * 8), Image.NEAREST).resize((w, h), Image.BOX)


def difference(window_image, own, rect=None):
    """The mean difference per colour channel between the picture in a
    grab of the window (at `rect`, or where the fit scaling puts it) and a
    headless snapshot resampled to its size."""
    x, y, w, h = rect or picture_rect(*window_image.size)
    picture = window_image.crop((x, y, x + w, y + h))
    return ImageStat.Stat(ImageChops.difference(picture, resampled(own, w, h))).mean


def worst_cell_difference(window_image, own):
    """The largest mean difference over one character cell (8 x 8 pixels
    in the 320 x 200 mode) between a grab of the window and a headless
    snapshot, resampled as `difference` does: a word that differs stands
    out here where the mean over the whole picture hardly moves."""
    x, y, w, h = picture_rect(*window_image.size)
    picture = window_image.crop((x, y, x + w, y + h))
    cells = (80, 25) if own.width == 720 else (40, 25)
    return max(ImageChops.difference(picture, resampled(own, w, h)).convert("L").resize(cells, Image.BOX).getdata())


def looks_like(window_image, own):
    """True when a grab of the window shows the headless snapshot."""
    return max(difference(window_image, own)) < 4.0 and worst_cell_difference(window_image, own) < 24


class XServer:
    """A virtual X server of its own; `env` reaches it."""

    TOOLS = ("Xvfb", "xdotool", "import")

    def __init__(self, screen="1280x1024x24"):
        self.screen = tuple(int(n) for n in screen.split("x")[:2])
        read_end, write_end = os.pipe()
        # -displayfd: the server takes a free display number and says which.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.proc.wait()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)

    def close(self):
        self.proc.terminate()
        self.proc.wait()

    def run(self, *command, timeout=DEADLINE):
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True,
                              timeout=timeout).stdout

    def find_window(self, name, proc=None):
        """The id of the window titled `name`, once it is mapped; fails early
        when `proc` ends first."""
        def found():
            if proc is not None and proc.poll() is not None:
                raise AssertionError("%s ended (status %s) before its window showed" % (name, proc.returncode))
            ids = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % name).split()
            return ids[0] if ids else None
        window = wait_until(found)
        if not window:
            raise AssertionError("no window %r appeared" % name)
        return window

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", window)

    def type_keys(self, window, *keys):
        """Presses named keys (xdotool's names) in the window."""
        self.focus(window)
        self.run("xdotool", "key", "--delay", "60", *keys)

    def type_text(self, window, text):
        self.focus(window)
        self.run("xdotool", "type", "--delay", "60", text)

    def grab(self, window, path):
        """A picture of the window as it is on the screen; False when the
        window is gone."""
        if os.path.exists(path):
            os.remove(path)
        subprocess.run(["import", "-window", window, path], env=self.env, capture_output=True, timeout=DEADLINE)
        return os.path.exists(path)

    def grab_until(self, window, path, close_enough, timeout=DEADLINE):
        """Grabs the window into `path` until `close_enough(picture)` holds
        (the program may still be catching up) and returns the last grab as
        an RGB image, or None when the window went away."""
        def matching():
            if not self.grab(window, path):
                return None
            picture = Image.open(path).convert("RGB")
            return picture if close_enough(picture) else None
        wait_until(matching, timeout, interval=0.2)
        return Image.open(path).convert("RGB") if os.path.exists(path) else None


def process_alive(pid):
    """True while process `pid` runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Tmux:
    """A tmux server of its own (its socket in `directory`) running
    `command` in a shell that notes the terminal's modes before and after
    it and then prints "EXIT=" and its exit status.

    The server ends with `close` (or at the end of a `with` block), and
    with it the shell and whatever still runs in it, even when the socket's
    folder is gone by then: a test makes one in a setUp with its folder's
    cleanup registered first, or in a `with` block inside that of its
    folder."""

    def __init__(self, directory, command, cwd=None, width=80, height=25):
        self.socket = os.path.join(directory, "tmux.sock")
        self.modes = os.path.join(directory, "stty")
        self.server = None
        script = ("stty -a > {m}.tmp && mv {m}.tmp {m}.before; {c}; echo EXIT=$?; "
                  "stty -a > {m}.tmp && mv {m}.tmp {m}.after; exec sleep 600").format(m=self.modes, c=command)
        self.run("new-session", "-d", "-x", str(width), "-y", str(height), "-c", cwd or directory,
                 "sh", "-c", script)
        server = self.run("display-message", "-p", "#{pid}").strip()
        if not server.isdigit():
            self.close()
            raise RuntimeError("tmux did not start")
        self.server = int(server)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        """Ends the server and waits until it has gone.  kill-server
        reaches it through its socket; one whose socket is gone is ended
        by its process id."""
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=DEADLINE)
        if self.server is None:
            return
        if not wait_until(lambda: not process_alive(self.server), timeout=5):
            try:
                os.kill(self.server, signal.SIGTERM)
            except ProcessLookupError:
                pass
            if not wait_until(lambda: not process_alive(self.server)):
                raise AssertionError("tmux server %d did not end" % self.server)
        self.server = None

    def run(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              capture_output=True, text=True, timeout=DEADLINE).stdout

    def screen(self, *options):
        """The pane's text now (capture-pane options such as "-e")."""
        return self.run("capture-pane", "-p", *options)

    def send(self, *keys):
        """Keys by tmux's names ("Enter", "Escape", "C-a", ...)."""
        self.run("send-keys", *keys)

    def send_text(self, text):
        self.run("send-keys", "-l", text)

    def wait_for(self, text, *options, timeout=DEADLINE, expected=None):
        """The screen, once `text` is on it (or `text` is a function that
        accepts it; `expected` then says what it waits for)."""
        test = text if callable(text) else (lambda screen: text in screen)

        def matching_screen():
            screen = self.screen(*options)
            return screen if test(screen) else None
        shown = wait_until(matching_screen, timeout)
        if not shown:
            raise AssertionError("%s never showed; the screen:\n%s" % (expected or repr(text), self.screen()))
        return shown

    def wait_for_exit(self):
        """The program's exit status, once the shell has printed it."""
        shown = self.wait_for("EXIT=")
        return int(shown.split("EXIT=")[1].split()[0])

    def terminal_modes(self):
        """The terminal's modes (stty -a) before and after the program."""
        after = self.modes + ".after"
        if not wait_until(lambda: os.path.exists(after)):
            raise AssertionError("the shell never noted the modes after the program")
        with open(self.modes + ".before") as f:
            before = f.read()
        with open(after) as f:
            return before, f.read()

    def pane_pid(self):
        return int(self.run("display-message", "-p", "#{pane_pid}").strip())
