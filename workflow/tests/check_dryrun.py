"""Dry runs of the workflow (snakemake -n): which jobs a configuration makes.

- a year of rotations in the range form gives one helvox job per rotation,
  each with its plots, and one reanalysis and one export over all of them;
- the list form, a single rotation and forecast times in the range form;
- the Slurm profile books the measured resources for each helvox job.

    check_dryrun.py --helvox BIN --work DIR
"""

import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "python"))

JOB = re.compile(r"^(?:local)?rule (\w+):\n((?:    .*\n)*)", re.M)


def dry_run(work, profile, *config, extra=()):
    cmd = ["/usr/bin/snakemake", "-n", "-s", os.path.join(ROOT, "workflow", "Snakefile"),
           "--profile", os.path.join(ROOT, "workflow", "profiles", profile)] + list(extra)
    cmd += ["--config"] + list(config)
    proc = subprocess.run(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if proc.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (" ".join(cmd), proc.stdout))
    jobs = []
    for m in JOB.finditer(proc.stdout):
        fields = dict(re.findall(r"^    (\w+): (.*)$", m.group(2), re.M))
        jobs.append((m.group(1), fields))
    return jobs, proc.stdout


def runs_of(jobs, rule):
    return sorted(f["wildcards"].split("=", 1)[1] for r, f in jobs if r == rule)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--helvox", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    helvox = "helvox=" + os.path.abspath(args.helvox)
    report = importlib.util.find_spec("helvox.report") is not None
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    # A year: 13 rotations from 1964.6 to 1976.6.
    year = ["CR%.1f" % (1964.6 + k) for k in range(13)]
    jobs, out = dry_run(work, "local", helvox, "rotations=1964.6..1976.6")
    print(out[out.find("Job stats:"):].split("\n\n")[0])
    expect(runs_of(jobs, "helvox") == sorted(year), "helvox jobs of a year: %s" % runs_of(jobs, "helvox"))
    expect(runs_of(jobs, "plots") == sorted(year), "plots jobs of a year: %s" % runs_of(jobs, "plots"))
    expect(runs_of(jobs, "report") == (sorted(year) if report else []),
           "report jobs (helvox.report %s): %s"
           % ("present" if report else "absent", runs_of(jobs, "report")))
    for rule in ("reanalysis", "export"):
        found = [f for r, f in jobs if r == rule]
        expect(len(found) == 1 and all("results/runs/%s/products" % y in found[0]["input"] for y in year),
               "one %s job over the whole year" % rule)
    outputs = [f["output"] for r, f in jobs if r == "helvox"]
    expect(len(set(outputs)) == len(year), "helvox jobs share a products directory: %s" % outputs)

    for config, expected in (
        (["rotations=[1964.6,1965.6]"], ["CR1964.6", "CR1965.6"]),
        (["rotations=1970"], ["CR1970"]),
        (["rotations=1964.6..1970.6/3"], ["CR1964.6", "CR1967.6", "CR1970.6"]),
        (["rotations=[]", "forecasts=51812..51813/0.25"],
         ["MJD51812", "MJD51812.25", "MJD51812.5", "MJD51812.75", "MJD51813"]),
        (["rotations=[1964.6]", "forecasts=[51812.5]"], ["CR1964.6", "MJD51812.5"]),
    ):
        jobs, _ = dry_run(work, "local", helvox, *config)
        expect(runs_of(jobs, "helvox") == sorted(expected),
               "%s: helvox jobs %s, expected %s" % (config, runs_of(jobs, "helvox"), expected))

    # On Slurm each helvox job books 2 cores, 1000 MB and 20 minutes.
    jobs, _ = dry_run(work, "slurm", helvox, "rotations=[1964.6,1965.6]", extra=["--cores", "8"])
    for r, f in jobs:
        if r == "helvox":
            res = dict(kv.split("=", 1) for kv in f["resources"].split(", "))
            expect(f.get("threads") == "2" and res.get("mem_mb") == "1000" and res.get("runtime") == "20",
                   "slurm helvox job: threads %s, resources %s" % (f.get("threads"), f["resources"]))

    for f in failures:
        print("FAILED: " + f)
    print("workflow.dryrun: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
