"""Times a helvox run as a whole and stage by stage, with its peak memory.

The stages are told apart by the progress lines the program writes when it
enters them; each line is time-stamped as it arrives on the program's
standard output.

    python3 -m helvox.benchmark --helvox build/helvox --data demo/data \\
        --work /tmp/helvox-bench [--repeat 3] [--baseline-helvox OTHER] [answers...]

Every question gets its default answer (an empty line) unless answers are
given, one per line in order. The run's directory WORK/run-N is made anew for
every repetition, so the program never meets its own earlier products.
With a baseline binary the two are run alternately, each repetition the
baseline first, and the table shows both with the ratio of their medians.
"""

import argparse
import os
import pty
import resource
import shutil
import subprocess
import sys
import time

from . import dialogue

# Stage boundaries: each stage ends where its marker line shows. A stage whose
# marker does not show in a run (a product not asked for, forecast mode) is
# counted with the stage after it.
STAGES = [
    ("dialogue, reading and screening of the observations", " After MkTimes IYRBV"),
    ("time grids, starting maps and first filling", "%HLVX2020-I-Info, Iteration 0"),
    ("iteration passes", " Before the first Extractdn"),
    ("maps with holes, their series and 3D arrays", "Out of write3D_infotd3D"),
    ("error maps and error files", " Before Extractd3D"),
    ("series from the 3D arrays, mostly filled maps", "Before second write3D_infotd at High Resolution"),
    ("high-resolution files", "Before third filling"),
    ("completely filled maps and their products", "%HLVX2020-S-Stop"),
]
MARKERS = [m for _, m in STAGES]


def timed_run(helvox, data, rundir, answers):
    """Runs helvox in RUNDIR; returns (status, seconds, {marker: seconds}, peak MiB, CPU seconds)."""
    shutil.rmtree(rundir, ignore_errors=True)
    # The 2 GB the previous run wrote are put on disk before this run starts,
    # so that no run pays for another's write-back.
    os.sync()
    os.makedirs(rundir)
    env = {k: v for k, v in os.environ.items() if k not in ("DAT", "CAM")}
    env["DAT"] = data
    stdin_text = "".join(a + "\n" for a in answers) + "\n" * 1000
    seen = {}
    # The program's standard output is a terminal, so that each line arrives
    # when it is written (through a pipe the C library would hold the lines
    # back in blocks and the stage times would follow the blocks).
    master, slave = pty.openpty()
    t0 = time.monotonic()
    with open(os.path.join(rundir, "helvox.log"), "w") as log:
        proc = subprocess.Popen(
            [helvox, dialogue.entry("ace", os.path.join(data, "insitu", "acesw_????.hravg"))],
            cwd=rundir, env=env, stdin=subprocess.PIPE, stdout=slave, stderr=slave)
        os.close(slave)
        proc.stdin.write(stdin_text.encode())
        proc.stdin.close()
        pending = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal closes with the program
                chunk = b""
            if not chunk:
                break
            now = time.monotonic() - t0
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode("ascii", "replace").rstrip("\r")
                log.write(line + "\n")
                for m in MARKERS:
                    if m not in seen and line.startswith(m):
                        seen[m] = now
        log.write(pending.decode("ascii", "replace"))
        os.close(master)
        # This child's own resource use (not the largest of all children so
        # far), so that runs of two binaries can be alternated.
        _, wstatus, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(wstatus)
        status = proc.returncode
    seconds = time.monotonic() - t0
    peak = usage.ru_maxrss / 1024.0  # KiB on Linux
    return status, seconds, seen, peak, usage.ru_utime + usage.ru_stime


def stage_times(seen, total):
    """(label, seconds) of the stages, in order; see STAGES."""
    rows = []
    start = 0.0
    pending = []
    for label, marker in STAGES:
        pending.append(label)
        if marker in seen:
            rows.append((" + ".join(pending), seen[marker] - start))
            start = seen[marker]
            pending = []
    if total > start:
        rows.append(("end of the run", total - start))
    return rows


