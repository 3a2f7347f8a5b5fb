"""Synthetic-truth validation: how well a reconstruction recovers a known wind,
where it was observed and where it was not.

helvox-synth makes a data set from a known truth (Nagoya IPS lines of sight
and ACE hourly data, with noise) by one of two forward models:

- independent (default): its own propagation (Burgers flow along radial
  columns, density from mass conservation) and its own line-of-sight
  integration (fluctuation power ~ n^2p, weak-scattering response, the speed
  component across the line of sight). The reconstruction shares nothing
  with it but the geometry, so its errors show;
- program: the program's own outflow model and line-of-sight weights, the
  same model that inverts them (an internal consistency check, no more).

helvox reconstructs it with the default answers, in two modes: with the
in-situ hours as input ("insitu"), and from the IPS observations alone
("ips", NO to the two in-situ questions). It writes the series at the planets
and the completely filled 3D files (no error and no high-resolution files).
The figures, each as correlation r, RMS difference and bias (model minus
truth) at the same points beside two baselines, the truth one rotation
earlier at the same Carrington longitude, latitude and distance
("persistence") and the truth's own mean:

- earth: the Earth series (E3_ from the 3D arrays, e3_ filled, Ea_ with
  holes). With in-situ input the Earth is an input place, not held out;
- mercury, venus, mars: the filled series of the planets (held out);
- shell: the 1 AU shell of the nv3o files (the two radial levels about
  1 AU, interpolated linearly in distance), at all latitudes, at |lat| <= 30
  and for |lat| <= 30 by longitude from the Earth (0-45, 45-135, 135-180
  degrees);
- surface (steady scenario): the source-surface speed maps of consecutive
  nv3o files against each other (a steady truth gives r 1, RMS 0), and
  against the truth's map; and the longitude displacement of the truth's
  map that the equatorial speeds match best, near the Earth and on the far
  side (a map in the right place matches best undisplaced).

    python3 -m helvox.validate --helvox build/helvox --synth build/helvox-synth \\
        --work /tmp/validation [--scenario steady|evolving|all]
        [--forward independent|program|all] [--mode insitu|ips|all]
        [--power P] [--check] [--check-blind]

--check holds the filled Earth series of the in-situ runs against
THRESHOLDS (correlation and RMS of figures()); --check-blind holds the held-out figures against BLIND_THRESHOLDS.
The exit status is 1 when one is missed.
"""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import time

import numpy as np

from . import dialogue, insitu, series, t3d

# The products the comparison does not read are not asked for: the error
# files and the high-resolution files (about 2 GB for the demo period); the
# completely filled 3D files give the 1 AU shell.
ANSWERS = [
    ("Output three D error files", "no"),
    ("Output 3D high resolution files?", "no"),
    ("Output completely filled 3D files?", "yes"),
]
IPS_ONLY = [
    ("Use in-situ velocity in the 3D reconstructions?", "no"),
    ("Use in-situ density in the 3D reconstructions?", "no"),
]

# The demo period: rotation 1964.6 is read from day 165 to day 247 of 2000;
# the data cover it with a margin.
PERIOD = ("2000-06-01", "2000-09-15")

# One Carrington rotation, days: the persistence baseline.
ROTATION_DAYS = 27.2753

# Thresholds for the filled Earth series ("e3_") of the in-situ runs on data
# from the program's own forward model. With seed 1 the reconstruction
# achieves (speed correlation, speed RMS km/s, density correlation) 0.963,
# 35.9, 0.969 on the steady and 0.960, 33.0, 0.981 on the evolving scenario.
# The thresholds leave about 0.06 in correlation and 40 % in RMS for other
# seeds and platforms, while a time or longitude shift of the maps, a broken
# line-of-sight geometry or a lost 1 AU normalisation falls well outside them.
THRESHOLDS = {
    "speed_corr": 0.90,
    "speed_rms": 50.0,
    "density_corr": 0.90,
}

