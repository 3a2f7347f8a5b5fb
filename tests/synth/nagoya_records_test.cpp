// The generated Nagoya files as the program reads them: every record is read
// back by the program's Nagoya reader, and its geometry fields agree with the
// line of sight recomputed from the catalogue position of its source.
#include "synth_support.h"

#include "readers/insitu.h"
#include "readers/ips.h"
#include "readers/nagoya.h"
#include "synth/catalogue.h"
#include "synth/ips.h"
#include "time/carrington.h"
#include "time/frames.h"
#include "time/sun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace {

using hv::testing::noiseless_june;
using hv::testing::synth_clock;

constexpr double kDeg = std::numbers::pi / 180.0;

using Vec = std::array<double, 3>;
Vec unit(double lng, double lat) {
    return {std::cos(lat * kDeg) * std::cos(lng * kDeg),
            std::cos(lat * kDeg) * std::sin(lng * kDeg), std::sin(lat * kDeg)};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double wrap180(double x) {
    x = std::fmod(x, 360.0);
    if (x > 180.0) x -= 360.0;
    if (x < -180.0) x += 360.0;
    return x;
}
// Angle (degrees) between two directions given in degrees.
double separation(double lng1, double lat1, double lng2, double lat2) {
    return std::acos(std::clamp(dot(unit(lng1, lat1), unit(lng2, lat2)), -1.0, 1.0)) / kDeg;
}

const std::map<std::string, hv::synth::RadioSource>& catalogue() {
    static const auto sources = [] {
        std::string error;
        std::map<std::string, hv::synth::RadioSource> m;
        for (const auto& s : hv::synth::parse_catalogue(hv::synth::builtin_catalogue(), error)) {
            std::string name = s.name;
            name.resize(9, ' ');
            m[name] = s;
        }
        return m;
    }();
    return sources;
}

// The generated records read back with the program's Nagoya reader, over the
// whole period and without selection by elongation or right ascension.
struct ReadBack {
    hv::tomography::ObsSet obs;
    int n = 0;
};
const ReadBack& read_back() {
    static const std::unique_ptr<ReadBack> rb = [] {
        auto r = std::make_unique<ReadBack>();
        const auto& g = noiseless_june();
        const auto& clock = synth_clock();
        hv::testing::Capture quiet;
        hv::util::Units units;
        hv::readers::IpsTemplates templates;
        r->n = hv::readers::readvipsn8(
            units, templates, hv::readers::kNagoya, g.dir / "nagoya/daily/nagoya.????",
            static_cast<int>(clock.jdcar.size()), clock.jdcar.data(),
            hv::synth::xc_of_jd(clock, g.opt.jd1) - 1.0f,
            hv::synth::xc_of_jd(clock, g.opt.jd2) + 1.0f, clock.icar, 0.0, hv::synth::kRrs,
            hv::readers::IpsLimits{0.0f, 180.0f, 0, 180.0f}, r->obs);
        return r;
    }();
    return *rb;
}

TEST(NagoyaRecords, EveryRecordIsReadBackWithItsValues) {
    const auto& g = noiseless_june();
    ASSERT_EQ(g.status, 0) << g.error;
    const auto& rb = read_back();
    ASSERT_GT(g.ds.ips.size(), 100u);
    ASSERT_EQ(rb.n, static_cast<int>(g.ds.ips.size()));
    const auto lines = hv::testing::lines_of(g.file("nagoya/daily/nagoya.2000"));
    ASSERT_EQ(lines.size(), g.ds.ips.size());
    for (std::size_t k = 0; k < g.ds.ips.size(); ++k) {
        const auto& r = g.ds.ips[k];
        SCOPED_TRACE(lines[k]);
        EXPECT_EQ(lines[k].size(), 66u);
        // The reader re-writes the line with the station format: the file is
        // already in that layout.
        EXPECT_EQ(rb.obs.srcrec(k + 1).substr(0, 66), lines[k]);
        EXPECT_EQ(rb.obs.src(k + 1), r.name);
        EXPECT_EQ(rb.obs.iyrs(k + 1), 2000);
        EXPECT_EQ(rb.obs.irec(k + 1), static_cast<int>(k) + 1);
        EXPECT_EQ(rb.obs.vobs(k + 1), static_cast<float>(r.ivel));
        EXPECT_NEAR(rb.obs.gobs(k + 1), r.gval, 6e-6);
        // Without noise the record holds the model values, rounded to its fields.
        EXPECT_EQ(r.ivel, std::lround(g.ds.model.speed[k]));
        EXPECT_NEAR(r.gval, g.ds.model.glevel[k], 6e-6);
        EXPECT_EQ(r.idvel, 0);
        EXPECT_GE(r.jd, g.opt.jd1);
        EXPECT_LT(r.jd, g.opt.jd2);
        if (k > 0) {
            EXPECT_LE(g.ds.ips[k - 1].jd, r.jd);
        }
    }
    // The g-levels are relative to the mean density at Earth within a
    // rotation: here every hour of the period.
    double mean = 0.0;
    for (const float n : g.ds.model.n_earth) mean += double(n);
    mean /= static_cast<double>(g.ds.model.n_earth.size());
    ASSERT_EQ(g.ds.model.den1au.size(), g.ds.ips.size());
    for (const float d : g.ds.model.den1au) EXPECT_NEAR(d, mean, 1e-5 * mean);
    // The program used the same reading for the model values.
    for (std::size_t k = 0; k < g.ds.ips.size(); ++k) {
        EXPECT_EQ(g.ds.obs->xll(k + 1), rb.obs.xll(k + 1));
        EXPECT_EQ(g.ds.obs->xdl(k + 1), rb.obs.xdl(k + 1));
        EXPECT_EQ(g.ds.obs->xe(k + 1), rb.obs.xe(k + 1));
        EXPECT_EQ(g.ds.obs->doys8(k + 1), rb.obs.doys8(k + 1));
    }
}

TEST(NagoyaRecords, GeometryFieldsAgreeWithTheSourcePosition) {
    const auto& g = noiseless_june();
    const auto& rb = read_back();
    const auto& clock = synth_clock();
    ASSERT_EQ(rb.n, static_cast<int>(g.ds.ips.size()));
    for (std::size_t k = 0; k < g.ds.ips.size(); ++k) {
        const auto& r = g.ds.ips[k];
        SCOPED_TRACE(hv::synth::format_nagoya(r));
        ASSERT_TRUE(catalogue().count(r.name));
        const auto& src = catalogue().at(r.name);
        const int iyr = rb.obs.iyrs(k + 1);
        const double doy = rb.obs.doys8(k + 1);
        double ra = 0, dec = 0;
        hv::synth::precess_from_j2000(src.ra, src.dec, r.jd, ra, dec);

        // Observed at its transit over the array.
        const double gmst = hv::time::t_gst(iyr, static_cast<int>(doy), r.ut * 3600.0f);
        EXPECT_NEAR(wrap180(gmst + hv::synth::kArrayLongitude - ra), 0.0, 0.2);

        // The point of closest approach, from the Earth's and the source's
        // positions in heliocentric ecliptic coordinates.
        double xls = 0, unused = 0, dist = 0;
        hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, iyr, doy, xls, unused, dist);
        auto slng = static_cast<float>(ra), slat = static_cast<float>(dec);
        hv::time::ecliptic_equator8(hv::time::FrameDir::to_ecliptic, iyr, doy, slng, slat);
        const double earth_lng = xls + 180.0;
        const Vec e = unit(earth_lng, 0.0), u = unit(slng, slat);
        const double along = -dist * dot(e, u);
        ASSERT_GT(along, 0.0);
        const Vec p{dist * e[0] + along * u[0], dist * e[1] + along * u[1],
                    dist * e[2] + along * u[2]};
        const double rp = std::sqrt(dot(p, p));
        const double plng = std::atan2(p[1], p[0]) / kDeg, plat = std::asin(p[2] / rp) / kDeg;
        EXPECT_NEAR(r.dp, rp, 0.0051);

        // The direction the reader makes of the record is the source's, to
        // the rounding of the record's fields (DP to 0.005 AU, the longitude
        // and latitude to half a degree, seen from the Earth at the distance
        // ALONG) and the reader's reading of DP in units of the Earth's distance.
        const double scaling = std::fabs(std::asin(std::min(1.0, static_cast<double>(r.dp))) -
                                         std::asin(double(r.dp) / dist)) /
                               kDeg;
        const double tolerance = scaling + (0.0051 + 0.0124 * double(r.dp)) / along / kDeg + 0.05;
        auto a = static_cast<float>(rb.obs.xls(k + 1) + rb.obs.xll(k + 1)), d = rb.obs.xdl(k + 1);
        hv::time::ecliptic_equator8(hv::time::FrameDir::from_ecliptic, iyr, doy, a, d);
        EXPECT_LT(separation(a, d, ra, dec), tolerance);
        EXPECT_GE(r.dp, hv::synth::kMinClosest - 0.005);
        EXPECT_LE(r.dp, hv::synth::kMaxClosest + 0.005);
        EXPECT_NEAR(r.ihlo, wrap180(plng - earth_lng), 0.51);
        EXPECT_NEAR(r.ihla, plat, 0.51);

        // Its Carrington coordinates, and the rotation in which that longitude
        // faced the Earth: within half a rotation of the Earth's own.
        auto clng = static_cast<float>(plng), clat = static_cast<float>(plat);
        hv::time::ecliptic_heliographic8(hv::time::FrameDir::from_ecliptic, iyr, doy, clng, clat);
        EXPECT_NEAR(wrap180(float(r.iglo) - clng), 0.0, 0.51);
        EXPECT_NEAR(r.igla, clat, 0.51);
        const double xc_point = float(clock.icar) + hv::time::xmap_obs_pos(rb.obs.xce(k + 1), clng);
        const double xc_record = r.irot + (360.0 - r.iglo) / 360.0;
        EXPECT_NEAR(xc_record, xc_point, 0.51 / 360.0 + 1e-4);
        EXPECT_LT(std::fabs(xc_record - double(float(clock.icar) + rb.obs.xce(k + 1))), 0.5);

        // The elongation, signed positive east of the Sun (a source due north
        // or south of the Sun, IHLO 0, counts as west).
        const double elong = separation(slng, slat, xls, 0.0);
        EXPECT_NEAR(std::fabs(rb.obs.xe(k + 1)), elong, tolerance);
        if (r.ihlo != 0) {
            EXPECT_EQ(rb.obs.xe(k + 1) > 0, wrap180(double(slng) - xls) > 0);
        }
    }
}

