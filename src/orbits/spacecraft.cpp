// Piecewise Kepler ephemerides of STEREO A/B, MESSENGER and Ulysses, the Helios
// orbits, and the dispatch to heliographic positions (extractpositionn8).
#include "orbits/spacecraft.h"

#include "time/calendar.h"
#include "time/frames.h"
#include "time/sun.h"
#include "util/say.h"
#include "util/text.h"

#include <cmath>
#include <span>

namespace hv::orbits {

namespace {
// One fit: valid for from < JD <= to; a, e, argument of perihelion, JD of
// perihelion, ascending node and inclination (ecliptic, degrees).
struct Row {
    // A row holds for from < JD <= to. jdper is the perihelion passage the orbit is propagated
    // from, and it need not lie inside [from, to].
    double from, to, a, e, argper, jdper, node, incl;
};

// Rows of osculating elements keep one line each so that the columns can be compared.
// clang-format off
constexpr Row kStereoA[] = {
    {2454101.5, 2454132.5, 0.971311467, 0.009509555, 335.5229543, 2454210.6081556, 238.0953114, 0.1306236},
    {2454132.5, 2454160.5, 0.965683309, 0.006279052, 53.7489458, 2454265.5107752, 216.9765460, 0.1213140},
    {2454160.5, 2454191.5, 0.963702080, 0.006226246, 78.2878778, 2454286.9118432, 214.9185709, 0.1234976},
    {2454191.5, 2454374.5, 0.962294513, 0.005917966, 92.3956203, 2454299.7547661, 214.3572838, 0.1251469},
    {2454374.5, 2455562.5, 0.961937955, 0.005655394, 92.2561478, 2454299.5365851, 214.2571411, 0.1253837},
    {2455562.5, 2455927.5, 0.961805099, 0.005649611, 93.4807507, 2456023.7166260, 214.0504362, 0.1256261},
    {2455927.5, 2459580.5, 0.961814723, 0.005705939, 94.0691342, 2456023.7166260, 213.9833071, 0.1257640}};

// Same layout as kStereoA: each row's from equals the previous row's to, so each JD in the covered
// span matches exactly one row.
constexpr Row kStereoB[] = {
    {2454101.5, 2454132.5, 0.957599520, 0.027175124, 200.9817560, 2453977.5463812, 126.5504226, 0.2062857},
    {2454132.5, 2454160.5, 1.035787409, 0.046992851, 128.3202740, 2454109.1450525, 339.2409078, 0.2992287},
    {2454160.5, 2454191.5, 1.039104387, 0.043721203, 139.6338867, 2454119.2964898, 338.5303365, 0.3079141},
    {2454191.5, 2454374.5, 1.042293706, 0.041826278, 146.7482265, 2454124.1125016, 336.5510702, 0.2942095},
    {2454374.5, 2455562.5, 1.042810826, 0.041430966, 146.7863557, 2454512.8578521, 336.4601578, 0.2943196},
    {2455562.5, 2455927.5, 1.042950389, 0.041416898, 146.9301650, 2455680.1179633, 336.4380048, 0.2939527},
    {2455927.5, 2459580.5, 1.042929842, 0.041461347, 146.9129272, 2456069.1143421, 336.4246243, 0.2937939}};

constexpr Row kMessenger[] = {
    {2453220.5, 2453586.5, 1.001663657, 0.081689516, 256.3280663, 2453124.6281016, 311.1249723, 6.8450140},
    {2453586.5, 2454033.5, 0.801944710, 0.265852330, 2.0633967, 2453456.7124696, 130.5447285, 2.6642166},
    {2454033.5, 2454257.5, 0.722828233, 0.246385153, 57.9096760, 2453985.6443991, 46.4722128, 8.2122106},
    {2454257.5, 2454480.5, 0.528264830, 0.418297879, 358.5284078, 2454202.9599280, 48.3796030, 7.4036891},
    {2454480.5, 2454746.5, 0.507720548, 0.382893054, 6.4248448, 2454488.9277062, 49.0372628, 6.9208216},
    {2454746.5, 2455104.5, 0.466595847, 0.352098339, 19.4314267, 2454754.8337159, 48.3313199, 7.0030097},
    {2455104.5, 2455640.5, 0.439214877, 0.310962029, 32.5874890, 2455109.3025129, 48.3186985, 7.0084907},
    {2455640.5, 2459658.5, 0.421610323, 0.270079058, 24.6038639, 2455637.4102668, 55.9716537, 7.8896365}};

// The Jupiter encounter (2448620.5 < JD <= 2448700.5) lies between rows 1 and 2.
constexpr Row kUlysses[] = {
    {2448180.5, 2448620.5, 9.030365512, 0.889746440, 7.9735125, 2448177.1553790, 13.3629463, 1.9979077},
    {2448700.5, 2450921.5, 3.373607543, 0.603150306, 358.8812466, 2449788.9918859, 338.1812752, 79.1341931},
    {2450921.5, 2453187.5, 3.373734110, 0.603113241, 358.9804732, 2452053.1787296, 338.1356025, 79.1219771},
    {2453187.5, 2454831.5, 3.402423449, 0.590594367, 359.2550174, 2454330.7861022, 338.0855551, 78.6468120}};
// clang-format on

void piecewise(const char* tag, std::span<const Row> rows, const char* after_last, int iyr,
               float doy, Position& pos, Velocity& vel) {
    double jd = 0.0, yr = 0.0;
    hv::time::julian(hv::time::JulianMode::jd_from_date, iyr, doy, jd, yr);
    // The bounds are checked first. A JD at or before the first from gives "invalid (1)", and one
    // after the last to gives the caller's message.
    if (jd <= rows.front().from) hv::util::say(tag, "E", "time", "invalid (1)");
    if (jd > rows.back().to) hv::util::say(tag, "E", "time", after_last);
    const Row* row = nullptr;
    // A JD equal to a shared boundary matches only the earlier row, since each row holds from < JD
    // <= to; 2454132.5 uses the first STEREO A row.
    for (const auto& r : rows)
        if (jd > r.from && jd <= r.to) row = &r;
    // Within the bounds, only a JD in a gap between rows reaches this message; in these tables
    // that is Ulysses' Jupiter encounter.
    if (row == nullptr) hv::util::say(tag, "E", "time", "invalid (2)");
    // The mean longitude at the reference time equals the longitude of
    // perihelion: the reference time is the perihelion passage.
    const auto peri = static_cast<float>(row->node + row->argper);
    const Elements el{static_cast<float>(row->a),
                      static_cast<float>(row->e),
                      static_cast<float>(row->incl),
                      static_cast<float>(row->node),
                      peri,
                      peri};
    // The time is counted in days since the row's perihelion passage and may be negative. Since
    // lmean equals peri, the mean anomaly is n times this time, with the craft taken as massless
    // around one solar mass.
    keplerorbit(jd - row->jdper, 1.0f, 0.0f, el, pos, vel);
}

// Helios: semi-major axis, eccentricity, and the perihelion passages
// (JD - 2440000) with the longitude of perihelion found at each.
// clang-format off
constexpr double AA[2] = {0.6471445, 0.6372573};
constexpr double EE[2] = {0.5217570, 0.5438140};
constexpr int NPER[2] = {12, 8};
constexpr double JDPER[2][12] = {
    {2486.884, 2677.012, 2867.161, 3057.296, 3247.437, 3437.597, 3627.759, 3817.924, 4008.088, 4388.410,
     4578.728, 4768.729},
    {2885.604, 3071.255, 3257.043, 3442.856, 3628.714, 3814.583, 4000.468, 4186.348}};
constexpr double PERLNG[2][12] = {
    {257.8521, 257.8493, 257.8570, 257.8478, 257.8448, 257.8496, 257.8517, 257.8518, 257.8530, 257.8465,
     257.8542, 257.9780},
    {294.2079, 294.2007, 294.2332, 294.2353, 294.2470, 294.2528, 294.2577, 294.2553}};
// clang-format on
} // namespace

void stereoaorbit(int iyr, float doy, Position& pos, Velocity& vel) {
    piecewise("StereoAOrbit", kStereoA, "invalid (2)", iyr, doy, pos, vel);
}

void stereoborbit(int iyr, float doy, Position& pos, Velocity& vel) {
    piecewise("StereoAOrbit", kStereoB, "invalid (2)", iyr, doy, pos, vel);
}

void messengerorbit(int iyr, float doy, Position& pos, Velocity& vel) {
    piecewise("MessengerOrbit", kMessenger, "invalid (2)", iyr, doy, pos, vel);
}

void ulyssesorbit(int iyr, float doy, Position& pos, Velocity& vel) {
    // Ulysses reports "invalid (3)" for dates after its last row, which leaves "invalid (2)" for
    // the encounter gap.
    piecewise("UlyssesOrbit", kUlysses, "invalid (3)", iyr, doy, pos, vel);
}

void hosorbit(Helios id, int iyr, float doy, float& r, float& lng, float& vr, float& vt) {
    // The probe number also gives the row index h = n - 1 into AA, EE, NPER, JDPER and PERLNG.
    const int n = static_cast<int>(id);
    if (id != Helios::helios1 && id != Helios::helios2)
        hv::util::say("HOSOrbit", "E", "ID", "invalid Helios number " + hv::util::int2str(n));
    const int h = n - 1;
    double jd = 0.0, yr = 0.0;
    hv::time::julian(hv::time::JulianMode::jd_from_date, iyr, doy, jd, yr);
    // The perihelion tables count days from JD 2440000.
    const double d = jd - 2440000.0;
    int best = 0;
    // Finds the nearest perihelion passage among the first NPER[h] entries, so the zero-filled
    // tail of the Helios 2 row is never searched. A tie keeps the earlier passage because the
    // comparison is strict.
    for (int k = 1; k < NPER[h]; ++k)
        if (std::fabs(d - JDPER[h][k]) < std::fabs(d - JDPER[h][best])) best = k;
    const auto peri = static_cast<float>(PERLNG[h][best]);
    // Zero inclination and node keep the orbit in the ecliptic. Equal perihelion and mean
    // longitude make the reference time the chosen passage itself.
    const Elements el{static_cast<float>(AA[h]), static_cast<float>(EE[h]), 0.0f, 0.0f, peri, peri};
    Position pos;
    Velocity vel;
    keplerorbit(d - JDPER[h][best], 1.0f, 0.0f, el, pos, vel);
    // Only distance, longitude and the radial and tangential speeds are passed back; the latitude
    // of this in-plane orbit is 0.
    r = pos[2];
    lng = pos[0];
    vr = vel[4];
    vt = vel[3];
}

std::vector<JdRange> ephemeris_ranges(int ibody) {
    std::span<const Row> rows;
    // Only bodies with piecewise fits have ranges. Planets, the Earth and the Helios probes fall
    // to the empty default.
    switch (ibody) {
    case 10: rows = kUlysses; break;
    case 13: rows = kStereoA; break;
    case 14: rows = kStereoB; break;
    case 15: rows = kMessenger; break;
    default: return {};
    }
    std::vector<JdRange> ranges;
    // Rows whose boundaries meet are merged. Ulysses yields two ranges, split at its encounter
    // gap, and the others one each; STEREO A gives 2454101.5 to 2459580.5.
    for (const auto& r : rows) {
        if (!ranges.empty() && ranges.back().to == r.from)
            ranges.back().to = r.to;
        else
            ranges.push_back({r.from, r.to});
    }
    return ranges;
}

void extractpositionn8(int ibody, int iyr, double doy, Position& pos) {
    // Single-precision day for the float routines. The Earth branch and the final frame change use
    // the double day.
    const auto doy4 = static_cast<float>(doy);
    Velocity vel;
    switch (ibody) {
    case 3: {
        double rlng = 0.0, rlat = 0.0, rau = 0.0;
        hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, iyr, doy, rlng, rlat, rau);
        // The Earth is placed opposite the Sun: the Sun's longitude plus 180, its latitude divided
        // by 3600 and negated, and the same distance.
        pos = {static_cast<float>(rlng + 180.0), static_cast<float>(-rlat / 3600.0),
               static_cast<float>(rau)};
        break;
    }
    case 10: ulyssesorbit(iyr, doy4, pos, vel); break;
    case 11:
    case 12: {
        float r = 0.0f, lng = 0.0f, vr = 0.0f, vt = 0.0f;
        hosorbit(static_cast<Helios>(ibody - 10), iyr, doy4, r, lng, vr, vt);
        // The Helios orbits have zero inclination, so the latitude is 0.
        pos = {lng, 0.0f, r};
        break;
    }
    case 13: stereoaorbit(iyr, doy4, pos, vel); break;
    case 14: stereoborbit(iyr, doy4, pos, vel); break;
    case 15: messengerorbit(iyr, doy4, pos, vel); break;
    // Bodies 1, 2 and 4 to 9 go to planetorbit, which reports any number outside 1..9.
    default: planetorbit(ibody, iyr, doy4, pos, vel); break;
    }
    // Every branch leaves ecliptic longitude and latitude in pos, and they are turned here, in
    // place, to heliographic. The distance pos[2] is left as it is, and the velocity is dropped.
    hv::time::ecliptic_heliographic8(hv::time::FrameDir::from_ecliptic, iyr, doy, pos[0], pos[1]);
}

} // namespace hv::orbits