# Held-out thresholds, steady scenario, independent forward model, IPS only
# (see README, Validation): (place, series or region, quantity, figure) ->
# (comparison, limit). With seed 1 the program achieves the figures in the
# comments; the limits leave room for other seeds and platforms. They guard
# against regressions, not for a quality the method does not have: away
# from the Earth the reconstruction is poor (Venus r -0.6, far-side shell
# r 0.2, bias -150 km/s) and no limit pretends otherwise.
BLIND_THRESHOLDS = {
    # The Earth series without in-situ input (r 0.72, RMS 108 km/s): a time
    # or longitude shift of the maps or a sign error of the lines of sight
    # drops the correlation towards 0.
    ("earth", "filled", "speed", "r"): (">=", 0.55),
    ("earth", "filled", "speed", "rms"): ("<=", 140.0),
    # The whole 1 AU shell (speed r 0.62, density r 0.74) and its part facing
    # the Earth (r 0.69), where the lines of sight cross.
    ("1 AU shell", "all latitudes", "speed", "r"): (">=", 0.50),
    ("1 AU shell", "all latitudes", "density", "r"): (">=", 0.60),
    ("1 AU shell", "|lat|<=30, 0-45 from Earth", "speed", "r"): (">=", 0.55),
    # The far side is slow (bias -147 km/s); a fill or limit that drags it
    # further down (the anti-Earth floor is 200 km/s) shows here.
    ("1 AU shell", "|lat|<=30, 135-180 from Earth", "speed", "bias"): (">=", -190.0),
    # A steady truth gives steady maps: day-to-day correlation of the maps at
    # least 0.95 (median 0.99), and the maps follow the truth's (r 0.61).
    ("source surface", "step to step", "speed", "step_r_min"): (">=", 0.85),
    ("source surface", "against truth", "speed", "r"): (">=", 0.50),
    # Facing the Earth the maps sit in the right place (best displacement 0;
    # on the far side it is -80 degrees, which no limit accepts as a goal).
    ("source surface", "displacement 0-90 from Earth", "speed", "shift_abs"): ("<=", 20.0),
}

SERIES_CODES = {
    "earth": {"3d": "E3", "filled": "e3", "holes": "Ea"},
    "mercury": {"filled": "m1"},
    "venus": {"filled": "v2"},
    "mars": {"filled": "m4"},
}


def run(cmd, log, cwd=None, env=None, stdin=None):
    """Runs CMD (a list, no shell), its output into LOG; returns the status."""
    with open(log, "w") as out:
        return subprocess.run(
            cmd, cwd=cwd, env=env, stdin=stdin, stdout=out, stderr=subprocess.STDOUT
        ).returncode


def make_data(synth, base, scenario, forward, seed, power=None):
    """The data set of SCENARIO through the FORWARD model, in BASE/data."""
    data = os.path.join(base, "data")
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    cmd = [synth, "--dates", PERIOD[0], PERIOD[1], "--scenario", scenario, "--seed", str(seed),
           "--forward", forward, "--out", data]
    if power is not None:
        cmd += ["--power", "%g" % power]
    status = run(cmd, os.path.join(base, "synth.log"))
    if status != 0:
        raise RuntimeError("helvox-synth failed (status %d), see %s/synth.log" % (status, base))
    return data


