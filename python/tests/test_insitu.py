import os
import tempfile
import unittest

import numpy as np

import fixtures
from helvox import insitu


class InSituTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name, lines):
        return fixtures.write(os.path.join(self.dir, name), lines)

    def test_ace_level0(self):
        lines = [
            fixtures.ace_line(2000, 6, 25, 0, 7.5, 450.0),
            fixtures.ace_line(2000, 6, 25, 1, 7.4, 99.9),  # below 100 km/s: a gap
            "ACE SWEPAM hourly averages",
            fixtures.ace_line(2000, 6, 25, 2, 7.3, 1500.0),
            fixtures.ace_line(2000, 6, 25, 3, -9999.9, -9999.9),
        ]
        self.assertEqual(lines[0], "2000  6 25   0" + " " * 23 + "        7.5      450.0")
        a = insitu.read_ace_level0(self.path("acesw_2000.hravg", lines))
        self.assertEqual(a.source, "ACE")
        self.assertEqual([str(t) for t in a.time], ["2000-06-25T00:00:00", "2000-06-25T02:00:00"])
        np.testing.assert_array_equal(a.speed, [450.0, 1500.0])
        np.testing.assert_array_equal(a.density, [7.5, 7.3])
        self.assertEqual(a.skipped, 3)

    def test_truth_forms(self):
        cases = {
            "named columns, day of year": (
                ["# doy carrington speed density", "177.0 1964.61 410.5 6.5",
                 "177.041667 1964.6115 412 6.25"], 2000),
            "no header, day of year": (["177.0 1964.61 410.5 6.5",
                                        "177.041667 1964.6115 412 6.25"], 2000),
            "reordered names with units": (
                ["# density(cm^-3) speed(km/s) time carrington", "6.5 410.5 177.0 1964.61",
                 "6.25 412 177.041667 1964.6115"], 2000),
            "year column": (["# year doy xc v n", "2000 177.0 1964.61 410.5 6.5",
                             "2000 177.041667 1964.6115 412 6.25"], None),
            "date and clock": (["# date time carrington speed density",
                                "2000-06-25 00:00 1964.61 410.5 6.5",
                                "2000-06-25 01:00:00 1964.6115 412 6.25"], None),
            "iso dates": (["2000-06-25T00:00:00 1964.61 410.5 6.5",
                           "2000/06/25T01:00 1964.6115 412 6.25"], None),
        }
        for what, (lines, year) in cases.items():
            with self.subTest(what):
                t = insitu.read_truth(self.path("truth.txt", lines), year)
                self.assertEqual([str(x) for x in t.time],
                                 ["2000-06-25T00:00:00", "2000-06-25T01:00:00"])
                np.testing.assert_allclose(t.speed, [410.5, 412.0])
                np.testing.assert_allclose(t.density, [6.5, 6.25])
                if what != "iso dates":
                    np.testing.assert_allclose(t.carrington, [1964.61, 1964.6115])

    def test_truth_days_of_year_run_over_new_year(self):
        t = insitu.read_truth(self.path("t.txt", ["365.5 1 400 5", "366.5 1 400 5",
                                                  "1.5 1 400 5"]), 1999)
        self.assertEqual([str(x) for x in t.time], ["1999-12-31T12:00:00", "2000-01-01T12:00:00",
                                                   "2000-01-01T12:00:00"])

    def test_truth_errors(self):
        cases = {
            "no year": (["177.0 1964.61 410.5 6.5"], None),
            "ragged": (["177.0 1964.61 410.5 6.5", "177.0 1964.61 410.5"], 2000),
            "no speed column": (["# time carrington temperature density", "1 2 3 4"], 2000),
            "no data": (["# doy xc v n"], 2000),
        }
        for what, (lines, year) in cases.items():
            with self.subTest(what):
                with self.assertRaises(ValueError):
                    insitu.read_truth(self.path("t.txt", lines), year)


if __name__ == "__main__":
    unittest.main()
