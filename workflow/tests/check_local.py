"""A real local run of the workflow over generated data.

Generates two rotations' worth of synthetic data (1964.6 and 1965.6) and runs
the workflow with the local profile twice:

1. rotations 1964.6, 1965.6 and 1960.6, whose window holds no data: the two with data
   give their products and plots, 1960.6 fails alone with the program's last
   message, and snakemake ends with a failure;
2. rotations 1964.6 and 1965.6: nothing is run again but the reanalysis
   summary and the export, which join both rotations.

    check_local.py --helvox BIN --synth BIN --work DIR
"""

import argparse
import csv
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "python"))

from helvox import reanalysis, series  # noqa: E402

SUCCESS_LINE = "%HLVX2020-S-Stop, program successfully completed"
WITH_DATA = ["1964.6", "1965.6"]
WITHOUT_DATA = "1960.6"

# Short runs: two passes, no error and no high-resolution files.
ANSWERS = """\
Number of iterations?: 2
Output three D error files: no
Output 3D high resolution files?: no
"""


def snakemake(work, config, rotations):
    cmd = ["/usr/bin/snakemake", "-s", os.path.join(ROOT, "workflow", "Snakefile"),
           "--profile", os.path.join(ROOT, "workflow", "profiles", "local"), "--cores", "2",
           "--configfile", config, "--config", "rotations=[%s]" % ",".join(rotations)]
    proc = subprocess.run(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return proc.returncode, proc.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--helvox", required=True)
    ap.add_argument("--synth", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    data = os.path.join(work, "data")
    # Rotation R is read from R - 0.5 to R + 1.5.
    subprocess.run([args.synth, "--rotations", "1964.0", "1967.2", "--scenario", "steady",
                    "--seed", "3", "--out", data], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "answers.yaml"), "w") as f:
        f.write(ANSWERS)
    config = os.path.join(work, "config.yaml")
    with open(config, "w") as f:
        f.write("helvox: %s\ndat: data\nentries:\n  ace: data/insitu/acesw_????.hravg\n"
                "answers: answers.yaml\ntruth: data/truth/earth.txt\n" % os.path.abspath(args.helvox))

    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    status, out = snakemake(work, config, WITH_DATA + [WITHOUT_DATA])
    print(out)
    runs = os.path.join(work, "results", "runs")
    expect(status != 0, "snakemake reported success although rotation %s has no data" % WITHOUT_DATA)
    for r in WITH_DATA:
        products = os.path.join(runs, "CR" + r, "products")
        with open(os.path.join(runs, "CR" + r, "helvox.log")) as f:
            expect(f.read().rstrip("\n").split("\n")[-1] == SUCCESS_LINE, "CR%s: no success line" % r)
        names = sorted(os.listdir(products)) if os.path.isdir(products) else []
        # Each run holds its own rotation's products and none of another's.
        for code in ("Ea", "e3", "E3"):
            expect("%s_%s00" % (code, r) in names, "CR%s: no %s series in %s" % (r, code, names))
        expect(not [n for n in names if series.parse_name(n) and not n.endswith(r + "00")],
               "CR%s holds another rotation's series: %s" % (r, names))
        expect(not [n for n in names if n.startswith(("er1_", "er2_", "nv3h"))],
               "CR%s: products written that the answers declined: %s" % (r, names))
        with open(os.path.join(products, "answers.txt")) as f:
            expect(r in f.read().split("\n"), "CR%s: the rotation is not among the answers" % r)
        plots = os.path.join(runs, "CR" + r, "plots")
        expect(os.path.isdir(plots) and any(n.endswith(".png") for n in os.listdir(plots)),
               "CR%s: no plots" % r)
    failed = os.path.join(runs, "CR" + WITHOUT_DATA)
    expect(not os.path.exists(os.path.join(failed, "products")),
           "CR%s: products kept from a failed run" % WITHOUT_DATA)
    with open(os.path.join(failed, "helvox.log")) as f:
        last = f.read().rstrip("\n").split("\n")[-1].strip()
    expect(('helvox CR%s FAILED: exit status 0, the run stopped without enough sources; '
            'last message: "%s"' % (WITHOUT_DATA, last)) in out,
           "CR%s: the failure does not carry the program's last message %r" % (WITHOUT_DATA, last))

    status, out = snakemake(work, config, WITH_DATA)
    print(out)
    expect(status == 0, "the second run failed (status %d)" % status)
    expect("rule helvox:" not in out, "the second run ran helvox again")
    summary_dir = os.path.join(work, "results", "reanalysis")
    with open(os.path.join(summary_dir, "summary.txt")) as f:
        summary = f.read()
    print(summary)
    with open(os.path.join(summary_dir, "scores.csv")) as f:
        rows = list(csv.DictReader(f))
    expect(sorted((r["run"], r["against"]) for r in rows)
           == sorted(("CR" + r, a) for r in WITH_DATA for a in ("in-situ", "truth")),
           "scores.csv: rows %s" % [(r["run"], r["against"]) for r in rows])
    for r in rows:
        # Two passes already follow the known wind; a join that shifted or
        # mislabelled a rotation's steps would not.
        expect(float(r["speed_corr"] or "nan") > 0.7 and float(r["density_corr"] or "nan") > 0.7,
               "%s against %s: correlations %s %s"
               % (r["run"], r["against"], r["speed_corr"], r["density_corr"]))
    with open(os.path.join(summary_dir, "earth_series.csv")) as f:
        exported = list(csv.DictReader(f))
    times = [e["time"] for e in exported]
    expect(times == sorted(set(times)), "the exported series is not strictly increasing in time")
    expect([e["run"] for e in exported]
           == sorted((e["run"] for e in exported), key=lambda n: WITH_DATA.index(n[2:])),
           "the exported series does not go from one rotation to the next")
    for r in WITH_DATA:
        own = series.read_parameter_file(os.path.join(runs, "CR" + r, "products", "e3_%s00" % r))
        got = {e["time"]: e["speed"] for e in exported if e["run"] == "CR" + r}
        expect(got and all(str(t) in got and float(got[str(t)]) == v
                           for t, v in zip(own.time, own.records["velocity"]) if str(t) in got and v == v),
               "CR%s: exported speeds differ from its e3_ series" % r)
    import xarray as xr

    with xr.open_dataset(os.path.join(summary_dir, "earth_series.nc")) as ds:
        expect(ds.sizes["time"] == len(exported), "NetCDF and CSV differ in length")
        expect(set(ds["run"].values) == {"CR" + r for r in WITH_DATA}, "NetCDF runs")
    centre = [reanalysis.run_centre("CR" + r) for r in WITH_DATA]
    switch = [e["time"] for e in exported if e["run"] == "CR" + WITH_DATA[1]][0]
    print("switch from CR%s to CR%s at %s (centres %s, %s)" % (WITH_DATA[0], WITH_DATA[1], switch, *centre))

    for f in failures:
        print("FAILED: " + f)
    print("workflow.local: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
