"""Reanalysis over many runs: the Earth series of each run joined in time,
scored per run against in-situ data (and a truth, for synthetic data), and
exported as CSV or NetCDF.

A run directory holds the products of one reconstruction: a Carrington
rotation R (its Earth series spans about R - 0.5 to R + 1.5) or a forecast
time (about one rotation either side of it). Adjacent runs overlap, so the
joined series takes from each run the hours nearest to its own centre (R + 0.5
for a rotation, the forecast time itself otherwise): the switch from one run
to the next falls half-way between their centres.

Runs are named by their directory: "CR1964.6" for rotation 1964.6 or
"MJD51812.25" for a forecast at that Modified Julian Day; the products are in
the directory itself or in its "products" subdirectory.

    python3 -m helvox.reanalysis summary RUN... --out DIR [--insitu FILE]... [--truth FILE]
    python3 -m helvox.reanalysis export RUN... [--csv FILE] [--netcdf FILE] [--insitu FILE]...

The scores of a run are taken over the hours the joined series takes from it,
and for a forecast run also over its whole series after the forecast time
(the rows "ahead"), which it could not see: a forecast run cuts off every
observation after its time.
Beside the model stand two baselines that need no reconstruction:
persistence (the in-situ value one synodic rotation, 27.2753 days, earlier)
and the run's mean (the in-situ mean over the same hours, which knows the
answer's level and so is a generous baseline). When the in-situ data were
also inputs of the runs, the in-situ scores measure how well the runs fit
their own data at Earth, not how well they predict; a truth series of a
synthetic data set scores the recovery there.
"""

import argparse
import glob
import os
import re
import sys

import numpy as np

from . import insitu, series

SYNODIC_DAYS = 27.2753
# Start of Carrington rotation N as a Julian date, from the mean synodic
# period; within 0.15 day of the program's own Carrington clock over rotations
# 1800 to 2100, which only moves the switch between overlapping runs by hours.
CARRINGTON_JD0 = 2398140.2270
CARRINGTON_PERIOD = 27.2752316
MJD_EPOCH = np.datetime64("1858-11-17T00:00:00", "s")

RUN_NAME = re.compile(r"^(?P<kind>CR|MJD)(?P<value>\d+(\.\d+)?)$")
KIND_CODES = series.EARTH_CODES


def run_centre(name):
    """Centre time (datetime64[s]) of the run named NAME ("CR1964.6" or "MJD51812.25")."""
    m = RUN_NAME.match(name)
    if not m:
        raise ValueError("%s: not a run name (CR<rotation> or MJD<day>)" % name)
    value = float(m.group("value"))
    if m.group("kind") == "CR":
        mjd = CARRINGTON_JD0 + CARRINGTON_PERIOD * (value + 0.5) - 2400000.5
    else:
        mjd = value
    return MJD_EPOCH + np.timedelta64(int(round(mjd * 86400.0)), "s")


def products_dir(run_dir):
    sub = os.path.join(run_dir, "products")
    return sub if os.path.isdir(sub) else run_dir


def run_name(run_dir):
    return os.path.basename(os.path.normpath(run_dir))


def earth_file(run_dir, kind="filled"):
    """The Earth series of KIND ("filled", "holes" or "3d") in a run directory, or None."""
    code = KIND_CODES[kind] + "_"
    d = products_dir(run_dir)
    found = sorted(n for n in os.listdir(d) if n.startswith(code) and series.parse_name(n))
    return os.path.join(d, found[-1]) if found else None


class Joined:
    """The Earth series of many runs joined in time.

    Attributes: time (datetime64[s]), speed, density, distance, latitude,
    longitude (float arrays, NaN where missing), run (the run name of each
    step), runs (the names in time order) and missing (names of runs without
    an Earth series of the kind).
    """

    def __init__(self, time, columns, run, runs, missing):
        self.time = time
        self.speed = columns["velocity"]
        self.density = columns["density"]
        self.distance = columns["distance"]
        self.latitude = columns["latitude"]
        self.longitude = columns["longitude"]
        self.run = run
        self.runs = runs
        self.missing = missing
        # The whole Earth series of each run, by name.
        self.full = {}

    def __len__(self):
        return len(self.time)


COLUMNS = ("velocity", "density", "distance", "latitude", "longitude")


