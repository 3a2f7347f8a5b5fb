"""A forecast report page for one helvox run.

    python3 -m helvox.report RUNDIR [--out DIR] [--time CARRINGTON] [--insitu FILE]...
                                    [--truth FILE] [--log FILE] [--frames N]

writes DIR/index.html (default RUNDIR/report) and its images: a static page
that opens from disk, with no network. It shows

- the ecliptic plane seen from the north, speed and density out to 1.5 AU
  (or the grid's edge), at a chosen output time and, in forecast mode, at the
  output time nearest "now", with the Sun, the planets and spacecraft whose
  series the run wrote at their places of that time;
- the meridional plane through Earth, the source-surface maps and the
  latitude-longitude map at 1 AU of the same time;
- speed and density against time at every body with a series file, with the
  in-situ hours over the Earth's (and the horizon shaded in forecast mode);
- an animation of the ecliptic plane over the output times (animated PNG,
  and MP4 where ffmpeg exists);
- a summary of the run from its products and console log.

Density is shown as n r^2 (cm^-3 at 1 AU): the reconstruction's own
normalisation, which keeps the structure visible at every distance. Colour
scales are fixed, so pictures of different times and runs compare; cells
without a value are grey.
"""

import argparse
import datetime
import html
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")

import matplotlib.dates as mdates  # noqa: E402
import matplotlib.lines  # noqa: E402
import matplotlib.patheffects as patheffects  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402

from . import insitu as insitu_mod  # noqa: E402
from . import series as series_mod  # noqa: E402
from . import t3d as t3d_mod  # noqa: E402

# Reconstruction kinds, most wanted first: the filled states give a value in
# every cell the flow reaches; the high-resolution kinds are the same maps on a
# finer grid and are large to read.
CUT_KINDS = ("nv3f", "nv3o", "nv3h", "nv3b", "nv3d")
SPEED_RANGE = (200.0, 800.0)  # km/s
DENSITY_RANGE = (0.0, 15.0)  # n r^2, cm^-3 at 1 AU
SPEED_LABEL = "speed (km/s)"
DENSITY_LABEL = "density n r$^2$ (cm$^{-3}$ at 1 AU)"
BAD_COLOUR = "#9a9a9a"
MAX_RADIUS = 1.5  # AU
SYNODIC = 27.2753  # days per rotation seen from Earth

# Bodies drawn in the ecliptic plane: series code letters (any series kind)
# to name and marker colour.
BODY_STYLE = {
    "Mercury": "#b07f50",
    "Venus": "#d8b000",
    "Earth": "#1f5fd0",
    "Mars": "#d03020",
    "Ulysses": "#00a080",
    "STEREO A": "#c000c0",
    "STEREO B": "#6040ff",
    "MESSENGER": "#808000",
}
SERIES_KIND_TEXT = {
    "filled": "model, filled maps",
    "holes": "model, maps with holes",
    "3d": "model, 3D arrays",
}


# ----------------------------------------------------------------- progress


class Progress:
    """A progress line on standard error, only when it is a terminal."""

    def __init__(self, stream=None):
        self.stream = stream if stream is not None else sys.stderr
        self.on = stream is not None or (hasattr(sys.stderr, "isatty") and sys.stderr.isatty())
        self.open = False

    def __call__(self, what, done, total):
        if not self.on:
            return
        full = 20 * done // total if total else 0
        pct = 100 * done // total if total else 0
        line = "helvox.report: %s %d of %d [%s%s] %3d%%" % (
            what, done, total, "#" * full, "." * (20 - full), pct)
        self.stream.write("\r" + line.ljust(78))
        self.open = done < total
        if not self.open:
            self.stream.write("\n")
        self.stream.flush()

    def end(self):
        if self.on and self.open:
            self.stream.write("\n")
            self.stream.flush()
            self.open = False


# ------------------------------------------------------------------ the run


def find_run(rundir):
    """The products of RUNDIR: {"t3d": {prefix: [(time, path)...]}, "series": [path...]}.

    3D files are sorted by time; of two files of one prefix and time (two runs
    in one directory), the later run marker wins.
    """
    t3d = {}
    series = []
    for name in sorted(os.listdir(rundir)):
        path = os.path.join(rundir, name)
        if not os.path.isfile(path):
            continue
        parsed = t3d_mod.parse_name(name)
        if parsed:
            t3d.setdefault(parsed["prefix"], {})
            key = parsed["time"]
            marker = parsed["marker"] or 0
            old = t3d[parsed["prefix"]].get(key)
            if old is None or marker >= old[0]:
                t3d[parsed["prefix"]][key] = (marker, path)
        elif series_mod.parse_name(name):
            series.append(path)
    return {
        "t3d": {p: sorted((t, path) for t, (_, path) in d.items()) for p, d in t3d.items()},
        "series": series,
    }


# Console-log lines the summary is made of.
CONVERGENCE = re.compile(r"^[%-]\S+-I-Info, (V|G|V map|D map) convergence =\s*([-\d.eE+]+)")
RATIO = re.compile(r"Summed model to observed (velocity|density) ratio\s+([-\d.eE+]+)")
ITERATION = re.compile(r"^%HLVX2020-I-Info, Iteration (\d+)")
INSITU = re.compile(r"There are\s+(\d+) good in-situ (velocities|densities)")
REMOVED = re.compile(r"There were\s+(\d+) bad (V|G) sources removed")
SOURCES = re.compile(r"^%ReadVIPSn-I- obs, (\d+) sources")
NOW = re.compile(r"\(This MJD is (\d\d):(\d\d) UT\s*\d+\w{3}\s*(\d{4}) -- DOY\s*([\d.]+)\)")
WARNING = re.compile(r"^%\S+-[WE]-")
END = "program successfully completed"


