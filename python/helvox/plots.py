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

from . import dataset as dataset_mod  # noqa: E402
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


def _map_panel(fig, ax, ds, values, label, cmap):
    """One latitude-Carrington-variable panel of VALUES (nLat, nLng) of the
    one-time Dataset DS."""
    x = _edges(ds["carrington_variable"].values)
    y = _edges(ds["latitude"].values, -90.0, 90.0)
    cm = plt.get_cmap(cmap).copy()
    cm.set_bad("lightgrey")
    masked = np.ma.masked_invalid(values)
    mesh = ax.pcolormesh(x, y, masked, cmap=cm, shading="flat")
    fig.colorbar(mesh, ax=ax, label=label)
    # Carrington longitude grows to the right: the Carrington variable falls.
    ax.set_xlim(max(x[0], x[-1]), min(x[0], x[-1]))
    ax.set_ylim(y.min(), y.max())
    ax.axvline(float(ds["carrington"][0]), color="k", lw=1.2, label="Earth (file time)")
    for v in (float(ds["roi_start"][0]), float(ds["roi_end"][0])):
        ax.axvline(v, color="k", lw=0.8, ls="--")
    ax.set_ylabel("latitude (degrees)")
    if masked.mask.all():
        ax.text(0.5, 0.5, "no valid values", transform=ax.transAxes, ha="center")


def _title(ds, what):
    return "%s  %s\n%s  (Carrington %.4f, UT %s)" % (
        str(ds["file"].values[0]),
        what,
        ds.attrs["prefix"],
        float(ds["carrington"][0]),
        np.datetime_as_string(ds["time"].values[0], unit="s").replace("T", " "),
    )


def _quantities(ds, surface=False):
    """(name, label) of the velocity-like and density-like variable of DS."""
    names = [n for n in ds.data_vars if n.startswith("source_surface_") == surface]
    names = [n for n in names if n != "density"][:2]
    out = []
    for n in names:
        attrs = ds[n].attrs
        unit = attrs.get("units", "")
        label = attrs.get("long_name", n)
        if unit and unit != "1":
            label += " (%s)" % unit
        out.append((n, label))
    return out


def plot_source_surface(ds, path):
    """Source-surface speed and density maps of the one-time Dataset DS
    (helvox.open_dataset of a 3D file) into the PNG PATH."""
    quantities = _quantities(ds, surface=True)
    if not quantities:
        raise ValueError("%s has no source-surface maps" % str(ds["file"].values[0]))
    fig, axes = plt.subplots(2, 1, figsize=(9, 7.5), sharex=True, constrained_layout=True)
    for ax, (name, label), cmap in zip(axes, quantities, ("viridis", "plasma")):
        _map_panel(fig, ax, ds, ds[name].values[0], label, cmap)
    axes[1].set_xlabel(MAP_XLABEL)
    axes[0].set_title(_title(ds, "source surface, r = %.3f AU" % float(ds["radius"][0])))
    fig.savefig(path, dpi=100)
    plt.close(fig)
    return path


def plot_level_cut(ds, path, distance=AU_LEVEL):
    """Latitude-longitude cut of the one-time Dataset DS at the level nearest DISTANCE (AU)."""
    radius = ds["radius"].values
    level = int(np.argmin(np.abs(radius - distance)))
    fig, axes = plt.subplots(2, 1, figsize=(9, 7.5), sharex=True, constrained_layout=True)
    for ax, (name, label), cmap in zip(axes, _quantities(ds), ("viridis", "plasma")):
        _map_panel(fig, ax, ds, ds[name].values[0, level], label, cmap)
    axes[1].set_xlabel(MAP_XLABEL)
    axes[0].set_title(
        _title(ds, "r = %.3f AU (level %d of %d)" % (radius[level], level + 1, radius.size))
    )
    fig.savefig(path, dpi=100)
    plt.close(fig)
    return path


def _within(data, t0, t1):
    keep = (data.time >= t0) & (data.time <= t1)
    return data.time[keep], data.speed[keep], data.density[keep]


def plot_series(df, path, insitu=(), truth=None):
    """Speed and density of the series DF (helvox.read_series) against time,
    with in-situ and truth hours.

    Only the hours within the series' span (one day of margin) are drawn.
    """
    name = df.attrs.get("file", "")
    if len(df) == 0:
        raise ValueError("%s holds no time step" % name)
    time = df.index.tz_convert(None).values
    fig, axes = plt.subplots(2, 1, figsize=(10, 7), sharex=True, constrained_layout=True)
    t0 = time.min() - np.timedelta64(1, "D")
    t1 = time.max() + np.timedelta64(1, "D")
    for data, style in [(d, dict(color="0.45", lw=0.8, marker=".", ms=3)) for d in insitu] + (
        [(truth, dict(color="k", lw=1.2))] if truth is not None else []
    ):
        t, v, n = _within(data, t0, t1)
        label = "%s (%s)" % (data.source, data.name)
        axes[0].plot(t, v, label=label, **style)
        axes[1].plot(t, n, label=label, **style)
    style = dict(color="tab:red", lw=1.5, marker="o", ms=2.5)
    axes[0].plot(time, df["speed"].values, label="model (%s)" % name, **style)
    axes[1].plot(time, df["density"].values, label="model (%s)" % name, **style)
    units = df.attrs.get("units", {})
    axes[0].set_ylabel("speed (%s)" % units.get("speed", "km/s"))
    axes[1].set_ylabel("density (%s)" % units.get("density", "cm-3"))
    axes[0].legend(loc="best", fontsize="small")
    locator = mdates.AutoDateLocator()
    axes[1].xaxis.set_major_locator(locator)
    axes[1].xaxis.set_major_formatter(mdates.ConciseDateFormatter(locator))
    axes[1].set_xlabel("time (UT)")
    axes[0].set_title(
        "%s: %s, %s\n(%s)"
        % (
            df.attrs.get("body") or "unknown body",
            name,
            KIND_TEXT[df.attrs.get("kind", "holes")],
            df.attrs.get("created", ""),
        )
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
            # A file without its source-surface maps still has its volumes drawn.
            ds = dataset_mod.file_dataset(t3d_mod.read_t3d(path), complete=False)
        except (OSError, ValueError) as e:
            fail(path, e)
            continue
        stem = os.path.join(args.plots, os.path.basename(path))
        if not _quantities(ds, surface=True):
            print("%s has no source-surface maps: no source-surface plot" % path)
        else:
            try:
                print(plot_source_surface(ds, stem + "_source_surface.png"))
            except (OSError, ValueError) as e:
                fail(path, e)
        try:
            print(plot_level_cut(ds, stem + "_1au.png"))
        except (OSError, ValueError) as e:
            fail(path, e)

    series = []
    for code, what in SERIES_KINDS:
        path = products.get(code)
        if path is None:
            print("no %s (%s_ file) in %s: skipped" % (what, code, outdir))
            continue
        try:
            series.append((path, series_mod.read_series(path)))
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
            years = [df.index[0].year for _, df in series if len(df)]
            year = years[0] if years else None
        try:
            truth = insitu_mod.read_truth(args.truth, year)
        except (OSError, ValueError) as e:
            fail(args.truth, e)

    for path, df in series:
        if len(df) == 0:
            print("%s holds no time step: no plot" % path)
            continue
        try:
            png = os.path.join(args.plots, df.attrs["file"].strip() + "_series.png")
            print(plot_series(df, png, overlays, truth))
        except (OSError, ValueError) as e:
            fail(path, e)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