def reconstruct(helvox, data, out, mode):
    """Reconstructs DATA into OUT in MODE ("insitu" or "ips"); returns the seconds taken."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    env = {k: v for k, v in os.environ.items() if k not in ("DAT", "CAM")}
    env["DAT"] = data
    cmd = [helvox, dialogue.entry("ace", os.path.join(data, "insitu", "acesw_????.hravg"))]
    keyed = (IPS_ONLY if mode == "ips" else []) + ANSWERS
    answers = os.path.join(out, "answers.txt")
    with open(answers, "w") as f:
        f.write("".join(a + "\n" for a in dialogue.answers_for(cmd, out, env, keyed)))
        f.write("\n" * 1000)
    t0 = time.monotonic()
    log = os.path.join(out, "helvox.log")
    with open(answers) as stdin:
        status = run(cmd, log, cwd=out, env=env, stdin=stdin)
    if status != 1:
        raise RuntimeError("helvox ended with status %d, see %s" % (status, log))
    return time.monotonic() - t0


# ---------------------------------------------------------------- the truth

def _seconds(stamp):
    return np.datetime64(stamp, "s").astype(float)


def read_body_truth(path):
    """Truth series of a body: dict of time (s since 1970), speed, density,
    speed_before, density_before (NaN where the file has none)."""
    t, cols = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            w = line.split()
            t.append(_seconds(w[0]))
            cols.append([float(x) for x in w[1:]])
    a = np.array(cols)
    # earth.txt: xc, v, n[, v', n']; the planets: lon, lat, r, v, n, v', n'.
    k = 1 if os.path.basename(path) == "earth.txt" else 3
    nan = np.full(len(a), np.nan)
    return {
        "time": np.array(t),
        "speed": a[:, k],
        "density": a[:, k + 1],
        "speed_before": a[:, k + 2] if a.shape[1] > k + 2 else nan,
        "density_before": a[:, k + 3] if a.shape[1] > k + 3 else nan,
    }


class ShellTruth:
    """The daily 1 AU truth maps (5-degree grid), sampled anywhere."""

    def __init__(self, speed_path, density_path):
        self.time, self.lat, self.speed = self._read(speed_path)
        _, _, self.density = self._read(density_path)
        self.dlon = 360.0 / self.speed.shape[2]

    @staticmethod
    def _read(path):
        times, lats, rows = [], [], []
        with open(path) as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                w = line.split()
                times.append(w[0])
                lats.append(float(w[1]))
                rows.append([float(x) for x in w[2:]])
        lat = np.unique(lats)
        t = np.array([_seconds(s) for s in dict.fromkeys(times)])
        return t, lat, np.array(rows).reshape(len(t), len(lat), -1)

    def sample(self, which, t, lon, lat):
        """Maps WHICH ("speed"/"density") at times T (s), Carrington longitudes
        LON and latitudes LAT (arrays of one shape); NaN outside the maps' times."""
        maps = getattr(self, which)
        ft = np.interp(t, self.time, np.arange(len(self.time)), left=np.nan, right=np.nan)
        fy = np.interp(lat, self.lat, np.arange(len(self.lat)))
        fx = np.mod(lon, 360.0) / self.dlon
        ok = np.isfinite(ft)
        ft = np.where(ok, ft, 0.0)
        out = np.zeros(np.shape(t))
        nx = maps.shape[2]
        for it, wt in ((np.floor(ft), 1.0 - (ft - np.floor(ft))), (np.floor(ft) + 1, ft - np.floor(ft))):
            it = np.clip(it.astype(int), 0, len(self.time) - 1)
            for iy, wy in ((np.floor(fy), 1.0 - (fy - np.floor(fy))), (np.floor(fy) + 1, fy - np.floor(fy))):
                iy = np.clip(iy.astype(int), 0, len(self.lat) - 1)
                for ix, wx in ((np.floor(fx), 1.0 - (fx - np.floor(fx))), (np.floor(fx) + 1, fx - np.floor(fx))):
                    ix = ix.astype(int) % nx
                    out += wt * wy * wx * maps[it, iy, ix]
        return np.where(ok, out, np.nan)


def read_surface_truth(path):
    """The truth's source-surface speed map (steady: any step): latitudes
    (ascending), longitudes 0..340 and the map [lat, lon]."""
    first, lats, rows = None, [], []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            w = line.split()
            if first is None:
                first = w[0]
            if w[0] != first:
                break
            lats.append(float(w[1]))
            rows.append([float(x) for x in w[2:]])
    order = np.argsort(lats)
    m = np.array(rows)[order]
    return np.array(lats)[order], np.arange(m.shape[1]) * 360.0 / m.shape[1], m


# ---------------------------------------------------------------- figures

def stats(x, ref):
    """(r, RMS, bias) of X against REF."""
    d = x - ref
    r = float("nan")
    if len(x) >= 3 and np.std(x) > 0 and np.std(ref) > 0:
        r = float(np.corrcoef(x, ref)[0, 1])
    return r, float(np.sqrt(np.mean(d * d))), float(np.mean(d))