// Every source that the array can observe on a day is observed that day, once,
// and no other: checked with the elongation at noon, away from the limits
// (the Sun moves by half a degree between noon and a transit).
TEST(NagoyaRecords, EverySuitableSourceIsObservedEachDay) {
    const auto& g = noiseless_june();
    std::map<int, std::multiset<std::string>> observed; // day of June -> names
    for (const auto& r : g.ds.ips) observed[r.id].insert(r.name);
    ASSERT_EQ(observed.size(), 2u);
    int checked = 0;
    for (const int day : {20, 21}) {
        double jd0 = 0;
        ASSERT_TRUE(hv::synth::jd_of_date(2000, 6, day, jd0));
        const int iyr = 2000;
        const double doy = 151 + day + 0.5; // noon UT in June 2000 (a leap year)
        double xls = 0, unused = 0, dist = 0;
        hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, iyr, doy, xls, unused, dist);
        for (const auto& [name, src] : catalogue()) {
            EXPECT_LE(observed[day].count(name), 1u) << name;
            double ra = 0, dec = 0;
            hv::synth::precess_from_j2000(src.ra, src.dec, jd0 + 0.5, ra, dec);
            auto lng = static_cast<float>(ra), lat = static_cast<float>(dec);
            hv::time::ecliptic_equator8(hv::time::FrameDir::to_ecliptic, iyr, doy, lng, lat);
            const double elong = separation(lng, lat, xls, 0.0);
            const double closest = elong < 90.0 ? dist * std::sin(elong * kDeg) : 99.0;
            const bool inside = src.dec >= -20.0 && closest > 0.22 && closest < 0.88;
            const bool outside = src.dec < -20.0 || closest < 0.18 || closest > 0.92;
            if (inside) {
                EXPECT_EQ(observed[day].count(name), 1u) << name << " on June " << day;
            }
            if (outside) {
                EXPECT_EQ(observed[day].count(name), 0u) << name << " on June " << day;
            }
            checked += inside || outside;
        }
    }
    EXPECT_GT(checked, 400);
}

} // namespace

