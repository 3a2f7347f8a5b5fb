import contextlib
import io
import os
import shutil
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import fixtures
from helvox import export, open_dataset


def run_main(argv):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        status = export.main(argv)
    return status, out.getvalue().splitlines(), err.getvalue()


def write_kind(directory, name, prefix, universal, time):
    h = list(fixtures.HEADER)
    h[1] = "File name prefix: " + prefix
    h[2] = "Universal time: " + universal
    h[4] = "Carrington time: %.4f" % time
    return fixtures.write(os.path.join(directory, name), fixtures.t3d_lines(name, header=h))


class ExportTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.run = os.path.join(self.tmp.name, "run")
        os.mkdir(self.run)
        write_kind(self.run, "nv3f1964.6000_00003", "nv3f", "2000:177:09:36:00.000", 207.6)
        write_kind(self.run, "nv3f1964.7000_00003", "nv3f", "2000:180:00:00:00.000", 207.7)
        write_kind(self.run, "er1_1964.6000_00003", "er1_", "2000:177:09:36:00.000", 207.6)
        fixtures.write_series(self.run, "E3_1964.600", with_columns=True)
        fixtures.write_series(self.run, "Ea_1964.600")

    def tearDown(self):
        self.tmp.cleanup()

    def test_netcdf_round_trip_one_group_per_kind(self):
        import netCDF4
        import xarray as xr

        nc = os.path.join(self.tmp.name, "out", "run.nc")
        status, out, err = run_main([self.run, "--netcdf", nc])
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, [nc])
        for kind in ("nv3f", "er1_"):
            with self.subTest(kind):
                want = open_dataset(self.run, kind=kind)
                with xr.open_dataset(nc, group=kind) as got:
                    self.assertEqual(set(got.variables), set(want.variables))
                    for name in want.variables:
                        np.testing.assert_array_equal(got[name].values, want[name].values, name)
                        self.assertEqual(got[name].dims, want[name].dims)
                        self.assertEqual(got[name].attrs.get("units"), want[name].attrs.get("units"))
                    self.assertEqual(got.attrs["Conventions"], "CF-1.8")
                    self.assertEqual(got.attrs["carrington_offset"], 1757)
        with netCDF4.Dataset(nc) as root:
            self.assertEqual(root.data_model, "NETCDF4")
            self.assertTrue(root["nv3f"]["speed"].filters()["zlib"])

    def test_netcdf_of_one_kind_in_the_root_group_read_by_ncdump(self):
        import xarray as xr

        nc = os.path.join(self.tmp.name, "nv3f.nc")
        status, _, err = run_main([self.run, "--kind", "nv3f", "--netcdf", nc])
        self.assertEqual((status, err), (0, ""))
        with xr.open_dataset(nc) as got:
            self.assertEqual(got["speed"].shape, (2, 2, 2, 3))
            self.assertTrue(np.isnan(got["speed"].values[0, 1, 0, 1]))  # the flagged cell
            self.assertEqual(float(got["speed"][1, 0, 1, 2]), 300.0 + 100 + 20 + 3 + 0.25)
            self.assertEqual(
                [str(t) for t in got["time"].values.astype("datetime64[s]")],
                ["2000-06-25T09:36:00", "2000-06-28T00:00:00"],
            )
        ncdump = shutil.which("ncdump")
        if ncdump is None:
            self.skipTest("ncdump is not installed (Debian: netcdf-bin)")
        text = subprocess.run([ncdump, "-h", nc], capture_output=True, text=True, check=True).stdout
        self.assertIn("double speed(time, radius, latitude, longitude) ;", text)
        self.assertIn('speed:units = "km/s" ;', text)
        self.assertIn(':Conventions = "CF-1.8" ;', text)
        self.assertIn("time = 2 ;", text)

    def test_fits_maps_of_one_rotation_with_carrington_coordinates(self):
        import astropy.units as u
        import sunpy.map

        # 7 columns a quarter rotation apart, Carrington variable 1964.6 down
        # to 1963.1; the region of interest (1963.35, 1964.35] holds columns
        # 2-5: 1964.35, 1964.1, 1963.85, 1963.6, i.e. Carrington longitudes
        # 234, 324, 54, 144 (the longitude grows as the variable falls).
        name = "nv3f1963.8500_00003"
        h = list(fixtures.HEADER)
        h[4] = "Carrington time: 206.8500"
        h[5] = "Carrington limits of array (start/end): 206.1000 207.6000"
        h[6] = "Carrington limits of region of interest (start/end): 206.3500 207.3500"
        h[20] = "Dimensions (nLng,nLat,nRad,nTim): 7 3 2 44"
        lines = ["; %s created on 2024/05/06 10:11:12" % name, "; Bad value flag: -9999.9990"]
        lines += ["; " + x for x in h] + ["; " + fixtures.DATA_LINE]

        def row(func, *rest):
            return "".join("%10.4f" % func(i, *rest) for i in range(1, 8))

        speed = lambda i, j, l: 300.0 + 100 * l + 10 * j + i
        density = lambda i, j, l: i + j / 10 + l / 100
        lines += [row(f, j, l) for f in (speed, density) for l in (1, 2) for j in (1, 2, 3)]
        lines.append("; " + fixtures.DATA_LINE + " at source surface")
        lines += [row(f, j, 1) for f in (speed, density) for j in (1, 2, 3)]
        run = os.path.join(self.tmp.name, "one")
        os.mkdir(run)
        fixtures.write(os.path.join(run, name), lines)

        fits_dir = os.path.join(self.tmp.name, "fits")
        status, out, err = run_main([run, "--fits", fits_dir])
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(
            [os.path.basename(p) for p in out],
            [name + s for s in ("_ss_speed.fits", "_ss_density.fits", "_1au_speed.fits",
                                "_1au_density.fits")],
        )
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            m = sunpy.map.Map(out[2])
            self.assertEqual(m.unit, u.km / u.s)
            self.assertEqual(m.date.isot, "2000-06-25T09:36:00.000")
            self.assertEqual(m.coordinate_frame.name, "heliographic_carrington")
            self.assertIsNotNone(m.observer_coordinate)
            self.assertEqual(m.data.shape, (3, 4))
            # Rows are latitudes -90, 0, 90; the level nearest 1 AU is level
            # 2 (1.05 AU).
            for x, y, lon, lat in ((0, 1, 234.0, 0.0), (1, 1, 324.0, 0.0), (2, 0.5, 54.0, -45.0),
                                   (3, 1.5, 144.0, 45.0), (2.5, 1, 99.0, 0.0)):
                c = m.pixel_to_world(x * u.pix, y * u.pix)
                self.assertAlmostEqual(c.lon.to_value(u.deg) % 360, lon, places=6)
                self.assertAlmostEqual(c.lat.to_value(u.deg), lat, places=6)
                if x == int(x) and y == int(y):
                    self.assertEqual(m.data[int(y), int(x)], speed(int(x) + 2, int(y) + 1, 2))
            ss = sunpy.map.Map(out[1])
            self.assertEqual(ss.unit, u.cm**-3)
            self.assertAlmostEqual(ss.data[2, 0], density(2, 3, 1), places=4)

    def test_csv_series_and_failures(self):
        csv_dir = os.path.join(self.tmp.name, "csv")
        status, out, err = run_main([self.run, "--csv", csv_dir])
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, [os.path.join(csv_dir, n) for n in ("E3_1964.600.csv", "Ea_1964.600.csv")])
        with open(out[0]) as f:
            self.assertEqual(f.readline().strip(), "time,distance [AU],latitude [deg],"
                             "longitude [deg],density [cm-3],speed [km/s]")
            self.assertEqual(f.readline().strip(), "1999-12-31T12:00:00Z,0.983,-3.010,120.500,6.125,420.000")

        broken = fixtures.write(os.path.join(self.run, "Ea_1964.600"),
                                fixtures.series_lines("Ea_1964.600", False)[:-1] + [" 2000   1"])
        status, out, err = run_main([self.run, "--csv", csv_dir])
        self.assertEqual(status, 1)
        self.assertIn("helvox.export: %s line 5: record of 9 characters" % broken, err)
        self.assertEqual(out, [os.path.join(csv_dir, "E3_1964.600.csv")])

        self.assertEqual(run_main([self.run])[0], 2)
        status, _, err = run_main([os.path.join(self.tmp.name, "none"), "--csv", csv_dir])
        self.assertEqual(status, 1)
        self.assertIn("is not a directory", err)


if __name__ == "__main__":
    unittest.main()
