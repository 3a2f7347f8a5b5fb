"""Plots of the helvox products, and the command that makes them for a run.

    python3 -m helvox.plots OUTDIR [--insitu FILE]... [--truth FILE] [--year YEAR] --plots DIR

finds in OUTDIR the newest file of each product kind (3D files by prefix,
the Earth parameter files Ea_, e3_ and E3_) and writes into DIR, for each
3D file, its source-surface speed and density maps and its latitude-
longitude cut at the level nearest 1 AU, and for each Earth series its
speed and density against time, with ACE level 0 hours (--insitu) and a
truth series (--truth) drawn over it. Each PNG written is printed; a kind
that is missing is reported and skipped. The exit status is 0 when every
product found was plotted, 1 when no product was found or a file could not
be read or plotted, 2 for a wrong command line.
"""

import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")

import matplotlib.dates as mdates  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from . import insitu as insitu_mod  # noqa: E402
from . import series as series_mod  # noqa: E402
from . import t3d as t3d_mod  # noqa: E402

SERIES_KINDS = (
    ("Ea", "Earth series from the maps with holes"),
    ("e3", "Earth series from the filled maps"),
    ("E3", "Earth series from the 3D arrays"),
)
AU_LEVEL = 1.0
MAP_XLABEL = "Carrington variable (solid line: Earth at the file time; dashed: region of interest)"
KIND_TEXT = {
    "holes": "sampled from the maps with holes",
    "filled": "sampled from the filled maps",
    "3d": "sampled from the 3D arrays",
}


def _edges(centres, lo=None, hi=None):
    """Cell edges around monotonic CENTRES, clipped to [LO, HI] when given."""
    c = np.asarray(centres, dtype=float)
    if c.size == 1:
        e = np.array([c[0] - 0.5, c[0] + 0.5])
    else:
        mid = 0.5 * (c[1:] + c[:-1])
        e = np.concatenate(([c[0] - (mid[0] - c[0])], mid, [c[-1] + (c[-1] - mid[-1])]))
    if lo is not None or hi is not None:
        e = np.clip(e, lo, hi)
    return e


def _map_panel(fig, ax, f, values, label, cmap):
    x = _edges(f.carrington)
    y = _edges(f.latitude, -90.0, 90.0)
    cm = plt.get_cmap(cmap).copy()
    cm.set_bad("lightgrey")
    masked = np.ma.masked_invalid(values)
    mesh = ax.pcolormesh(x, y, masked, cmap=cm, shading="flat")
    fig.colorbar(mesh, ax=ax, label=label)
    # Carrington longitude grows to the right: the Carrington variable falls.
    ax.set_xlim(max(x[0], x[-1]), min(x[0], x[-1]))
    ax.set_ylim(y.min(), y.max())
    earth = f.time
    ax.axvline(earth, color="k", lw=1.2, label="Earth (file time)")
    lo, hi = (f.header["carrington_offset"] + v for v in f.header["carrington_roi_limits"])
    for v in (lo, hi):
        ax.axvline(v, color="k", lw=0.8, ls="--")
    ax.set_ylabel("latitude (degrees)")
    if masked.mask.all():
        ax.text(0.5, 0.5, "no valid values", transform=ax.transAxes, ha="center")


def _title(f, what):
    h = f.header
    return "%s  %s\n%s  (Carrington %.4f, UT %s)" % (
        f.name,
        what,
        h["prefix"],
        f.time,
        h["universal_time"],
    )


def plot_source_surface(f, path):
    """Source-surface speed and density maps of 3D file F into the PNG PATH."""
    if f.VM is None:
        raise ValueError("%s has no source-surface maps" % f.name)
    vname, dname = t3d_mod.quantities(f.prefix)
    fig, axes = plt.subplots(2, 1, figsize=(9, 7.5), sharex=True, constrained_layout=True)
    _map_panel(fig, axes[0], f, f.VM, vname, "viridis")
    _map_panel(fig, axes[1], f, f.DM, dname, "plasma")
    axes[1].set_xlabel(MAP_XLABEL)
    axes[0].set_title(_title(f, "source surface, r = %.3f AU" % f.radius[0]))
    fig.savefig(path, dpi=100)
    plt.close(fig)
    return path


def plot_level_cut(f, path, distance=AU_LEVEL):
    """Latitude-longitude cut of 3D file F at the level nearest DISTANCE (AU)."""
    level = f.level_nearest(distance)
    vname, dname = t3d_mod.quantities(f.prefix)
    fig, axes = plt.subplots(2, 1, figsize=(9, 7.5), sharex=True, constrained_layout=True)
    _map_panel(fig, axes[0], f, f.V3D[level], vname, "viridis")
    _map_panel(fig, axes[1], f, f.D3D[level], dname, "plasma")
    axes[1].set_xlabel(MAP_XLABEL)
    axes[0].set_title(
        _title(f, "r = %.3f AU (level %d of %d)" % (f.radius[level], level + 1, f.radius.size))
    )
    fig.savefig(path, dpi=100)
    plt.close(fig)
    return path


def _within(data, t0, t1):
    keep = (data.time >= t0) & (data.time <= t1)
    return data.time[keep], data.speed[keep], data.density[keep]


