#!/usr/bin/env python3
"""The package's speed goals in one run: runs the benchmarks and timed
commands behind each of them and prints what is measured now beside the
figure measured before the work on speed and beside the goal.

    bench/speed_goals.py [BUILD]

BUILD is the build folder (default build/).  The corpus comes from
$ZOVAR_CORPUS (default ../shared/corpus); without its ANSI folder the
interpreter's corpus figure is taken on a generated stand-in, and the
slow-speed drawing and the tall pictures beside ansilove's
(bench/tall_snapshot.sh) are skipped.  The
idle figures watch tarquell waiting in its first form field, in a terminal
(tmux) and in a window (Xvfb), for IDLE_SECONDS (default 20) each; the
musintro figures run it in both displays, beside its length on the
emulated clock.  The whole run takes about three minutes.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
bin_dir = os.path.join(build, "bin")
corpus = os.environ.get("ZOVAR_CORPUS", os.path.join(root, "..", "shared", "corpus"))
ansi_dir = os.path.join(corpus, "ansi")
idle_seconds = int(os.environ.get("IDLE_SECONDS", "20"))

rows = []  # (what, before, now, goal, met)


def row(what, before, now, goal, met):
    rows.append((what, before, now, goal, "yes" if met is True else "no" if met is False else "-"))


def google_benchmark(program, filter_, env=None):
    """The runs of a Google Benchmark program as a dict by name (the median
    of three repetitions)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([program, "--benchmark_filter=" + filter_, "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json", "--benchmark_repetitions=3",
                        "--benchmark_report_aggregates_only=true"],
                       capture_output=True, text=True, env=env, check=True)
        data = json.load(out)
    return {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}


def interpreter():
    """The interpreter beside libvterm and libtsm on the corpus (or its
    generated stand-in) and on the generated dense stream, in one run of
    ombrisk_bench: interleaved runs, medians of the repetitions."""
    program = os.path.join(bin_dir, "ombrisk_bench")
    kinds = [("corpus", "corpus" if os.path.isdir(ansi_dir) else "generated stand-in (no corpus)"),
             ("dense", "dense stream")]
    before = {("libvterm", "corpus"): "4.3x (7.3x)", ("libvterm", "dense"): "- (5.5x)",
              ("libtsm", "corpus"): "- (6.9x)", ("libtsm", "dense"): "- (6.1x)"}
    if not os.path.exists(program):
        for peer in ("libvterm", "libtsm"):
            for kind, label in kinds:
                row("interpreter with the key poll / %s, %s" % (peer, label), before[(peer, kind)],
                    "not built (no libvterm or libtsm)", ">= 6x (aim 10x)" if peer == "libvterm" else "-", None)
        return
    env = dict(os.environ)
    env.pop("ZOVAR_CORPUS", None)
    if os.path.isdir(ansi_dir):
        env["ZOVAR_CORPUS"] = corpus
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([program, "--json=" + out.name], capture_output=True, text=True, env=env, check=True)
        figures = json.load(out)
    for peer in ("libvterm", "libtsm"):
        for kind, label in kinds:
            ratio = figures[kind][peer + "_ratio"]
            if peer == "libvterm":
                row("interpreter with the key poll / libvterm, " + label, before[(peer, kind)], "%.1fx" % ratio,
                    ">= 6x (aim 10x)", ratio >= 6)
            else:
                row("interpreter with the key poll / libtsm, " + label, before[(peer, kind)], "%.1fx" % ratio, "-",
                    None)


