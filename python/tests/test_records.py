import math
import os
import tempfile
import unittest

import fixtures
from helvox import records

NAGOYA_FMT = "%-9s%2d%2d%2d%6.2f%5.2f%4d%5d%4d%5d%5d%5d%4d%8.5f"
INSITU_FMT = "%-9s%2d%2d%2d%6.2f" + " " * 28 + "%5d" + " " * 4 + "%8.5f"
OOTY_FMT = "  %2d%2d%2d%8.3f  %-8s  " + "%3d" * 6 + " " + "%3d" * 6 + "%7.2f%7.3f%6d%6.1f%7.3f%7.3f"


def put(line, first, text):
    """LINE with TEXT written into columns FIRST.. (1-based), blank-padded first."""
    line = line.ljust(first - 1 + len(text))
    return line[: first - 1] + text + line[first - 1 + len(text) :]


def nagoya(yy, vel, g):
    return NAGOYA_FMT % ("0431+206", yy, 6, 18, 2.5, 0.45, 5, -60, 12, 300, 1964, vel, 40, g)


def insitu(vel, dens):
    return INSITU_FMT % ("A 0 625 1", 0, 6, 25, 1.0, vel, dens)


def ooty(vel, g):
    return OOTY_FMT % (0, 6, 20, 6.5, "0859+470", 8, 20, 0, 20, 0, 0,
                       8, 21, 30, -10, -30, 0, 32.0, 0.05, vel, 12.0, 0.2, g)


class GoodSourceTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, lines):
        return fixtures.write(os.path.join(self.dir, name), lines)

    def test_nagoya_combined_list(self):
        lines = [
            nagoya(0, 420, 1.1),
            put(nagoya(0, 510, 0.8), 50, " -999"),
            put(nagoya(98, 380, 1.6), 59, " 0.00000"),
            put(put(nagoya(3, 390, 1.2), 50, " -999"), 59, " 0.00000"),
            insitu(453, 7.5),
            put(insitu(460, 8.25), 59, "-0.99999"),
        ]
        self.assertEqual({len(l) for l in lines}, {66})
        g = records.read_good_sources(self.write("negoya.2000", lines))
        self.assertEqual((g.layout, g.lists, len(g)), ("nagoya", "e", 6))
        r = g.records
        self.assertEqual(list(r["kind"]), ["nagoya"] * 4 + ["insitu"] * 2)
        self.assertEqual(list(r["year"]), [2000, 2000, 1998, 2003, 2000, 2000])
        self.assertEqual(list(r["v_rejected"]), [False, True, False, True, False, False])
        self.assertEqual(list(r["g_rejected"]), [False, False, True, True, False, True])
        self.assertEqual(r["velocity"][0], 420.0)
        self.assertTrue(math.isnan(r["velocity"][1]))
        self.assertAlmostEqual(r["gvalue"][1], 0.8)
        self.assertTrue(math.isnan(r["gvalue"][2]))
        self.assertEqual(r["velocity"][2], 380.0)
        first = r[0]
        self.assertEqual(
            (first["source"], first["month"], first["day"], first["ut"], first["distance"],
             first["hlat"], first["hlon"], first["carrington_lat"], first["carrington_lon"],
             first["rotation"], first["velocity_error"], first["line"], first["text"]),
            ("0431+206", 6, 18, 2.5, 0.45, 5.0, -60.0, 12.0, 300.0, 1964.0, 40.0, 1, lines[0]),
        )
        self.assertTrue(math.isnan(first["ra"]))
        hour = r[4]
        self.assertEqual((hour["source"], hour["month"], hour["day"], hour["ut"]),
                         ("A 0 625 1", 6, 25, 1.0))
        self.assertEqual((hour["velocity"], hour["gvalue"]), (453.0, 7.5))
        self.assertTrue(math.isnan(hour["distance"]))
        self.assertEqual(r[5]["velocity"], 460.0)

    def test_velocity_list_leaves_g_values_alone(self):
        lines = [nagoya(0, 420, 0.0), put(nagoya(0, 510, 0.8), 50, " -999")]
        g = records.read_good_sources(self.write("nvgoya.2000", lines))
        self.assertEqual(list(g.records["g_rejected"]), [False, False])
        self.assertEqual(list(g.records["v_rejected"]), [False, True])
        self.assertEqual(g.records["gvalue"][0], 0.0)

    def test_ooty_combined_list_with_insitu_hours(self):
        lines = [
            ooty(430, 1.1),
            put(put(ooty(520, 0.9), 81, "-9999"), 99, "-99.999"),
            put(put(insitu(453, 7.5).ljust(105), 81, "-9999"), 99, "-99.999"),
        ]
        g = records.read_good_sources(self.write("oety.2000", lines))
        self.assertEqual(g.layout, "ooty")
        r = g.records
        self.assertEqual(list(r["kind"]), ["ooty", "ooty", "insitu"])
        self.assertEqual(list(r["v_rejected"]), [False, True, True])
        self.assertEqual(list(r["g_rejected"]), [False, True, True])
        o = r[0]
        self.assertEqual((o["source"], o["year"], o["month"], o["day"], o["ut"], o["velocity"]),
                         ("0859+470", 2000, 6, 20, 6.5, 430.0))
        self.assertAlmostEqual(o["gvalue"], 1.1)
        self.assertAlmostEqual(o["ra"], (8 + (21 + 30 / 60) / 60) * 15)
        # Each sexagesimal field keeps its own sign.
        self.assertAlmostEqual(o["dec"], -10.5)
        self.assertEqual((o["elongation"], o["size"], o["snr"], o["scint_index"]),
                         (32.0, 0.05, 12.0, 0.2))
        self.assertTrue(math.isnan(r["velocity"][2]))
        self.assertEqual(r["source"][2], "A 0 625 1")

    def test_list_kind_must_be_known(self):
        path = self.write("sources.txt", [nagoya(0, 420, 1.1)])
        with self.assertRaises(ValueError):
            records.read_good_sources(path)
        g = records.read_good_sources(path, lists="v")
        self.assertEqual(len(g), 1)