def plot_series(s, path, insitu=(), truth=None):
    """Speed and density of parameter series S against time, with in-situ and truth hours.

    Only the hours within the series' span (one day of margin) are drawn.
    """
    if len(s) == 0:
        raise ValueError("%s holds no time step" % s.name)
    fig, axes = plt.subplots(2, 1, figsize=(10, 7), sharex=True, constrained_layout=True)
    t0 = s.time.min() - np.timedelta64(1, "D")
    t1 = s.time.max() + np.timedelta64(1, "D")
    for data, style in [(d, dict(color="0.45", lw=0.8, marker=".", ms=3)) for d in insitu] + (
        [(truth, dict(color="k", lw=1.2))] if truth is not None else []
    ):
        t, v, n = _within(data, t0, t1)
        label = "%s (%s)" % (data.source, data.name)
        axes[0].plot(t, v, label=label, **style)
        axes[1].plot(t, n, label=label, **style)
    style = dict(color="tab:red", lw=1.5, marker="o", ms=2.5)
    axes[0].plot(s.time, s.records["velocity"], label="model (%s)" % s.name, **style)
    axes[1].plot(s.time, s.records["density"], label="model (%s)" % s.name, **style)
    axes[0].set_ylabel("speed (km/s)")
    axes[1].set_ylabel("density (cm^-3)")
    axes[0].legend(loc="best", fontsize="small")
    locator = mdates.AutoDateLocator()
    axes[1].xaxis.set_major_locator(locator)
    axes[1].xaxis.set_major_formatter(mdates.ConciseDateFormatter(locator))
    axes[1].set_xlabel("time (UT)")
    axes[0].set_title(
        "%s: %s, %s\n(%s)" % (s.body or "unknown body", s.name, KIND_TEXT[s.kind], s.created)
    )
    for ax in axes:
        ax.grid(True, lw=0.3)
    fig.savefig(path, dpi=100)
    plt.close(fig)
    return path


def find_products(outdir):
    """The newest file of each product kind in OUTDIR: {kind: path}.

    Kinds are the 3D prefixes and the Earth series codes. Newest means the
    latest modification time; between equal times the later name (the
    later Carrington time or run marker) wins.
    """
    found = {}
    for entry in os.scandir(outdir):
        if not entry.is_file():
            continue
        name = entry.name
        parsed = t3d_mod.parse_name(name)
        if parsed:
            kind = parsed["prefix"]
        else:
            ps = series_mod.parse_name(name)
            if not ps or ps[0] not in dict(SERIES_KINDS):
                continue
            kind = ps[0]
        key = (entry.stat().st_mtime, name)
        if kind not in found or key > found[kind][0]:
            found[kind] = (key, entry.path)
    return {kind: path for kind, (_, path) in found.items()}


def _parser():
    p = argparse.ArgumentParser(
        prog="python3 -m helvox.plots",
        description="Plots the newest helvox products found in OUTDIR.",
    )
    p.add_argument("outdir", metavar="OUTDIR", help="directory holding the run's products")
    p.add_argument(
        "--insitu",
        metavar="FILE",
        action="append",
        default=[],
        help="ACE level 0 hourly file to draw over the Earth series (may be repeated)",
    )
    p.add_argument("--truth", metavar="FILE", help="truth series to draw over the Earth series")
    p.add_argument(
        "--year",
        type=int,
        help="year of the truth file's days of year (default: the Earth series' first year)",
    )
    p.add_argument("--plots", metavar="DIR", required=True, help="directory for the PNG files")
    return p


def main(argv=None):
    args = _parser().parse_args(argv)
    outdir = args.outdir
    if not os.path.isdir(outdir):
        print("helvox.plots: %s is not a directory" % outdir, file=sys.stderr)
        return 1
    products = find_products(outdir)
    if not products:
        print("helvox.plots: no helvox product found in %s" % outdir, file=sys.stderr)
        return 1
    os.makedirs(args.plots, exist_ok=True)
    failed = False

    def fail(what, err):
        nonlocal failed
        failed = True
        text = str(err)
        if what not in text:
            text = "%s: %s" % (what, text)
        print("helvox.plots: " + text, file=sys.stderr)

    for prefix in t3d_mod.PREFIXES:
        path = products.get(prefix)
        if path is None:
            print("no %s file in %s: skipped" % (prefix, outdir))
            continue
        try:
            f = t3d_mod.read_t3d(path)
        except (OSError, ValueError) as e:
            fail(path, e)
            continue
        stem = os.path.join(args.plots, f.name)
        if f.VM is None:
            print("%s has no source-surface maps: no source-surface plot" % path)
        else:
            try:
                print(plot_source_surface(f, stem + "_source_surface.png"))
            except (OSError, ValueError) as e:
                fail(path, e)
        try:
            print(plot_level_cut(f, stem + "_1au.png"))
        except (OSError, ValueError) as e:
            fail(path, e)

    series = []
    for code, what in SERIES_KINDS:
        path = products.get(code)
        if path is None:
            print("no %s (%s_ file) in %s: skipped" % (what, code, outdir))
            continue
        try:
            series.append(series_mod.read_parameter_file(path))
        except (OSError, ValueError) as e:
            fail(path, e)

    overlays = []
    for path in args.insitu:
        try:
            overlays.append(insitu_mod.read_ace_level0(path))
        except (OSError, ValueError) as e:
            fail(path, e)
    truth = None
    if args.truth:
        year = args.year
        if year is None:
            years = [int(s.records["year"][0]) for s in series if len(s)]
            year = years[0] if years else None
        try:
            truth = insitu_mod.read_truth(args.truth, year)
        except (OSError, ValueError) as e:
            fail(args.truth, e)

    for s in series:
        if len(s) == 0:
            print("%s holds no time step: no plot" % s.path)
            continue
        try:
            png = os.path.join(args.plots, s.name.strip() + "_series.png")
            print(plot_series(s, png, overlays, truth))
        except (OSError, ValueError) as e:
            fail(s.path, e)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