def parse_log(text):
    """Summary figures of a console log (see the fields set below)."""
    out = {
        "passes": 0,
        "convergence": {},  # name -> list per pass
        "ratio": {},
        "insitu_hours": {},
        "removed": {},
        "ips_observations": None,
        "warnings": [],
        "now": None,
        "completed": False,
        "insitu_files": [],
    }
    for line in text.splitlines():
        m = ITERATION.match(line)
        if m:
            out["passes"] = max(out["passes"], int(m.group(1)) + 1)
            continue
        m = CONVERGENCE.match(line)
        if m:
            out["convergence"].setdefault(m.group(1), []).append(float(m.group(2)))
            continue
        m = RATIO.search(line)
        if m:
            out["ratio"].setdefault(m.group(1), []).append(float(m.group(2)))
            continue
        m = INSITU.search(line)
        if m:
            out["insitu_hours"][m.group(2)] = int(m.group(1))
            continue
        m = REMOVED.search(line)
        if m:
            out["removed"][m.group(2)] = int(m.group(1))
            continue
        m = SOURCES.match(line)
        if m and out["ips_observations"] is None:
            out["ips_observations"] = int(m.group(1))
            continue
        m = NOW.search(line)
        if m:
            hour, minute, year, doy = int(m.group(1)), int(m.group(2)), int(m.group(3)), float(m.group(4))
            out["now"] = datetime.datetime(year, 1, 1) + datetime.timedelta(days=int(doy) - 1, hours=hour,
                                                                            minutes=minute)
            continue
        if WARNING.match(line):
            out["warnings"].append(line.strip())
        if END in line:
            out["completed"] = True
        # The in-situ files the run read are named alone on a line.
        stripped = line.strip()
        if (re.fullmatch(r"/\S*acesw_\d{4}\.hravg", stripped) and os.path.isfile(stripped)
                and stripped not in out["insitu_files"]):
            out["insitu_files"].append(stripped)
    return out


# -------------------------------------------------------------- geometry


def ecliptic_cut(values, latitude, xc, xe):
    """The ecliptic plane of VALUES (nRad, nLat, nLng) within half a rotation of XE.

    Latitude 0 is taken linearly between the rows on either side (a bad value
    on either side gives no value). Returns (theta, cut): theta the angle of
    each kept column from the Sun-Earth line in degrees, counted the way
    Carrington longitude grows (anticlockwise seen from the north), sorted;
    cut the values (nRad, len(theta)). Column XC lies (XE - XC)*360 degrees
    from Earth: the Carrington variable falls as longitude grows.
    """
    latitude = np.asarray(latitude, float)
    j = int(np.searchsorted(latitude, 0.0))
    if j < len(latitude) and latitude[j] == 0.0:
        row = values[:, j, :]
    else:
        j = min(max(j, 1), len(latitude) - 1)
        w = (0.0 - latitude[j - 1]) / (latitude[j] - latitude[j - 1])
        row = (1.0 - w) * values[:, j - 1, :] + w * values[:, j, :]
    theta = (xe - np.asarray(xc, float)) * 360.0
    keep = np.abs(theta) <= 180.0 + 1e-6
    order = np.argsort(theta[keep])
    return theta[keep][order], row[:, keep][:, order]


def meridional_cut(values, xc, xe):
    """Values (nRad, nLat) in the meridian of Carrington variable XE, taken
    linearly between the columns on either side (bad on either side: bad);
    None when XE lies outside the columns."""
    xc = np.asarray(xc, float)
    order = np.argsort(xc)
    xs = xc[order]
    if not xs[0] <= xe <= xs[-1]:
        return None
    k = int(np.searchsorted(xs, xe))
    if xs[k] == xe:
        return values[:, :, order[k]]
    w = (xe - xs[k - 1]) / (xs[k] - xs[k - 1])
    return (1.0 - w) * values[:, :, order[k - 1]] + w * values[:, :, order[k]]


def linear(x, xp, fp, axis):
    """FP (values at the increasing points XP along AXIS) linearly at X; a
    point between a bad (NaN) value and another is bad, X outside XP takes
    the end value."""
    xp = np.asarray(xp, float)
    x = np.asarray(x, float)
    if xp.size == 1:
        return np.repeat(np.take(fp, [0], axis=axis), x.size, axis=axis)
    k = np.clip(np.searchsorted(xp, x), 1, xp.size - 1)
    w = np.clip((x - xp[k - 1]) / (xp[k] - xp[k - 1]), 0.0, 1.0)
    shape = [1] * np.ndim(fp)
    shape[axis] = x.size
    w = w.reshape(shape)
    a = np.take(fp, k - 1, axis=axis)
    b = np.take(fp, k, axis=axis)
    out = (1.0 - w) * np.nan_to_num(a) + w * np.nan_to_num(b)
    out[(np.isnan(a) & (w < 1.0)) | (np.isnan(b) & (w > 0.0))] = np.nan
    return out


def ecliptic_grid(theta, r, cut, step=2.0, dr=0.02):
    """The ecliptic cut on a fine polar grid: THETA (sorted, within half a turn
    of Earth) is taken as periodic over the full turn. Returns (theta_new, r_new,
    values (len(r_new), len(theta_new)))."""
    theta_ext = np.concatenate((theta - 360.0, theta, theta + 360.0))
    cut_ext = np.concatenate((cut, cut, cut), axis=1)
    t_new = np.arange(-180.0, 180.0 + step / 2, step)
    r_new = np.arange(r[0], r[-1] + dr / 2, dr)
    v = linear(t_new, theta_ext, cut_ext, axis=1)
    return t_new, r_new, linear(r_new, r, v, axis=0)


