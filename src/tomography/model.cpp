// mkvmodeltd_in, mkgmodeltd_in: model speeds and g-levels along the lines of
// sight; fixmodeltdn: the comparison; writem_scomp8: the comparison file.
#include "tomography/model.h"

#include "tomography/newfile.h"
#include "tomography/resample.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"
#include "util/units.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>

namespace hv::tomography {

namespace {

// Degrees to radians, for the sine of the elongation in mkvmodeltd_in.
constexpr float kDegToRad = 0.017453292f;
// The density put in place of a non-positive one, so that the power in the weights stays defined;
// every use is counted and reported.
constexpr float kDensityFloor = 0.001f;

// Samples MAP at the N projected points starting at XLON, XLPROJ, XCTPR. A bad
// sample means the maps were not filled where the model needs them: the
// reconstruction cannot go on, so the run stops with MESSAGE.
void sample_or_stop(const TimeGrid& grid, MapView map, int n, const float* xlon,
                    const float* xlproj, const double* xctpr, float* out, std::string_view tag,
                    std::string_view message) {
    // get3dtval reads the N points in place through the time boundaries of GRID; OUT must hold N
    // values.
    get3dtval(grid.xcbe.data(), grid.xctbeg, grid.xctend, static_cast<int>(map.extent(1)),
              static_cast<int>(map.extent(2)), grid.nt, map.data(), n, xlon, xlproj, xctpr, out);
    // Every bad sample is reported through say with severity E, not only the first.
    for (int m = 0; m < n; ++m)
        if (out[m] == util::badr4()) util::say(tag, "E", "BadMap", message);
}

// Samples MAP at the N projected points as sample_or_stop does, but without
// the stop, for the lines of sight sampled in parallel: true when every
// sample is good.
bool sample_all(const TimeGrid& grid, MapView map, int n, const float* xlon, const float* xlproj,
                const double* xctpr, float* out) {
    // Same sampling as sample_or_stop; the check below returns at the first bad sample, leaving
    // the stop to the caller after its parallel loop.
    get3dtval(grid.xcbe.data(), grid.xctbeg, grid.xctend, static_cast<int>(map.extent(1)),
              static_cast<int>(map.extent(2)), grid.nt, map.data(), n, xlon, xlproj, xctpr, out);
    for (int m = 0; m < n; ++m)
        if (out[m] == util::badr4()) return false;
    return true;
}

// The first line of sight with a bad sample, kept across the threads.
void note_bad_line(int& first, int n) {
#pragma omp critical(model_bad_line)
    // The critical section makes the read, min and write one step across threads; FIRST starts one
    // past the last line, so any bad line lowers it.
    first = std::min(first, n);
}

// Density at a line-of-sight point before the floor: the map sample carried
// out to the point by the inverse-square fall-off and the outflow factor.
float density_at(float sample, float rrs, float rpx, float dfac) {
    // Example: a sample of 10 with RPX twice RRS gives q = 0.5 and a density of 10 * 0.25 * DFAC =
    // 2.5 * DFAC.
    const float q = rrs / rpx;
    return sample * (q * q) * dfac;
}

void report_floored(int count, std::string_view text) {
    // Nothing is printed when no value was floored.
    if (count != 0) util::console_out() << count << text << '\n';
}

} // namespace

// Two passes over the lines of sight, in this order: the first writes each point's density weight
// dn^(2 PWV) * wts into wv.wtij, and the second reads those weights to average the transverse
// speed v s/r into VMOD, then replaces wv.wtij by each point's part of that sum. The in-situ
// speeds follow, stored after the NLV line-of-sight values.
void mkvmodeltd_in(const TimeGrid& grid, std::span<const float> xev, const LosPoints& los,
                   LosWeights& wv, InSituPoints& ins, float pwv, int nlv, int n_inv, MapView vmap,
                   MapView dmapv, float rrs, std::span<float> vmod) {
    constexpr std::string_view kTag = "MkVModeltd";
    // Example: PWV = 1 gives e = 2, so each weight goes as the density squared.
    const float e = 2.0f * pwv;
    // Scratch for the in-situ samples, one point at a time, outside the parallel loops.
    float sample[NLOSW];

    // Every line of sight is modelled by itself: the lines are shared out
    // among the threads. A bad sample stops the run after the loop, at the
    // first line that has one, as a run through the lines in order would.
    int nbelow = 0;
    // NLV + 1 means no bad line; each loop that finds one lowers it.
    int first_bad = nlv + 1;
#pragma omp parallel for schedule(static) reduction(+ : nbelow)
    for (int n = 1; n <= nlv; ++n) {
        float dsample[NLOSW];
        if (!sample_all(grid, dmapv, NLOSW, &los.xlon(1, n), &los.xlproj(1, n), &los.xctpr(1, n),
                        dsample)) {
            note_bad_line(first_bad, n);
            continue;
        }
        for (int l = 1; l <= NLOSW; ++l) {
            float dn = density_at(dsample[l - 1], rrs, los.rpx(l, n), los.dfac(l, n));
            // Only negative densities are floored here; a density of exactly 0 is kept, unlike in
            // mkgmodeltd_in.
            if (dn < 0.0f) {
                dn = kDensityFloor;
                ++nbelow;
            }
            wv.wtij(l, n) = std::pow(dn, e) * wv.wts(l, n);
        }
    }
    if (first_bad <= nlv) util::say(kTag, "E", "BadMap", "Bad density in MAKE_VMODEL");
    for (int m = 1; m <= n_inv; ++m) ins.vwtij(m) = ins.wtsv(m);
    report_floored(nbelow, " L.O.S. density values in MkVmodeltd are below zero");

#pragma omp parallel for schedule(static)
    for (int n = 1; n <= nlv; ++n) {
        float vsample[NLOSW];
        if (!sample_all(grid, vmap, NLOSW, &los.xlon(1, n), &los.xlproj(1, n), &los.xctpr(1, n),
                        vsample)) {
            note_bad_line(first_bad, n);
            continue;
        }
        // sin|elongation|/r is the sine of the angle between the line of sight
        // and the radial direction at the point: v s/r is the speed across it.
        const float s = std::sin(std::fabs(xev[n - 1]) * kDegToRad);
        float x[NLOSW];
        float sumx = 0.0f, sumw = 0.0f;
        for (int l = 1; l <= NLOSW; ++l) {
            const float v = vsample[l - 1] * los.vfac(l, n);
            // The point's weight times its transverse speed.
            x[l - 1] = wv.wtij(l, n) * v * s / los.rpx(l, n);
            sumx += x[l - 1];
            sumw += wv.wtij(l, n);
        }
        // VMOD is the weighted mean of v s/r; sumw is the sum of the density weights written by
        // the first loop.
        vmod[n - 1] = sumx / sumw;
        // The new shares of the line sum to 1.
        for (int l = 1; l <= NLOSW; ++l) wv.wtij(l, n) = x[l - 1] / sumx;
    }
    // Checked again after the velocity pass, since that pass adds its own bad lines to FIRST_BAD.
    if (first_bad <= nlv) util::say(kTag, "E", "BadMap", "Bad velocity in MAKE_VMODEL");

    for (int m = 1; m <= n_inv; ++m) {
        sample_or_stop(grid, vmap, 1, &ins.xlon(m), &ins.xlproj(m), &ins.xctpr(m), sample, kTag,
                       "Bad in-situ velocity in MAKE_VMODEL");
        // In-situ speeds are the map sample scaled by vfac, with share 1; they go after the NLV
        // line values.
        vmod[nlv + m - 1] = sample[0] * ins.vfac(m);
        ins.vwtij(m) = 1.0f;
    }
}

void mkgmodeltd_in(const TimeGrid& grid, const LosPoints& los, LosWeights& wg, InSituPoints& ins,
                   float pwg, float den1au, int nlg, int n_ing, MapView dmap, float rrs,
                   std::span<float> gmod2, std::span<float> gmwti) {
    constexpr std::string_view kTag = "MkGModeltd";
    constexpr std::string_view kBad = "Bad density in MkGModeltd_in";
    const float e = 2.0f * pwg;
    float sample[NLOSW];

    // Lines of sight shared out among the threads, as in mkvmodeltd_in.
    int nbelow = 0;
    int first_bad = nlg + 1;
#pragma omp parallel for schedule(static) reduction(+ : nbelow)
    for (int n = 1; n <= nlg; ++n) {
        // Zeroed before the bad-sample check, so a skipped line is left with 0.
        gmwti[n - 1] = 0.0f;
        float dsample[NLOSW];
        if (!sample_all(grid, dmap, NLOSW, &los.xlon(1, n), &los.xlproj(1, n), &los.xctpr(1, n),
                        dsample)) {
            note_bad_line(first_bad, n);
            continue;
        }
        for (int l = 1; l <= NLOSW; ++l) {
            const float r = los.rpx(l, n);
            float dn = density_at(dsample[l - 1], rrs, r, los.dfac(l, n));
            if (dn <= 0.0f) {
                dn = kDensityFloor;
                ++nbelow;
            }
            // The density weight from the map, as in mkvmodeltd_in.
            wg.wtij(l, n) = std::pow(dn, e) * wg.wts(l, n);
            // wg.wtp here holds the weight the point would have with the reference density
            // DEN1AU/r^2; GMWTI sums these per line.
            wg.wtp(l, n) = std::pow(den1au / (r * r), e) * wg.wts(l, n);
            gmwti[n - 1] += wg.wtp(l, n);
        }
    }
    if (first_bad <= nlg) util::say(kTag, "E", "BadMap", kBad);
    for (int m = 1; m <= n_ing; ++m) {
        const int n = nlg + m;
        gmwti[n - 1] = 0.0f;
        sample_or_stop(grid, dmap, 1, &ins.xlon(m), &ins.xlproj(m), &ins.xctpr(m), sample, kTag,
                       kBad);
        // Here the floor comes before the scaling to the point.
        float dn = sample[0];
        // The in-situ floor tests the map sample itself, before density_at carries it out to the
        // point.
        if (dn <= 0.0f) {
            dn = kDensityFloor;
            ++nbelow;
        }
        const float r = ins.rpx(m);
        dn = density_at(dn, rrs, r, ins.dfac(m));
        ins.gwtij(m) = std::pow(dn, e) * ins.wtsd(m);
        // The in-situ reference weight, like wg.wtp for the line points.
        gmwti[n - 1] += std::pow(den1au / (r * r), e) * ins.wtsd(m);
    }
    report_floored(nbelow, " L.O.S. density values in MkGmodeltdn are below zero");

    // Runs after both parallel and serial passes, because it needs every GMWTI sum. Example: where
    // the map density equals DEN1AU/r^2 at every point, each wtij equals its wtp and GMOD2 comes
    // out 1.
    for (int n = 1; n <= nlg; ++n) {
        float sum = 0.0f;
        for (int l = 1; l <= NLOSW; ++l) {
            wg.wtij(l, n) = wg.wtij(l, n) / gmwti[n - 1];
            sum += wg.wtij(l, n);
        }
        gmod2[n - 1] = sum;
        // Dividing by SUM turns the ratios into shares that sum to 1 over the line.
        for (int l = 1; l <= NLOSW; ++l) wg.wtij(l, n) = wg.wtij(l, n) / sum;
    }
    for (int m = 1; m <= n_ing; ++m) {
        const int n = nlg + m;
        gmod2[n - 1] = ins.gwtij(m) / gmwti[n - 1];
        // The in-situ point keeps share 1 after its g-level ratio is taken.
        ins.gwtij(m) = 1.0f;
    }
}

// Per observation with a nonzero flag, the factor obs/model (squared values for g-levels), held to
// 0.1..10; SSIG is its deviation from 1 in units of the rms deviation SIG, and RATIO the mean of
// model/obs.
void fixmodeltdn(Quantity q, int n, std::span<const float> obs, std::span<const float> model,
                 float pw, std::span<const std::int32_t> nbs, float& sig, std::span<float> fix,
                 std::span<float> ssig, float& ratio) {
    const float sigold = sig;
    int count = 0;
    float s1 = 0.0f, s2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (nbs[i] == 0) continue;
        float a = obs[i], b = model[i];
        if (q == Quantity::g_level) {
            a *= a;
            b *= b;
        }
        // Example: velocity 450 observed against 500 modelled gives 0.9; a g-level of 2 against 1
        // gives 4.
        const float f = std::max(0.1f, std::min(10.0f, a / b));
        fix[i] = f;
        ++count;
        s1 += 1.0f / f;
        ssig[i] = f - 1.0f;
        s2 += (f - 1.0f) * (f - 1.0f);
    }
    const float mean = s1 / static_cast<float>(count);
    // For g-levels the mean of the squared ratios is taken to the power 1/PW.
    ratio = q == Quantity::g_level ? std::pow(mean, 1.0f / pw) : mean;
    sig = std::sqrt(s2 / static_cast<float>(count));
    // Deviations are scaled only after SIG is known from all the counted observations.
    for (int i = 0; i < n; ++i)
        if (nbs[i] != 0) ssig[i] /= sig;

