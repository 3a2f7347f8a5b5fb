// Parsing and checking of the command line.
#include "synth/options.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace hv::synth {

namespace {

// Succeeds only if the whole of S is one number: an empty string, trailing text, a leading space
// or '+', an out-of-range value, or "inf" and "nan" (which from_chars accepts) are all rejected.
bool parse_number(std::string_view s, double& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// Parsing into an unsigned type rejects a '-' sign, and values above 2^64-1 give
// result_out_of_range, so the message's bounds 0 to 18446744073709551615 are exact.
bool parse_seed(std::string_view s, std::uint64_t& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// "YYYY-MM-DD" as the Julian date of its 0 UT.
bool parse_date(std::string_view s, double& jd) {
    // Only the layout is checked here (length 10, dashes at 4 and 7); whether month and day are in
    // range is left to jd_of_date.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    int y = 0, m = 0, d = 0;
    // A part passes only if all of its characters are consumed, so "2020-1x-05" fails on "1x".
    auto part = [](std::string_view p, int& v) {
        const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        return ec == std::errc() && end == p.data() + p.size();
    };
    if (!part(s.substr(0, 4), y) || !part(s.substr(5, 2), m) || !part(s.substr(8, 2), d))
        return false;
    return jd_of_date(y, m, d, jd);
}

// Formats X with a fixed number of decimals, e.g. text(27.25, 1) gives "27.2" or "27.3" per printf
// rounding, for the error messages.
std::string text(double x, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
}

} // namespace

Parsed parse_options(const std::vector<std::string_view>& args, const Clock& clock, Options& opt,
                     std::string& error) {
    // Resetting first means every call starts from the defaults in Options, whatever OPT held
    // before.
    opt = Options{};
    bool have_period = false, have_scenario = false, have_seed = false, have_noise = false,
         have_out = false, have_sources = false, have_forward = false, have_power = false;
    std::string period_option;
    auto fail = [&](std::string why) {
        error = std::move(why);
        return Parsed::Error;
    };
    // Help is looked for in a separate first pass, so "--help" wins even when an earlier argument
    // would have failed.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-h") return Parsed::Help;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // The count of arguments after this one, e.g. 3 arguments at i = 0 leave 2, enough for the
        // two values of --rotations.
        const std::size_t left = args.size() - i - 1;
        // Marks an option as seen and returns false if it was already seen, so each option may
        // appear once.
        auto once = [&](bool& seen) {
            if (seen) return false;
            seen = true;
            return true;
        };
        if (a == "--rotations" || a == "--dates") {
            // Both forms share one flag, so a repeat of the same option and a mix of the two get
            // different messages.
            if (have_period)
                return fail(period_option == a ? std::string(a) + " is given twice"
                                               : "give either --rotations or --dates, not both");
            have_period = true;
            period_option = a;
            if (left < 2) return fail(std::string(a) + " needs two values");
            const std::string_view v1 = args[i + 1], v2 = args[i + 2];
            // Skips the two values so the loop resumes at the next option.
            i += 2;
            if (a == "--rotations") {
                double r1 = 0, r2 = 0;
                if (!parse_number(v1, r1) || !parse_number(v2, r2))
                    return fail("--rotations needs two Carrington rotations, found '" +
                                std::string(v1) + "' '" + std::string(v2) + "'");
                // The table's valid rotations run from icar + 1 to icar + its size, e.g. icar 1600
                // with 800 entries gives 1601 to 2400.
                const double first = clock.icar + 1.0;
                const double last = clock.icar + static_cast<double>(clock.jdcar.size());
                auto outside = [&](double r) {
                    return fail("rotation " + text(r, 4) + " is outside the Carrington table (" +
                                text(first, 0) + " to " + text(last, 0) + ")");
                };
                if (!jd_of_rotation(clock, r1, opt.jd1)) return outside(r1);
                if (!jd_of_rotation(clock, r2, opt.jd2)) return outside(r2);
                opt.period = "Carrington rotations " + std::string(v1) + " to " + std::string(v2);
            } else {
                auto not_a_date = [&](std::string_view v) {
                    return fail("--dates needs two dates YYYY-MM-DD, found '" + std::string(v) +
                                "'");
                };
                if (!parse_date(v1, opt.jd1)) return not_a_date(v1);
                if (!parse_date(v2, opt.jd2)) return not_a_date(v2);
                // JD2 is an exclusive end, so "--dates 2020-01-01 2020-01-01" becomes one full day
                // and passes the one-day check below.
                opt.jd2 += 1.0; // the last day is part of the period
                opt.period = "the days " + std::string(v1) + " to " + std::string(v2);
            }
        } else if (a == "--scenario") {
            if (!once(have_scenario)) return fail("--scenario is given twice");
            if (left < 1) return fail("--scenario needs a name: " + std::string(scenario_names()));
            // The pre-increment consumes the name, so the loop continues after it.
            const auto s = scenario_of(args[++i]);
            if (!s)
                return fail("unknown scenario '" + std::string(args[i]) +
                            "' (known: " + std::string(scenario_names()) + ")");
            opt.scenario = *s;
        } else if (a == "--seed") {
            if (!once(have_seed)) return fail("--seed is given twice");
            // The left < 1 test runs first, so args[i + 1] is read only when it exists.
            if (left < 1 || !parse_seed(args[i + 1], opt.seed))
                return fail("--seed needs a whole number from 0 to 18446744073709551615");
            ++i;
        } else if (a == "--noise") {
            if (!once(have_noise)) return fail("--noise is given twice");
            if (left < 1 || !parse_number(args[i + 1], opt.noise) || opt.noise < 0.0 ||
                opt.noise > 10.0)
                return fail("--noise needs a factor from 0 to 10");
            ++i;
        } else if (a == "--out") {
            if (!once(have_out)) return fail("--out is given twice");
            if (left < 1 || args[i + 1].empty()) return fail("--out needs a directory");
            // The directory is stored before the wildcard check; on failure OPT is partly filled,
            // and only the Error result counts.
            opt.out = args[++i];
            // The program finds the files through wildcard templates.
            if (opt.out.find_first_of("?*") != std::string::npos)
                return fail("the output directory must not contain '?' or '*'");
        } else if (a == "--sources") {
            if (!once(have_sources)) return fail("--sources is given twice");
            if (left < 1 || args[i + 1].empty()) return fail("--sources needs a file");
            opt.sources = args[++i];
        } else if (a == "--forward") {
            if (!once(have_forward)) return fail("--forward is given twice");
            if (left < 1) return fail("--forward needs a model: independent, program");
            const std::string_view f = args[++i];
            if (f == "independent")
                opt.forward = Forward::Independent;
            else if (f == "program")
                opt.forward = Forward::Program;
            else
                return fail("unknown forward model '" + std::string(f) +
                            "' (known: independent, program)");
        } else if (a == "--power") {
            if (!once(have_power)) return fail("--power is given twice");
            if (left < 1 || !parse_number(args[i + 1], opt.power) || opt.power < 0.0 ||
                opt.power > 4.0)
                return fail("--power needs an exponent from 0 to 4");
            ++i;
        } else if (a == "--force") {
            // opt.force starts false after the reset, so it serves as its own seen flag.
            if (opt.force) return fail("--force is given twice");
            opt.force = true;
        } else {
            return fail("unknown argument '" + std::string(a) + "'");
        }
    }
    // These checks run after the loop, so option order does not matter, e.g. --power before
    // --forward program is still caught below.
    if (!have_period)
        return fail("a period is needed: --rotations R1 R2 or --dates YYYY-MM-DD YYYY-MM-DD");
    if (!have_out) return fail("an output directory is needed: --out DIR");
    if (have_power && opt.forward == Forward::Program)
        return fail("--power belongs to the independent forward model");
    // Equal dates or a reversed rotation pair land here.
    if (!(opt.jd2 > opt.jd1)) return fail("the period ends before it begins");
    const double days = opt.jd2 - opt.jd1;
    // E.g. two rotations about 0.02 apart, roughly half a day, pass the check above but fail here.
    if (days < 1.0) return fail("the period must last at least one day");
    if (days > kMaxPeriodDays)
        return fail("the period lasts " + text(days, 1) + " days, more than the " +
                    text(kMaxPeriodDays, 0) + " a data set can hold");
    // Nagoya records carry two-digit years (1950 to 2049), and the grid starts
    // two weeks before the period, inside the Carrington table.
    double earliest = 0, latest = 0;
    // JD2 may equal 2050-01-01 0 UT, since it is exclusive: a period whose last day is 2049-12-31
    // is accepted.
    jd_of_date(1986, 1, 1, earliest);
    jd_of_date(2050, 1, 1, latest);
    if (opt.jd1 < earliest || opt.jd2 > latest)
        return fail("the period must lie within 1986-01-01 to 2049-12-31");
    return Parsed::Run;
}

} // namespace hv::synth
