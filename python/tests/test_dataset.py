import os
import tempfile
import unittest

import numpy as np

import fixtures
from helvox import dataset, open_dataset

NAME = "nv3f1964.6000_00003"


class FileDatasetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.ds = open_dataset(fixtures.write_t3d(cls.tmp.name, NAME))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_arrays_by_cell_with_flags_as_nan(self):
        ds = self.ds
        self.assertEqual(ds["speed"].dims, ("time", "radius", "latitude", "longitude"))
        self.assertEqual(ds["speed"].shape, (1, fixtures.NRAD, fixtures.NLAT, fixtures.NLNG))
        for i in range(1, fixtures.NLNG + 1):
            for j in range(1, fixtures.NLAT + 1):
                for l in range(1, fixtures.NRAD + 1):
                    v = float(ds["speed"][0, l - 1, j - 1, i - 1])
                    d = float(ds["normalized_density"][0, l - 1, j - 1, i - 1])
                    if (i, j, l) in fixtures.V3D_BAD:
                        self.assertTrue(np.isnan(v), (i, j, l))
                    else:
                        self.assertAlmostEqual(v, fixtures.v3d(i, j, l), places=4)
                    if (i, j, l) in fixtures.D3D_BAD:
                        self.assertTrue(np.isnan(d), (i, j, l))
                    else:
                        self.assertAlmostEqual(d, fixtures.d3d(i, j, l), places=4)
                        # Radial power 2 of the header: n = written / r^2.
                        r = 0.9 + 0.15 * (l - 1)
                        self.assertAlmostEqual(
                            float(ds["density"][0, l - 1, j - 1, i - 1]),
                            fixtures.d3d(i, j, l) / r**2,
                            places=6,
                        )
                ss = float(ds["source_surface_speed"][0, j - 1, i - 1])
                if (i, j) in fixtures.VM_BAD:
                    self.assertTrue(np.isnan(ss))
                else:
                    self.assertAlmostEqual(ss, fixtures.vm(i, j), places=4)
                self.assertAlmostEqual(
                    float(ds["source_surface_normalized_density"][0, j - 1, i - 1]),
                    fixtures.dm(i, j),
                    places=4,
                )

    def test_coordinates(self):
        ds = self.ds
        self.assertEqual(str(ds["time"].values[0]), "2000-06-25T09:36:00.000000000")
        self.assertAlmostEqual(float(ds["carrington"][0]), 1964.6, places=6)
        self.assertAlmostEqual(float(ds["roi_start"][0]), 1964.1, places=6)
        self.assertAlmostEqual(float(ds["roi_end"][0]), 1965.1, places=6)
        np.testing.assert_allclose(ds["radius"], [0.9, 1.05])
        np.testing.assert_allclose(ds["latitude"], [-90.0, 90.0])
        # Column 1 is the array's end, Carrington variable 1757 + 209.1; the
        # variable falls by 1.5 rotations a column, so the longitude grows by
        # 540 degrees: 1966.1 is longitude 324 (0.9 of a turn west of 0).
        np.testing.assert_allclose(ds["carrington_variable"], [1966.1, 1964.6, 1963.1])
        np.testing.assert_allclose(ds["longitude"], [324.0, 864.0, 1404.0])
        np.testing.assert_allclose(ds["longitude"] % 360, [324.0, 144.0, 324.0])
        self.assertEqual(ds["longitude"].attrs["units"], "degrees")
        self.assertEqual(ds["speed"].attrs["units"], "km/s")
        self.assertEqual(ds["density"].attrs["units"], "cm-3")
        self.assertEqual(list(ds["file"].values), [NAME])

    def test_header_as_attributes(self):
        a = self.ds.attrs
        self.assertEqual(a["prefix"], "nv3f")
        self.assertEqual(a["carrington_offset"], 1757)
        np.testing.assert_array_equal(a["dimensions"], [3, 2, 2, 44])
        np.testing.assert_array_equal(a["iteration"], [19, 18])
        self.assertEqual(a["density_at_1au"], 7.0)
        self.assertEqual(a["velocity_los"], 512)
        for value in a.values():
            self.assertIsInstance(value, (str, int, float, np.ndarray), value)

    def test_error_files_name_their_quantities(self):
        name = "er2_1964.6000_00003"
        header = [fixtures.HEADER[0], "File name prefix: er2_"] + fixtures.HEADER[2:]
        path = fixtures.write(
            os.path.join(self.tmp.name, name), fixtures.t3d_lines(name, header=header)
        )
        ds = open_dataset(path)
        self.assertEqual(
            sorted(ds.data_vars),
            ["density_weights", "source_surface_density_weights",
             "source_surface_velocity_weights", "velocity_weights"],
        )
        self.assertAlmostEqual(float(ds["velocity_weights"][0, 0, 0, 0]), fixtures.v3d(1, 1, 1), 4)

    def test_field_files_hold_the_two_field_components(self):
        name = "wsoo1964.6000_00003"
        header = [fixtures.HEADER[0], "File name prefix: wsoo"] + fixtures.HEADER[2:]
        lines = fixtures.t3d_lines(name, surface=False, header=header)
        lines[36] = "; Radial (r^2*B_r)/tangential (r*B_t) magnetic field"
        ds = open_dataset(fixtures.write(os.path.join(self.tmp.name, name), lines))
        self.assertEqual(sorted(ds.data_vars), ["radial_field", "tangential_field"])
        self.assertAlmostEqual(float(ds["tangential_field"][0, 1, 1, 2]), fixtures.d3d(3, 2, 2), 4)
        self.assertEqual(ds.attrs["data_line"], "Radial (r^2*B_r)/tangential (r*B_t) magnetic field")


class RunDirectoryTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, time, universal, header=None):
        h = list(header or fixtures.HEADER)
        h[2] = "Universal time: " + universal
        h[4] = "Carrington time: %.4f" % time
        return fixtures.write(os.path.join(self.dir, name), fixtures.t3d_lines(name, header=h))

    def test_times_of_one_kind_and_run_concatenated_in_order(self):
        self.write("nv3f1964.7000_00003", 207.7, "2000:180:00:00:00.000")
        self.write("nv3f1964.6000_00003", 207.6, "2000:177:09:36:00.000")
        self.write("nv3f1964.6500_00002", 207.65, "2000:178:00:00:00.000")  # an earlier run
        self.write("nv3d1964.6000_00003", 207.6, "2000:177:09:36:00.000")
        fixtures.write(os.path.join(self.dir, "notes.txt"), ["not a product"])
        ds = open_dataset(self.dir, kind="nv3f")
        self.assertEqual(ds.sizes["time"], 2)
        self.assertEqual(list(ds["file"].values), ["nv3f1964.6000_00003", "nv3f1964.7000_00003"])
        np.testing.assert_allclose(ds["carrington"], [1964.6, 1964.7])
        self.assertEqual(
            [str(t) for t in ds["time"].values.astype("datetime64[s]")],
            ["2000-06-25T09:36:00", "2000-06-28T00:00:00"],
        )
        self.assertAlmostEqual(float(ds["speed"][1, 1, 0, 2]), fixtures.v3d(3, 1, 2), places=4)
        earlier = open_dataset(self.dir, kind="nv3f", marker=2)
        self.assertEqual(list(earlier["file"].values), ["nv3f1964.6500_00002"])
        with self.assertRaisesRegex(ValueError, "nv3d, nv3f files: choose one kind"):
            open_dataset(self.dir)
        with self.assertRaisesRegex(ValueError, "no nv3o file"):
            open_dataset(self.dir, kind="nv3o")

    def test_files_of_another_grid_are_refused(self):
        self.write("nv3f1964.6000_00003", 207.6, "2000:177:09:36:00.000")
        h = list(fixtures.HEADER)
        h[5] = "Carrington limits of array (start/end): 206.2000 209.2000"
        other = self.write("nv3f1964.7000_00003", 207.7, "2000:180:00:00:00.000", h)
        with self.assertRaisesRegex(ValueError, "^%s: its carrington array limits differ" % other):
            open_dataset(self.dir, kind="nv3f")


class DamagedFileTest(unittest.TestCase):
    def test_refusals_name_the_file_and_line(self):
        lines = fixtures.t3d_lines(NAME)
        header_time = lines.index("; Universal time: 2000:177:09:36:00.000")
        cases = [
            ("cut after the volumes", lines[:45], "line 45: the file ends after the volumes"),
            ("cut after the first volume", lines[:41], "line 41: the arrays end after 4 lines"),
            ("last line cut short", lines[:-1] + [lines[-1][:25]], "line 50: 25 characters"),
            ("foreign text", ["SIMPLE  =                    T", "END"], "line 1: not a 3D file"),
            ("bad header value",
             lines[:header_time] + ["; Universal time: yesterday"] + lines[header_time + 1:],
             "line %d: header line 'Universal time:'" % (header_time + 1)),
            ("header cut", lines[:20], "line 21: header has 18 lines"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for what, text, message in cases:
                with self.subTest(what):
                    path = fixtures.write(os.path.join(tmp, NAME), text)
                    with self.assertRaises(ValueError) as cm:
                        open_dataset(path)
                    self.assertTrue(str(cm.exception).startswith(path + " "), str(cm.exception))
                    self.assertIn(message, str(cm.exception))

    def test_cut_compressed_file_is_refused(self):
        import gzip

        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, NAME + ".gz")
            with gzip.open(path, "wt") as f:
                f.write("\n".join(fixtures.t3d_lines(NAME)) + "\n")
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[: len(data) // 2])
            with self.assertRaisesRegex(ValueError, "^%s: damaged compressed file" % path):
                open_dataset(path)


if __name__ == "__main__":
    unittest.main()
