import math
import os
import tempfile
import unittest

import numpy as np

import fixtures
from helvox import series


class ParameterFileTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def check_records(self, s):
        self.assertEqual(len(s), 4)
        r = s.records
        self.assertEqual(r.dtype.names, (
            "year", "doy", "hour", "distance", "latitude", "longitude", "density", "velocity"))
        for got, want in zip(r, fixtures.SERIES):
            for k, name in enumerate(r.dtype.names):
                if want[k] == -9999.999:
                    self.assertTrue(math.isnan(got[name]), name)
                else:
                    self.assertAlmostEqual(got[name], want[k], places=6)
        # The day of year starts again at 1 in the new year.
        np.testing.assert_allclose(s.day, [365.5, 365.75, 1.0, 1.25])
        self.assertEqual(
            [str(t) for t in s.time],
            ["1999-12-31T12:00:00", "1999-12-31T18:00:00", "2000-01-01T00:00:00",
             "2000-01-01T06:00:00"],
        )

    def test_series_from_the_maps(self):
        for name, body in (("Ea_1964.600", "Earth"), ("e3_1964.600", "Earth"),
                           ("Sa_1964.600", "STEREO A"), ("mx_2053.125", "MESSENGER")):
            with self.subTest(name):
                s = series.read_parameter_file(fixtures.write_series(self.dir, name))
                self.assertEqual(s.source, "maps")
                self.assertEqual(s.created, name + " created on 05-MAR-2008 14:07:09.00")
                self.assertEqual(s.code, name[:2])
                self.assertEqual(s.body, body)
                self.assertEqual(s.kind, "filled" if name[0].islower() else "holes")
                self.assertAlmostEqual(s.carrington, float(name[3:]))
                self.check_records(s)

    def test_series_from_the_3d_arrays(self):
        s = series.read_parameter_file(fixtures.write_series(self.dir, "E3_1964.600", True))
        self.assertEqual((s.source, s.kind, s.body), ("3d", "3d", "Earth"))
        self.check_records(s)

    def test_series_without_steps(self):
        path = fixtures.write(os.path.join(self.dir, "Ea_1964.600"),
                              ["; Ea_1964.600 created on 05-MAR-2008 14:07:09.00"])
        s = series.read_parameter_file(path)
        self.assertEqual(len(s), 0)
        self.assertEqual(len(s.time), 0)

    def test_damaged_record_is_refused(self):
        lines = fixtures.series_lines("Ea_1964.600", False)
        lines[2] = lines[2][:20] + "x" + lines[2][21:]
        path = fixtures.write(os.path.join(self.dir, "Ea_1964.600"), lines)
        with self.assertRaisesRegex(ValueError, "line 3"):
            series.read_parameter_file(path)

    def test_cut_or_foreign_lines_are_refused(self):
        lines = fixtures.series_lines("E3_1964.600", True)
        cases = [
            # A record cut inside its density field would read the rest as 0.
            ("cut record", lines[:-1] + [lines[-1][:40]], "line 6: record of 39 characters, expected 57"),
            ("foreign line", lines[:3] + ["2000-01-01 12:00 6.1 420"] + lines[4:], "line 4:"),
            ("foreign file", ["time,speed", "2000-01-01,420"], "line 1: not a parameter file"),
        ]
        for what, bad, message in cases:
            with self.subTest(what):
                path = fixtures.write(os.path.join(self.dir, "E3_1964.600"), bad)
                for reader in (series.read_parameter_file, series.read_series):
                    with self.assertRaises(ValueError) as cm:
                        reader(path)
                    self.assertTrue(str(cm.exception).startswith(path + " "), str(cm.exception))
                    self.assertIn(message, str(cm.exception))


class DataFrameTest(unittest.TestCase):
    def test_series_as_a_frame_and_as_csv(self):
        import pandas as pd

        with tempfile.TemporaryDirectory() as tmp:
            df = series.read_series(fixtures.write_series(tmp, "E3_1964.600", True))
            self.assertEqual(list(df.columns), ["distance", "latitude", "longitude", "density", "speed"])
            self.assertEqual(str(df.index.tz), "UTC")
            self.assertEqual(
                [t.isoformat() for t in df.index],
                ["1999-12-31T12:00:00+00:00", "1999-12-31T18:00:00+00:00",
                 "2000-01-01T00:00:00+00:00", "2000-01-01T06:00:00+00:00"],
            )
            want = pd.DataFrame(
                [r[3:] for r in fixtures.SERIES],
                columns=["distance", "latitude", "longitude", "density", "speed"],
                index=df.index,
            ).replace(-9999.999, np.nan)
            pd.testing.assert_frame_equal(df, want)
            self.assertEqual(df.attrs["units"]["speed"], "km/s")
            self.assertEqual(df.attrs["units"]["density"], "cm-3")
            self.assertEqual(df.attrs["units"]["distance"], "AU")
            self.assertEqual((df.attrs["body"], df.attrs["kind"]), ("Earth", "3d"))
            self.assertAlmostEqual(df.attrs["carrington"], 1964.6)

            csv = series.write_csv(df, os.path.join(tmp, "E3.csv"))
            back = pd.read_csv(csv, index_col="time", parse_dates=["time"])
            self.assertEqual(
                list(back.columns),
                ["distance [AU]", "latitude [deg]", "longitude [deg]", "density [cm-3]",
                 "speed [km/s]"],
            )
            back.columns = df.columns
            pd.testing.assert_frame_equal(back, df, check_freq=False, check_index_type=False)


if __name__ == "__main__":
    unittest.main()
