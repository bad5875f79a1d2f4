"""A small client of the DevTools protocol for the page's tests: starts
Debian's Chromium headless with the protocol on a pipe (no network port, no
WebSocket library), opens pages, evaluates JavaScript, types keys and
collects what the page logs.
"""
import json
import os
import shutil
import subprocess
import tempfile
import time

CHROMIUM = os.environ.get("ZOVAR_CHROMIUM", "/usr/bin/chromium")


def chromium_available():
    return os.path.exists(CHROMIUM)


def headless_command(profile):
    """Chromium headless with a fresh profile and nothing of its own on the
    network."""
    command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


class BrowserError(Exception):
    pass


class Browser:
    """One headless Chromium with one page (tab)."""

    def __init__(self, width=1024, height=768):
        self.profile = tempfile.mkdtemp(prefix="zovar-chromium-")
        args = headless_command(self.profile) + [
            "--autoplay-policy=user-gesture-required", "--remote-debugging-pipe",
            "--window-size=%d,%d" % (width, height)]
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def wire_pipes():
            # The protocol pipe is the child's descriptors 3 (in) and 4 (out);
            # every other descriptor of this process stays out of the browser.
            reading, writing = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
            os.closerange(5, 1024)

        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, preexec_fn=wire_pipes, close_fds=False)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.console = []      # (level, text) of every console message
        self.exceptions = []   # uncaught exceptions' texts
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable", session=True)
        self.call("Runtime.enable", session=True)

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the protocol -----------------------------------------------------

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise BrowserError("the browser did not answer in time")
            import select
            ready, _, _ = select.select([self.from_browser], [], [], 0.5)
            if ready:
                block = os.read(self.from_browser, 1 << 20)
                if not block:
                    raise BrowserError("the browser closed its pipe")
                self.buffer += block
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _note(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.exceptions.append(details.get("exception", {}).get("description") or details.get("text"))
        self.events.append(message)

    def call(self, method, session=False, timeout=60, **params):
        return self.calls([(method, params)], session, timeout)[0]

    def calls(self, requests, session=False, timeout=60):
        """Sends (method, params) requests at once, without waiting for each
        answer before the next (a tap's touch start and end then come as
        close together on a loaded machine as on an idle one), and returns
        their results in order."""
        ids = {}
        for method, params in requests:
            self.next_id += 1
            request = {"id": self.next_id, "method": method, "params": params}
            if session:
                request["sessionId"] = self.session
            os.write(self.to_browser, json.dumps(request).encode() + b"\0")
            ids[self.next_id] = method
        results = {}
        deadline = time.monotonic() + timeout
        while len(results) < len(ids):
            message = self._read_message(deadline)
            if message.get("id") in ids:
                if "error" in message:
                    raise BrowserError("%s: %s" % (ids[message["id"]], message["error"]))
                results[message["id"]] = message.get("result", {})
            else:
                self._note(message)
        return [results[i] for i in sorted(ids)]

    def pump(self, seconds):
        """Takes the browser's events for that long."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                self._note(self._read_message(deadline))
            except BrowserError:
                if time.monotonic() > deadline:
                    return
                raise

    # -- the page ---------------------------------------------------------

    def open(self, url):
        self.call("Page.navigate", session=True, url=url)
        self.wait_for("document.readyState === 'complete'")

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", session=True, timeout=timeout, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, poll=0.05):
        """Waits until the expression is true; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("timed out waiting for " + expression)
            time.sleep(poll)

    def key(self, key, code=None, text=None, modifiers=0, key_code=0):
        """Presses and lets go of one key as a user does."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code or key,
                "modifiers": modifiers, "windowsVirtualKeyCode": key_code}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", session=True, **down)
        self.call("Input.dispatchKeyEvent", session=True, type="keyUp", key=key, code=code or key,
                  modifiers=modifiers, windowsVirtualKeyCode=key_code)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", session=True, type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def errors(self):
        """JavaScript errors seen: exceptions, console errors and the page's own count."""
        errors = list(self.exceptions) + [text for level, text in self.console if level == "error"]
        try:
            errors += self.evaluate("window.zovarPage ? window.zovarPage.test.errors : []") or []
        except BrowserError:
            pass
        return errors
