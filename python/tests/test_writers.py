"""The readers on files written by the program's own writers.

The helper program tests/output/samples/write_samples.cpp (its path in
HELVOX_WRITE_SAMPLES; CTest's python.writers sets it) calls the real writers
of 3D files and parameter files with small arrays of known values and writes
into a temporary directory; here those files are read back with the package
and every value, dimension, header field and missing value is checked against
the values the helper chose (the same functions of the indices are written
out in both places). Times and positions, which the program computes from its
own ephemeris, are checked against textbook formulae of the Sun and the
Carrington rotations that know nothing of the program. Without the helper the
tests are skipped.
"""

import datetime
import math
import os
import subprocess
import tempfile
import unittest

import numpy as np

from helvox import open_dataset, read_parameter_file, read_series, read_t3d
from helvox import t3d as t3dmod

HELPER = os.environ.get("HELVOX_WRITE_SAMPLES")
FLAG = -9999.999
# Half a unit of the last decimal the formats write: F10.4 in the 3D files,
# F7.3 and F9.3 in the parameter files.
F4 = 0.5e-4 + 1e-9
F3 = 0.5e-3 + 1e-9

NV3F = "nv3f1964.6123_00001_05"
ER1 = "er1_1964.6500_00001_05"
E3 = "E3_1970.900"
EA = "Ea_1970.900"

out = None


