import datetime
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import fixtures
from helvox import browser, dialogue, report, series

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAN = float("nan")


class CutTest(unittest.TestCase):
    def test_ecliptic_between_rows_with_bad_values_kept_bad(self):
        # Two levels, rows at -30, -10, 10, 30, four columns.
        values = np.arange(2 * 4 * 4, dtype=float).reshape(2, 4, 4)
        values[1, 1, 2] = NAN
        lat = [-30.0, -10.0, 10.0, 30.0]
        xe = 100.0
        # Columns at Earth, a quarter turn east and west of it, and more than
        # half a turn away (left out).
        xc = [xe - 0.6, xe - 0.25, xe, xe + 0.25]
        theta, cut = report.ecliptic_cut(values, lat, xc, xe)
        np.testing.assert_allclose(theta, [-90.0, 0.0, 90.0])
        want = 0.5 * (values[:, 1, :] + values[:, 2, :])
        np.testing.assert_allclose(cut[0], want[0, [3, 2, 1]])
        self.assertEqual(cut[1, 0], want[1, 3])
        self.assertTrue(np.isnan(cut[1, 1]), "a bad neighbour row gives no value, not a number")
        self.assertEqual(cut[1, 2], want[1, 1])

    def test_ecliptic_row_at_zero_latitude_is_taken_as_it_is(self):
        values = np.array([[[1.0, 2.0], [NAN, 4.0], [5.0, 6.0]]])
        theta, cut = report.ecliptic_cut(values, [-45.0, 0.0, 45.0], [10.1, 10.0], 10.0)
        self.assertTrue(np.isnan(cut[0, 0]))
        self.assertEqual(cut[0, 1], 4.0)

    def test_fine_grid_wraps_round_the_anti_earth_line_and_keeps_holes(self):
        theta = np.array([-170.0, -10.0, 10.0, 170.0])
        r = np.array([0.5, 1.0])
        cut = np.array([[100.0, 300.0, 300.0, 200.0], [100.0, NAN, 300.0, 200.0]])
        t, rr, fine = report.ecliptic_grid(theta, r, cut, step=5.0, dr=0.25)
        self.assertEqual(fine.shape, (3, t.size))
        at = {float(v): k for k, v in enumerate(t)}
        # Across +-180 the values of -170 and 170 meet: half way at 180.
        self.assertAlmostEqual(fine[0, at[180.0]], 150.0)
        self.assertAlmostEqual(fine[0, at[-180.0]], 150.0)
        self.assertAlmostEqual(fine[0, at[0.0]], 300.0)
        # The hole at (1 AU, -10 deg) stays a hole on both sides of it, and
        # half way down to the level below; it does not spread further.
        self.assertTrue(np.isnan(fine[2, at[-5.0]]) and np.isnan(fine[2, at[-50.0]]))
        self.assertTrue(np.isnan(fine[1, at[-5.0]]))
        self.assertFalse(np.isnan(fine[0, at[-5.0]]))
        self.assertAlmostEqual(fine[2, at[10.0]], 300.0)

    def test_meridian_between_columns(self):
        values = np.array([[[1.0, 3.0, 7.0], [2.0, NAN, 6.0]]])  # (1 level, 2 rows, 3 columns)
        cut = report.meridional_cut(values, [5.0, 4.5, 4.0], 4.75)
        np.testing.assert_allclose(cut[0, 0], 2.0)
        self.assertTrue(np.isnan(cut[0, 1]))
        self.assertIsNone(report.meridional_cut(values, [5.0, 4.5, 4.0], 5.5))


class PositionTest(unittest.TestCase):
    def test_position_between_steps_and_across_360(self):
        with tempfile.TemporaryDirectory() as d:
            lines = ["; Ma_1964.600 created on 05-MAR-2008 14:07:09.00",
                     "%5d%4d%7.3f%7.3f%7.3f%9.3f%9.3f%9.3f" % (2000, 10, 0.0, 1.5, 1.0, 358.0, 3.0, 400.0),
                     "%5d%4d%7.3f%7.3f%7.3f%9.3f%9.3f%9.3f" % (2000, 10, 12.0, 1.6, 2.0, 6.0, 3.0, 400.0)]
            s = series.read_parameter_file(fixtures.write(os.path.join(d, "Ma_1964.600"), lines))
        dist, lat, lon = report.position_at(s, np.datetime64("2000-01-10T03:00"))
        self.assertAlmostEqual(dist, 1.525)
        self.assertAlmostEqual(lat, 1.25)
        self.assertAlmostEqual(lon, 0.0)
        self.assertIsNone(report.position_at(s, np.datetime64("2000-01-10T13:00")))