def score(model, truth, before):
    """Figures of MODEL, of the persistence BEFORE and of the truth's mean
    against TRUTH, all at the points where the three are known."""
    model, truth, before = (np.asarray(a, dtype=float).ravel() for a in (model, truth, before))
    ok = np.isfinite(model) & np.isfinite(truth) & np.isfinite(before)
    out = {"n": int(ok.sum())}
    if ok.sum() < 3:
        return out
    m, t, b = model[ok], truth[ok], before[ok]
    out["model"] = stats(m, t)
    out["persistence"] = stats(b, t)
    out["mean"] = (float("nan"), float(np.std(t)), 0.0)
    return out


def _series_time(s):
    return s.time.astype("datetime64[s]").astype(float)


def series_rows(out, data):
    """Figures of the body series of OUT against the truth of DATA."""
    files = {}
    for name in sorted(os.listdir(out)):
        if series.parse_name(name):
            files[name[:2]] = os.path.join(out, name)
    rows = []
    for body, kinds in SERIES_CODES.items():
        truth_file = os.path.join(data, "truth", body + ".txt")
        if not os.path.exists(truth_file):
            continue
        tr = read_body_truth(truth_file)
        for kind, code in kinds.items():
            if code not in files:
                continue
            s = series.read_parameter_file(files[code])
            t = _series_time(s)
            inside = (t >= tr["time"][0]) & (t <= tr["time"][-1])
            for q, col in (("speed", "velocity"), ("density", "density")):
                m = np.where(inside, s.records[col], np.nan)
                truth = np.interp(t, tr["time"], tr[q], left=np.nan, right=np.nan)
                before = np.interp(t, tr["time"], tr[q + "_before"], left=np.nan, right=np.nan)
                f = score(m, truth, before)
                f.update(place=body, kind=kind, quantity=q)
                rows.append(f)
    return rows


def _filled_files(out):
    found = []
    for name in sorted(os.listdir(out)):
        p = t3d.parse_name(name)
        if p and p["prefix"] == "nv3o":
            found.append(os.path.join(out, name))
    return found


def _earth_longitude(f):
    """Carrington longitude of the Earth at the time of the 3D file F."""
    x = f.time
    return np.mod(-(x - np.floor(x)) * 360.0, 360.0)


def shell_rows(out, data):
    """Figures of the 1 AU shell of the nv3o files of OUT against the truth maps."""
    sp = os.path.join(data, "truth", "1au_speed.txt")
    if not os.path.exists(sp):
        return []
    truth = ShellTruth(sp, os.path.join(data, "truth", "1au_density.txt"))
    acc = {}
    for path in _filled_files(out):
        f = t3d.read_t3d(path)
        k = int(np.searchsorted(f.radius, 1.0)) - 1
        w = (1.0 - f.radius[k]) / (f.radius[k + 1] - f.radius[k])
        dens = f.density()
        model = {
            "speed": (1 - w) * f.V3D[k] + w * f.V3D[k + 1],
            "density": (1 - w) * dens[k] + w * dens[k + 1],
        }
        # One rotation of columns about the Earth: the columns within half a
        # rotation of the file's time.
        cols = np.abs(f.carrington - f.time) <= 0.5
        lon = np.broadcast_to(f.longitude[cols], (len(f.latitude), cols.sum()))
        lat = np.broadcast_to(f.latitude[:, None], lon.shape)
        t = np.full(lon.shape, _seconds(np.datetime64(f.header["universal_datetime"], "s")))
        away = np.abs(np.mod(lon - _earth_longitude(f) + 180.0, 360.0) - 180.0)
        for q in ("speed", "density"):
            tr = truth.sample(q, t, lon, lat)
            be = truth.sample(q, t - ROTATION_DAYS * 86400.0, lon, lat)
            mo = model[q][:, cols]
            for region, sel in (
                ("all latitudes", np.ones(lon.shape, bool)),
                ("|lat|<=30", np.abs(lat) <= 30),
                ("|lat|<=30, 0-45 from Earth", (np.abs(lat) <= 30) & (away <= 45)),
                ("|lat|<=30, 45-135 from Earth", (np.abs(lat) <= 30) & (away > 45) & (away <= 135)),
                ("|lat|<=30, 135-180 from Earth", (np.abs(lat) <= 30) & (away > 135)),
            ):
                a = acc.setdefault((region, q), ([], [], []))
                a[0].append(mo[sel])
                a[1].append(tr[sel])
                a[2].append(be[sel])
    rows = []
    for (region, q), (m, t, b) in acc.items():
        f = score(np.concatenate(m), np.concatenate(t), np.concatenate(b))
        f.update(place="1 AU shell", kind=region, quantity=q)
        rows.append(f)
    return rows