def join(run_dirs, kind="filled"):
    """Joins the Earth series of KIND of RUN_DIRS; see the module text."""
    runs = []
    missing = []
    for d in run_dirs:
        name = run_name(d)
        path = earth_file(d, kind)
        if path is None:
            missing.append(name)
            continue
        runs.append((run_centre(name), name, series.read_parameter_file(path)))
    runs.sort(key=lambda r: r[0])
    centres = [r[0] for r in runs]
    times, run, cols = [], [], {c: [] for c in COLUMNS}
    for k, (centre, name, s) in enumerate(runs):
        keep = np.ones(len(s), dtype=bool)
        if k > 0:
            keep &= s.time >= centres[k - 1] + (centre - centres[k - 1]) / 2
        if k + 1 < len(runs):
            keep &= s.time < centre + (centres[k + 1] - centre) / 2
        times.append(s.time[keep])
        run += [name] * int(keep.sum())
        for c in COLUMNS:
            cols[c].append(s.records[c][keep])
    if runs:
        time = np.concatenate(times)
        columns = {c: np.concatenate(cols[c]) for c in COLUMNS}
    else:
        time = np.array([], dtype="datetime64[s]")
        columns = {c: np.array([], dtype=float) for c in COLUMNS}
    joined = Joined(time, columns, np.array(run, dtype=object), [r[1] for r in runs], missing)
    joined.full = {name: s for _, name, s in runs}
    return joined


def sample(reference, times, field, shift_days=0.0):
    """FIELD ("speed" or "density") of the hourly REFERENCE at TIMES - SHIFT_DAYS,
    interpolated linearly between hours no more than 3 hours apart; NaN
    elsewhere (data gaps are not bridged)."""
    tr = reference.time.astype("datetime64[s]").astype(float)
    v = getattr(reference, field)
    ok = np.isfinite(v)
    tr, v = tr[ok], v[ok]
    out = np.full(len(times), np.nan)
    if len(tr) == 0:
        return out
    t = times.astype("datetime64[s]").astype(float) - shift_days * 86400.0
    # tr[i - 1] <= t < tr[i]
    i = np.searchsorted(tr, t, side="right")
    i0 = np.clip(i - 1, 0, len(tr) - 1)
    i1 = np.clip(i, 0, len(tr) - 1)
    t0, t1 = tr[i0], tr[i1]
    between = (i > 0) & (i < len(tr)) & (t1 - t0 <= 3 * 3600.0)
    w = (t - t0) / np.where(t1 > t0, t1 - t0, 1.0)
    out[between] = (v[i0] + w * (v[i1] - v[i0]))[between]
    exact = (i > 0) & (t == t0)
    out[exact] = v[i0][exact]
    return out


def scores(model, ref):
    """n, Pearson correlation, RMS difference and mean difference of MODEL against REF
    over the steps where both are finite (NaN figures below 3 steps)."""
    ok = np.isfinite(model) & np.isfinite(ref)
    n = int(ok.sum())
    if n < 3:
        return {"n": n, "corr": np.nan, "rms": np.nan, "bias": np.nan}
    x, y = model[ok], ref[ok]
    corr = np.corrcoef(x, y)[0, 1] if np.std(x) > 0 and np.std(y) > 0 else np.nan
    return {"n": n, "corr": float(corr), "rms": float(np.sqrt(np.mean((x - y) ** 2))),
            "bias": float(np.mean(x - y))}


def score_steps(name, label, t, speed, density, reference):
    """One row of scores of the model SPEED and DENSITY at times T against REFERENCE.

    For each quantity: the model's n, correlation, RMS and bias, and the RMS
    of persistence (the reference one synodic rotation earlier) and of the
    mean (the mean of the reference over the very steps the model is scored on)."""
    row = {"run": name, "against": label}
    for q, model in (("speed", speed), ("density", density)):
        ref = sample(reference, t, q)
        for k, v in scores(model, ref).items():
            row["%s_%s" % (q, k)] = v
        persist = sample(reference, t, q, SYNODIC_DAYS)
        row[q + "_persistence_rms"] = scores(persist, ref)["rms"]
        ok = np.isfinite(model) & np.isfinite(ref)
        mean = np.where(ok, np.nanmean(ref[ok]) if ok.any() else np.nan, np.nan)
        row[q + "_mean_rms"] = scores(mean, np.where(ok, ref, np.nan))["rms"]
    return row


def score_runs(joined, reference, label):
    """Rows of scores per run of JOINED against the hourly REFERENCE, named LABEL:
    over the steps the joined series takes from each run, and for a forecast
    run also over its whole series after the forecast time ("LABEL ahead"),
    which the run could not see: a forecast cuts off every observation after
    its time."""
    rows = []
    for name in joined.runs:
        sel = joined.run == name
        rows.append(score_steps(name, label, joined.time[sel], joined.speed[sel],
                                joined.density[sel], reference))
    for name in joined.runs:
        if not name.startswith("MJD"):
            continue
        s = joined.full[name]
        after = s.time > run_centre(name)
        rows.append(score_steps(name, label + " ahead", s.time[after], s.records["velocity"][after],
                                s.records["density"][after], reference))
    return rows


