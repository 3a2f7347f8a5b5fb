// The generated ACE level 0 files as the program reads them, and the truth at
// Earth they come from.
#include "synth_support.h"

#include "readers/insitu.h"
#include "synth/writers.h"
#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

using hv::testing::noiseless_june;
using hv::testing::synth_clock;

// Each of the 48 hourly lines must equal one rebuilt with the same printf layout: year, month, a
// day two wide, an hour three wide, 23 blank columns, then density and speed in 11.1 fields,
// density first, so a swap of the two columns fails the comparison.
TEST(InsituFiles, WholeLinesInTheAceLevel0Layout) {
    const auto& g = noiseless_june();
    ASSERT_EQ(g.status, 0) << g.error;
    ASSERT_EQ(g.ds.hours.size(), 48u);
    const auto lines = hv::testing::lines_of(g.file("insitu/acesw_2000.hravg"));
    ASSERT_EQ(lines.size(), 48u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& h = g.ds.hours[k];
        // Hours run 0 to 23 twice from June 20: for k = 30 the hour is 30 % 24 = 6 and the day 20
        // + 30 / 24 = 21.
        EXPECT_EQ(h.hour, static_cast<int>(k % 24));
        EXPECT_EQ(h.day, 20 + static_cast<int>(k / 24));
        char expected[96];
        std::snprintf(expected, sizeof expected, "2000  6 %2d %3d%23s%11.1f%11.1f", h.day, h.hour,
                      "", double(g.ds.n_insitu[k]), double(g.ds.v_insitu[k]));
        EXPECT_EQ(lines[k], expected);
        // Without noise the file holds the truth at Earth.
        EXPECT_EQ(g.ds.v_insitu[k], g.ds.model.v_earth[k]);
        EXPECT_EQ(g.ds.n_insitu[k], g.ds.model.n_earth[k]);
    }
    // A file for each year within a rotation of the period; here only 2000.
    std::vector<std::string> data_files;
    // Anything under bfield/ is set aside; the rest must match this list in this exact order, so
    // adding, dropping or reordering a written file fails here.
    for (const auto& f : g.ds.files)
        if (f.rfind("bfield/", 0) != 0) data_files.push_back(f);
    EXPECT_EQ(data_files,
              (std::vector<std::string>{"nagoya/daily/nagoya.2000", "insitu/acesw_2000.hravg",
                                        "truth/ss_speed.txt", "truth/ss_density.txt",
                                        "truth/earth.txt", "truth/mercury.txt", "truth/venus.txt",
                                        "truth/mars.txt", "truth/1au_speed.txt",
                                        "truth/1au_density.txt", "truth/scenario.txt"}));
}

TEST(InsituFiles, ReadBackByTheAceLevel0Readers) {
    const auto& g = noiseless_june();
    const auto& clock = synth_clock();
    // The four question marks stand for the year, so one pattern covers every yearly ACE file.
    const std::string cwild = g.dir / "insitu/acesw_????.hravg";
    // The period's ends as Carrington variables, the window within which the readers keep hours.
    const float xcbeg = hv::synth::xc_of_jd(clock, g.opt.jd1);
    const float xcend = hv::synth::xc_of_jd(clock, g.opt.jd2);
    const int ncar = static_cast<int>(clock.jdcar.size());
    hv::tomography::ObsSet vset, dset;
    int nv = 0, nd = 0;
    {
        // Capture holds the readers' printed output so that the source count they report can be
        // checked below.
        hv::testing::Capture quiet;
        hv::util::Units units;
        hv::readers::readace8_v(units, cwild, ncar, clock.jdcar.data(), xcbeg, xcend, 1500.0f,
                                100.0f, clock.icar, hv::synth::kRrs, hv::tomography::NSMAX, 0, nv,
                                vset);
        hv::readers::readace8_d(units, cwild, ncar, clock.jdcar.data(), xcbeg, xcend, 1500.0f,
                                100.0f, clock.icar, hv::synth::kRrs, hv::tomography::NSMAX,
                                hv::tomography::NSMAX, 0, nd, dset);
        EXPECT_NE(quiet.text().find("Number of ACE L0 in-situ velocity sources = 48\n"),
                  std::string::npos)
            << quiet.text();
    }
    ASSERT_EQ(nv, 48);
    ASSERT_EQ(nd, 48);
    // The source names carry the date and hour, here June 20 hour 0 for the first and June 21 hour
    // 23 for the last.
    EXPECT_EQ(vset.src(1), "A 0 620 0");
    EXPECT_EQ(vset.src(48), "A 0 62123");
    for (std::size_t k = 0; k < 48; ++k) {
        const auto& h = g.ds.hours[k];
        const std::size_t o = g.ds.ips.size() + k; // the hours follow the lines of sight
        EXPECT_EQ(vset.iyrs(k + 1), 2000);
        EXPECT_EQ(vset.doys8(k + 1), h.doy());
        // The generator placed its in-situ points where the reader places them.
        EXPECT_EQ(vset.xce(k + 1), g.ds.obs->xce(o + 1));
        EXPECT_EQ(vset.dist(k + 1), g.ds.obs->dist(o + 1));
        EXPECT_EQ(vset.xls(k + 1), g.ds.obs->xls(o + 1));
        // A tolerance of 0.05 allows for the file's one-decimal rounding of speed and density.
        EXPECT_NEAR(vset.vobs(k + 1), g.ds.v_insitu[k], 0.05f);
        EXPECT_NEAR(dset.gobs(k + 1), g.ds.n_insitu[k], 0.05f);
    }
}