def surface_rows(out, data):
    """Source-surface speed maps of the nv3o files: step to step, and against
    the truth's map (steady scenario)."""
    # The files come in sub-steps interpolated between the reconstruction's
    # daily maps: one file a day compares map with map.
    files = []
    for p in _filled_files(out):
        f = t3d.read_t3d(p)
        if f.VM is not None and (not files or f.time >= files[-1].time + 0.9 / ROTATION_DAYS):
            files.append(f)
    if len(files) < 2:
        return []
    lats, lons, truth_map = read_surface_truth(os.path.join(data, "truth", "ss_speed.txt"))

    def one_rotation(f):
        # The map by Carrington longitude 0, 20, .., 340 from the columns of
        # the rotation about the file's time.
        cols = np.where(np.abs(f.carrington - f.time) <= 0.5)[0]
        out = np.full((len(f.latitude), len(lons)), np.nan)
        for c in cols:
            k = int(np.round(f.longitude[c] / 20.0)) % len(lons)
            out[:, k] = f.VM[:, c]
        return out

    maps = [one_rotation(f) for f in files]
    truth = np.array([[np.interp(la, lats, truth_map[:, k]) for k in range(len(lons))]
                      for la in files[0].latitude])
    rows = []
    a, b = np.concatenate([m.ravel() for m in maps[1:]]), np.concatenate(
        [m.ravel() for m in maps[:-1]])
    step = score(a, b, np.concatenate([truth.ravel()] * (len(maps) - 1)))
    # Per step: the correlation of each map with the one before.
    per = [stats(*[x[np.isfinite(x) & np.isfinite(y)] for x, y in ((m1.ravel(), m0.ravel()),
                                                                   (m0.ravel(), m1.ravel()))])[0]
           for m0, m1 in zip(maps[:-1], maps[1:])]
    step.update(place="source surface", kind="step to step", quantity="speed",
                per_step=(float(np.nanmin(per)), float(np.nanmedian(per))))
    rows.append(step)
    m = np.concatenate([x.ravel() for x in maps])
    t = np.concatenate([truth.ravel()] * len(maps))
    f = score(m, t, t)
    f.update(place="source surface", kind="against truth", quantity="speed")
    rows.append(f)
    return rows


SHIFTS = tuple(range(-80, 81, 20))


def best_shift(model, lon, lat, truth_at, shifts=SHIFTS):
    """The longitude displacement (degrees) of the truth that MODEL (values at
    Carrington longitudes LON, latitudes LAT) matches best: (shift, r at that
    shift, r at 0). TRUTH_AT(lon, lat) samples the truth."""
    rs = []
    for d in shifts:
        t = np.array([truth_at(a + d, b) for a, b in zip(lon, lat)])
        rs.append(stats(np.asarray(model, float), t)[0])
    k = int(np.nanargmax(rs))
    return shifts[k], rs[k], rs[list(shifts).index(0)]