def ratios():
    runs = google_benchmark(os.path.join(bin_dir, "zovar_bench"), "BM_Decode|BM_Render")
    for name, what, before, goal in [
            ("BM_DecodePcx", "PCX decode 320x200, banded / memcpy", "21x (27.8x)", 10),
            ("BM_DecodeDitheredPcx", "PCX decode 320x200, dithered / memcpy", "45x (56.5x)", 30),
            ("BM_RenderMode13hFrame", "mode 13h frame to RGB / memcpy", "14x (15.3x)", 8),
            ("BM_RenderTextFrame", "720x400 text frame to RGB / memcpy", "10x (14.7x)", 6)]:
        ratio = runs[name]["memcpy_ratio"]
        row(what, before, "%.1fx" % ratio, "%dx" % goal, ratio <= goal)


def listing():
    script = os.path.join(here, "list_folder.sh")
    for size, kind, what, before, goal in [
            (200000, "plain", "ombrisk listing 200,000 files", "30k files 1.29 s (quadratic)", 0.5),
            (100000, "cafe", "ombrisk listing 100,000 names, one of them café.zvr", "5.27 s (6.60 s)", 0.2),
            (500000, "cafe", "ombrisk listing 500,000 names, one of them café.zvr", "155.7 s", 1.0),
            (100000, "mixed", "ombrisk listing 100,000 names of high bytes and punctuation", "5.09 s (3.48 s)", 0.2)]:
        out = subprocess.run(["sh", script, os.path.join(bin_dir, "ombrisk"), str(size)], capture_output=True,
                             text=True, env=dict(os.environ, RUNS="3", KINDS=kind), check=True).stdout
        seconds = float(out.split("\n")[1].split()[2])
        row(what, before, "%.3f s" % seconds, "< %g s" % goal, seconds < goal)


def joined_art(size):
    """The corpus files, each up to its end-of-file mark, joined (and
    joined again) up to `size` bytes."""
    parts = []
    for name in sorted(os.listdir(ansi_dir)):
        with open(os.path.join(ansi_dir, name), "rb") as f:
            data = f.read()
        parts.append(data.split(b"\x1a")[0])
    art = b""
    while len(art) < size:
        for part in parts:
            art += part
    return art[:size]


def slow_speed():
    if not os.path.isdir(ansi_dir):
        row("ombrisk drawing 1 MB of corpus art at Grave (host time)", "about 6 s (6.9 s)", "skipped: no corpus",
            "< 0.5 s", None)
        return
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "ART.ZVR"), "wb") as f:
            f.write(joined_art(1_000_000))
        # Grave is the fifth speed; the idle limit lets the whole file be
        # drawn (about an hour of the emulated clock) before the run stops.
        command = [os.path.join(bin_dir, "ombrisk"), "--display=headless", "--idle-limit=4000000",
                   "--keys={F2}{Right}{Right}{Right}{Right}{Enter}{Enter}",
                   "--dump=" + os.path.join(work, "dump.json"), "ART.ZVR"]
        best = None
        for _ in range(3):
            start = time.monotonic()
            subprocess.run(command, cwd=work, capture_output=True)
            elapsed = time.monotonic() - start
            best = elapsed if best is None else min(best, elapsed)
        with open(os.path.join(work, "dump.json")) as f:
            clock_ms = json.load(f)["time_ms"]
        row("ombrisk drawing 1 MB of corpus art at Grave (host time)", "about 6 s (6.9 s)",
            "%.3f s (emulated clock at the end: %d ms)" % (best, clock_ms), "< 0.5 s", best < 0.5)
    finally:
        shutil.rmtree(work)


def peak_resident(command, cwd):
    """The most memory a command held resident, in bytes."""
    proc = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0  # waited for above: Popen need not wait again
    return usage.ru_maxrss * 1024


