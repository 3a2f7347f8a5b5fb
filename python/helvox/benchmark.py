"""Times a helvox run as a whole and stage by stage, with its peak memory.

The stages are told apart by the progress lines the program writes when it
enters them; each line is time-stamped as it arrives on the program's
standard output.

    python3 -m helvox.benchmark --helvox build/helvox --data demo/data \\
        --work /tmp/helvox-bench [--repeat 3] [answers...]

Every question gets its default answer (an empty line) unless answers are
given, one per line in order. The run's directory WORK/run-N is made anew for
every repetition, so the program never meets its own earlier products.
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
    """Runs helvox in RUNDIR; returns (status, seconds, {marker: seconds}, peak MiB)."""
    shutil.rmtree(rundir, ignore_errors=True)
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
        status = proc.wait()
    seconds = time.monotonic() - t0
    # Peak resident memory of the children waited for so far (KiB on Linux):
    # the largest of the runs, which is what a user must provide for.
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    return status, seconds, seen, peak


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


def main(argv=None):
    ap = argparse.ArgumentParser(prog="python3 -m helvox.benchmark")
    ap.add_argument("--helvox", required=True)
    ap.add_argument("--data", required=True, help="data directory (DAT) with insitu/acesw_????.hravg")
    ap.add_argument("--work", required=True)
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("answers", nargs="*")
    args = ap.parse_args(argv)
    totals = []
    per_stage = {}
    peak = 0.0
    for n in range(args.repeat):
        rundir = os.path.join(args.work, "run-%d" % (n + 1))
        status, seconds, seen, peak = timed_run(args.helvox, os.path.abspath(args.data), rundir,
                                                args.answers)
        if status != 1:
            print("run %d ended with status %d, see %s/helvox.log" % (n + 1, status, rundir),
                  file=sys.stderr)
            return 1
        totals.append(seconds)
        for label, s in stage_times(seen, seconds):
            per_stage.setdefault(label, []).append(s)
        shutil.rmtree(rundir, ignore_errors=True)
    print("helvox on %s, %d run(s); seconds as minimum / median / maximum" % (args.data, args.repeat))
    width = max(len(label) for label in per_stage)
    for label, values in per_stage.items():
        v = sorted(values)
        print("  %-*s %8.2f %8.2f %8.2f" % (width, label, v[0], v[len(v) // 2], v[-1]))
    t = sorted(totals)
    print("  %-*s %8.2f %8.2f %8.2f" % (width, "whole run", t[0], t[len(t) // 2], t[-1]))
    print("peak resident memory: %.0f MiB" % peak)
    return 0


if __name__ == "__main__":
    sys.exit(main())