    static const util::RecordFormat kFirst("(A,F6.3,A,F7.3,A)");
    static const util::RecordFormat kSecond("(A,F7.3)");
    // The letter is picked by the numeric value of Q, counting from 1.
    const char letter = "VGD"[static_cast<int>(q) - 1];
    std::string text =
        util::write_record(kFirst, std::string(1, letter) + " convergence = ", sig,
                           ", from last =", std::fabs(1.0f - sig / sigold) * 100.0f, "%");
    // The first record's trailing blanks are cut so that the second follows it directly.
    text.erase(text.find_last_not_of(' ') + 1);
    text += util::write_record(kSecond,
                               q == Quantity::velocity ? "#Summed model to observed velocity ratio "
                                                       : "#Summed model to observed density ratio ",
                               ratio);
    util::say("FixModeltdn", "I", "Info", text);
}

void writem_scomp8(util::Units& units, Quantity q, int icar, const TimeGrid& grid, int iter,
                   std::string& name, int n, float pw, float ratio, std::span<std::int32_t> nsrv,
                   std::span<const std::string> src, std::span<const double> doys8,
                   std::span<const float> xce, std::span<float> obs, std::span<const float> model,
                   const LosPoints& los, const InSituPoints& ins, int nips,
                   std::span<const float> fix, std::span<const float> ssig,
                   std::span<const std::int32_t> nbs) {
    static const util::RecordFormat kRotation("(I4)");
    static const util::RecordFormat kIter("(I2.2)");
    static const util::RecordFormat kHeaderV("(A,/,2(A,I5),2(A,F7.3),/,2(A,F9.3),/,A)");
    static const util::RecordFormat kHeaderG("(A,/,2(A,I5),2(A,F7.3),/,2(A,F12.3),/,A)");
    static const util::RecordFormat kRecord("(I5,2X,A,F8.3,6F9.3,2F7.3,I4)");

    // TBEG and TEND span the time grid in Carrington units, offset by ICAR.
    const float tbeg = static_cast<float>(icar) + grid.xcint(1);
    const float tend = static_cast<float>(icar) + grid.xcint(grid.nt + 1);
    if (name.size() < 10) name.resize(10, ' ');
    // Characters 3..6 of NAME become the rotation, the whole part of TBEG plus 1 in four places:
    // 2050.3 gives 2051; characters 8..9 the iteration in two digits. NAME is changed for the
    // caller.
    name.replace(3, 4, util::write_record(kRotation, static_cast<std::int32_t>(tbeg) + 1));
    name.replace(8, 2, util::write_record(kIter, static_cast<std::int32_t>(iter)));

    const bool vel = q == Quantity::velocity;
    // open_new_or_stop does not return without a unit.
    const int iu = open_new_or_stop(units, "WriteM_SComp8", name);
    std::fstream& out = units.lun_stream(iu);
    out << util::write_record(
               vel ? kHeaderV : kHeaderG,
               vel ? " Velocity (Observed and Modeled) Time Series"
                   : " G-level (Observed and Modeled) Time Series",
               " Iteration = ", static_cast<std::int32_t>(iter),
               " # of L.O.S. = ", static_cast<std::int32_t>(n), vel ? " PWV = " : " PWG = ", pw,
               vel ? " VRATIO = " : " GRATIO = ", ratio, " Beginning Time = ", tbeg,
               " Ending Time = ", tend,
               vel ? " Seq #  Source        DOY     CDOY     VOBS     VMOD    PROPCL   PROPLT   "
                     "PROPTM   FIX  Vd/VsigM Good?"
                   : " Seq #  Source        DOY     CDOY     GOBS     GMOD    PROPCL   PROPLT   "
                     "PROPTM   FIX  Gd/GsigM Good?")
        << '\n';

    // Source names compare as fixed-length texts: trailing blanks do not count.
    const auto key = [](const std::string& s) {
        return std::string_view(s).substr(0, s.find_last_not_of(' ') + 1);
    };
    // NSRV marks the observations already written; it is cleared first so that every observation
    // is written once.
    std::fill(nsrv.begin(), nsrv.end(), 0);
    // Records are grouped by source, the groups in the order of each source's first observation,
    // each group in observation order.
    for (int first = 1; first <= n; ++first) {
        if (nsrv[first - 1] != 0) continue;
        const std::string_view source = key(src[first - 1]);
        // Earlier observations of this source were written with its first one.
        for (int p = first; p <= n; ++p) {
            if (nsrv[p - 1] != 0 || key(src[p - 1]) != source) continue;
            // An observation taken out writes -9999.999 as its observed value, and the caller's
            // OBS keeps it.
            if (nbs[p - 1] == 0) obs[p - 1] = -9999.999f;
            std::string padded(source);
            padded.resize(12, ' ');
            const bool los_point = p <= nips;
            // An IPS line gives the position of its point NLOS; an in-situ observation is indexed
            // past the NIPS lines.
            const float lon = los_point ? los.xlon(NLOS, p) : ins.xlon(p - nips);
            const float lat = los_point ? los.xlproj(NLOS, p) : ins.xlproj(p - nips);
            const double tim = los_point ? los.xctpr(NLOS, p) : ins.xctpr(p - nips);
            out << util::write_record(kRecord, static_cast<std::int32_t>(p), padded, doys8[p - 1],
                                      static_cast<float>(icar) + xce[p - 1], obs[p - 1],
                                      model[p - 1], static_cast<float>(icar) + lon, lat, tim,
                                      fix[p - 1], ssig[p - 1], nbs[p - 1])
                << '\n';
            nsrv[p - 1] = 1;
        }
    }
    // The unit is given back once every record is written.
    units.ifreelun(iu);
}

} // namespace hv::tomography