def position_at(s, when):
    """(distance AU, latitude, Carrington longitude) of series S's body at the
    datetime64 WHEN, linear in time (longitude unwrapped); None outside the
    series' span."""
    if len(s) == 0:
        return None
    t = s.time.astype("datetime64[s]").astype(float)
    x = np.datetime64(when, "s").astype(float)
    if not t[0] <= x <= t[-1]:
        return None
    lon = np.degrees(np.unwrap(np.radians(s.records["longitude"])))
    return (float(np.interp(x, t, s.records["distance"])),
            float(np.interp(x, t, s.records["latitude"])),
            float(np.interp(x, t, lon)) % 360.0)


def file_datetime(f):
    return np.datetime64(f.header["universal_datetime"].replace(microsecond=0), "s")


def earth_longitude(f):
    """Carrington longitude of the Earth at 3D file F's time."""
    return float((1.0 - (f.time - np.floor(f.time))) * 360.0) % 360.0


def bodies_at(f, series_by_body):
    """[(name, distance, angle from the Sun-Earth line)] at the time of file F."""
    when = file_datetime(f)
    lon_e = earth_longitude(f)
    found = []
    for body, s in sorted(series_by_body.items()):
        p = position_at(s, when)
        if p is None:
            continue
        angle = (p[2] - lon_e + 180.0) % 360.0 - 180.0
        found.append((body, p[0], 0.0 if body == "Earth" else angle))
    if "Earth" not in series_by_body:
        found.append(("Earth", 1.0, 0.0))
    return found


# ------------------------------------------------------------------ figures


def _cmap(name):
    cm = plt.get_cmap(name).copy()
    cm.set_bad(BAD_COLOUR)
    return cm


def _edges(c):
    c = np.asarray(c, float)
    if c.size == 1:
        return np.array([c[0] - 0.5, c[0] + 0.5])
    mid = 0.5 * (c[1:] + c[:-1])
    return np.concatenate(([c[0] - (mid[0] - c[0])], mid, [c[-1] + (c[-1] - mid[-1])]))


def _nr2(f):
    """Density times r^2 (cm^-3 at 1 AU) of 3D file F, (nRad, nLat, nLng)."""
    return f.density() * f.radius[:, None, None] ** 2


def _polar_pair(width, height):
    # A fixed layout: polar axes make the constrained layout slow.
    fig, axes = plt.subplots(1, 2, figsize=(width, height), subplot_kw={"projection": "polar"})
    fig.subplots_adjust(left=0.05, right=0.97, bottom=0.06, top=0.84, wspace=0.2)
    return fig, axes


def _radial_ticks(ax, rmax):
    ticks = [t for t in (0.5, 1.0, 1.5, 2.0, 2.5, 3.0) if t <= rmax + 1e-6]
    ax.set_yticks(ticks)
    ax.set_yticklabels(["%g AU" % t for t in ticks])
    ax.set_rlabel_position(225)


def _bad_legend(ax, where="lower left"):
    ax.legend(handles=[Patch(color=BAD_COLOUR, label="no value")], loc=where, fontsize="small",
              framealpha=0.8)


def ecliptic_panels(fig, axes, f, bodies, rmax):
    """The ecliptic speed and density of F into two polar AXES."""
    level = f.radius <= rmax + 1e-6
    r = f.radius[level]
    xe = f.time - f.header["carrington_offset"]
    for ax, values, label, cmap, rng in (
        (axes[0], f.V3D, SPEED_LABEL, "turbo", SPEED_RANGE),
        (axes[1], _nr2(f), DENSITY_LABEL, "viridis", DENSITY_RANGE),
    ):
        theta, cut = ecliptic_cut(values[level], f.latitude, f.xc, xe)
        t_new, r_new, fine = ecliptic_grid(theta, r, cut)
        ax.grid(False)
        mesh = ax.pcolormesh(np.radians(_edges(t_new)), np.clip(_edges(r_new), 0.0, None),
                             np.ma.masked_invalid(fine), cmap=_cmap(cmap), vmin=rng[0],
                             vmax=rng[1], shading="flat", rasterized=True)
        fig.colorbar(mesh, ax=ax, label=label, shrink=0.8, pad=0.08, extend="both")
        ax.set_ylim(0, rmax)
        _radial_ticks(ax, rmax)
        ax.tick_params(labelsize="small")
        ax.grid(True, color="white", lw=0.4, alpha=0.6)
        ax.plot([0], [0], marker="o", ms=9, color="gold", mec="darkorange", zorder=5)
        for body, dist, angle in bodies:
            # A body beyond the view is drawn hollow on its rim, in its direction.
            beyond = dist > rmax
            where = rmax * 0.97 if beyond else dist
            colour = BODY_STYLE.get(body, "k")
            ax.plot([np.radians(angle)], [where], marker="o", ms=7, mew=1.8 if beyond else 1.2,
                    color="none" if beyond else colour, mec=colour if beyond else "white",
                    zorder=6, clip_on=False)
            text = "%s %.2f AU" % (body, dist) if beyond else body
            ax.annotate(text, (np.radians(angle), where), textcoords="offset points", xytext=(6, 5),
                        fontsize="small", color="white", fontweight="bold",
                        path_effects=[patheffects.withStroke(linewidth=2, foreground="k")])
        ax.set_xticks(np.radians([0, 90, 180, 270]))
        ax.set_xticklabels(["Earth", "+90", "180", "-90"])
    _bad_legend(axes[1], "lower right")