TEST(InsituFiles, TruthAtEarthIsTheModelAtEarth) {
    const auto& g = noiseless_june();
    const auto lines = hv::testing::lines_of(g.file("truth/earth.txt"));
    // Three header lines, then one line per hour.
    ASSERT_EQ(lines.size(), 3u + 48u);
    EXPECT_EQ(lines[0], "# helvox-synth truth: the solar wind at Earth, through the outflow model");
    EXPECT_EQ(lines[1], "# steady scenario, the days 2000-06-20 to 2000-06-21");
    EXPECT_EQ(lines[2], "# time (UT), Carrington variable, speed (km/s), density (cm^-3); the "
                        "same a rotation earlier");
    for (std::size_t k = 0; k < 48; ++k) {
        std::istringstream in(lines[3 + k]);
        std::string when;
        double xc = 0, v = 0, n = 0;
        in >> when >> xc >> v >> n;
        ASSERT_TRUE(in) << lines[3 + k];
        EXPECT_EQ(when, hv::synth::iso_minute(g.ds.hours[k].jd));
        // The file's Carrington variable includes the whole rotation count clock.icar, which
        // xc_of_jd leaves out, so the test adds it back.
        EXPECT_NEAR(xc,
                    hv::synth::xc_of_jd(hv::testing::synth_clock(), g.ds.hours[k].jd) +
                        float(hv::testing::synth_clock().icar),
                    1e-4);
        // The tolerances allow for the rounding of the written speed and density.
        EXPECT_NEAR(v, g.ds.model.v_earth[k], 0.006);
        EXPECT_NEAR(n, g.ds.model.n_earth[k], 0.00006);
    }
}

// The held-out truth of the program's path samples the same outflow model as
// its in-situ hours: at Earth the two agree.
TEST(InsituFiles, HeldOutTruthOfTheProgramModelAgreesAtEarth) {
    const auto& g = noiseless_june();
    ASSERT_FALSE(g.ds.held.bodies.empty());
    const auto& earth = g.ds.held.bodies.front();
    ASSERT_EQ(earth.now.size(), g.ds.model.v_earth.size());
    for (std::size_t k = 0; k < earth.now.size(); ++k) {
        // The check is relative: speed within 1 percent (4 km/s at 400 km/s) and density within 2
        // percent, since the held-out path samples and the in-situ hours come from separate
        // sampling of the same outflow model.
        EXPECT_NEAR(earth.now[k].speed, g.ds.model.v_earth[k], 0.01 * double(g.ds.model.v_earth[k]))
            << k;
        EXPECT_NEAR(earth.now[k].density, g.ds.model.n_earth[k],
                    0.02 * double(g.ds.model.n_earth[k]))
            << k;
    }
}

} // namespace
