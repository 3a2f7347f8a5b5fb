import os
import tempfile
import unittest

import numpy as np

from helvox import dialogue, insitu, series, validate


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


class DialogueTest(unittest.TestCase):
    def test_prompts_are_found_with_their_defaults(self):
        text = ("%Info, a message line\n"
                "          Forecast mode? (YES/NO)     <  NO >   Number of iterations?  < 18 >"
                "Carrington rotation (0 = STOP)  < 1964.6 >\n"
                "not a prompt <x> nor <  > here\n")
        self.assertEqual(
            dialogue.prompts(text),
            [("Forecast mode? (YES/NO)", "NO"), ("Number of iterations?", "18"),
             ("Carrington rotation (0 = STOP)", "1964.6")])

    def test_a_dash_in_an_entry_is_written_twice(self):
        self.assertEqual(dialogue.entry("ace", "/tmp/ci-clone/acesw_????.hravg"),
                         "ace=/tmp/ci--clone/acesw_????.hravg")


class FiguresTest(unittest.TestCase):
    """Recovery figures of a series against an hourly truth."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        d = self.tmp.name
        hours = ["# time, carrington, speed, density"]
        for h in range(48):
            hours.append("2000-07-01T%02d:00 1965.%05d %8.2f %8.4f" % (
                h % 24, h, 400.0 + 5.0 * h, 5.0 + 0.1 * h) if h < 24 else
                "2000-07-02T%02d:00 1965.%05d %8.2f %8.4f" % (h - 24, h, 400.0 + 5.0 * h, 5.0 + 0.1 * h))
        self.truth = os.path.join(d, "earth.txt")
        write(self.truth, "\n".join(hours) + "\n")

    def tearDown(self):
        self.tmp.cleanup()

    def series(self, speed, density):
        # Every 6 hours of 2000 day 183 (1 July) and 184, the last step missing.
        lines = ["; e3_1964.600 created on 13-DEC-2026 01:18:52.00"]
        for k in range(8):
            doy, hour = 183 + k // 4, 6.0 * (k % 4)
            v = speed(6 * k) if k < 7 else -9999.999
            n = density(6 * k) if k < 7 else -9999.999
            lines.append("%5d%4d%7.3f%7.3f%7.3f%9.3f%9.3f%9.3f" % (2000, doy, hour, 1.016, 2.0, 200.0, n, v))
        path = os.path.join(self.tmp.name, "e3_1964.600")
        write(path, "\n".join(lines) + "\n")
        return series.read_parameter_file(path)

    def test_a_series_equal_to_the_truth_recovers_it_exactly(self):
        f = validate.figures(self.series(lambda h: 400.0 + 5.0 * h, lambda h: 5.0 + 0.1 * h),
                             insitu.read_truth(self.truth))
        self.assertEqual(f["n_speed"], 7)
        self.assertAlmostEqual(f["speed_corr"], 1.0, places=6)
        self.assertAlmostEqual(f["speed_rms"], 0.0, places=2)
        self.assertAlmostEqual(f["density_corr"], 1.0, places=6)

    def test_an_offset_shows_in_the_rms_and_a_reversal_in_the_correlation(self):
        f = validate.figures(self.series(lambda h: 440.0 + 5.0 * h, lambda h: 10.0 - 0.1 * h),
                             insitu.read_truth(self.truth))
        self.assertAlmostEqual(f["speed_rms"], 40.0, places=2)
        self.assertAlmostEqual(f["density_corr"], -1.0, places=6)
        rows = [dict(f, scenario="steady", kind="filled")]
        misses = validate.check(rows)
        self.assertEqual(len(misses), 1)
        self.assertIn("density correlation -1.000 below 0.90", misses[0])
        self.assertEqual(validate.check([]), ["no filled Earth series (e3_) was written"])


class HeldOutTest(unittest.TestCase):
    """Scores beside the baselines, and the 1 AU truth maps."""

    def test_scores_use_the_same_points_for_model_and_baselines(self):
        truth = np.array([400.0, 500.0, 600.0, 700.0, np.nan])
        model = np.array([410.0, 510.0, 610.0, 710.0, 800.0])
        before = np.array([400.0, 500.0, 600.0, np.nan, 500.0])
        f = validate.score(model, truth, before)
        self.assertEqual(f["n"], 3)
        r, rms, bias = f["model"]
        self.assertAlmostEqual(r, 1.0)
        self.assertAlmostEqual(rms, 10.0)
        self.assertAlmostEqual(bias, 10.0)
        self.assertEqual(f["persistence"][1:], (0.0, 0.0))
        self.assertAlmostEqual(f["mean"][1], np.std([400.0, 500.0, 600.0]))
        self.assertTrue(np.isnan(f["mean"][0]))
        self.assertNotIn("model", validate.score(model[:2], truth[:2], before[:2]))

    def test_shell_truth_interpolates_in_time_and_longitude_across_360(self):
        with tempfile.TemporaryDirectory() as d:
            for name, scale in (("s.txt", 1.0), ("n.txt", 0.01)):
                lines = ["# test maps"]
                for day, add in (("2000-07-01T03:00", 0.0), ("2000-07-02T03:00", 100.0)):
                    for lat in range(-90, 91, 90):
                        # 4 columns: longitudes 0, 90, 180, 270.
                        vals = [scale * (400.0 + add + lon + lat) for lon in (0, 90, 180, 270)]
                        lines.append("%s %d %s" % (day, lat, " ".join("%.3f" % v for v in vals)))
                write(os.path.join(d, name), "\n".join(lines) + "\n")
            shell = validate.ShellTruth(os.path.join(d, "s.txt"), os.path.join(d, "n.txt"))
            t0 = validate._seconds("2000-07-01T03:00")
            t = np.array([t0, t0 + 43200.0, t0, t0 - 3600.0])
            lon = np.array([45.0, 0.0, 315.0, 0.0])
            lat = np.array([0.0, 45.0, 0.0, 0.0])
            v = shell.sample("speed", t, lon, lat)
            self.assertAlmostEqual(v[0], 445.0)
            self.assertAlmostEqual(v[1], 400.0 + 50.0 + 45.0)
            # Between 270 and 360 (= 0): halfway from 670 to 400.
            self.assertAlmostEqual(v[2], 535.0)
            self.assertTrue(np.isnan(v[3]))
            self.assertAlmostEqual(shell.sample("density", t[:1], lon[:1], lat[:1])[0], 4.45)

    def test_a_displaced_map_is_found_displaced(self):
        def truth_at(lon, lat):
            x = np.radians(lon)
            return 500.0 + 100.0 * np.sin(x) + 50.0 * np.sin(2 * x + 1.0) + lat
        lon = np.arange(0.0, 360.0, 10.0)
        lat = np.where(lon < 180, 10.0, -10.0)
        model = [truth_at(a - 40.0, b) for a, b in zip(lon, lat)]
        shift, r_best, r_zero = validate.best_shift(model, lon, lat, truth_at)
        self.assertEqual(shift, -40)
        self.assertAlmostEqual(r_best, 1.0)
        self.assertLess(r_zero, 0.9)
        self.assertEqual(validate.best_shift(model, lon, lat,
                                             lambda a, b: truth_at(a - 40.0, b))[0], 0)

    def test_blind_check_names_the_missed_figure(self):
        rows = [{"place": "1 AU shell", "kind": "|lat|<=30", "quantity": "speed",
                 "model": (0.2, 150.0, -120.0)}]
        saved = dict(validate.BLIND_THRESHOLDS)
        try:
            validate.BLIND_THRESHOLDS.clear()
            validate.BLIND_THRESHOLDS[("1 AU shell", "|lat|<=30", "speed", "r")] = (">=", 0.3)
            validate.BLIND_THRESHOLDS[("1 AU shell", "|lat|<=30", "speed", "bias")] = (">=", -150.0)
            self.assertEqual(validate.check_blind(rows),
                             ["1 AU shell |lat|<=30 speed: r 0.200, limit >= 0.300"])
            validate.BLIND_THRESHOLDS[("venus", "filled", "speed", "r")] = (">=", 0.0)
            self.assertIn("venus filled speed: no figures", validate.check_blind(rows))
        finally:
            validate.BLIND_THRESHOLDS.clear()
            validate.BLIND_THRESHOLDS.update(saved)


if __name__ == "__main__":
    unittest.main()