def figure_ecliptic(f, bodies, rmax, path, note=""):
    fig, axes = _polar_pair(12, 5.6)
    ecliptic_panels(fig, axes, f, bodies, rmax)
    fig.suptitle("Ecliptic plane seen from the north, %s UT (Carrington %.4f)%s\n"
                 "Sun at the centre, Sun-Earth line to the right, r in AU; %s"
                 % (_ut(f), f.time, note, f.name), fontsize="medium")
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return path


def figure_meridional(f, rmax, path):
    """Speed and density in the meridian of Earth (right) and the one opposite (left)."""
    level = f.radius <= rmax + 1e-6
    r = f.radius[level]
    xe = f.time - f.header["carrington_offset"]
    fig, axes = _polar_pair(12, 5.6)
    for ax, values, label, cmap, rng in (
        (axes[0], f.V3D, SPEED_LABEL, "turbo", SPEED_RANGE),
        (axes[1], _nr2(f), DENSITY_LABEL, "viridis", DENSITY_RANGE),
    ):
        # Earth's meridian on the right; on the left the opposite one, at the
        # end of the rotation around Earth that the array holds.
        back = [c for c in (xe - 0.5, xe + 0.5) if meridional_cut(values[level], f.xc, c) is not None]
        mesh = None
        for xc, flip in [(xe, False)] + [(c, True) for c in back[:1]]:
            cut = meridional_cut(values[level], f.xc, xc)
            if cut is None:
                continue
            lat_new = np.arange(-90.0, 91.0, 2.0)
            r_new = np.arange(r[0], r[-1] + 0.01, 0.02)
            fine = linear(r_new, r, linear(lat_new, f.latitude, cut, axis=1), axis=0)
            lat_e = np.clip(_edges(lat_new), -90.0, 90.0)
            th = np.radians(180.0 - lat_e if flip else lat_e)
            ax.grid(False)
            mesh = ax.pcolormesh(th, np.clip(_edges(r_new), 0.0, None),
                                 np.ma.masked_invalid(fine), cmap=_cmap(cmap), vmin=rng[0],
                                 vmax=rng[1], shading="flat", rasterized=True)
        if mesh is not None:
            fig.colorbar(mesh, ax=ax, label=label, shrink=0.8, pad=0.08, extend="both")
        ax.set_ylim(0, rmax)
        ax.plot([0], [0], marker="o", ms=9, color="gold", mec="darkorange", zorder=5)
        ax.plot([0], [1.0], marker="o", ms=7, color=BODY_STYLE["Earth"], mec="white", zorder=6)
        ax.set_xticks(np.radians([0, 90, 180, 270]))
        ax.set_xticklabels(["Earth", "north", "anti-Earth", "south"])
        _radial_ticks(ax, rmax)
        ax.tick_params(labelsize="small")
        ax.grid(True, color="white", lw=0.4, alpha=0.6)
    _bad_legend(axes[1], "lower right")
    fig.suptitle("Meridional plane through Earth (right) and the opposite meridian (left), %s UT\n"
                 "north up, r in AU; %s" % (_ut(f), f.name), fontsize="medium")
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return path


def _latlon_panel(fig, ax, f, values, label, cmap, rng):
    x = _edges(f.carrington)
    y = np.clip(_edges(f.latitude), -90.0, 90.0)
    mesh = ax.pcolormesh(x, y, np.ma.masked_invalid(values), cmap=_cmap(cmap), vmin=rng[0],
                         vmax=rng[1], shading="flat")
    fig.colorbar(mesh, ax=ax, label=label, extend="both")
    ax.set_xlim(max(x[0], x[-1]), min(x[0], x[-1]))
    ax.set_ylim(-90, 90)
    ax.set_yticks([-90, -45, 0, 45, 90])
    ax.axvline(f.time, color="k", lw=1.5)
    lo, hi = (f.header["carrington_offset"] + v for v in f.header["carrington_roi_limits"])
    for v in (lo, hi):
        ax.axvline(v, color="k", lw=0.8, ls="--")
    ax.set_ylabel("latitude (deg)")


def figure_latlon(f, values_v, values_d, title, path):
    fig, axes = plt.subplots(2, 1, figsize=(11, 6.6), sharex=True, constrained_layout=True)
    _latlon_panel(fig, axes[0], f, values_v, SPEED_LABEL, "turbo", SPEED_RANGE)
    _latlon_panel(fig, axes[1], f, values_d, DENSITY_LABEL, "viridis", DENSITY_RANGE)
    _bad_legend(axes[1])
    axes[1].set_xlabel("Carrington variable (longitude grows to the right; solid: Earth, "
                       "dashed: the rotation around it)")
    axes[0].set_title(title, fontsize="medium")
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return path


def figure_convergence(log, path):
    conv = log["convergence"]
    if not conv:
        return None
    fig, ax = plt.subplots(figsize=(7, 3.6), constrained_layout=True)
    for name, values in sorted(conv.items()):
        ax.semilogy(np.arange(len(values)), values, marker="o", ms=3, label=name + " convergence")
    ax.set_xlabel("iteration pass")
    ax.set_ylabel("convergence figure")
    ax.grid(True, which="both", lw=0.3)
    ax.legend(fontsize="small")
    ax.set_title("Convergence over the passes (reported only; it does not stop the run)",
                 fontsize="medium")
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return path