def displacement_rows(out, data):
    """Where the equatorial source-surface speeds of a steady truth sit in
    longitude: the best displacement of the truth's map for the columns 0-90
    and 90-180 degrees from the Earth (the rows either side of the equator)."""
    lats, lons, truth_map = read_surface_truth(os.path.join(data, "truth", "ss_speed.txt"))
    step = lons[1] - lons[0]

    def truth_at(lon, lat):
        x = np.mod(lon, 360.0) / step
        i0 = int(x) % len(lons)
        f = x - int(x)
        a = np.interp(lat, lats, truth_map[:, i0])
        b = np.interp(lat, lats, truth_map[:, (i0 + 1) % len(lons)])
        return (1 - f) * a + f * b

    acc = {}
    last = None
    for p in _filled_files(out):
        f = t3d.read_t3d(p)
        if f.VM is None or (last is not None and f.time < last + 0.9 / ROTATION_DAYS):
            continue
        last = f.time
        away = np.abs(f.carrington - f.time)
        rows = np.where(np.abs(f.latitude) <= 10.0)[0]
        for name, sel in (("0-90", away < 0.25), ("90-180", (away >= 0.25) & (away <= 0.5))):
            a = acc.setdefault(name, ([], [], []))
            for c in np.where(sel)[0]:
                for j in rows:
                    a[0].append(f.VM[j, c])
                    a[1].append(f.longitude[c])
                    a[2].append(f.latitude[j])
    result = []
    for name, (m, lon, lat) in acc.items():
        if len(m) < 10:
            continue
        shift, r_best, r_zero = best_shift(m, lon, lat, truth_at)
        result.append({"place": "source surface", "kind": "displacement %s from Earth" % name,
                       "quantity": "speed", "n": len(m), "shift": (shift, r_best, r_zero)})
    return result


def validate_case(helvox, synth, work, scenario, forward, mode, seed, power=None, made=None,
                  legacy=None):
    """Rows of one case; MADE caches the data sets by (scenario, forward, power).
    The figures of the Earth series of an in-situ run are appended to LEGACY
    (for check)."""
    key = (scenario, forward, power)
    base = os.path.join(work, "%s-%s" % (scenario, forward) + ("" if power is None else "-p%g" % power))
    if made is None or key not in made:
        data = make_data(synth, base, scenario, forward, seed, power)
        if made is not None:
            made[key] = data
    else:
        data = made[key]
    out = os.path.join(base, "out-" + mode)
    seconds = reconstruct(helvox, data, out, mode)
    rows = series_rows(out, data) + shell_rows(out, data)
    if scenario == "steady":
        rows += surface_rows(out, data) + displacement_rows(out, data)
    for r in rows:
        r.update(scenario=scenario, forward=forward, mode=mode, seconds=seconds)
    if legacy is not None and mode == "insitu":
        for r in earth_figures(out, data):
            r.update(scenario=scenario if forward == "program" else scenario + "/" + forward)
            legacy.append(r)
    return rows


def earth_figures(out, data):
    """The recovery figures of each Earth series of OUT (see figures), for --check."""
    truth = insitu.read_truth(os.path.join(data, "truth", "earth.txt"))
    rows = []
    for kind, path in sorted(earth_series(out).items()):
        f = figures(series.read_parameter_file(path), truth)
        f.update(kind=kind, file=os.path.basename(path))
        rows.append(f)
    return rows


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


# ---------------------------------------------------------------- reports

def _fmt(x, q):
    if x is None or not np.isfinite(x):
        return "-"
    return ("%.2f" % x) if q == "r" else ("%.0f" % x if q == "speed" else "%.2f" % x)


def table(rows, markdown=False):
    """The figures as a text (or Markdown) table."""
    head = ["scenario", "forward", "mode", "place", "series/region", "quantity", "n",
            "r", "RMS", "bias", "pers. r", "pers. RMS", "pers. bias", "mean RMS"]
    lines = []
    for r in rows:
        if "shift" in r:
            shift, r_best, r_zero = r["shift"]
            cells = [r["scenario"], r["forward"], r["mode"], r["place"],
                     "%s: truth displaced %+d deg fits best (r %.2f; %.2f undisplaced)"
                     % (r["kind"], shift, r_best, r_zero), r["quantity"], str(r["n"])]
            lines.append(cells + ["-"] * (len(head) - len(cells)))
            continue
        if "model" not in r:
            continue
        m, p, mean = r["model"], r["persistence"], r["mean"]
        q = r["quantity"]
        cells = [r["scenario"], r["forward"], r["mode"], r["place"], r["kind"], q, str(r["n"]),
                 _fmt(m[0], "r"), _fmt(m[1], q), _fmt(m[2], q),
                 _fmt(p[0], "r"), _fmt(p[1], q), _fmt(p[2], q), _fmt(mean[1], q)]
        if r.get("per_step"):
            cells[4] += " (step r min %.2f, median %.2f)" % r["per_step"]
        lines.append(cells)
    if markdown:
        out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        out += ["| " + " | ".join(c) + " |" for c in lines]
        return "\n".join(out)
    widths = [max(len(h), *(len(c[i]) for c in lines)) if lines else len(h) for i, h in enumerate(head)]
    fmt = "  ".join("%%-%ds" % w for w in widths)
    return "\n".join([fmt % tuple(head), "-" * (sum(widths) + 2 * len(widths))] +
                     [fmt % tuple(c) for c in lines])