class ModelComparisonTest(unittest.TestCase):
    def write(self, lines):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        return fixtures.write(os.path.join(self.tmp.name, "vts1965_18.txt"), lines)

    REC = "%5d  %-12s%8.3f%9.3f%9.3f%9.3f%9.3f%9.3f%9.3f%7.3f%7.3f%4d"

    def test_velocity_file(self):
        lines = [
            " Velocity (Observed and Modeled) Time Series",
            " Iteration = %5d # of L.O.S. = %5d PWV = %7.3f VRATIO = %7.3f" % (18, 3, 0.5, 1.018),
            " Beginning Time = %9.3f Ending Time = %9.3f" % (1963.6, 1966.6),
            " Seq #  Source        DOY     CDOY     VOBS     VMOD    PROPCL   PROPLT   PROPTM"
            "   FIX  Vd/VsigM Good?",
            self.REC % (1, "0431+206", 170.104, 1964.512, 420.0, 401.25, 1964.7, 12.5, 171.25,
                        1.047, 0.231, 1),
            self.REC % (3, "0431+206", 172.5, 1964.6, -9999.999, 399.0, 1964.8, 11.0, 173.0,
                        0.95, -0.4, 0),
            self.REC % (2, "1148-001", 171.0, 1964.55, 510.0, 480.0, 1964.9, -15.0, 172.0,
                        1.063, 0.5, 1),
        ]
        self.assertEqual(len(lines[4]), 99)
        m = records.read_model_comparison(self.write(lines))
        self.assertEqual((m.kind, m.iteration, m.count), ("velocity", 18, 3))
        self.assertAlmostEqual(m.power, 0.5)
        self.assertAlmostEqual(m.ratio, 1.018)
        self.assertAlmostEqual(m.begin, 1963.6)
        self.assertAlmostEqual(m.end, 1966.6)
        r = m.records
        self.assertEqual(list(r["seq"]), [1, 3, 2])
        self.assertEqual(list(r["source"]), ["0431+206", "0431+206", "1148-001"])
        self.assertEqual(list(r["good"]), [1, 0, 1])
        self.assertTrue(math.isnan(r["obs"][1]))
        want = (170.104, 1964.512, 420.0, 401.25, 1964.7, 12.5, 171.25, 1.047, 0.231)
        names = ("doy", "cdoy", "obs", "model", "propcl", "proplt", "proptm", "fix", "ssig")
        for name, value in zip(names, want):
            self.assertAlmostEqual(r[0][name], value, places=6, msg=name)

    def test_glevel_header_and_damage(self):
        head = [
            " G-level (Observed and Modeled) Time Series",
            " Iteration = %5d # of L.O.S. = %5d PWG = %7.3f GRATIO = %7.3f" % (7, 0, 0.35, 0.25),
            " Beginning Time = %12.3f Ending Time = %12.3f" % (2053.4, 2056.4),
            " Seq #  Source        DOY     CDOY     GOBS     GMOD"
            "    PROPCL   PROPLT   PROPTM   FIX  Gd/GsigM Good?",
        ]
        m = records.read_model_comparison(self.write(head))
        self.assertEqual((m.kind, m.iteration, m.count, len(m)), ("glevel", 7, 0, 0))
        self.assertAlmostEqual(m.end, 2056.4)
        for bad in (head[:3], [head[0], head[1].replace("PWG", "PWV")] + head[2:]):
            with self.assertRaises(ValueError):
                records.read_model_comparison(self.write(bad))


if __name__ == "__main__":
    unittest.main()