LOG = """\
%ForeignArg-I-Arg 1, ace=/x/acesw_????.hravg
      (This MJD is 06:30 UT 24JUN 2000 -- DOY 176.271)
%ReadVIPSn-I- obs, 4858 sources in 1964.1-1966.1
%HLVX2020-I-Info, Iteration 0
%FixModeltdn-I-Info, V convergence =  0.178, from last = 82.232%
-FixModeltdn-I-Info, Summed model to observed velocity ratio   1.011
-MkVMap-I-Info, V map convergence = 0.006993, from last =  99.301%
%FixModeltdn-I-Info, G convergence =  0.406, from last = 59.416%
%HLVX2020-W-NoInSitu, no usable in-situ density, 1 AU density kept at 5
%HLVX2020-I-Info, Iteration 1
%FixModeltdn-I-Info, V convergence =  0.088, from last = 50.202%
%Extract-E-NOUNIT, iGetLun unable to assign logical unit number
 There were       6 bad V sources removed.
 There are     1306 good in-situ velocities. 1'st DOY = 168.1 Final DOY = 222.5
 There are     1300 good in-situ densities. 1'st DOY = 168.1 Final DOY = 222.5
%HLVX2020-S-Stop, program successfully completed
"""


class LogTest(unittest.TestCase):
    def test_summary_figures(self):
        log = report.parse_log(LOG)
        self.assertEqual(log["passes"], 2)
        self.assertEqual(log["convergence"], {"V": [0.178, 0.088], "V map": [0.006993],
                                              "G": [0.406]})
        self.assertEqual(log["ratio"], {"velocity": [1.011]})
        self.assertEqual(log["insitu_hours"], {"velocities": 1306, "densities": 1300})
        self.assertEqual(log["removed"], {"V": 6})
        self.assertEqual(log["ips_observations"], 4858)
        self.assertEqual(log["now"], datetime.datetime(2000, 6, 24, 6, 30))
        self.assertEqual(log["warnings"], [
            "%HLVX2020-W-NoInSitu, no usable in-situ density, 1 AU density kept at 5",
            "%Extract-E-NOUNIT, iGetLun unable to assign logical unit number"])
        self.assertTrue(log["completed"])

    def test_log_of_a_run_that_did_not_end_well(self):
        log = report.parse_log(LOG.replace("program successfully completed", "stopped"))
        self.assertFalse(log["completed"])
        self.assertIsNone(report.parse_log("")["now"])


class ProgressTest(unittest.TestCase):
    def test_line_rewritten_in_place_and_ended_at_the_total(self):
        out = io.StringIO()
        p = report.Progress(out)
        p("frames", 1, 2)
        p("frames", 2, 2)
        p.end()
        self.assertEqual(out.getvalue(),
                         "\r" + "helvox.report: frames 1 of 2 [##########..........]  50%".ljust(78)
                         + "\r" + "helvox.report: frames 2 of 2 [####################] 100%".ljust(78)
                         + "\n")

    def test_silent_when_standard_error_is_not_a_terminal(self):
        err = io.StringIO()
        old, sys.stderr = sys.stderr, err
        try:
            p = report.Progress()
            p("frames", 1, 2)
            p.end()
        finally:
            sys.stderr = old
        self.assertEqual(err.getvalue(), "")


# A small run: nv3f files on a grid of 37 columns over two rotations, 6
# latitude rows and 16 levels out to 1.57 AU, the Earth's and Mars's series.
NLNG, NLAT, NRAD = 37, 6, 16
ICAR = 1757
R0, DR = 0.07, 0.1


def speed(xc, lat, r):
    # Two streams per rotation, fast towards the poles.
    return 450.0 + 150.0 * np.cos(4 * np.pi * xc) * np.cos(np.radians(lat)) + 2.0 * abs(lat) + 20 * r