def _find(rows, **kw):
    for r in rows:
        if all(r.get(k) == v for k, v in kw.items()) and ("model" in r or "shift" in r):
            return r
    return None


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


def check_blind(rows):
    """The misses of the held-out figures against BLIND_THRESHOLDS."""
    misses = []
    for (place, kind, quantity, figure), (op, limit) in BLIND_THRESHOLDS.items():
        r = _find(rows, place=place, kind=kind, quantity=quantity)
        if r is None:
            misses.append("%s %s %s: no figures" % (place, kind, quantity))
            continue
        if figure == "shift_abs":
            value = abs(r["shift"][0])
        else:
            value = {"r": r["model"][0], "rms": r["model"][1], "bias": r["model"][2],
                     "step_r_min": (r.get("per_step") or (float("nan"),))[0]}[figure]
        ok = value >= limit if op == ">=" else value <= limit
        if not ok:
            misses.append("%s %s %s: %s %.3f, limit %s %.3f"
                          % (place, kind, quantity, figure, value, op, limit))
    return misses


def main(argv=None):
    ap = argparse.ArgumentParser(prog="python3 -m helvox.validate", description=__doc__.split("\n")[0])
    ap.add_argument("--helvox", required=True)
    ap.add_argument("--synth", required=True)
    ap.add_argument("--work", required=True, help="working directory (its case folders are replaced)")
    ap.add_argument("--scenario", default="all", choices=["steady", "evolving", "all"])
    ap.add_argument("--forward", default="all", choices=["independent", "program", "all"])
    ap.add_argument("--mode", default="all", choices=["insitu", "ips", "all"])
    ap.add_argument("--power", type=float, default=None,
                    help="exponent of the independent model's dn ~ n^p (default: helvox-synth's)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--markdown", action="store_true", help="print the table in Markdown")
    ap.add_argument("--check", action="store_true",
                    help="exit 1 when the filled Earth series of an in-situ run misses a threshold")
    ap.add_argument("--check-blind", action="store_true",
                    help="exit 1 when a held-out figure misses its threshold")
    args = ap.parse_args(argv)
    pick = lambda v, every: every if v == "all" else [v]
    rows, legacy = [], []
    made = {}
    try:
        for s in pick(args.scenario, ["steady", "evolving"]):
            for fw in pick(args.forward, ["independent", "program"]):
                for mode in pick(args.mode, ["insitu", "ips"]):
                    power = args.power if fw == "independent" else None
                    rows += validate_case(args.helvox, args.synth, args.work, s, fw, mode,
                                          args.seed, power, made, legacy)
                    print("%s %s %s: reconstruction took %.1f s"
                          % (s, fw, mode, rows[-1]["seconds"] if rows else 0.0))
    except (RuntimeError, OSError, ValueError) as e:
        print("validation failed: %s" % e, file=sys.stderr)
        return 1
    print(table(rows, args.markdown))
    status = 0
    for wanted, fn, given, what in ((args.check, check, legacy, THRESHOLDS),
                                    (args.check_blind, check_blind, rows, BLIND_THRESHOLDS)):
        if not wanted:
            continue
        misses = fn(given)
        for m in misses:
            print("MISSED: " + m)
        if misses:
            status = 1
        else:
            print("all thresholds met: " + ", ".join("%s %s" % kv for kv in what.items()))
    return status


if __name__ == "__main__":
    sys.exit(main())