def figure_series(body, items, insitu, now, path, snapshot=None):
    """Speed and density at BODY: ITEMS are ParameterSeries, INSITU InSitu data;
    NOW (datetime) starts the shaded forecast, SNAPSHOT (datetime64) is marked."""
    fig, axes = plt.subplots(2, 1, figsize=(11, 6.2), sharex=True, constrained_layout=True)
    t0 = min(s.time.min() for s in items)
    t1 = max(s.time.max() for s in items)
    pad = np.timedelta64(12, "h")
    for data in insitu:
        keep = (data.time >= t0 - pad) & (data.time <= t1 + pad)
        style = dict(color="0.35", lw=0.7, marker=".", ms=2)
        if data.source == "truth":
            style = dict(color="k", lw=1.2)
        label = "%s (%s)" % ("in situ, " + data.source if data.source != "truth" else "truth",
                             data.name)
        axes[0].plot(data.time[keep], data.speed[keep], label=label, **style)
        axes[1].plot(data.time[keep], data.density[keep], label=label, **style)
    widths = {"filled": 2.0, "holes": 1.2, "3d": 1.2}
    colours = {"filled": "tab:red", "holes": "tab:orange", "3d": "tab:blue"}
    for s in items:
        style = dict(color=colours[s.kind], lw=widths[s.kind],
                     ls="--" if s.kind == "3d" else "-")
        label = "%s (%s)" % (SERIES_KIND_TEXT[s.kind], s.name.strip())
        axes[0].plot(s.time, s.records["velocity"], label=label, **style)
        axes[1].plot(s.time, s.records["density"], label=label, **style)
    for ax in axes:
        if now is not None:
            ax.axvspan(np.datetime64(now, "s"), t1 + pad, color="tab:orange", alpha=0.12)
            ax.axvline(np.datetime64(now, "s"), color="tab:orange", lw=1.5)
        if snapshot is not None:
            ax.axvline(snapshot, color="k", lw=1.0, ls=":")
        ax.grid(True, lw=0.3)
        ax.set_xlim(t0 - pad, t1 + pad)
    axes[0].set_ylim(*SPEED_RANGE)
    axes[0].set_ylabel(SPEED_LABEL)
    axes[1].set_ylabel("density (cm$^{-3}$)")
    axes[1].set_ylim(bottom=0)
    handles, labels = axes[0].get_legend_handles_labels()
    if now is not None:
        handles.append(Patch(color="tab:orange", alpha=0.3))
        labels.append("forecast (after now)")
    if snapshot is not None:
        handles.append(matplotlib.lines.Line2D([], [], color="k", lw=1.0, ls=":"))
        labels.append("time of the snapshot above")
    axes[0].legend(handles, labels, fontsize="small", loc="upper left", ncol=2)
    locator = mdates.AutoDateLocator()
    axes[1].xaxis.set_major_locator(locator)
    axes[1].xaxis.set_major_formatter(mdates.ConciseDateFormatter(locator))
    axes[1].set_xlabel("time (UT); gaps: no model value")
    dist = np.nanmean(items[0].records["distance"])
    axes[0].set_title("%s (about %.2f AU from the Sun)" % (body, dist), fontsize="medium")
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return path


def animation(files, series_by_body, rmax, path, progress, mp4=True):
    """Animated PNG of the ecliptic plane over FILES (3D file paths). Returns
    [written paths]; MP4 too when ffmpeg exists."""
    from PIL import Image

    frames = []
    tmp = tempfile.mkdtemp(prefix="helvox-report-")
    try:
        for n, p in enumerate(files, start=1):
            f = t3d_mod.read_t3d(p)
            fig, axes = _polar_pair(10, 4.6)
            ecliptic_panels(fig, axes, f, bodies_at(f, series_by_body), rmax)
            fig.suptitle("Ecliptic plane, %s UT (Carrington %.4f), frame %d of %d"
                         % (_ut(f), f.time, n, len(files)), fontsize="medium")
            buf = io.BytesIO()
            fig.savefig(buf, dpi=72, format="png")
            plt.close(fig)
            frame = os.path.join(tmp, "frame%04d.png" % n)
            with open(frame, "wb") as out:
                out.write(buf.getvalue())
            frames.append(Image.open(frame).convert("RGB"))
            progress("animation frames", n, len(files))
        written = []
        if frames:
            frames[0].save(path, save_all=True, append_images=frames[1:], duration=400, loop=0,
                           format="PNG")
            written.append(path)
            ffmpeg = shutil.which("ffmpeg")
            if mp4 and ffmpeg:
                movie = os.path.splitext(path)[0] + ".mp4"
                status = subprocess.run(
                    [ffmpeg, "-y", "-loglevel", "error", "-framerate", "4", "-i",
                     os.path.join(tmp, "frame%04d.png"), "-vf",
                     "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-pix_fmt", "yuv420p", movie],
                    stdin=subprocess.DEVNULL).returncode
                if status == 0:
                    written.append(movie)
        return written
    finally:
        for im in frames:
            im.close()
        shutil.rmtree(tmp, ignore_errors=True)


def _ut(f):
    return f.header["universal_datetime"].strftime("%Y-%m-%d %H:%M")


# --------------------------------------------------------------------- page


PAGE_STYLE = """
body { font-family: "DejaVu Sans", Arial, sans-serif; margin: 0; background: #f4f5f7; color: #1b1d21; }
header { background: #14213d; color: #fff; padding: 14px 24px; }
header h1 { margin: 0 0 4px 0; font-size: 1.5em; }
header p { margin: 0; color: #cfd6e4; }
main { padding: 8px 24px 24px 24px; max-width: 1200px; }
section { background: #fff; border-radius: 6px; padding: 10px 16px; margin: 14px 0;
          box-shadow: 0 1px 3px rgba(0,0,0,0.12); }
h2 { font-size: 1.15em; margin: 4px 0 8px 0; color: #14213d; }
img { max-width: 100%; height: auto; display: block; margin: 6px 0; }
table { border-collapse: collapse; font-size: 0.92em; }
td, th { padding: 3px 10px 3px 0; text-align: left; vertical-align: top; }
th { color: #4a5160; font-weight: normal; }
.note { color: #4a5160; font-size: 0.9em; }
.warn { color: #8a3b00; font-family: monospace; font-size: 0.85em; white-space: pre-wrap; }
#image-check { color: #4a5160; font-size: 0.8em; }
"""