def dump_memory():
    """ombrisk keeping a million rows and dumping them, beside the rows'
    own bytes (160 a row)."""
    kept = 1_000_000
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "TALL.ZVR"), "wb") as f:
            f.write(b"".join(b"line %d\r\n" % i for i in range(kept + 100)))
        command = [os.path.join(bin_dir, "ombrisk"), "--display=headless", "--keys={Enter}", "--idle-limit=50",
                   "--scrollback=%d" % kept, "TALL.ZVR"]
        without = peak_resident(command, work)
        with_dump = peak_resident(command + ["--dump=" + os.path.join(work, "dump.json")], work)
        ratio = with_dump / (kept * 160)
        row("ombrisk --dump with 1,000,000 kept rows (resident)", "687 MB (164 MB without)", "%d MB (%d MB without), %.2fx the rows" % (
                with_dump // 1000000, without // 1000000, ratio), "< 2x the rows", ratio < 2)
    finally:
        shutil.rmtree(work)


def idle():
    script = os.path.join(here, "idle_cost.sh")
    # tarquell's title and the form's fade-in take about 15 seconds.
    result = subprocess.run(["sh", script, os.path.join(bin_dir, "tarquell"), str(idle_seconds), "--keys={Enter}"],
                            capture_output=True, text=True, env=dict(os.environ, SETTLE="18"))
    out = result.stdout + result.stderr
    shares = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[1].endswith("%") and fields[0] in ("terminal", "window"):
            shares[fields[0]] = float(fields[1].rstrip("%"))
    for display, before in (("window", "1.6% (0.45%)"), ("terminal", "- (0.40%)")):
        if display in shares:
            row("tarquell waiting in a form field, %s (share of a core)" % display, before,
                "%.2f%%" % shares[display], "< 0.3%", shares[display] < 0.3)
        else:
            # idle_cost.sh says why (no tmux, no xvfb-run, an X server that did not start).
            reason = [line for line in out.splitlines() if line.startswith(display)]
            row("tarquell waiting in a form field, %s (share of a core)" % display, before,
                "skipped" + (": " + reason[0].split(None, 1)[1] if reason and len(reason[0].split()) > 1 else ""),
                "< 0.3%", None)


def musintro_end():
    """musintro from its start to its end on the terminal (in tmux) and in
    the window (under Xvfb), beside its length on the emulated clock."""
    program = os.path.join(bin_dir, "musintro")
    work = tempfile.mkdtemp()
    try:
        subprocess.run([program, "--display=headless", "--dump=" + os.path.join(work, "dump.json")], cwd=bin_dir,
                       capture_output=True)
        with open(os.path.join(work, "dump.json")) as f:
            emulated = json.load(f)["time_ms"] / 1000
        timed = os.path.join(work, "timed.sh")
        with open(timed, "w") as f:
            # The terminal display needs the terminal as its standard output.
            f.write('start=$(date +%%s%%N); "$@" 2>/dev/null; end=$(date +%%s%%N)\n'
                    'echo $((end - start)) > %s/$DISPLAY_NAME\n' % work)
        runs = []
        try:
            if shutil.which("tmux"):
                socket = "zovar-goals-%d" % os.getpid()
                runs.append(("terminal", socket))
                subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-x", "100", "-y", "30", "-c", bin_dir,
                                "DISPLAY_NAME=terminal sh %s %s --display=terminal" % (timed, program)], check=True)
            if shutil.which("xvfb-run"):
                subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", timed, program,
                                "--display=window"],
                               cwd=bin_dir, env=dict(os.environ, DISPLAY_NAME="window"), capture_output=True)
            deadline = time.monotonic() + emulated + 30
            while not os.path.exists(os.path.join(work, "terminal")) and runs and time.monotonic() < deadline:
                time.sleep(0.2)
        finally:
            # The tmux server ends however the measure ends.
            for _, socket in runs:
                subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)
        for display in ("window", "terminal"):
            path = os.path.join(work, display)
            what = "musintro from start to end, %s (beside %.3f s emulated)" % (display, emulated)
            before = "1%% late (%s)" % {"window": "+1.16%", "terminal": "+0.20%"}[display]
            if not os.path.exists(path):
                row(what, before, "skipped", "within 0.2%", None)
                continue
            with open(path) as f:
                real = int(f.read()) / 1e9
            late = (real - emulated) / emulated * 100
            row(what, before, "%.3f s (%+.2f%%)" % (real, late), "within 0.2%", abs(late) <= 0.2)
    finally:
        shutil.rmtree(work)


