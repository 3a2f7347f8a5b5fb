"""The readers and exports on products written by the program itself.

One short synthetic run (a quarter of the radio sources, no iteration beyond
the first pass, no high-resolution files) is made once for the module with
the binaries named by HELVOX_BINARY and HELVOX_SYNTH; without them the tests
are skipped. The numbers are checked against the text files parsed here
column by column, and the times and longitudes against sunpy's ephemeris of
the Earth, which knows nothing of the program.
"""

import contextlib
import datetime
import io
import os
import shutil
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

from helvox import dataset, dialogue, export, open_dataset, read_series

HELVOX = os.environ.get("HELVOX_BINARY")
SYNTH = os.environ.get("HELVOX_SYNTH")
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ANSWERS = [
    ("Number of iterations?", "0"),
    ("Output 3D mostly filled files?", "yes"),
    ("Output 3D high resolution files?", "no"),
]
FLAG = -9999.999

run = None


def setUpModule():
    global run
    if not (HELVOX and SYNTH):
        raise unittest.SkipTest(
            "HELVOX_BINARY and HELVOX_SYNTH name no binaries: the tests on a program run are "
            "skipped (CTest sets them)"
        )
    run = tempfile.TemporaryDirectory()
    base = run.name
    sources = os.path.join(base, "sources.txt")
    with open(os.path.join(REPO, "data", "ips_sources.txt")) as f:
        lines = f.read().splitlines()
    entries = [l for l in lines if l.strip() and not l.startswith("#")]
    with open(sources, "w") as f:
        f.write("\n".join(entries[::4]) + "\n")
    data = os.path.join(base, "data")
    out = os.path.join(base, "out")
    os.mkdir(out)
    # The default rotation 1964.6 is read from day 165 to day 247 of 2000.
    subprocess.run([SYNTH, "--dates", "2000-06-12", "2000-09-05", "--seed", "1", "--sources",
                    sources, "--out", data], check=True, stdout=subprocess.DEVNULL)
    env = {k: v for k, v in os.environ.items() if k not in ("DAT", "CAM")}
    env["DAT"] = data
    cmd = [HELVOX, dialogue.entry("ace", os.path.join(data, "insitu", "acesw_????.hravg"))]
    answers = dialogue.answers_for(cmd, out, env, ANSWERS)
    with open(os.path.join(base, "helvox.log"), "w") as log:
        status = subprocess.run(cmd, cwd=out, env=env, input="\n".join(answers) + "\n" * 1000,
                                text=True, stdout=log, stderr=subprocess.STDOUT).returncode
    if status != 1:
        with open(os.path.join(base, "helvox.log")) as log:
            tail = log.read()[-2000:]
        raise RuntimeError("helvox ended with status %d:\n%s" % (status, tail))


def tearDownModule():
    if run is not None:
        run.cleanup()


def out_dir():
    return os.path.join(run.name, "out")


def text_arrays(path):
    """The arrays of a 3D file read straight from its columns: a list of
    blocks (split at comment lines: the two volumes, then the two
    source-surface maps), each an array of rows, flags as NaN."""
    with open(path) as f:
        lines = f.read().splitlines()
    blocks, current = [], None
    for line in lines[2:]:
        if line.startswith(";"):
            current = None
            continue
        if current is None:
            current = []
            blocks.append(current)
        current.append([float(line[k:k + 10]) for k in range(0, len(line), 10)])
    arrays = [np.array(b) for b in blocks]
    for a in arrays:
        a[a == FLAG] = np.nan
    return arrays


def earth(times):
    """sunpy's Earth at the datetime64 TIMES: (Carrington rotation number,
    Carrington longitude, Stonyhurst latitude, distance in AU)."""
    from astropy.time import Time
    from astropy.utils import iers
    from sunpy.coordinates import get_earth, sun

    iers.conf.auto_download = False
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        t = Time([str(x) for x in np.asarray(times, dtype="datetime64[s]")], scale="utc")
        e = get_earth(t)
        return (np.asarray(sun.carrington_rotation_number(t)), sun.L0(t).deg, e.lat.deg,
                e.radius.au)


class ProgramProductsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ds = open_dataset(out_dir(), kind="nv3f")

    def test_run_directory_holds_the_text_files_numbers(self):
        ds = self.ds
        self.assertGreater(ds.sizes["time"], 2)
        nlat, nrad = ds.sizes["latitude"], ds.sizes["radius"]
        for t in (0, ds.sizes["time"] // 2, ds.sizes["time"] - 1):
            name = str(ds["file"].values[t])
            with self.subTest(name):
                volumes, surface = text_arrays(os.path.join(out_dir(), name))
                v, d = np.split(volumes, 2)
                # Line (l - 1) nLat + j of a volume is row j of level l.
                np.testing.assert_array_equal(ds["speed"].values[t], v.reshape(nrad, nlat, -1))
                np.testing.assert_array_equal(
                    ds["normalized_density"].values[t], d.reshape(nrad, nlat, -1))
                np.testing.assert_array_equal(ds["source_surface_speed"].values[t], surface[:nlat])
                np.testing.assert_array_equal(
                    ds["source_surface_normalized_density"].values[t], surface[nlat:])
                r = ds["radius"].values
                np.testing.assert_allclose(
                    ds["density"].values[t], d.reshape(nrad, nlat, -1) / r[:, None, None] ** 2)
        # Some cells hold values and the flagged ones are NaN, not the flag.
        self.assertTrue(np.isfinite(ds["speed"].values).any())
        self.assertFalse((ds["speed"].values == FLAG).any())
        errors = open_dataset(out_dir(), kind="er1_")
        name = str(errors["file"].values[-1])
        v = np.split(text_arrays(os.path.join(out_dir(), name))[0], 2)[0]
        np.testing.assert_array_equal(errors["velocity_crossings"].values[-1],
                                      v.reshape(errors["velocity_crossings"].shape[1:]))

    def test_times_and_longitudes_agree_with_the_earths_ephemeris(self):
        ds = self.ds
        rotation, l0, _, _ = earth(ds["time"].values)
        # The header's Carrington time has 4 decimals (about 4 minutes).
        np.testing.assert_allclose(ds["carrington"].values, rotation, atol=2e-4)
        # The Earth's Carrington variable falls between two columns: the
        # longitude there must be the Earth's Carrington longitude.
        cv = ds["carrington_variable"].values
        lon = np.interp(ds["carrington"].values, cv[::-1], ds["longitude"].values[::-1]) % 360
        diff = (lon - l0 + 180) % 360 - 180
        self.assertLess(np.abs(diff).max(), 0.1)

    def test_fits_maps_place_the_earth_at_its_carrington_longitude(self):
        import astropy.units as u
        import sunpy.map

        ds = self.ds.isel(time=[0, self.ds.sizes["time"] - 1])
        with tempfile.TemporaryDirectory() as tmp, warnings.catch_warnings():
            warnings.simplefilter("ignore")
            paths = export.write_fits(ds, tmp)
            for t in range(2):
                m = sunpy.map.Map([p for p in paths if "_1au_speed" in p][t])
                cols = export.rotation_columns(ds, t)
                cv = ds["carrington_variable"].values[cols]
                # One rotation: 18 columns of 20 degrees on the default grid.
                self.assertAlmostEqual(cv[0] - cv[-1], 1 - (cv[0] - cv[1]), places=6)
                level = int(np.argmin(np.abs(ds["radius"].values - 1.0)))
                np.testing.assert_array_equal(m.data, ds["speed"].values[t, level][:, cols])
                # The pixel of the Earth's Carrington variable, and the equator.
                x = (cv[0] - float(ds["carrington"][t])) / (cv[0] - cv[1])
                y = -ds["latitude"].values[0] / (ds["latitude"].values[1] - ds["latitude"].values[0])
                c = m.pixel_to_world(x * u.pix, y * u.pix)
                _, l0, b0, _ = earth(ds["time"].values[t:t + 1])
                self.assertLess(abs((c.lon.to_value(u.deg) - l0[0] + 180) % 360 - 180), 0.1)
                self.assertAlmostEqual(c.lat.to_value(u.deg), 0.0, places=6)
                self.assertAlmostEqual(m.observer_coordinate.lat.to_value(u.deg), b0[0], places=3)

    def test_netcdf_round_trip_of_the_run(self):
        import xarray as xr

        with tempfile.TemporaryDirectory() as tmp:
            nc = os.path.join(tmp, "run.nc")
            with contextlib.redirect_stdout(io.StringIO()) as printed:
                self.assertEqual(export.main([out_dir(), "--kind", "nv3f", "--netcdf", nc]), 0)
            self.assertEqual(printed.getvalue(), nc + "\n")
            with xr.open_dataset(nc) as back:
                for name in self.ds.variables:
                    np.testing.assert_array_equal(back[name].values, self.ds[name].values, name)
            if shutil.which("ncdump"):
                text = subprocess.run(["ncdump", "-h", nc], capture_output=True, text=True,
                                      check=True).stdout
                self.assertIn("time = %d ;" % self.ds.sizes["time"], text)

    def test_earth_series(self):
        for name in ("E3_1964.600", "Ea_1964.600", "e3_1964.600"):
            with self.subTest(name):
                path = os.path.join(out_dir(), name)
                df = read_series(path)
                with open(path) as f:
                    records = [l for l in f.read().splitlines() if not l.startswith(";")]
                self.assertEqual(len(df), len(records))
                want = np.array([[float(r[a:b]) for a, b in
                                  ((16, 23), (23, 30), (30, 39), (39, 48), (48, 57))]
                                 for r in records])
                want[want == FLAG] = np.nan
                np.testing.assert_array_equal(
                    df[["distance", "latitude", "longitude", "density", "speed"]].values, want)
                first = records[0]
                when = datetime.datetime(int(first[:5]), 1, 1) + datetime.timedelta(
                    days=int(first[5:9]) - 1, hours=float(first[9:16]))
                self.assertEqual(df.index[0].isoformat(), when.isoformat() + "+00:00")
                _, l0, b0, dist = earth(df.index.tz_convert(None).values)
                np.testing.assert_allclose(df["distance"], dist, atol=2e-3)
                np.testing.assert_allclose(df["latitude"], b0, atol=0.05)
                self.assertLess(np.abs((df["longitude"] - l0 + 180) % 360 - 180).max(), 0.2)
                self.assertTrue(df["speed"].notna().any())


if __name__ == "__main__":
    unittest.main()