# After load, the page counts its images that loaded and those that did not,
# so a browser test (or a reader) can see that none is missing.
PAGE_SCRIPT = """
window.addEventListener('load', function () {
  var imgs = document.images, ok = 0, bad = 0, names = [];
  for (var i = 0; i < imgs.length; i++) {
    if (imgs[i].complete && imgs[i].naturalWidth > 0) { ok++; }
    else { bad++; names.push(imgs[i].getAttribute('src')); }
  }
  var el = document.getElementById('image-check');
  el.setAttribute('data-loaded', ok);
  el.setAttribute('data-failed', bad);
  el.textContent = 'Images loaded: ' + ok + ' of ' + imgs.length +
      (bad ? '; not loaded: ' + names.join(', ') : '');
});
"""


def _img(src, alt):
    return '<img src="%s" alt="%s">' % (html.escape(src), html.escape(alt))


def _table(rows):
    return "<table>%s</table>" % "".join(
        "<tr><th>%s</th><td>%s</td></tr>" % (html.escape(k), html.escape(v)) for k, v in rows)


def page(title, subtitle, sections):
    """The HTML of the report: SECTIONS are (heading, html body)."""
    parts = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        "<title>%s</title>" % html.escape(title),
        "<style>%s</style></head><body>" % PAGE_STYLE,
        "<header><h1>%s</h1><p>%s</p></header><main>" % (html.escape(title), html.escape(subtitle)),
    ]
    for heading, body in sections:
        parts.append("<section><h2>%s</h2>%s</section>" % (html.escape(heading), body))
    parts.append('<p id="image-check" data-loaded="" data-failed="">Images: not yet checked</p>')
    parts.append("</main><script>%s</script></body></html>" % PAGE_SCRIPT)
    return "\n".join(parts) + "\n"


# ---------------------------------------------------------------- the report


def _nearest(files, carrington):
    return min(files, key=lambda tp: abs(tp[0] - carrington))


def _carrington_of(when, files):
    """Carrington variable of the datetime WHEN from the times of 3D FILES (by interpolation)."""
    pairs = sorted((file_datetime(t3d_mod.read_t3d(p)).astype(float), t) for t, p in
                   (files[0], files[-1]))
    x = np.datetime64(when, "s").astype(float)
    (x0, c0), (x1, c1) = pairs
    if x1 == x0:
        return c0
    return c0 + (c1 - c0) * (x - x0) / (x1 - x0)


def _datetime_of(carrington, files):
    """The datetime of the Carrington variable CARRINGTON from the times of 3D FILES."""
    a, b = (t3d_mod.read_t3d(p) for _, p in (files[0], files[-1]))
    x0, x1 = (file_datetime(f).astype(float) for f in (a, b))
    x = x0 if b.time == a.time else x0 + (x1 - x0) * (carrington - a.time) / (b.time - a.time)
    return np.datetime64(int(round(x)), "s").astype(datetime.datetime)


