import io
import os
import tempfile
import unittest
from contextlib import redirect_stdout

from helvox import compare


class CompareTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.a = os.path.join(self.tmp.name, "a")
        self.b = os.path.join(self.tmp.name, "b")
        os.makedirs(self.a)
        os.makedirs(self.b)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, side, name, text):
        with open(os.path.join(side, name), "w") as f:
            f.write(text)

    def run_main(self, *extra):
        out = io.StringIO()
        with redirect_stdout(out):
            status = compare.main([self.a, self.b, *extra])
        return status, out.getvalue()

    def test_identical_files_pass_without_tolerance(self):
        for side in (self.a, self.b):
            self.write(side, "nv3h_1", "  1.0000  400.25 x\n")
        status, out = self.run_main()
        self.assertEqual(status, 0)
        self.assertIn("1 files compared: 1 byte-identical, 0 identical but for their clock stamps, 0 within", out)

    def test_last_digit_differences_pass_within_the_tolerance_and_are_named(self):
        # The clock stamp of the header never counts as a difference.
        self.write(self.a, "e3_1", "; e3_1 created on 13-DEC-2026 09:03:12.00\nEarth 400.001 1.5E+01\n")
        self.write(self.b, "e3_1", "; e3_1 created on 14-DEC-2026 10:00:00.00\nEarth 400.002 1.5E+01\n")
        status, out = self.run_main("--rtol", "1e-5")
        self.assertEqual(status, 0)
        self.assertIn("0 byte-identical, 0 identical but for their clock stamps, 1 within", out)
        self.assertIn("largest relative difference 2.5e-06 at e3_1:2: 400.001 against 400.002", out)
        status, out = self.run_main("--rtol", "1e-7")
        self.assertEqual(status, 1)
        self.assertIn("e3_1:2: 400.001 against 400.002 (relative 2.5e-06)", out)

    def test_files_that_differ_only_in_their_clock_stamps_are_named_so(self):
        self.write(self.a, "E3_1", "; E3_1 created on 13-DEC-2026 09:03:12.00\n 1 2\n")
        self.write(self.b, "E3_1", "; E3_1 created on 13-DEC-2026 10:26:41.00\n 1 2\n")
        status, out = self.run_main()
        self.assertEqual(status, 0)
        self.assertIn("0 byte-identical, 1 identical but for their clock stamps, 0 within", out)

    def test_words_lines_and_missing_files_fail(self):
        cases = [
            ("w", "Earth 1\n", "Venus 1\n", "w:1: 'Earth' against 'Venus'"),
            ("n", "1\n2\n", "1\n", "n: 3 lines against 2"),
        ]
        for name, ta, tb, _ in cases:
            self.write(self.a, name, ta)
            self.write(self.b, name, tb)
        self.write(self.a, "gone", "1\n")
        status, out = self.run_main("--rtol", "1")
        self.assertEqual(status, 1)
        for *_, why in cases:
            self.assertIn(why, out)
        self.assertIn("gone: only in", out)


if __name__ == "__main__":
    unittest.main()
