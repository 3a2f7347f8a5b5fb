"""The benchmark's stage table: stages told apart by their markers, and the
side-by-side ratio of a baseline."""

import io
import unittest

from helvox import benchmark as bm


class StageTimes(unittest.TestCase):
    def test_a_stage_without_its_marker_is_counted_with_the_next(self):
        first, second, third = bm.MARKERS[0], bm.MARKERS[1], bm.MARKERS[2]
        rows = bm.stage_times({first: 1.0, third: 4.5}, 6.0)
        labels = [label for label, _ in rows]
        self.assertEqual(labels[0], bm.STAGES[0][0])
        self.assertEqual(labels[1], bm.STAGES[1][0] + " + " + bm.STAGES[2][0])
        self.assertEqual(labels[2], "end of the run")
        self.assertEqual([s for _, s in rows], [1.0, 3.5, 1.5])
        self.assertNotIn(second, [label for label, _ in rows])


class Report(unittest.TestCase):
    def series(self, name, totals, peaks):
        s = bm.Series(name)
        for t, p in zip(totals, peaks):
            s.add(t, {bm.MARKERS[0]: t / 4}, p, t * 1.5)
        return s

    def test_ratio_of_the_medians_and_both_peaks(self):
        base = self.series("old", [40.0, 44.0, 60.0], [230.0, 228.0, 229.0])
        base.name = "abc123"
        cur = self.series("new", [10.0, 11.0, 30.0], [200.0, 201.0, 199.0])
        out = io.StringIO()
        bm.report("data", 3, cur, base, out)
        text = out.getvalue()
        whole = [line for line in text.splitlines() if line.strip().startswith("whole run")][0]
        # baseline min/median/max, current min/median/max, 44/11 = 4x.
        self.assertEqual(whole.split()[2:], ["40.00", "44.00", "60.00", "10.00", "11.00", "30.00",
                                             "4.00x"])
        self.assertIn("baseline abc123", text)
        self.assertIn("peak resident memory: baseline 230 MiB, current 201 MiB", text)

    def test_without_a_baseline_no_ratio(self):
        out = io.StringIO()
        bm.report("data", 1, self.series("new", [12.0], [100.0]), None, out)
        self.assertNotIn("x\n", out.getvalue())
        self.assertIn("peak resident memory: 100 MiB", out.getvalue())


if __name__ == "__main__":
    unittest.main()