TABLE_COLUMNS = [
    ("run", "%-13s", "%-13s"),
    ("against", "%-14s", "%-14s"),
    ("speed_n", "%6s", "%6d"),
    ("speed_corr", "%7s", "%7.3f"),
    ("speed_rms", "%8s", "%8.1f"),
    ("speed_persistence_rms", "%9s", "%9.1f"),
    ("speed_mean_rms", "%8s", "%8.1f"),
    ("density_corr", "%7s", "%7.3f"),
    ("density_rms", "%8s", "%8.2f"),
    ("density_persistence_rms", "%9s", "%9.2f"),
    ("density_mean_rms", "%8s", "%8.2f"),
]
TABLE_HEADS = ["run", "against", "n", "V r", "V RMS", "V persist", "V mean",
               "N r", "N RMS", "N persist", "N mean"]


def table(rows):
    """The score rows as a text table (speed in km/s, density in cm^-3)."""
    head = " ".join(fmt % h for (_, fmt, _), h in zip(TABLE_COLUMNS, TABLE_HEADS))
    lines = [head, "-" * len(head)]
    for r in rows:
        cells = []
        for key, hfmt, fmt in TABLE_COLUMNS:
            v = r[key]
            if isinstance(v, float) and not np.isfinite(v):
                cells.append(hfmt % "-")
            else:
                cells.append(fmt % v)
        lines.append(" ".join(cells))
    return "\n".join(lines)


def write_scores_csv(rows, path):
    keys = [k for k, _, _ in TABLE_COLUMNS] + [
        "speed_bias", "density_n", "density_bias"]
    with open(path, "w") as f:
        f.write(",".join(keys) + "\n")
        for r in rows:
            f.write(",".join(_csv(r[k]) for k in keys) + "\n")


def _csv(v):
    if isinstance(v, float):
        return "" if not np.isfinite(v) else "%.6g" % v
    return str(v)


def load_references(insitu_files, truth_file, year=None):
    """(label, InSitu) pairs: the ACE level 0 files joined as "in-situ", the truth as "truth"."""
    refs = []
    files = []
    for pattern in insitu_files:
        matched = sorted(glob.glob(pattern))
        files += matched if matched else [pattern]
    if files:
        parts = [insitu.read_ace_level0(f) for f in files]
        t = np.concatenate([p.time for p in parts])
        order = np.argsort(t, kind="stable")
        refs.append(("in-situ", insitu.InSitu(
            ",".join(files), "ACE", t[order],
            np.concatenate([p.speed for p in parts])[order],
            np.concatenate([p.density for p in parts])[order])))
    if truth_file:
        refs.append(("truth", insitu.read_truth(truth_file, year=year)))
    return refs


def plot(joined, refs, path, title):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.dates as mdates
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(2, 1, figsize=(12, 7), sharex=True, constrained_layout=True)
    if len(joined):
        t0 = joined.time.min() - np.timedelta64(1, "D")
        t1 = joined.time.max() + np.timedelta64(1, "D")
    for (label, ref), style in zip(refs, (dict(color="0.5", lw=0.6), dict(color="k", lw=1.0))):
        keep = (ref.time >= t0) & (ref.time <= t1) if len(joined) else slice(None)
        axes[0].plot(ref.time[keep], ref.speed[keep], label=label, **style)
        axes[1].plot(ref.time[keep], ref.density[keep], label=label, **style)
    colours = ("tab:red", "tab:blue")
    for k, name in enumerate(joined.runs):
        sel = joined.run == name
        style = dict(color=colours[k % 2], lw=1.4, marker="o", ms=2)
        axes[0].plot(joined.time[sel], joined.speed[sel], label=name, **style)
        axes[1].plot(joined.time[sel], joined.density[sel], **style)
    axes[0].set_ylabel("speed (km/s)")
    axes[1].set_ylabel("density (cm^-3)")
    if len(joined.runs) <= 12:
        axes[0].legend(loc="best", fontsize="small", ncol=2)
    locator = mdates.AutoDateLocator()
    axes[1].xaxis.set_major_locator(locator)
    axes[1].xaxis.set_major_formatter(mdates.ConciseDateFormatter(locator))
    axes[1].set_xlabel("time (UT)")
    axes[0].set_title(title)
    for ax in axes:
        ax.grid(True, lw=0.3)
    fig.savefig(path, dpi=100)
    plt.close(fig)


def export_columns(joined, refs):
    """The joined series and the references sampled at its steps, as named columns."""
    cols = {
        "speed": joined.speed, "density": joined.density, "distance": joined.distance,
        "latitude": joined.latitude, "longitude": joined.longitude,
    }
    for label, ref in refs:
        key = label.replace("-", "")
        cols[key + "_speed"] = sample(ref, joined.time, "speed")
        cols[key + "_density"] = sample(ref, joined.time, "density")
    return cols