def density_r2(xc, lat, r):
    return 6.0 + 3.0 * np.sin(2 * np.pi * xc) - 0.03 * abs(lat)


def t3d_header(xe, when, forecast=0.0):
    h = list(fixtures.HEADER)
    repl = {
        "Carrington forecast time:": "%.4f" % forecast,
        "Universal time:": when.strftime("%Y:%j:%H:%M:%S.000"),
        "Carrington time:": "%.4f" % xe,
        "Carrington limits of array (start/end):": "%.4f %.4f" % (xe - 1.0, xe + 1.0),
        "Carrington limits of region of interest (start/end):": "%.4f %.4f" % (xe - 0.5, xe + 0.5),
        "Radial reference distance (AU):": "%g" % R0,
        "Radial resolution (AU):": "%g" % DR,
        "Dimensions (nLng,nLat,nRad,nTim):": "%d %d %d 44" % (NLNG, NLAT, NRAD),
    }
    for k, line in enumerate(h):
        for label, value in repl.items():
            if line.startswith(label):
                h[k] = label + " " + value
    return h


def write_run(directory, times=3, hole=True, forecast=0.0):
    """nv3f files at TIMES output times a quarter day apart, Earth and Mars series."""
    start = datetime.datetime(2000, 6, 28, 0, 0)
    for n in range(times):
        when = start + datetime.timedelta(hours=6 * n)
        xe = 207.6 + n * 0.25 / 27.2753
        name = "nv3f%04d.%04d_00001" % (ICAR + int(xe), round((xe % 1) * 10000))
        xc = xe - 1.0 + 2.0 * (NLNG - np.arange(1, NLNG + 1)) / (NLNG - 1)
        lat = -90.0 + 180.0 * np.arange(NLAT) / (NLAT - 1)
        r = R0 + DR * np.arange(NRAD)
        X, L, RR = np.meshgrid(xc, lat, r, indexing="xy")  # (nlat, nlng, nrad)
        v = np.transpose(speed(X, L, RR), (2, 0, 1))
        d = np.transpose(density_r2(X, L, RR), (2, 0, 1))  # n r^2, as stored
        if hole:
            # No value in a block east of Earth at 0.5..1 AU, near the ecliptic.
            near = np.abs(xc - (xe - 0.15)) < 0.08
            v[4:10][:, 2:4][:, :, near] = np.nan
            d[4:10][:, 2:4][:, :, near] = np.nan
        lines = ["; %s created on 2024/05/06 10:11:12" % name, "; Bad value flag: " + fixtures.FLAG_TEXT]
        lines += ["; " + h for h in t3d_header(xe, when, forecast)] + ["; " + fixtures.DATA_LINE]
        for block in (v, d):
            for level in block:
                for row in level:
                    lines.append(fixtures._row(None if np.isnan(x) else x for x in row))
        lines.append("; " + fixtures.DATA_LINE + " at source surface")
        for block in (v[0], d[0]):
            for row in block:
                lines.append(fixtures._row(None if np.isnan(x) else x for x in row))
        fixtures.write(os.path.join(directory, name), lines)
    # Earth's Carrington longitude falls by 360/27.2753 degrees a day from
    # 144 (Carrington variable 207.6) at the start; Mars is 30 degrees east.
    for code, dist, lon0 in (("e3", 1.016, 144.0), ("Ma", 1.4, 174.0)):
        lines = ["; %s_1964.600 created on 05-MAR-2008 14:07:09.00" % code]
        for k in range(-8, 16):
            t = start + datetime.timedelta(hours=6 * k)
            lon = (lon0 - 360.0 / 27.2753 * k / 4.0) % 360.0
            vel = 420.0 + 30.0 * np.sin(k / 3.0) if k != 3 else -9999.999
            lines.append("%5d%4d%7.3f%7.3f%7.3f%9.3f%9.3f%9.3f" % (
                t.year, int(t.strftime("%j")), t.hour, dist, 2.0, lon, 5.5, vel))
        fixtures.write(os.path.join(directory, "%s_1964.600" % code), lines)
    fixtures.write(os.path.join(directory, "helvox.log"), LOG.replace(
        "      (This MJD is 06:30 UT 24JUN 2000 -- DOY 176.271)\n", "").splitlines())


