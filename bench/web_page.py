#!/usr/bin/env python3
"""The web page's weight and start: the bytes headless Chromium fetches
for a run of tarquell from web/site_server.py (what web/serve.sh serves,
gzip-encoded), beside each file's size as it is and gzipped, and the time
from the page's load to tarquell's first frame, the median of five loads.

    bench/web_page.py [SITE]     (default build-web/site, built by web/build.sh)

Goals: under 1.5 MB for the five programs together, under 1 s to the first
frame.
"""
import gzip
import os
import statistics
import sys
import threading

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "web"))
import browser  # noqa: E402
import site_server  # noqa: E402


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "site")
    if not os.path.exists(os.path.join(site, "zovar.wasm")):
        sys.exit("no page in %s: build it with web/build.sh" % site)
    print("The site's files, as they are and gzip -9:")
    total = raw = 0
    for folder, _, names in sorted(os.walk(site)):
        for name in sorted(names):
            if name.endswith(".gz"):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            packed = len(gzip.compress(data, 9))
            total += packed
            raw += len(data)
            print("  %-24s %9d bytes, %9d gzipped" % (os.path.relpath(path, site), len(data), packed))
    print("total: %d bytes, %d gzipped (%.2f MB)" % (raw, total, total / 1e6))

    server = site_server.make_server(site, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html?run=tarquell&bare=1" % server.server_address[1]
    times = []
    with browser.Browser() as b:
        for _ in range(5):
            # A fresh load each time, nothing cached.
            b.call("Network.enable", session=True)
            b.call("Network.setCacheDisabled", session=True, cacheDisabled=True)
            b.events.clear()
            b.open(url)
            b.wait_for("window.zovarPage.test.frames > 0", timeout=30)
            times.append(b.evaluate("window.zovarPage.test.firstFrameAt"))
            b.pump(1.0)
            fetched = sum(e["params"].get("encodedDataLength", 0) for e in b.events
                          if e.get("method") == "Network.loadingFinished")
    server.shutdown()
    print("fetched by the browser for tarquell, as web/serve.sh sends it: %d bytes (%.2f MB; goal: under 1.5 MB)"
          % (fetched, fetched / 1e6))
    print("load to tarquell's first frame: median %.0f ms of %s (goal: under 1000 ms)"
          % (statistics.median(times), ", ".join("%.0f" % t for t in times)))


if __name__ == "__main__":
    main()
