"""The answering and the end-of-run judgement of workflow/scripts/run_helvox.py."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "python"))

import run_helvox  # noqa: E402

# A dialogue whose questions depend on earlier answers, as helvox's do: the
# offset is asked in forecast mode only, and the 1/r question once per 3D
# kind that is wanted. It echoes what it was given after the dialogue.
FAKE = r'''
import sys
def ask(q, default):
    sys.stdout.write("%s  < %s >\n" % (q, default))
    sys.stdout.flush()
    a = sys.stdin.readline().strip()
    return a or default
got = []
got.append(ask("Forecast mode? (YES/NO)", "NO"))
if got[-1].lower().startswith("y"):
    got.append(ask("Offset between local computer time and UT (hours)?", "7"))
got.append(ask("Number of iterations?", "18"))
got.append(ask("Carrington rotation (0 = STOP)", "1964.6"))
for kind in ("with holes", "mostly filled"):
    got.append(ask("Output 3D files %s? (YES/NO)" % kind, "NO"))
    if got[-1].lower().startswith("y"):
        got.append(ask("Remove a further 1/r beyond 1 AU? (YES/NO)", "NO"))
print(" After MkTimes IYRBV")
print("GOT " + "|".join(got))
'''


class ResolveTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.fake = os.path.join(self.tmp.name, "fake.py")
        with open(self.fake, "w") as f:
            f.write(FAKE)
        self.cmd = [sys.executable, self.fake]

    def tearDown(self):
        self.tmp.cleanup()

    def answers(self, keyed):
        return run_helvox.resolve(self.cmd, self.tmp.name, dict(os.environ), keyed)

    def test_answers_in_any_order_reach_their_questions(self):
        keyed = [("Remove a further 1/r", "yes"), ("Output 3D files mostly filled", "yes"),
                 ("Remove a further 1/r", "no"), ("Output 3D files with holes", "yes"),
                 ("Number of iterations?", "2")]
        keyed += run_helvox.period_answers("CR1965.6", keyed)
        self.assertEqual(self.answers(keyed), ["", "2", "1965.6", "yes", "yes", "yes", "no"])

    def test_a_forecast_answers_the_mode_the_offset_and_the_day(self):
        keyed = run_helvox.period_answers("MJD51812.25", [])
        self.assertEqual([q for q, _ in keyed][0], "Forecast mode?")
        self.assertEqual(keyed[-1], ("Modified Julian Day (0 = STOP)", "51812.25"))
        # The fake asks a rotation, not a day: the day's question is reported as not asked.
        with self.assertRaisesRegex(ValueError, r'not asked: "Modified Julian Day \(0 = STOP\)"'):
            self.answers(keyed)
        given = run_helvox.period_answers("MJD51812.25", [("Offset between local computer time", "3")])
        self.assertNotIn("Offset between local computer time and UT", [q for q, _ in given])

    def test_the_period_is_the_workflow_s_own(self):
        for bad in ("1964.6", "CR", "CR1964.6.1", "mjd5"):
            with self.assertRaises(ValueError):
                run_helvox.period_answers(bad, [])
        with self.assertRaisesRegex(ValueError, "the workflow chooses the period"):
            run_helvox.period_answers("CR1964.6", [("Carrington rotation", "1970")])


class AnswersFileTest(unittest.TestCase):
    def test_mapping_and_pairs_with_yaml_booleans(self):
        with tempfile.TemporaryDirectory() as d:
            p = os.path.join(d, "a.yaml")
            with open(p, "w") as f:
                f.write("Number of iterations?: 4\nOutput 3D high resolution files?: no\n"
                        "'Deconvolve: velocity, G-level, both?': 3\n")
            self.assertEqual(run_helvox.read_answers(p), [
                ("Number of iterations?", "4"), ("Output 3D high resolution files?", "no"),
                ("Deconvolve: velocity, G-level, both?", "3")])
            with open(p, "w") as f:
                f.write("- [Remove a further 1/r, yes]\n- [Remove a further 1/r, no]\n")
            self.assertEqual(run_helvox.read_answers(p),
                             [("Remove a further 1/r", "yes"), ("Remove a further 1/r", "no")])
            with open(p, "w") as f:
                f.write("- just a question\n")
            with self.assertRaises(ValueError):
                run_helvox.read_answers(p)


class LastMessageTest(unittest.TestCase):
    def test_records_of_a_long_message_are_joined(self):
        long = "%readace8_v-E-FILNOTFOUND, cannot open file /data/x/" + "y" * 40 + "/acesw_2001.hravg"
        console = "progress\n" + "".join(long[k:k + 80] + "\n" for k in range(0, len(long), 80))
        self.assertEqual(run_helvox.last_message(console), long)
        self.assertEqual(run_helvox.last_message(
            "a\n%HLVX2020-S-Stop, program successfully completed\n\n"),
            "%HLVX2020-S-Stop, program successfully completed")
        self.assertEqual(run_helvox.last_message(""), "")


if __name__ == "__main__":
    unittest.main()