def image_sources(index):
    with open(index, encoding="utf-8") as f:
        return re.findall(r'<img src="([^"]+)"', f.read())


def grey_pixels(png):
    from PIL import Image

    with Image.open(png) as im:
        a = np.asarray(im.convert("RGB")).astype(int)
    grey = tuple(int(report.BAD_COLOUR[k:k + 2], 16) for k in (1, 3, 5))
    return int(np.all(a == grey, axis=2).sum())


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.rundir = os.path.join(cls.tmp.name, "run")
        os.mkdir(cls.rundir)
        write_run(cls.rundir)
        cls.index = report.make_report(cls.rundir, os.path.join(cls.rundir, "report"))
        with open(cls.index, encoding="utf-8") as f:
            cls.text = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_page_names_the_rotation_and_every_image_exists(self):
        self.assertIn("<title>helvox report: Carrington rotation 1964.600</title>", self.text)
        self.assertNotRegex(self.text, r"(src|href)=\"(https?:)?//",
                            "the page must open without network")
        srcs = image_sources(self.index)
        for src in srcs:
            self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(self.index), src)), src)
        names = " ".join(srcs)
        for part in ("_ecliptic.png", "_meridional.png", "_source_surface.png", "_1au.png",
                     "series_Earth.png", "series_Mars.png", "ecliptic_animation.png",
                     "convergence.png"):
            self.assertIn(part, names)
        # The animation holds one frame per output time.
        from PIL import Image

        with Image.open(os.path.join(self.rundir, "report", "ecliptic_animation.png")) as im:
            self.assertEqual(getattr(im, "n_frames", 1), 3)

    def test_summary_from_the_products_and_the_log(self):
        for text in ("Mode</th><td>rotation (not a forecast)",
                     "Lines of sight</th><td>512 velocity, 498 g-level",
                     "Output times</th><td>2000-06-28 00:00 to 2000-06-28 12:00 UT, 3 nv3f files",
                     "In-situ hours used</th><td>1300 densities, 1306 velocities",
                     "V convergence</th><td>0.088 in the last pass (first 0.178)",
                     "%Extract-E-NOUNIT", "program successfully completed"):
            self.assertIn(text, self.text)
        # Mars is east of Earth by 30 degrees at the snapshot's time, 1.4 AU out.
        self.assertIn("Mars 1.40 AU, +30 deg", self.text)

    def test_cells_without_value_are_grey_not_zero(self):
        with tempfile.TemporaryDirectory() as d:
            grey = {}
            for hole in (False, True):
                run = os.path.join(d, str(hole))
                os.mkdir(run)
                write_run(run, times=1, hole=hole)
                name = [n for n in os.listdir(run) if n.startswith("nv3f")][0]
                f = report.t3d_mod.read_t3d(os.path.join(run, name))
                png = report.figure_ecliptic(f, [], 1.5, os.path.join(d, "%s.png" % hole))
                grey[hole] = grey_pixels(png)
        self.assertGreater(grey[True], grey[False] + 500)

    def test_forecast_mode_shows_the_time_nearest_now(self):
        # "Now" from the log's line, or from the files' forecast time when no
        # log says it.
        now_line = LOG.replace("06:30 UT 24JUN 2000 -- DOY 176.271", "06:00 UT 28JUN 2000 -- DOY 180.250")
        for forecast, log, mode in (
            (0.0, now_line, "forecast; now = 2000-06-28 06:00 UT"),
            # The file's Carrington time has 4 decimals: now lies within 4 minutes.
            (1964.6092, None, "forecast; now = 2000-06-28 06:01 UT"),
        ):
            with tempfile.TemporaryDirectory() as d:
                write_run(d, times=3, forecast=forecast)
                os.remove(os.path.join(d, "helvox.log"))
                if log:
                    with open(os.path.join(d, "helvox.log"), "w") as f:
                        f.write(log)
                index = report.make_report(d, os.path.join(d, "report"), frames=1)
                with open(index, encoding="utf-8") as f:
                    text = f.read()
            self.assertIn(mode, text)
            # The snapshot is the output time nearest now: the second of the three.
            self.assertRegex(text, r'<img src="chosen_nv3f1964\.6092_00001_ecliptic\.png"')
            self.assertIn("The shaded part lies after the forecast time", text)

    def test_command_line(self):
        out = os.path.join(self.tmp.name, "empty")
        os.mkdir(out)
        env = dict(os.environ, PYTHONPATH=PYTHON_DIR)
        done = subprocess.run([sys.executable, "-m", "helvox.report", out], env=env,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("no 3D reconstruction file and no series file", done.stderr)
        done = subprocess.run([sys.executable, "-m", "helvox.report", os.path.join(out, "none")],
                              env=env, capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr.strip()),
                         (1, "helvox.report: %s is not a directory" % os.path.join(out, "none")))

    def test_page_as_a_person_sees_it(self):
        check_in_browser(self, self.index, "Carrington rotation 1964.600",
                         os.path.join(self.tmp.name, "screenshot.png"))


