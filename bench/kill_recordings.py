#!/usr/bin/env python3
"""Recordings killed at random moments: every signal that ends a run
(SIGTERM, SIGINT, SIGHUP, SIGKILL), every format, the window (under a
private Xvfb), the terminal (in a private tmux) and headless, from 0.3 s on.
Each file left must decode and hold the pictures up to the kill (after
SIGKILL, up to about a second before it); tests/support/kills.py says how
each is checked.  The record tests run a few such kills; this runs many.

    bench/kill_recordings.py [--runs N] [--seed S] [--jobs J] [--bin DIR]

Prints one line per run and the count of runs that were right, by display,
signal and format; exits 1 when any was wrong.  A display whose tools are
missing (Xvfb and xdotool, tmux) is left out, and said so.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import signal
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--seed", type=int, default=23)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    parser.add_argument("--longest", type=float, default=6.0, help="the latest kill, in seconds")
    args = parser.parse_args()
    os.environ["ZOVAR_BIN"] = os.path.abspath(args.bin)

    from displays import XServer, missing_tools
    from kills import DISPLAYS, FORMATS, SIGNALS, Kill

    if missing_tools("ffmpeg", "ffprobe"):
        sys.exit("kill_recordings: ffmpeg and ffprobe are needed")
    displays = list(DISPLAYS)
    if missing_tools("Xvfb", "xdotool"):
        print("kill_recordings: no Xvfb or xdotool: the window is left out")
        displays.remove("window")
    if missing_tools("tmux"):
        print("kill_recordings: no tmux: the terminal is left out")
        displays.remove("terminal")

    # Every display, signal and format in turn, so that even a short
    # series covers them all; the program and the moment at random.
    chooser = random.Random(args.seed)
    kills = []
    for i in range(args.runs):
        display = displays[i % len(displays)]
        sig = SIGNALS[i // len(displays) % len(SIGNALS)]
        extension = FORMATS[i // (len(displays) * len(SIGNALS)) % len(FORMATS)]
        name = "tarquell" if display == "headless" else chooser.choice(("musintro", "tarquell"))
        kills.append(Kill(display, name, extension, sig, round(chooser.uniform(0.3, args.longest), 2)))

    work = tempfile.mkdtemp(prefix="kills")
    # One X server for each worker: a window's run shares it with no other.
    local = threading.local()
    servers, servers_lock = [], threading.Lock()

    def run(index_kill):
        index, kill = index_kill
        server = None
        if kill.display == "window":
            server = getattr(local, "server", None)
            if server is None:
                server = local.server = XServer()
                with servers_lock:
                    servers.append(server)
        folder = os.path.join(work, "%03d" % index)
        os.mkdir(folder)
        try:
            outcome = kill.run(folder, server)
            problems = outcome.problems()
            line = str(outcome)
        except Exception as e:  # a run that could not be made counts as wrong
            problems, line = [str(e)], "%s: %s" % (kill, e)
        shutil.rmtree(folder, ignore_errors=True)
        return kill, problems, line

    tally = collections.Counter()
    wrong = []
    # Stopped (SIGTERM, Ctrl-C), the series ends after the runs under way,
    # and leaves no X server behind.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
    try:
        for n, (kill, problems, line) in enumerate(pool.map(run, enumerate(kills)), 1):
            print("%3d %s" % (n, line), flush=True)
            key = (kill.display, signal.Signals(kill.signal).name, kill.extension)
            tally[key + (not problems,)] += 1
            if problems:
                wrong.append(line)
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
        for server in servers:
            server.close()
        shutil.rmtree(work, ignore_errors=True)

    print()
    for part, label in ((0, "display"), (1, "signal"), (2, "format")):
        counts = collections.defaultdict(lambda: [0, 0])
        for key, n in tally.items():
            counts[key[part]][0 if key[3] else 1] += n
        print("by %s: %s" % (label, ", ".join("%s %d/%d" % (k, ok, ok + bad) for k, (ok, bad) in sorted(counts.items()))))
    right = sum(n for key, n in tally.items() if key[3])
    print("%d passed, %d failed" % (right, len(kills) - right))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
