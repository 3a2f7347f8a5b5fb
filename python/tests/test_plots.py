import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

import fixtures
from helvox import plots

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_main(argv):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = plots.main(argv)
    return status, out.getvalue().splitlines(), err.getvalue()


class PlotCommandTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.tmp.name, "run")
        self.png = os.path.join(self.tmp.name, "png")
        os.mkdir(self.out)

    def tearDown(self):
        self.tmp.cleanup()

    def assertPng(self, path):
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), PNG_SIGNATURE, path)

    def make_run(self):
        older = fixtures.write_t3d(self.out, "nv3f1964.5000_00003")
        os.utime(older, (1_000_000, 1_000_000))
        fixtures.write_t3d(self.out, "nv3f1964.6000_00003")
        fixtures.write_t3d(self.out, "er1_1964.6000_00003", surface=False)
        fixtures.write_series(self.out, "Ea_1964.600")
        fixtures.write_series(self.out, "E3_1964.600", with_columns=True)
        fixtures.write(os.path.join(self.out, "notes.txt"), ["not a product"])
        ace = fixtures.write(
            os.path.join(self.tmp.name, "acesw_1999.hravg"),
            [fixtures.ace_line(1999, 12, 31, h, 6.0 + h / 10, 400.0 + h) for h in range(24)],
        )
        truth = fixtures.write(
            os.path.join(self.tmp.name, "truth.txt"),
            ["# doy carrington speed density"]
            + ["%.6f 1964.6 %.1f %.2f" % (365 + h / 24, 410 + h, 6.5) for h in range(24)],
        )
        return ace, truth

    def test_writes_the_plots_of_the_newest_products(self):
        ace, truth = self.make_run()
        status, lines, err = run_main(
            [self.out, "--insitu", ace, "--truth", truth, "--plots", self.png]
        )
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "")
        written = [os.path.join(self.png, n) for n in (
            "nv3f1964.6000_00003_source_surface.png",
            "nv3f1964.6000_00003_1au.png",
            "er1_1964.6000_00003_1au.png",
            "Ea_1964.600_series.png",
            "E3_1964.600_series.png",
        )]
        self.assertEqual([l for l in lines if l.endswith(".png")], written)
        for path in written:
            self.assertPng(path)
        self.assertEqual(sorted(os.listdir(self.png)), sorted(os.path.basename(p) for p in written))
        o = self.out
        self.assertIn("no nv3d file in %s: skipped" % o, lines)
        self.assertIn("%s has no source-surface maps: no source-surface plot"
                      % os.path.join(o, "er1_1964.6000_00003"), lines)
        self.assertIn("no Earth series from the filled maps (e3_ file) in %s: skipped" % o, lines)

    def test_unreadable_product_fails_after_the_others(self):
        broken = os.path.join(self.out, "nv3d1964.6000_00003")
        fixtures.write(broken, fixtures.t3d_lines("nv3d1964.6000_00003")[:-1])
        fixtures.write_series(self.out, "Ea_1964.600")
        status, out, err = run_main([self.out, "--plots", self.png])
        self.assertEqual(status, 1)
        self.assertEqual(
            err,
            "helvox.plots: %s line 49: the arrays end after 11 lines, expected 12 (volumes and "
            "source-surface maps) or 8\n" % broken,
        )
        png = os.path.join(self.png, "Ea_1964.600_series.png")
        self.assertEqual([l for l in out if l.endswith(".png")], [png])
        self.assertPng(png)

    def test_refuses_missing_directories_and_wrong_command_lines(self):
        absent = os.path.join(self.tmp.name, "absent")
        status, out, err = run_main([absent, "--plots", self.png])
        self.assertEqual((status, out, err),
                         (1, [], "helvox.plots: %s is not a directory\n" % absent))
        with contextlib.redirect_stderr(io.StringIO()):
            with self.assertRaises(SystemExit) as e:
                plots.main([self.out])  # --plots is required
        self.assertEqual(e.exception.code, 2)
        self.assertFalse(os.path.exists(self.png))

    def test_command_line_entry(self):
        env = dict(os.environ, PYTHONPATH=PYTHON_DIR)

        def run(outdir):
            return subprocess.run(
                [sys.executable, "-m", "helvox.plots", outdir, "--plots", self.png],
                capture_output=True, text=True, env=env, cwd=self.tmp.name,
            )

        p = run(self.out)  # an empty directory
        self.assertEqual((p.returncode, p.stdout, p.stderr),
                         (1, "", "helvox.plots: no helvox product found in %s\n" % self.out))
        self.assertFalse(os.path.exists(self.png))
        fixtures.write_series(self.out, "e3_1964.600")
        p = run(self.out)
        self.assertEqual(p.returncode, 0, p.stderr)
        png = os.path.join(self.png, "e3_1964.600_series.png")
        self.assertEqual([l for l in p.stdout.splitlines() if l.endswith(".png")], [png])
        self.assertPng(png)


if __name__ == "__main__":
    unittest.main()
