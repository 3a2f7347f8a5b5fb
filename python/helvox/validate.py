"""Synthetic-truth validation: how well a reconstruction recovers a known wind.

A synthetic data set is made from a known truth by helvox-synth (Nagoya IPS
lines of sight and ACE hourly data, with noise), helvox reconstructs it with
the default answers (but no error and no high-resolution files), and the Earth
series of the reconstruction are compared with the truth along Earth's path:

- speed: Pearson correlation and RMS difference (km/s);
- density: Pearson correlation and RMS difference (cm^-3).

The figures are taken at the times of the series where the model has a value,
with the hourly truth interpolated to those times.

    python3 -m helvox.validate --helvox build/helvox --synth build/helvox-synth \\
        --work /tmp/validation [--scenario steady|evolving|all] [--check]

With --check the figures of the filled Earth series are held against the
thresholds below and the exit status is 1 when one is missed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

import numpy as np

from . import dialogue, insitu, series

# The products the comparison does not read are not asked for: the error
# files and the high-resolution files (about 2 GB for the demo period).
ANSWERS = [
    ("Output three D error files", "no"),
    ("Output 3D high resolution files?", "no"),
]

# The demo period: rotation 1964.6 is read from day 165 to day 247 of 2000;
# the data cover it with a margin.
PERIOD = ("2000-06-01", "2000-09-15")

# Thresholds for the filled Earth series ("e3_"). With seed 1 the
# reconstruction achieves (speed correlation, speed RMS km/s, density
# correlation) 0.963, 35.9, 0.969 on the steady and 0.960, 33.0, 0.981 on the
# evolving scenario. The thresholds leave about 0.06 in correlation and 40 % in
# RMS for other seeds and platforms, while a time or longitude shift of the
# maps, a broken line-of-sight geometry or a lost 1 AU normalisation falls
# well outside them.
THRESHOLDS = {
    "speed_corr": 0.90,
    "speed_rms": 50.0,
    "density_corr": 0.90,
}


def run(cmd, log, cwd=None, env=None, stdin=None):
    """Runs CMD (a list, no shell), its output into LOG; returns the status."""
    with open(log, "w") as out:
        return subprocess.run(
            cmd, cwd=cwd, env=env, stdin=stdin, stdout=out, stderr=subprocess.STDOUT
        ).returncode


def reconstruct(helvox, synth, work, scenario, seed):
    """Makes the data of SCENARIO and reconstructs it in WORK/SCENARIO.

    Returns (out directory, truth file, seconds of the reconstruction).
    """
    base = os.path.join(work, scenario)
    data = os.path.join(base, "data")
    out = os.path.join(base, "out")
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(out)
    status = run(
        [synth, "--dates", PERIOD[0], PERIOD[1], "--scenario", scenario, "--seed", str(seed),
         "--out", data],
        os.path.join(base, "synth.log"),
    )
    if status != 0:
        raise RuntimeError("helvox-synth failed (status %d), see %s/synth.log" % (status, base))
    env = {k: v for k, v in os.environ.items() if k not in ("DAT", "CAM")}
    env["DAT"] = data
    cmd = [helvox, dialogue.entry("ace", os.path.join(data, "insitu", "acesw_????.hravg"))]
    answers = os.path.join(base, "answers.txt")
    with open(answers, "w") as f:
        f.write("".join(a + "\n" for a in dialogue.answers_for(cmd, out, env, ANSWERS)))
        f.write("\n" * 1000)
    t0 = time.monotonic()
    with open(answers) as stdin:
        status = run(cmd, os.path.join(base, "helvox.log"), cwd=out, env=env, stdin=stdin)
    seconds = time.monotonic() - t0
    if status != 1:
        raise RuntimeError("helvox ended with status %d, see %s/helvox.log" % (status, base))
    return out, os.path.join(data, "truth", "earth.txt"), seconds


def figures(model, truth):
    """Recovery figures of the ParameterSeries MODEL against the InSitu TRUTH."""
    t = model.time.astype("datetime64[s]").astype(float)
    tt = truth.time.astype("datetime64[s]").astype(float)
    inside = (t >= tt[0]) & (t <= tt[-1])
    result = {"n": 0}
    for name, m, tr in (
        ("speed", model.records["velocity"], truth.speed),
        ("density", model.records["density"], truth.density),
    ):
        ok = inside & np.isfinite(m)
        ref = np.interp(t[ok], tt, tr)
        x = m[ok]
        result["n_" + name] = int(ok.sum())
        if ok.sum() < 3:
            result[name + "_corr"] = float("nan")
            result[name + "_rms"] = float("nan")
            continue
        result[name + "_corr"] = float(np.corrcoef(x, ref)[0, 1])
        result[name + "_rms"] = float(np.sqrt(np.mean((x - ref) ** 2)))
        result[name + "_bias"] = float(np.mean(x - ref))
    return result


def earth_series(out):
    """The Earth series of OUT by kind: holes ("Ea_"), filled ("e3_"), 3d ("E3_")."""
    found = {}
    for name in sorted(os.listdir(out)):
        for code, kind in (("Ea_", "holes"), ("e3_", "filled"), ("E3_", "3d")):
            if name.startswith(code):
                found[kind] = os.path.join(out, name)
    return found


def validate(helvox, synth, work, scenario, seed):
    out, truth_file, seconds = reconstruct(helvox, synth, work, scenario, seed)
    truth = insitu.read_truth(truth_file)
    rows = []
    for kind, path in sorted(earth_series(out).items()):
        f = figures(series.read_parameter_file(path), truth)
        f.update(scenario=scenario, kind=kind, file=os.path.basename(path), seconds=seconds)
        rows.append(f)
    return rows


def table(rows):
    head = "%-9s %-7s %6s %10s %13s %12s %15s" % (
        "scenario", "series", "points", "speed corr", "speed RMS km/s", "density corr",
        "density RMS cm-3")
    lines = [head, "-" * len(head)]
    for r in rows:
        lines.append(
            "%-9s %-7s %6d %10.3f %13.1f %12.3f %15.2f"
            % (r["scenario"], r["kind"], r["n_speed"], r["speed_corr"], r["speed_rms"],
               r["density_corr"], r["density_rms"])
        )
    return "\n".join(lines)


def check(rows):
    """The misses of the filled series against THRESHOLDS, as text lines."""
    misses = []
    filled = [r for r in rows if r["kind"] == "filled"]
    if not filled:
        misses.append("no filled Earth series (e3_) was written")
    for r in filled:
        if not r["speed_corr"] >= THRESHOLDS["speed_corr"]:
            misses.append("%s: speed correlation %.3f below %.2f"
                          % (r["scenario"], r["speed_corr"], THRESHOLDS["speed_corr"]))
        if not r["speed_rms"] <= THRESHOLDS["speed_rms"]:
            misses.append("%s: speed RMS %.1f km/s above %.1f"
                          % (r["scenario"], r["speed_rms"], THRESHOLDS["speed_rms"]))
        if not r["density_corr"] >= THRESHOLDS["density_corr"]:
            misses.append("%s: density correlation %.3f below %.2f"
                          % (r["scenario"], r["density_corr"], THRESHOLDS["density_corr"]))
    return misses


def main(argv=None):
    ap = argparse.ArgumentParser(prog="python3 -m helvox.validate", description=__doc__.split("\n")[0])
    ap.add_argument("--helvox", required=True)
    ap.add_argument("--synth", required=True)
    ap.add_argument("--work", required=True, help="working directory (its scenario folders are replaced)")
    ap.add_argument("--scenario", default="all", choices=["steady", "evolving", "all"])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--check", action="store_true", help="exit 1 when a threshold is missed")
    args = ap.parse_args(argv)
    scenarios = ["steady", "evolving"] if args.scenario == "all" else [args.scenario]
    rows = []
    try:
        for s in scenarios:
            rows += validate(args.helvox, args.synth, args.work, s, args.seed)
    except (RuntimeError, OSError, ValueError) as e:
        print("validation failed: %s" % e, file=sys.stderr)
        return 1
    print(table(rows))
    for s in scenarios:
        secs = [r["seconds"] for r in rows if r["scenario"] == s]
        if secs:
            print("%s: reconstruction took %.1f s" % (s, secs[0]))
    if args.check:
        misses = check(rows)
        for m in misses:
            print("MISSED: " + m)
        if misses:
            return 1
        print("all thresholds met: " + ", ".join("%s %s" % kv for kv in THRESHOLDS.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