def setUpModule():
    global out
    if not HELPER:
        raise unittest.SkipTest(
            "HELVOX_WRITE_SAMPLES names no helper program: the tests on files written by the "
            "C++ writers are skipped (CTest's python.writers sets it)"
        )
    out = tempfile.TemporaryDirectory()
    done = subprocess.run([HELPER], cwd=out.name, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError(
            "%s ended with status %d:\n%s" % (HELPER, done.returncode, done.stderr[-2000:])
        )
    written = sorted(l.split()[1] for l in done.stdout.splitlines() if l.startswith("wrote "))
    if written != sorted([NV3F, ER1, E3, EA]):
        raise RuntimeError("the helper wrote %r" % written)


def tearDownModule():
    if out is not None:
        out.cleanup()


def path(name):
    return os.path.join(out.name, name)


# The helper's values, with the program's 1-based indices: column i, row j,
# level l (the readers' arrays are [l - 1, j - 1, i - 1]).
NX, NY, NZ = 4, 3, 2


def speed(i, j, l):
    return 250 + 100 * l + 10 * j + i + 0.0625


def normalized_density(i, j, l):
    return 0.5 * i + j + 2 * l + 0.125


def surface_speed(i, j):
    return 300 + 20 * j - i


def surface_density(i, j):
    return 4 + 0.5 * j + 0.25 * i


def expected_volumes():
    v = np.empty((NZ, NY, NX))
    d = np.empty((NZ, NY, NX))
    for l in range(1, NZ + 1):
        for j in range(1, NY + 1):
            for i in range(1, NX + 1):
                v[l - 1, j - 1, i - 1] = speed(i, j, l)
                d[l - 1, j - 1, i - 1] = normalized_density(i, j, l)
    v[0, 0, 1] = np.nan  # V3D(2, 1, 1) bad
    v[1, 1, 2] = np.nan  # V3D(3, 2, 2) = 123456, too wide for F10.4
    d[0, 0, 0] = 3.14159265  # D3D(1, 1, 1), rounded to 4 decimals in the file
    d[1, 2, 3] = np.nan  # D3D(4, 3, 2) bad
    return v, d


def expected_maps():
    vm = np.array([[surface_speed(i, j) for i in range(1, NX + 1)] for j in range(1, NY + 1)],
                  dtype=float)
    dm = np.array([[surface_density(i, j) for i in range(1, NX + 1)] for j in range(1, NY + 1)])
    vm[0, 0] = -12.5
    dm[2, 3] = np.nan
    return vm, dm


def assert_same(test, got, want, tol, what):
    """Equal shapes, NaN exactly where WANT has NaN, values within TOL."""
    got = np.asarray(got, dtype=float)
    test.assertEqual(got.shape, want.shape, what)
    np.testing.assert_array_equal(np.isnan(got), np.isnan(want), err_msg=what)
    ok = ~np.isnan(want)
    np.testing.assert_allclose(got[ok], want[ok], rtol=0, atol=tol, err_msg=what)


# Independent ephemeris: the start of Carrington rotation C (Meeus,
# Astronomical Algorithms, ch. 29) and the Earth's distance from the Sun and
# heliographic latitude (the Sun's low-precision coordinates, ch. 25).
J2000 = datetime.datetime(2000, 1, 1, 12)


def carrington_start_jd(c):
    m = math.radians(281.96 + 26.882476 * c)
    return (2398140.2270 + 27.2752316 * c + 0.1454 * math.sin(m) - 0.0085 * math.sin(2 * m)
            - 0.0141 * math.cos(2 * m))


def carrington_time(x):
    """UT (to within a minute or two) at which the Earth sees Carrington variable X."""
    n = math.floor(x)
    a, b = carrington_start_jd(n), carrington_start_jd(n + 1)
    return J2000 + datetime.timedelta(days=a + (x - n) * (b - a) - 2451545.0)


def earth_distance_and_latitude(when):
    """Heliocentric distance (AU) and heliographic latitude (degrees) of the Earth."""
    d = (when - J2000).total_seconds() / 86400.0
    g = math.radians(357.529 + 0.98560028 * d)
    r = 1.00014 - 0.01671 * math.cos(g) - 0.00014 * math.cos(2 * g)
    sun = 280.459 + 0.98564736 * d + 1.915 * math.sin(g) + 0.020 * math.sin(2 * g)
    node = 73.6667 + 1.3958333 * (d / 36525.0 + (2451545.0 - 2396758.0) / 36525.0)
    b0 = math.degrees(math.asin(math.sin(math.radians(sun - node)) * math.sin(math.radians(7.25))))
    return r, b0


class ThreeDFile(unittest.TestCase):
    """nv3f: header, volumes and source-surface maps written by t3d_write_nv (wr2darr)."""

    @classmethod
    def setUpClass(cls):
        cls.f = read_t3d(path(NV3F))

    def test_header_fields(self):
        h = self.f.header
        want = {
            "header_version": "T3D_header, v1.04 FOR",
            "prefix": "nv3f",
            "carrington_offset": 1757,
            "carrington_time": 207.6123,
            "carrington_array_limits": (206.0, 209.0),
            "carrington_roi_limits": (207.1123, 208.1123),
            "carrington_start_time": 160.5,
            "carrington_time_resolution": 1.25,
            "carrington_forecast_time": 207.75,
            "latitude_range": (-90.0, 90.0),
            "radial_reference": 0.06979,  # 0.06978609 with 5 decimals
            "radial_resolution": 0.1,
            "power_density_dependence": (2.0, 2.5),
            "power_radial_dependence": (0.0, -0.5),
            "density_at_1au": 5.25,
            "spatial_filters_smoothing": (13.0, 14.5),
            "spatial_filters_filling": (20.0, 22.0),
            "temporal_filters": (0.8, 0.9),
            "clip_longitude": 90.0,
            "dimensions": (NX, NY, NZ, 44),
            "iteration": (5, 18),
            "time_index": (44, 44),
            "velocity_los": 1234,
            "glevel_los": 5678,
            "velocity_los_segments": 40,
            "glevel_los_segments": 40,
            "velocity_los_resolution": 0.05,
            "glevel_los_resolution": 0.05,
            "velocity_segments_per_bin": 1.5,
            "density_segments_per_bin": 2.25,
            "scaling_constants": (1.0, 0.5, 1.0, 0.5),
            "radial_normalization_powers": (0.0, 2.0),
            "rotation_counter": 0,
            "nlng": NX,
            "nlat": NY,
            "nrad": NZ,
            "ntim": 44,
        }
        for key, value in want.items():
            with self.subTest(key=key):
                self.assertEqual(h[key], value)
        self.assertEqual(set(want) | {"universal_time", "universal_datetime"}, set(h))
        # Rotation 1964.6123 by Meeus's formula is 2000-06-29 23:33:47.
        ut = h["universal_datetime"]
        self.assertEqual(h["universal_time"], ut.strftime("%Y:%j:%H:%M:%S.000"))
        self.assertLess(abs((ut - carrington_time(1964.6123)).total_seconds()), 300)
        self.assertAlmostEqual(self.f.time, 1964.6123, places=9)

    def test_name_flag_and_comment_lines(self):
        f = self.f
        self.assertEqual(f.name, NV3F)
        self.assertEqual(
            t3dmod.parse_name(NV3F),
            {"prefix": "nv3f", "time": 1964.6123, "marker": 1, "iteration": 5},
        )
        self.assertTrue(f.created.startswith(NV3F + " created on "), f.created)
        self.assertEqual(f.bad_flag, FLAG)
        self.assertEqual((f.field_width, f.decimals), (10, 4))
        self.assertEqual(f.data_line, "Velocity (km s^-1)/normalized density (cm^-3)")
        self.assertEqual(
            f.surface_line, "Velocity (km s^-1)/normalized density (cm^-3) at source surface"
        )
        self.assertEqual(f.line_count, 2 + 35 + 2 * NY * NZ + 1 + 2 * NY)

    def test_volumes_and_maps_with_missing_values(self):
        v, d = expected_volumes()
        assert_same(self, self.f.V3D, v, F4, "V3D")
        assert_same(self, self.f.D3D, d, F4, "D3D")
        vm, dm = expected_maps()
        assert_same(self, self.f.VM, vm, F4, "VM")
        assert_same(self, self.f.DM, dm, F4, "DM")
        # The density at each level's distance: n r^2 divided by r^2.
        r = np.array([0.06979, 0.16979])
        assert_same(self, self.f.density(), d / (r**2)[:, None, None], F4 / r[0] ** 2, "density")

    def test_grid(self):
        f = self.f
        np.testing.assert_allclose(f.latitude, [-90.0, 0.0, 90.0])
        np.testing.assert_allclose(f.radius, [0.06979, 0.16979])
        # Column 1 is the array's end, 1757 + 209; the last column its start.
        np.testing.assert_allclose(f.carrington, [1966.0, 1965.0, 1964.0, 1963.0])
        self.assertEqual(f.level_nearest(0.15), 1)

    def test_as_dataset(self):
        ds = open_dataset(path(NV3F))
        v, d = expected_volumes()
        vm, dm = expected_maps()
        self.assertEqual(dict(ds.sizes), {"time": 1, "radius": NZ, "latitude": NY, "longitude": NX})
        assert_same(self, ds["speed"].values[0], v, F4, "speed")
        assert_same(self, ds["normalized_density"].values[0], d, F4, "normalized_density")
        assert_same(self, ds["source_surface_speed"].values[0], vm, F4, "source_surface_speed")
        assert_same(self, ds["source_surface_normalized_density"].values[0], dm, F4,
                    "source_surface_normalized_density")
        np.testing.assert_allclose(ds["carrington_variable"].values, [1966.0, 1965.0, 1964.0,
                                                                      1963.0])
        self.assertEqual(ds.attrs["bad_value_flag"], FLAG)


class ThreeDFileWithoutMaps(unittest.TestCase):
    """er1_ written with mode bit 11 set: the volumes alone."""

    def test_volumes_without_source_surface_block(self):
        f = read_t3d(path(ER1))
        self.assertEqual(f.prefix, "er1_")
        self.assertEqual(f.header["carrington_time"], 207.65)
        self.assertEqual(f.header["carrington_roi_limits"], (207.15, 208.15))
        self.assertEqual(f.header["dimensions"], (NX, NY, NZ, 44))
        self.assertIsNone(f.VM)
        self.assertIsNone(f.DM)
        self.assertEqual(f.line_count, 2 + 35 + 2 * NY * NZ)
        v, d = expected_volumes()
        assert_same(self, f.V3D, v, F4, "V3D")
        assert_same(self, f.D3D, d, F4, "D3D")
        self.assertEqual(t3dmod.quantities(f.prefix)[0], "velocity L.O.S. crossings")


class ParameterFiles(unittest.TestCase):
    """E3 (extractd3d, with the column line) and Ea (extractdn, without)."""

    def check_path_of_the_earth(self, s):
        """Times, distances and latitudes of the records against the ephemeris."""
        for n, when in enumerate(s.time.astype(datetime.datetime)):
            r, b0 = earth_distance_and_latitude(when)
            with self.subTest(record=n, time=str(when)):
                self.assertAlmostEqual(s.records["distance"][n], r, delta=F3 + 2e-4)
                self.assertAlmostEqual(s.records["latitude"][n], b0, delta=F3 + 0.005)
        # Heliographic longitude: the Sun turns under the Earth by about
        # 13.2 degrees a day, seen as a fall of the longitude.
        days = np.diff(s.time).astype("timedelta64[s]").astype(float) / 86400.0
        fall = np.mod(-np.diff(s.records["longitude"]), 360.0)
        np.testing.assert_allclose(fall / days, 13.17, atol=0.05)
        self.assertTrue(np.all((s.records["longitude"] >= 0) & (s.records["longitude"] < 360)))

    def test_series_from_the_3d_arrays(self):
        s = read_parameter_file(path(E3))
        self.assertEqual((s.source, s.kind, s.code, s.body), ("3d", "3d", "E3", "Earth"))
        self.assertEqual(s.carrington, 1970.9)
        self.assertTrue(s.created.startswith(E3 + " created on "), s.created)
        # Every 0.25 day over 15 days each side of the day the Earth sees
        # rotation 1971.4, which is 2001 January 1 at 02:26 UT.
        self.assertEqual(len(s), 121)
        step = np.diff(s.time).astype("timedelta64[s]").astype(int)
        self.assertTrue(np.all(step == 6 * 3600), step)
        self.assertTrue(set(s.records["hour"]) <= {0.0, 6.0, 12.0, 18.0})
        centre = s.time[60].astype(datetime.datetime)
        self.assertLessEqual(abs((centre - carrington_time(1971.4)).total_seconds()), 4 * 3600)
        # Across the new year the day of year starts again at 1.
        years = s.records["year"]
        first_2001 = int(np.argmax(years == 2001))
        self.assertGreater(first_2001, 0)
        self.assertEqual((s.records["doy"][first_2001 - 1], s.records["doy"][first_2001]), (366, 1))
        # A uniform wind until the series has run off the end of the grid
        # (the first step beyond it is sampled at the end); after that both
        # values are missing.
        dens, vel = s.records["density"], s.records["velocity"]
        missing = np.isnan(dens)
        np.testing.assert_array_equal(missing, np.isnan(vel))
        self.assertTrue(missing[-1] and not missing[0])
        first_missing = int(np.argmax(missing))
        self.assertTrue(np.all(missing[first_missing:]))
        np.testing.assert_allclose(dens[:first_missing], 6.25, rtol=0, atol=F3)
        np.testing.assert_allclose(vel[:first_missing], 450.5, rtol=0, atol=F3)
        self.check_path_of_the_earth(s)

    def test_series_from_the_maps(self):
        s = read_parameter_file(path(EA))
        self.assertEqual((s.source, s.kind, s.code, s.body), ("maps", "holes", "Ea", "Earth"))
        # One output sub-step apart: a fifth of the grid's one-day steps,
        # 4.8 hours, to the last decimal of the hour field.
        step = np.diff(s.time.astype("datetime64[ms]")).astype(float) / 3.6e6
        self.assertGreater(len(s), 20)
        np.testing.assert_allclose(step, 4.8, rtol=0, atol=2 * F3)
        self.assertGreater(len(set(np.round(s.records["hour"] % 1, 3))), 1)
        # Speed maps bad in the first steps: velocity alone missing at the
        # start; no foot-point in the last steps: both missing at the end.
        dens, vel = s.records["density"], s.records["velocity"]
        dens_missing, vel_missing = np.isnan(dens), np.isnan(vel)
        self.assertTrue(vel_missing[0] and not dens_missing[0])
        self.assertTrue(vel_missing[-1] and dens_missing[-1])
        present = np.flatnonzero(~vel_missing)
        self.assertGreater(len(present), 0)
        self.assertEqual(list(present), list(range(present[0], present[-1] + 1)))
        tail = np.flatnonzero(dens_missing)
        self.assertEqual(list(tail), list(range(tail[0], len(s))))
        self.assertTrue(np.all(vel_missing[tail]))
        np.testing.assert_allclose(dens[~dens_missing], 7.5, rtol=0, atol=F3)
        np.testing.assert_allclose(vel[present], 380.25, rtol=0, atol=F3)
        self.check_path_of_the_earth(s)

    def test_as_dataframe(self):
        df = read_series(path(EA))
        s = read_parameter_file(path(EA))
        self.assertEqual(
            list(df.columns), ["distance", "latitude", "longitude", "density", "speed"]
        )
        self.assertEqual(str(df.index.tz), "UTC")
        self.assertEqual(len(df), len(s))
        self.assertEqual(df.index[0].to_pydatetime().replace(tzinfo=None),
                         s.time[0].astype(datetime.datetime))
        np.testing.assert_array_equal(df["speed"].to_numpy(), s.records["velocity"])
        self.assertEqual((df.attrs["body"], df.attrs["kind"], df.attrs["carrington"]),
                         ("Earth", "holes", 1970.9))


if __name__ == "__main__":
    unittest.main()