def summary(values):
    """(minimum, median, maximum) of VALUES."""
    v = sorted(values)
    return v[0], v[len(v) // 2], v[-1]


class Series:
    """The times of one binary over repeated runs."""

    def __init__(self, helvox):
        self.helvox = helvox
        self.name = helvox
        self.totals = []
        self.cpu = []
        self.peaks = []
        self.stages = {}

    def add(self, seconds, seen, peak, cpu):
        self.totals.append(seconds)
        self.cpu.append(cpu)
        self.peaks.append(peak)
        for label, s in stage_times(seen, seconds):
            self.stages.setdefault(label, []).append(s)

    def rows(self):
        """(label, [seconds...]) of the stages, the whole run and its CPU time."""
        return list(self.stages.items()) + [("whole run", self.totals),
                                            ("CPU time of the whole run", self.cpu)]


def run_series(series, data, rundir, answers):
    """One timed run of SERIES' binary; False (and a message) when it failed."""
    status, seconds, seen, peak, cpu = timed_run(series.helvox, data, rundir, answers)
    if status != 1:
        print("%s ended with status %d, see %s/helvox.log" % (series.helvox, status, rundir),
              file=sys.stderr)
        return False
    series.add(seconds, seen, peak, cpu)
    shutil.rmtree(rundir, ignore_errors=True)
    return True


def report(data, repeat, current, baseline, out=sys.stdout):
    """Prints the stage table of CURRENT, and beside it BASELINE's and the ratio."""
    print("helvox on %s, %d run(s) each; seconds as minimum / median / maximum" % (data, repeat),
          file=out)
    rows = current.rows()
    base_rows = dict(baseline.rows()) if baseline else {}
    width = max(len(label) for label, _ in rows)
    if baseline:
        print("  %-*s %26s %26s %8s" % (width, "", "baseline " + baseline.name,
                                        "current", "ratio"), file=out)
    for label, values in rows:
        lo, med, hi = summary(values)
        line = "  %-*s" % (width, label)
        if baseline:
            b = base_rows.get(label)
            if b:
                blo, bmed, bhi = summary(b)
                line += " %8.2f %8.2f %8.2f" % (blo, bmed, bhi)
            else:
                line += " %26s" % "-"
        line += " %8.2f %8.2f %8.2f" % (lo, med, hi)
        if baseline and base_rows.get(label):
            # The ratio of the medians: how many times faster the current
            # binary is (above 1) or slower (below 1).
            line += " %7.2fx" % (summary(base_rows[label])[1] / med if med > 0 else float("inf"))
        print(line, file=out)
    if baseline:
        print("peak resident memory: baseline %.0f MiB, current %.0f MiB"
              % (max(baseline.peaks), max(current.peaks)), file=out)
    else:
        print("peak resident memory: %.0f MiB" % max(current.peaks), file=out)


def main(argv=None):
    ap = argparse.ArgumentParser(prog="python3 -m helvox.benchmark")
    ap.add_argument("--helvox", required=True)
    ap.add_argument("--baseline-helvox",
                    help="a second binary, run alternately with the first on the same data")
    ap.add_argument("--baseline-name", default="", help="how the baseline is named in the table")
    ap.add_argument("--data", required=True, help="data directory (DAT) with insitu/acesw_????.hravg")
    ap.add_argument("--work", required=True)
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("answers", nargs="*")
    args = ap.parse_args(argv)
    data = os.path.abspath(args.data)
    current = Series(args.helvox)
    baseline = None
    if args.baseline_helvox:
        baseline = Series(args.baseline_helvox)
        baseline.name = args.baseline_name or args.baseline_helvox
    for n in range(args.repeat):
        # Alternated, so that a slow spell of the machine falls on both.
        for series in ([baseline] if baseline else []) + [current]:
            rundir = os.path.join(args.work, "run-%d" % (n + 1))
            if not run_series(series, data, rundir, args.answers):
                return 1
    report(args.data, args.repeat, current, baseline)
    return 0


if __name__ == "__main__":
    sys.exit(main())