namespace {

// A period across New Year: each year's records go into that year's file, in
// which they are numbered from 1, and the reader takes them from both; the
// hours at Earth go into two ACE files.
TEST(NagoyaRecords, NewYearStartsNewFiles) {
    const auto g =
        hv::testing::generate_into_temp({"--dates", "2000-12-31", "2001-01-01", "--noise", "0"});
    ASSERT_EQ(g->status, 0) << g->error;
    const auto& clock = synth_clock();
    std::map<int, int> per_year;
    for (const auto& r : g->ds.ips) ++per_year[r.year];
    ASSERT_EQ(per_year.size(), 2u);
    EXPECT_EQ(hv::testing::lines_of(g->file("nagoya/daily/nagoya.2000")).size(),
              std::size_t(per_year[2000]));
    EXPECT_EQ(hv::testing::lines_of(g->file("nagoya/daily/nagoya.2001")).size(),
              std::size_t(per_year[2001]));
    EXPECT_EQ(hv::testing::lines_of(g->file("insitu/acesw_2000.hravg")).size(), 24u);
    EXPECT_EQ(hv::testing::lines_of(g->file("insitu/acesw_2001.hravg")).size(), 24u);

    hv::tomography::ObsSet obs;
    int n = 0;
    {
        hv::testing::Capture quiet;
        hv::util::Units units;
        hv::readers::IpsTemplates templates;
        n = hv::readers::readvipsn8(
            units, templates, hv::readers::kNagoya, g->dir / "nagoya/daily/nagoya.????",
            static_cast<int>(clock.jdcar.size()), clock.jdcar.data(),
            hv::synth::xc_of_jd(clock, g->opt.jd1) - 1.0f,
            hv::synth::xc_of_jd(clock, g->opt.jd2) + 1.0f, clock.icar, 0.0, hv::synth::kRrs,
            hv::readers::IpsLimits{0.0f, 180.0f, 0, 180.0f}, obs);
    }
    ASSERT_EQ(n, per_year[2000] + per_year[2001]);
    const auto first = std::size_t(per_year[2000]);
    EXPECT_EQ(obs.iyrs(first), 2000);
    EXPECT_EQ(obs.irec(first), per_year[2000]);
    EXPECT_EQ(obs.iyrs(first + 1), 2001);
    EXPECT_EQ(obs.irec(first + 1), 1);
    EXPECT_EQ(obs.srcrec(first + 1).substr(9, 6), " 1 1 1");
    for (std::size_t k = 0; k < std::size_t(n); ++k)
        EXPECT_EQ(obs.vobs(k + 1), static_cast<float>(g->ds.ips[k].ivel));

    // The in-situ reader takes the hours from both years' files.
    hv::tomography::ObsSet hours;
    int nin = 0;
    {
        hv::testing::Capture quiet;
        hv::util::Units units;
        hv::readers::readace8_v(units, g->dir / "insitu/acesw_????.hravg",
                                static_cast<int>(clock.jdcar.size()), clock.jdcar.data(),
                                hv::synth::xc_of_jd(clock, g->opt.jd1),
                                hv::synth::xc_of_jd(clock, g->opt.jd2), 1500.0f, 100.0f, clock.icar,
                                hv::synth::kRrs, hv::tomography::NSMAX, 0, nin, hours);
    }
    ASSERT_EQ(nin, 48);
    EXPECT_EQ(hours.src(24), "A 0123123");
    EXPECT_EQ(hours.src(25), "A 1 1 1 0");
}

} // namespace