def tall_snapshot():
    """bench/tall_snapshot.sh over the corpus art: LEVIATHN.ANS, its largest
    piece, beside ansilove, and the largest ratios over every piece, each
    picture trimmed as archives show a piece."""
    what_largest = "tall PNG of LEVIATHN.ANS, ombrisk / ansilove"
    what_all = "tall PNGs of the corpus art, trimmed / ansilove"
    goal_largest, goal_all = "smaller, < 0.5x the time", "<= 1.0x size, < 1x time"
    before_largest, before_all = "68 ms 645 KB / 193 ms 307 KB", "0.7-2.4x size"
    if not os.path.isdir(ansi_dir) or not shutil.which("ansilove"):
        reason = "skipped: no corpus" if not os.path.isdir(ansi_dir) else "skipped: no ansilove"
        row(what_largest, before_largest, reason, goal_largest, None)
        row(what_all, before_all, reason, goal_all, None)
        return
    out = subprocess.run(["sh", os.path.join(here, "tall_snapshot.sh"), os.path.join(bin_dir, "ombrisk")],
                         capture_output=True, text=True, env=dict(os.environ, ZOVAR_CORPUS=corpus), check=True).stdout
    pieces = {}
    for line in out.splitlines()[2:]:
        fields = line.split()
        if len(fields) == 10:
            pieces[fields[0]] = (float(fields[1]), float(fields[2]), int(fields[6]), int(fields[7]),
                                 fields[4] == fields[5])
    if "LEVIATHN.ANS" in pieces:
        o_ms, a_ms, o_bytes, a_bytes, _ = pieces["LEVIATHN.ANS"]
        row(what_largest, before_largest,
            "%.0f ms %.0f KB / %.0f ms %.0f KB (%.2fx time, %.2fx size)"
            % (o_ms, o_bytes / 1000, a_ms, a_bytes / 1000, o_ms / a_ms, o_bytes / a_bytes),
            goal_largest, o_bytes < a_bytes and o_ms < a_ms / 2)
    sizes = {name: piece[2] / piece[3] for name, piece in pieces.items()}
    times = {name: piece[0] / piece[1] for name, piece in pieces.items()}
    largest = max(sizes, key=sizes.get)
    slowest = max(times, key=times.get)
    # Where ansilove draws a different number of rows, the pictures differ
    # in more than their encoding.
    alike = [name for name, piece in pieces.items() if piece[4]]
    largest_alike = max(alike, key=sizes.get) if alike else largest
    row(what_all, before_all,
        "%.2f-%.2fx size (largest %s; of the pictures of as many rows %.2fx, %s), %.2f-%.2fx time (largest %s)"
        % (min(sizes.values()), sizes[largest], largest, sizes[largest_alike], largest_alike, min(times.values()),
           times[slowest], slowest), goal_all, sizes[largest] <= 1.0 and times[slowest] < 1.0)


def main():
    if not os.path.isdir(bin_dir):
        sys.exit("speed_goals: no build at %s (build first, or name one)" % build)
    listing()
    interpreter()
    ratios()
    slow_speed()
    dump_memory()
    idle()
    musintro_end()
    tall_snapshot()
    widths = [max(len(r[i]) for r in rows + [("What", "Before", "Now", "Goal", "Met")]) for i in range(5)]
    line = "  ".join("%%-%ds" % w for w in widths)
    print(line % ("What", "Before", "Now", "Goal", "Met"))
    print(line % tuple("-" * w for w in widths))
    for r in rows:
        print(line % r)
    print("\nBefore: the figures measured before the work on speed; in parentheses, the same"
          "\nbenchmarks run on this machine before the change where they differ.")


if __name__ == "__main__":
    main()