def _fmt_seconds(s):
    s = int(round(s))
    return "%d min %02d s" % (s // 60, s % 60) if s >= 60 else "%d s" % s


def make_report(rundir, out, when=None, insitu_paths=(), truth_path=None, log_path=None,
                frames=48, progress=None):
    """Writes the report of RUNDIR into OUT; returns the path of index.html.

    Raises ValueError when RUNDIR holds no product to show.
    """
    progress = progress or Progress()
    run = find_run(rundir)
    os.makedirs(out, exist_ok=True)
    kind = next((k for k in CUT_KINDS if run["t3d"].get(k)), None)
    if kind is None and not run["series"]:
        raise ValueError("%s holds no 3D reconstruction file and no series file" % rundir)

    log_path = log_path or os.path.join(rundir, "helvox.log")
    log = None
    if os.path.isfile(log_path):
        with open(log_path, "r", encoding="ascii", errors="replace") as fh:
            log = parse_log(fh.read())

    # Series by body; the filled series first (they are the forecast).
    series = []
    for p in run["series"]:
        try:
            series.append(series_mod.read_parameter_file(p))
        except (OSError, ValueError) as e:
            print("helvox.report: %s" % e, file=sys.stderr)
    by_body = {}
    for s in series:
        if s.body:
            by_body.setdefault(s.body, []).append(s)
    order = {"filled": 0, "holes": 1, "3d": 2}
    for items in by_body.values():
        items.sort(key=lambda s: order[s.kind])
    path_of = {b: next((s for s in items if len(s)), None) for b, items in by_body.items()}
    path_of = {b: s for b, s in path_of.items() if s is not None}
    rotation = None
    for s in series:
        if s.carrington is not None:
            rotation = s.carrington
            break

    now = log["now"] if log else None
    files = run["t3d"].get(kind, []) if kind else []
    forecast_c = None
    first = None
    if files:
        first = t3d_mod.read_t3d(files[len(files) // 2][1])
        fc = first.header["carrington_forecast_time"]
        if fc > 0:
            forecast_c = fc
        if rotation is None:
            # No series names the rotation: the output times centre on its middle.
            rotation = round(first.time - 0.5, 3)
    if rotation is None:
        rotation = float("nan")
    forecast = now is not None or forecast_c is not None
    if files and forecast and forecast_c is None:
        forecast_c = _carrington_of(now, files)
    if files and forecast and now is None:
        now = _datetime_of(forecast_c, files)

    sections = []
    rmax = MAX_RADIUS

    # Snapshots: the chosen time, and "now" in forecast mode.
    snap_times = []
    if files:
        target = when if when is not None else (forecast_c if forecast else rotation + 0.5)
        snap_times.append(("chosen", _nearest(files, target)))
        if forecast and when is not None:
            snap_times.append(("now", _nearest(files, forecast_c)))
    snapshot = None
    done_steps = 0
    total_steps = len(snap_times) * 4 + 1
    for label, (t, p) in snap_times:
        f = t3d_mod.read_t3d(p)
        if label == "chosen":
            snapshot = file_datetime(f)
        rmax = min(MAX_RADIUS, float(f.radius[-1]))
        bodies = bodies_at(f, path_of)
        stem = "%s_%s" % (label, f.name)
        note = " - nearest to now" if label == "now" or (forecast and when is None) else ""
        name = figure_ecliptic(f, bodies, rmax, os.path.join(out, stem + "_ecliptic.png"), note)
        done_steps += 1
        progress("figures", done_steps, total_steps)
        body_text = "".join(
            "%s %.2f AU, %+.0f deg; " % (b, d, a) for b, d, a in bodies if b != "Earth")
        html_parts = [
            _img(os.path.basename(name), "ecliptic plane %s" % f.name),
            '<p class="note">Time %s UT, Carrington %.4f (file %s). Angles from the Sun-Earth line, '
            "anticlockwise is east of Earth in Carrington longitude (where the Sun's rotation "
            "carries a structure from). Bodies: %s</p>"
            % (_ut(f), f.time, html.escape(f.name), html.escape(body_text or "Earth only")),
        ]
        name = figure_meridional(f, rmax, os.path.join(out, stem + "_meridional.png"))
        done_steps += 1
        progress("figures", done_steps, total_steps)
        html_parts.append(_img(os.path.basename(name), "meridional plane %s" % f.name))
        if f.VM is not None:
            power = f.header["radial_normalization_powers"][1]
            name = figure_latlon(
                f, f.VM, f.DM * f.radius[0] ** (2.0 - power),
                "Source surface (r = %.3f AU), %s UT: speed and density scaled to 1 AU as n r$^2$"
                % (f.radius[0], _ut(f)), os.path.join(out, stem + "_source_surface.png"))
            html_parts.append(_img(os.path.basename(name), "source-surface maps %s" % f.name))
        done_steps += 1
        progress("figures", done_steps, total_steps)
        lvl = f.level_nearest(1.0)
        name = figure_latlon(f, f.V3D[lvl], _nr2(f)[lvl],
                             "Latitude-longitude map at r = %.3f AU, %s UT" % (f.radius[lvl], _ut(f)),
                             os.path.join(out, stem + "_1au.png"))
        html_parts.append(_img(os.path.basename(name), "1 AU map %s" % f.name))
        done_steps += 1
        progress("figures", done_steps, total_steps)
        heading = ("Now: the output time nearest the forecast time" if label == "now"
                   else "Snapshot at %s UT" % _ut(f))
        sections.append((heading, "".join(html_parts)))

    # Time series.
    overlays = []
    paths = list(insitu_paths) or (log["insitu_files"] if log else [])
    for p in paths:
        try:
            overlays.append(insitu_mod.read_ace_level0(p))
        except (OSError, ValueError) as e:
            print("helvox.report: %s" % e, file=sys.stderr)
    if truth_path:
        years = [int(s.records["year"][0]) for s in series if len(s)]
        try:
            overlays.append(insitu_mod.read_truth(truth_path, years[0] if years else None))
        except (OSError, ValueError) as e:
            print("helvox.report: %s" % e, file=sys.stderr)
    series_html = []
    bodies_sorted = sorted(by_body, key=lambda b: (b != "Earth", b))
    for n, body in enumerate(bodies_sorted, start=1):
        items = [s for s in by_body[body] if len(s)]
        if not items:
            series_html.append('<p class="note">%s: the series files hold no time step.</p>'
                               % html.escape(body))
            continue
        name = figure_series(body, items, overlays if body == "Earth" else [],
                             now if forecast else None,
                             os.path.join(out, "series_%s.png" % body.replace(" ", "_")), snapshot)
        series_html.append(_img(os.path.basename(name), "time series at %s" % body))
        progress("series figures", n, len(bodies_sorted))
    if series_html:
        note = ('<p class="note">The Earth series are drawn over the in-situ hours (%s). The '
                "in-situ hours at Earth are also an input of the reconstruction: agreement there "
                "shows the fit, not the skill at places without data.%s</p>"
                % (", ".join(html.escape(o.name) for o in overlays) or "none given",
                   " The shaded part lies after the forecast time (now)." if forecast else ""))
        sections.append(("Speed and density at the planets and spacecraft", note + "".join(series_html)))

    # Animation.
    if files:
        step = max(1, int(np.ceil(len(files) / max(frames, 1))))
        chosen = [p for _, p in files[::step]]
        written = animation(chosen, path_of, rmax, os.path.join(out, "ecliptic_animation.png"),
                            progress)
        body = _img("ecliptic_animation.png", "animation of the ecliptic plane")
        if len(written) > 1:
            body += '<p class="note"><a href="%s">The same as MP4</a></p>' % os.path.basename(written[1])
        body += ('<p class="note">%d frame(s) from %d %s files (%s), 0.4 s each.</p>'
                 % (len(chosen), len(files), kind, "every file" if step == 1 else
                    "one file in %d" % step))
        sections.append(("The ecliptic plane over the run", body))

    # Summary.
    rows = [("Rotation", "Carrington %.3f" % rotation)]
    if forecast:
        rows.append(("Mode", "forecast; now = %s" % (now.strftime("%Y-%m-%d %H:%M UT") if now else
                                                   "Carrington %.4f" % forecast_c)))
    else:
        rows.append(("Mode", "rotation (not a forecast)"))
    if files:
        f0 = t3d_mod.read_t3d(files[0][1])
        f1 = t3d_mod.read_t3d(files[-1][1])
        rows.append(("Output times", "%s to %s UT, %d %s files" % (_ut(f0), _ut(f1), len(files), kind)))
        h = f0.header
        rows.append(("Lines of sight", "%d velocity, %d g-level" % (h["velocity_los"], h["glevel_los"])))
        rows.append(("Iterations", "%d iterations, %d passes" % (h["iteration"][1], h["iteration"][0])))
    earth = path_of.get("Earth")
    if earth is not None:
        rows.append(("Earth series", "%s to %s UT" % (str(earth.time[0])[:16].replace("T", " "),
                                                     str(earth.time[-1])[:16].replace("T", " "))))
    kinds = ", ".join("%s (%d)" % (k, len(v)) for k, v in sorted(run["t3d"].items()))
    rows.append(("3D files", kinds or "none"))
    warn_html = ""
    conv_img = ""
    if log:
        if log["ips_observations"] is not None:
            rows.append(("IPS observations read", "%d" % log["ips_observations"]))
        if log["insitu_hours"]:
            rows.append(("In-situ hours used", ", ".join(
                "%d %s" % (v, k) for k, v in sorted(log["insitu_hours"].items()))))
        if log["removed"]:
            rows.append(("Sources removed", ", ".join(
                "%d %s" % (v, k) for k, v in sorted(log["removed"].items()))))
        if log["passes"] and not files:
            rows.append(("Iterations", "%d passes" % log["passes"]))
        for name, values in sorted(log["convergence"].items()):
            rows.append(("%s convergence" % name, "%.4g in the last pass (first %.4g)"
                         % (values[-1], values[0])))
        for name, values in sorted(log["ratio"].items()):
            rows.append(("Model/observed %s" % name, "%.3f in the last pass" % values[-1]))
        rows.append(("Ended", "program successfully completed" if log["completed"]
                     else "the log does not show a successful end"))
        warn_html = ("<p>Warnings and errors in the console log (%d):</p><div class=\"warn\">%s</div>"
                     % (len(log["warnings"]), html.escape("\n".join(log["warnings"][:40])))
                     if log["warnings"] else "<p>No warning or error in the console log.</p>")
        c = figure_convergence(log, os.path.join(out, "convergence.png"))
        if c:
            conv_img = _img(os.path.basename(c), "convergence over the passes")
    else:
        warn_html = '<p class="note">No console log (%s): no warnings or convergence shown.</p>' % (
            html.escape(log_path))
    seconds_file = os.path.join(rundir, "run-seconds.txt")
    if os.path.isfile(seconds_file):
        try:
            with open(seconds_file) as fh:
                rows.append(("Run time", _fmt_seconds(float(fh.read().split()[0]))))
        except (ValueError, IndexError):
            pass
    progress("figures", total_steps, total_steps)
    sections.append(("Run summary", _table(rows) + warn_html + conv_img))

    title = "helvox report: Carrington rotation %.3f" % rotation
    facts = [r[1] for r in rows if r[0] in ("Mode", "Output times")]
    subtitle = "%s. Run directory %s; page made %s" % (
        "; ".join(facts), os.path.abspath(rundir), datetime.datetime.now().strftime("%Y-%m-%d %H:%M"))
    index = os.path.join(out, "index.html")
    with open(index, "w", encoding="utf-8") as fh:
        fh.write(page(title, subtitle, sections))
    progress.end()
    return index


def _parser():
    p = argparse.ArgumentParser(prog="python3 -m helvox.report",
                                description="Writes a static report page of a helvox run.")
    p.add_argument("rundir", metavar="RUNDIR", help="directory holding the run's products")
    p.add_argument("--out", metavar="DIR", help="directory of the page (default RUNDIR/report)")
    p.add_argument("--time", type=float, metavar="CARRINGTON",
                   help="Carrington variable of the snapshot (default: the middle of the rotation, "
                        "or now in forecast mode)")
    p.add_argument("--insitu", action="append", default=[], metavar="FILE",
                   help="ACE level 0 hourly file for the Earth series (default: those the log names)")
    p.add_argument("--truth", metavar="FILE", help="truth series for the Earth series")
    p.add_argument("--log", metavar="FILE", help="console log (default RUNDIR/helvox.log)")
    p.add_argument("--frames", type=int, default=48, help="most frames of the animation (48)")
    return p


def main(argv=None):
    args = _parser().parse_args(argv)
    if not os.path.isdir(args.rundir):
        print("helvox.report: %s is not a directory" % args.rundir, file=sys.stderr)
        return 1
    out = args.out or os.path.join(args.rundir, "report")
    try:
        index = make_report(args.rundir, out, args.time, args.insitu, args.truth, args.log,
                            args.frames)
    except (OSError, ValueError) as e:
        print("helvox.report: %s" % e, file=sys.stderr)
        return 1
    print(index)
    return 0


if __name__ == "__main__":
    sys.exit(main())
