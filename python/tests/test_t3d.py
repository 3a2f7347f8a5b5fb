import datetime
import math
import os
import tempfile
import unittest

import numpy as np

import fixtures
from helvox import t3d


class ReadT3DTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_header_values(self):
        f = t3d.read_t3d(fixtures.write_t3d(self.dir))
        expected = {
            "header_version": "T3D_header, v1.04 FOR",
            "prefix": "nv3f",
            "universal_time": "2000:177:09:36:00.000",
            "universal_datetime": datetime.datetime(2000, 6, 25, 9, 36),
            "carrington_offset": 1757,
            "carrington_time": 207.6,
            "carrington_array_limits": (206.1, 209.1),
            "carrington_roi_limits": (207.1, 208.1),
            "carrington_start_time": 160.5,
            "carrington_time_resolution": 1.522727,
            "carrington_forecast_time": 0.0,
            "latitude_range": (-90.0, 90.0),
            "radial_reference": 0.9,
            "radial_resolution": 0.15,
            "power_density_dependence": (0.5, 0.35),
            "power_radial_dependence": (0.0, 0.0),
            "density_at_1au": 7.0,
            "spatial_filters_smoothing": (13.0, 13.0),
            "spatial_filters_filling": (12.5, 12.0),
            "temporal_filters": (0.5, 0.75),
            "clip_longitude": 90.0,
            "dimensions": (3, 2, 2, 44),
            "nlng": 3,
            "nlat": 2,
            "nrad": 2,
            "ntim": 44,
            "iteration": (19, 18),
            "time_index": (44, 44),
            "velocity_los": 512,
            "glevel_los": 498,
            "velocity_los_segments": 40,
            "glevel_los_segments": 40,
            "velocity_los_resolution": 0.05,
            "glevel_los_resolution": 0.05,
            "velocity_segments_per_bin": 1.5,
            "density_segments_per_bin": 1.5,
            "scaling_constants": (0.0, 0.0, 0.0, 0.0),
            "radial_normalization_powers": (0.0, 2.0),
            "rotation_counter": 0,
        }
        self.assertEqual(f.header, expected)
        self.assertEqual(f.created, "nv3f1964.6000_00003 created on 2024/05/06 10:11:12")
        self.assertEqual(f.bad_flag, -9999.999)
        self.assertEqual(f.data_line, fixtures.DATA_LINE)
        self.assertEqual(f.surface_line, fixtures.DATA_LINE + " at source surface")
        self.assertAlmostEqual(f.time, 1964.6, places=9)

    def test_arrays_orientation_and_bad_values(self):
        f = t3d.read_t3d(fixtures.write_t3d(self.dir))
        n = (fixtures.NRAD, fixtures.NLAT, fixtures.NLNG)
        self.assertEqual(f.V3D.shape, n)
        self.assertEqual(f.D3D.shape, n)
        self.assertEqual(f.VM.shape, n[1:])
        self.assertEqual(f.DM.shape, n[1:])
        for l in range(1, fixtures.NRAD + 1):
            for j in range(1, fixtures.NLAT + 1):
                for i in range(1, fixtures.NLNG + 1):
                    for arr, func, bad in (
                        (f.V3D, fixtures.v3d, fixtures.V3D_BAD),
                        (f.D3D, fixtures.d3d, fixtures.D3D_BAD),
                    ):
                        got = arr[l - 1, j - 1, i - 1]
                        if (i, j, l) in bad:
                            self.assertTrue(math.isnan(got), (i, j, l))
                        else:
                            self.assertAlmostEqual(got, func(i, j, l), places=4)
        for j in range(1, fixtures.NLAT + 1):
            for i in range(1, fixtures.NLNG + 1):
                if (i, j) in fixtures.VM_BAD:
                    self.assertTrue(math.isnan(f.VM[j - 1, i - 1]))
                else:
                    self.assertEqual(f.VM[j - 1, i - 1], fixtures.vm(i, j))
                self.assertAlmostEqual(f.DM[j - 1, i - 1], fixtures.dm(i, j), places=4)
        self.assertEqual(int(np.isnan(f.V3D).sum() + np.isnan(f.D3D).sum()), 2)

    def test_grid_column_one_is_the_array_end(self):
        f = t3d.read_t3d(fixtures.write_t3d(self.dir))
        np.testing.assert_allclose(f.xc, [209.1, 207.6, 206.1])
        np.testing.assert_allclose(f.carrington, [1966.1, 1964.6, 1963.1])
        # Carrington variable = rotation + 1 - longitude/360.
        np.testing.assert_allclose(f.longitude, [324.0, 144.0, 324.0], atol=1e-9)
        np.testing.assert_allclose(f.latitude, [-90.0, 90.0])
        np.testing.assert_allclose(f.radius, [0.9, 1.05])
        self.assertEqual(f.level_nearest(1.0), 1)
        self.assertEqual(f.level_nearest(0.0), 0)
        np.testing.assert_allclose(f.density(), f.D3D / np.array([0.81, 1.1025])[:, None, None])

    def test_file_without_source_surface_block(self):
        f = t3d.read_t3d(fixtures.write_t3d(self.dir, surface=False))
        self.assertIsNone(f.VM)
        self.assertIsNone(f.DM)
        self.assertAlmostEqual(f.D3D[1, 1, 2], fixtures.d3d(3, 2, 2), places=4)

    def test_damaged_files_are_refused(self):
        lines = fixtures.t3d_lines()
        header_at = 2
        cases = {
            "truncated": lines[:-1],
            "short line": lines[:-1] + [lines[-1][:-1]],
            "missing label": lines[: header_at + 20] + lines[header_at + 21 :],
            "bad number": [l.replace("Radial resolution (AU): 0.15", "Radial resolution (AU): x")
                           for l in lines],
            "not a 3D file": ["; x created on y", "; something else"] + lines[2:],
            "wrong first header line": lines[:2] + ["; T3D_header, v2"] + lines[3:],
            "field without number": lines[:-1] + ["   abcdefg" + lines[-1][10:]],
        }
        for what, bad in cases.items():
            with self.subTest(what):
                path = fixtures.write(os.path.join(self.dir, "nv3d1964.6000"), bad)
                with self.assertRaises(ValueError):
                    t3d.read_t3d(path)

    def test_names(self):
        cases = [
            ("nv3f1964.6000_00003", ("nv3f", 1964.6, 3, None)),
            ("er1_1964.6000_00003_19", ("er1_", 1964.6, 3, 19)),
            ("nv3h2053.0000", ("nv3h", 2053.0, None, None)),
            ("Ea_1964.600", None),
            ("nv3x1964.6000", None),
        ]
        for name, want in cases:
            with self.subTest(name):
                got = t3d.parse_name(name)
                if want is None:
                    self.assertIsNone(got)
                else:
                    self.assertEqual(
                        (got["prefix"], got["time"], got["marker"], got["iteration"]), want
                    )


if __name__ == "__main__":
    unittest.main()