UNITS = {"speed": "km/s", "density": "cm^-3", "distance": "AU", "latitude": "degree",
         "longitude": "degree"}


def write_csv(joined, cols, path):
    with open(path, "w") as f:
        f.write(",".join(["time", "run"] + list(cols)) + "\n")
        for k in range(len(joined)):
            cells = [str(joined.time[k]), joined.run[k]]
            cells += [_csv(float(cols[c][k])) for c in cols]
            f.write(",".join(cells) + "\n")


def write_netcdf(joined, cols, path, kind):
    import xarray as xr

    data = {}
    for c, v in cols.items():
        unit = UNITS.get(c.split("_")[-1], "")
        data[c] = ("time", np.asarray(v, dtype="f8"), {"units": unit})
    data["run"] = ("time", np.asarray(joined.run, dtype=str))
    ds = xr.Dataset(data, coords={"time": joined.time.astype("datetime64[ns]")},
                    attrs={"title": "helvox reanalysis: Earth series (%s) of %d runs"
                           % (kind, len(joined.runs)), "runs": " ".join(joined.runs)})
    ds.to_netcdf(path)


def _common(p):
    p.add_argument("runs", nargs="+", metavar="RUN", help="run directories (CR<rotation> or MJD<day>)")
    p.add_argument("--kind", default="filled", choices=sorted(KIND_CODES),
                   help="which Earth series: from the filled maps (default), with holes, or 3D")
    p.add_argument("--insitu", action="append", default=[], metavar="FILE",
                   help="ACE level 0 hourly file or glob to score against (may be repeated)")
    p.add_argument("--truth", metavar="FILE", help="truth series of a synthetic data set")
    p.add_argument("--year", type=int, help="year of the truth file's days of year")


def main(argv=None):
    ap = argparse.ArgumentParser(prog="python3 -m helvox.reanalysis",
                                 description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    s = sub.add_parser("summary", help="score table per run and a plot of the joined series")
    _common(s)
    s.add_argument("--out", required=True, metavar="DIR",
                   help="directory for summary.txt, scores.csv and earth.png")
    e = sub.add_parser("export", help="the joined series as CSV and/or NetCDF")
    _common(e)
    e.add_argument("--csv", metavar="FILE")
    e.add_argument("--netcdf", metavar="FILE")
    args = ap.parse_args(argv)
    try:
        joined = join(args.runs, args.kind)
        refs = load_references(args.insitu, args.truth, args.year)
    except (OSError, ValueError) as err:
        print("helvox.reanalysis: %s" % err, file=sys.stderr)
        return 1
    if not joined.runs:
        print("helvox.reanalysis: no run holds an Earth series (%s)" % args.kind, file=sys.stderr)
        return 1
    if args.command == "summary":
        os.makedirs(args.out, exist_ok=True)
        rows = []
        for label, ref in refs:
            rows += score_runs(joined, ref, label)
        first, last = joined.time.min(), joined.time.max()
        text = ["Reanalysis of %d runs, Earth series %s (%s), %s to %s"
                % (len(joined.runs), KIND_CODES[args.kind] + "_", args.kind, first, last)]
        if joined.missing:
            text.append("Runs without an Earth series: " + " ".join(joined.missing))
        if rows:
            text.append("Scores per run: V speed (km/s), N density (cm^-3); r correlation; "
                        "persist: in-situ one rotation earlier; mean: the reference's mean")
            text.append(table(rows))
            if any(r["against"] == "in-situ" for r in rows):
                text.append("The in-situ scores are at Earth, where in-situ data usually enter the "
                            "runs: they measure the fit, not a prediction.")
            if any(r["against"].endswith(" ahead") for r in rows):
                text.append("Rows \"ahead\": a forecast run's series after its forecast time, "
                            "whose observations the run did not use.")
        else:
            text.append("No in-situ data or truth given: no scores.")
        summary = "\n".join(text) + "\n"
        with open(os.path.join(args.out, "summary.txt"), "w") as f:
            f.write(summary)
        write_scores_csv(rows, os.path.join(args.out, "scores.csv"))
        plot(joined, refs, os.path.join(args.out, "earth.png"),
             "Earth series (%s) of %d runs" % (args.kind, len(joined.runs)))
        sys.stdout.write(summary)
        return 0
    if not args.csv and not args.netcdf:
        print("helvox.reanalysis: export needs --csv or --netcdf", file=sys.stderr)
        return 1
    cols = export_columns(joined, refs)
    if args.csv:
        write_csv(joined, cols, args.csv)
    if args.netcdf:
        write_netcdf(joined, cols, args.netcdf, args.kind)
    return 0


if __name__ == "__main__":
    sys.exit(main())
