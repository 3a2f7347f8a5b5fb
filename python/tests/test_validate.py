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


if __name__ == "__main__":
    unittest.main()