def check_in_browser(test, index, rotation_text, screenshot):
    """Renders INDEX in headless Chromium: the screenshot is not blank, every
    image of the page loaded, and the page names the rotation."""
    exe = browser.find_browser()
    if exe is None:
        test.skipTest("no Chromium browser installed (scripts/install-deps.sh installs it): "
                      "the page was not checked in a browser")
    from PIL import Image

    done = browser.screenshot(exe, index, screenshot, 1280, 2000)
    test.assertEqual(done.returncode, 0, done.stderr[-500:])
    with Image.open(screenshot) as im:
        a = np.asarray(im.convert("L"), dtype=float)
    test.assertEqual(a.shape, (2000, 1280))
    test.assertGreater(a.std(), 20.0, "the screenshot is blank")
    dom = browser.dump_dom(exe, index)
    check = re.search(r'<p id="image-check" data-loaded="(\d+)" data-failed="(\d+)">([^<]*)</p>', dom)
    test.assertIsNotNone(check, "the page's image check did not run")
    test.assertEqual(int(check.group(2)), 0, check.group(3))
    test.assertEqual(int(check.group(1)), len(image_sources(index)))
    test.assertGreaterEqual(int(check.group(1)), 6)
    test.assertIn(rotation_text, re.sub(r"<[^>]+>", " ", dom))


@unittest.skipUnless(os.environ.get("HELVOX_BINARY") and os.environ.get("HELVOX_SYNTH"),
                     "HELVOX_BINARY and HELVOX_SYNTH name no program: the report of a real run "
                     "is not made")
class ProgramReportTest(unittest.TestCase):
    """A short synthetic period reconstructed by the program, and its report."""

    def test_report_of_a_run(self):
        helvox = os.environ["HELVOX_BINARY"]
        synth = os.environ["HELVOX_SYNTH"]
        with tempfile.TemporaryDirectory() as d:
            data = os.path.join(d, "data")
            out = os.path.join(d, "out")
            os.mkdir(out)
            done = subprocess.run([synth, "--dates", "2000-06-20", "2000-08-10", "--out", data],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            env = {k: v for k, v in os.environ.items() if k not in ("DAT", "CAM")}
            env["DAT"] = data
            cmd = [helvox, dialogue.entry("ace", os.path.join(data, "insitu", "acesw_????.hravg"))]
            answers = dialogue.answers_for(cmd, out, env, [
                ("Number of iterations?", "2"),
                ("Output three D error files", "no"),
                ("Output 3D mostly filled files?", "yes"),
                ("Output 3D high resolution files?", "no"),
            ])
            with open(os.path.join(out, "helvox.log"), "w") as log:
                status = subprocess.run(cmd, cwd=out, env=env, stdout=log, stderr=subprocess.PIPE,
                                        input="".join(a + "\n" for a in answers) + "\n" * 1000,
                                        text=True)
            self.assertEqual(status.returncode, 1, "helvox did not end successfully")
            self.assertEqual(status.stderr, "", "progress must not reach a standard error "
                                                "that is no terminal")
            index = report.make_report(out, os.path.join(out, "report"))
            with open(index, encoding="utf-8") as f:
                text = f.read()
            self.assertIn("acesw_2000.hravg", text)
            self.assertIn("2 iterations, 3 passes", text)
            check_in_browser(self, index, "Carrington rotation 1964.600",
                             os.path.join(d, "screenshot.png"))


if __name__ == "__main__":
    unittest.main()
