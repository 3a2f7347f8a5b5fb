import contextlib
import csv
import datetime
import io
import os
import tempfile
import unittest

import numpy as np

from helvox import insitu, reanalysis

HOUR = np.timedelta64(3600, "s")


def write_series(path, start, days, speed, density=5.0):
    """An Earth series file every 6 hours from START (datetime) for DAYS days."""
    lines = ["; %s created on 13-DEC-2026 01:18:52.00" % os.path.basename(path)]
    for k in range(days * 4):
        t = start + datetime.timedelta(hours=6 * k)
        doy = t.timetuple().tm_yday
        lines.append("%5d%4d%7.3f%7.3f%7.3f%9.3f%9.3f%9.3f"
                     % (t.year, doy, t.hour, 1.016, 2.0, 200.0, density, speed))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def hourly(start, values_speed, values_density=None):
    n = len(values_speed)
    t = np.datetime64(start, "s") + np.arange(n) * HOUR
    d = np.full(n, 5.0) if values_density is None else np.asarray(values_density, float)
    return insitu.InSitu("ref", "ACE", t, np.asarray(values_speed, float), d)


class JoinTest(unittest.TestCase):
    """Adjacent rotations overlap; the join switches half-way between their centres."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        d = self.tmp.name
        # Each run spans R - 0.5 .. R + 1.5, about 55 days; 1964.6 starts near
        # 2000-06-29, so the runs overlap for about four weeks.
        self.a = os.path.join(d, "CR1964.6")
        self.b = os.path.join(d, "CR1965.6")
        write_series(os.path.join(self.a, "products", "e3_1964.600"), datetime.datetime(2000, 6, 15), 55, 400.0)
        write_series(os.path.join(self.b, "products", "e3_1965.600"), datetime.datetime(2000, 7, 12), 55, 600.0)
        self.empty = os.path.join(d, "CR1966.6")
        os.makedirs(self.empty)

    def tearDown(self):
        self.tmp.cleanup()

    def test_each_step_comes_from_the_run_whose_centre_is_nearest(self):
        j = reanalysis.join([self.b, self.empty, self.a])
        self.assertEqual(j.runs, ["CR1964.6", "CR1965.6"])
        self.assertEqual(j.missing, ["CR1966.6"])
        self.assertTrue(np.all(np.diff(j.time.astype("int64")) > 0))
        mid = reanalysis.run_centre("CR1964.6") + (
            reanalysis.run_centre("CR1965.6") - reanalysis.run_centre("CR1964.6")) / 2
        first_b = j.time[j.run == "CR1965.6"][0]
        last_a = j.time[j.run == "CR1964.6"][-1]
        self.assertTrue(last_a < mid <= first_b, (last_a, mid, first_b))
        self.assertEqual(first_b - last_a, 6 * HOUR)
        np.testing.assert_array_equal(j.speed, np.where(j.run == "CR1964.6", 400.0, 600.0))
        # The first run keeps its start, the last its end.
        self.assertEqual(j.time[0], np.datetime64("2000-06-15T00:00:00"))
        self.assertEqual(j.time[-1], np.datetime64("2000-09-04T18:00:00"))

    def test_summary_and_export(self):
        ace = os.path.join(self.tmp.name, "acesw_2000.hravg")
        with open(ace, "w") as f:
            t = datetime.datetime(2000, 6, 1)
            for h in range(24 * 110):
                u = t + datetime.timedelta(hours=h)
                f.write("%4d%3d%3d%4d%23s%11.1f%11.1f\n" % (u.year, u.month, u.day, u.hour, "", 5.0, 500.0))
        out = os.path.join(self.tmp.name, "summary")
        csv_path = os.path.join(out, "e.csv")
        with contextlib.redirect_stdout(io.StringIO()) as text:
            self.assertEqual(reanalysis.main(["summary", self.a, self.b, "--insitu", ace, "--out", out]), 0)
        self.assertIn("Reanalysis of 2 runs", text.getvalue())
        with open(os.path.join(out, "scores.csv")) as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([(r["run"], r["against"]) for r in rows],
                         [("CR1964.6", "in-situ"), ("CR1965.6", "in-situ")])
        # Constant model against a constant 500 km/s: RMS 100 and no correlation;
        # persistence and the mean are exact.
        for r in rows:
            self.assertAlmostEqual(float(r["speed_rms"]), 100.0, places=6)
            self.assertAlmostEqual(float(r["speed_bias"]), -100.0 if r["run"] == "CR1964.6" else 100.0)
            self.assertEqual(r["speed_corr"], "")
            self.assertEqual(float(r["speed_mean_rms"]), 0.0)
        self.assertEqual(float(rows[0]["speed_persistence_rms"]), 0.0)
        self.assertTrue(os.path.getsize(os.path.join(out, "earth.png")) > 0)
        self.assertEqual(reanalysis.main(["export", self.a, self.b, "--insitu", ace, "--csv", csv_path]), 0)
        with open(csv_path) as f:
            exported = list(csv.DictReader(f))
        j = reanalysis.join([self.a, self.b])
        self.assertEqual([e["time"] for e in exported], [str(t) for t in j.time])
        self.assertEqual({e["insitu_speed"] for e in exported}, {"500"})
        with contextlib.redirect_stderr(io.StringIO()) as err:
            self.assertEqual(reanalysis.main(["summary", self.empty, "--out", out]), 1)
        self.assertIn("no run holds an Earth series", err.getvalue())


class ForecastTest(unittest.TestCase):
    def test_a_forecast_is_also_scored_on_the_hours_after_its_time(self):
        with tempfile.TemporaryDirectory() as d:
            run = os.path.join(d, "MJD51740")  # 2000-07-15 0 UT
            write_series(os.path.join(run, "e3_1965.100"), datetime.datetime(2000, 7, 1), 30, 400.0)
            ref = hourly("2000-06-01T00:00", np.full(24 * 70, 500.0))
            rows = reanalysis.score_runs(reanalysis.join([run]), ref, "in-situ")
        self.assertEqual([(r["run"], r["against"], r["speed_n"]) for r in rows],
                         [("MJD51740", "in-situ", 120), ("MJD51740", "in-situ ahead", 63)])
        self.assertAlmostEqual(rows[1]["speed_bias"], -100.0)

class CentreTest(unittest.TestCase):
    def test_centres_of_rotations_and_forecasts(self):
        # The program's Carrington clock starts rotation 1964 at JD 2451708.82764
        # and 1965 at JD 2451736.02246; the centre of 1964 lies half-way.
        jd = (2451708.82764 + 2451736.02246) / 2
        want = np.datetime64("2000-01-01T12:00:00", "s") + np.timedelta64(int(round((jd - 2451545.0) * 86400)), "s")
        got = reanalysis.run_centre("CR1964")
        self.assertLess(abs(got - want), np.timedelta64(4 * 3600, "s"))
        self.assertEqual(reanalysis.run_centre("MJD51812.25"), np.datetime64("2000-09-25T06:00:00"))
        for bad in ("1964.6", "CR", "cr1964", "CR1964.6x"):
            with self.assertRaises(ValueError):
                reanalysis.run_centre(bad)


class SampleTest(unittest.TestCase):
    def test_interpolation_stays_within_the_data_and_does_not_bridge_gaps(self):
        speed = [400.0, 410.0, 420.0, np.nan, np.nan, np.nan, np.nan, 500.0, 510.0]
        # Hours 0-2, a gap of 5 hours (3-6 missing), then hours 7 and 8.
        ref = hourly("2000-07-01T00:00", speed)
        t = np.datetime64("2000-07-01T00:00", "s") + np.array(
            [-1.0, 0.0, 1.5, 2.0, 4.0, 7.0, 7.5, 8.0, 8.5]) * 3600.0 * np.timedelta64(1, "s")
        got = reanalysis.sample(ref, t.astype("datetime64[s]"), "speed")
        np.testing.assert_array_equal(got, [np.nan, 400.0, 415.0, 420.0, np.nan, 500.0, 505.0, 510.0, np.nan])

    def test_persistence_is_the_wind_one_rotation_earlier(self):
        hours = np.arange(24 * 60)
        ref = hourly("2000-07-01T00:00", 400.0 + 0.1 * hours)
        t = ref.time[24 * 30:24 * 55:6]
        np.testing.assert_allclose(reanalysis.sample(ref, t, "speed", reanalysis.SYNODIC_DAYS)
                                   - reanalysis.sample(ref, t, "speed"),
                                   -0.1 * 24 * reanalysis.SYNODIC_DAYS, rtol=1e-9)

if __name__ == "__main__":
    unittest.main()
