// The run of the generator: plan, model, noise and files.
#include "synth/generate.h"

#include "readers/ips.h"
#include "readers/nagoya.h"
#include "synth/catalogue.h"
#include "synth/fieldmaps.h"
#include "synth/noise.h"
#include "synth/truth.h"
#include "synth/writers.h"
#include "tomography/grid.h"
#include "util/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace hv::synth {

namespace fs = std::filesystem;

namespace {

// Velocity and g-value of the records that the program reads back to learn
// their lines of sight; the final records replace them.
constexpr std::int32_t kPlaceholderSpeed = 400;
constexpr float kPlaceholderG = 1.0f;

// Formats X with DECIMALS digits after the point, as printf's "%.*f" does; for example, fixed(2.5,
// 3) gives "2.500".
std::string fixed(double x, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
}

// The file is truncated and written in binary mode, so the text's own '\n' endings are kept. The
// stream is tested after close(), so a failed open, write or final flush all return false with
// ERROR set.
bool write_file(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    if (!f) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// The records of each year, in time order, as file texts.
std::map<int, std::string> nagoya_files(const std::vector<NagoyaRecord>& records) {
    // Keys are years, so the files come out in year order. Within a year, the lines follow the
    // order of RECORDS, one newline-terminated line per record.
    std::map<int, std::string> files;
    for (const auto& r : records) files[r.year] += format_nagoya(r) + '\n';
    return files;
}

// Uses the built-in catalogue unless --sources names a file, which replaces it entirely. A
// catalogue that parses to no sources is an error, reported with its origin and the parser's
// reason. generate() turns this error into return code 2.
bool read_catalogue(const Options& opt, std::vector<RadioSource>& sources, std::string& error) {
    std::string text(builtin_catalogue());
    std::string where = "the built-in source catalogue";
    if (!opt.sources.empty()) {
        std::ifstream in(opt.sources, std::ios::binary);
        if (!in) {
            error = "cannot read the source catalogue " + opt.sources;
            return false;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        where = opt.sources;
    }
    std::string why;
    sources = parse_catalogue(text, why);
    if (sources.empty()) {
        error = where + ": " + why;
        return false;
    }
    return true;
}

// The folders of the data set, emptied with --force; an earlier data set is
// never overwritten in part.
int prepare_output(const Options& opt, std::string& error) {
    // Returns 0 on success, 2 when a folder exists without --force, and 1 when the file system
    // fails. Only the four data-set folders are removed; anything else under --out is left as it
    // is.
    const fs::path out(opt.out);
    std::error_code ec;
    for (const char* sub : {"nagoya", "insitu", "truth", "bfield"}) {
        const fs::path p = out / sub;
        if (!fs::exists(p, ec)) continue;
        if (!opt.force) {
            error = p.string() + " already exists: choose another --out directory, or give --force "
                                 "to replace nagoya/, insitu/, truth/ and bfield/ there";
            return 2;
        }
        fs::remove_all(p, ec);
        if (ec) {
            error = "cannot remove " + p.string() + ": " + ec.message();
            return 1;
        }
    }
    // create_directories also makes --out itself and any missing parents. The nested folders are
    // created one by one, so each failure is reported with its own path.
    for (const char* sub : {"nagoya/daily", "insitu", "truth", "bfield/wso", "bfield/nso_noaa"}) {
        fs::create_directories(out / sub, ec);
        if (ec) {
            error = "cannot create " + (out / sub).string() + ": " + ec.message();
            return 1;
        }
    }
    return 0;
}

// The program's reading of the records: the lines of sight the
// reconstruction will make of them. Entry n is record n.
bool read_back(const Options& opt, const Clock& clock, const std::vector<NagoyaRecord>& records,
               tomography::ObsSet& obs, std::string& error) {
    // The wildcard matches the four-digit year files that generate() names "nagoya.<year>".
    const std::string cwild = (fs::path(opt.out) / "nagoya" / "daily" / "nagoya.????").string();
    // The reader's Carrington-variable window is widened past both ends of the period: 1.5 before
    // the start and 1.0 after the end.
    const float xcbeg = xc_of_jd(clock, opt.jd1) - 1.5f;
    const float xcend = xc_of_jd(clock, opt.jd2) + 1.0f;
    const readers::IpsLimits all{0.0f, 180.0f, 0, 180.0f};
    readers::IpsTemplates templates;
    util::Units units;
    // The reader returns the count of entries it made and fills OBS from index 1. The hours at
    // Earth are appended after these entries later.
    const int n = readers::readvipsn8(units, templates, readers::kNagoya, cwild,
                                      static_cast<int>(clock.jdcar.size()), clock.jdcar.data(),
                                      xcbeg, xcend, clock.icar, 0.0, kRrs, all, obs);
    // The reading counts only if the reader kept every record in the order it was written. Entry k
    // must match record k-1 in source name, year and line number within its year file.
    bool same = n == static_cast<int>(records.size());
    std::map<int, int> line;
    for (int k = 1; same && k <= n; ++k) {
        const auto& r = records[std::size_t(k - 1)];
        same = obs.src(k) == r.name && obs.iyrf(k) == r.year && obs.irec(k) == ++line[r.year];
    }
    if (!same)
        error = "the IPS reader returned " + std::to_string(n) + " of the " +
                std::to_string(records.size()) + " records written";
    return same;
}

// The lines of truth/scenario.txt: the options, the noise levels, the wind and field model, and
// the grid of the truth model.
std::vector<std::string> scenario_lines(const Options& opt, const Clock& clock, const DataSet& ds,
                                        const Truth& truth, const TruthModel& m) {
    std::vector<std::string> s;
    // Gives the full Carrington number with its fraction, to four decimals; for example, icar 2200
    // with variable 0.25 gives "2200.2500".
    auto carrington = [&](double jd) {
        return fixed(static_cast<float>(clock.icar) + xc_of_jd(clock, jd), 4);
    };
    s.push_back("# helvox-synth data set: what it was made from");
    s.push_back("scenario " + std::string(scenario_name(opt.scenario)));
    s.push_back("seed " + std::to_string(opt.seed));
    s.push_back("period " + opt.period);
    s.push_back("start " + iso_minute(opt.jd1) + " Carrington " + carrington(opt.jd1));
    s.push_back("end " + iso_minute(opt.jd2) + " Carrington " + carrington(opt.jd2));
    s.push_back("noise " + fixed(opt.noise, 3) + " times: IPS speed " + fixed(kIpsSpeedNoise, 2) +
                ", g-level " + fixed(kGlevelNoise, 2) + ", in-situ speed " +
                fixed(kInsituSpeedNoise, 2) + ", in-situ density " + fixed(kInsituDensityNoise, 2) +
                " (relative, log-normal)");
    s.push_back("slow_wind " + fixed(kSlowSpeed, 1) + " km/s, " + fixed(kSlowDensity, 2) +
                " cm^-3 at 1 AU, n v^2 constant");
    s.push_back("fast_wind " + fixed(kFastSpeed, 1) + " km/s");
    // The two forward paths are described differently. Only the independent path states the
    // density power and the g-level reference.
    if (opt.forward == Forward::Program)
        s.push_back("forward program: the program's outflow model and line-of-sight weights");
    else
        s.push_back("forward independent: Burgers propagation on radial columns, lines of sight "
                    "integrated every 0.01 AU past 3.2 AU, dn ~ n^" +
                    fixed(opt.power, 2) + ", g-level relative to " +
                    fixed(ds.model.den1au.empty() ? 0.0 : double(ds.model.den1au[0]), 3) +
                    " cm^-3 (1 AU/r)^2");
    // The growing stream exists only in the evolving scenario, so only that scenario gets this
    // line.
    if (opt.scenario == Scenario::Evolving)
        s.push_back("stream " + fixed(kStreamSpeed, 1) + " km/s at Carrington longitude " +
                    fixed(kStreamLongitude, 1) + " on the current sheet, radius " +
                    fixed(kStreamRadius, 1) + " degrees, growing from " + iso_minute(truth.jd_on) +
                    " over " + fixed(kStreamRise, 1) + " days");
    s.push_back("ips_observations " + std::to_string(ds.ips.size()));
    s.push_back("earth_hours " + std::to_string(ds.hours.size()));
    // A range is given only on the program path, where each IPS observation has its own reference.
    // On the independent path the single value is already in the forward line.
    if (!ds.model.den1au.empty() && opt.forward == Forward::Program) {
        const auto [lo, hi] = std::minmax_element(ds.model.den1au.begin(), ds.model.den1au.end());
        s.push_back("den1au " + fixed(*lo, 4) + " to " + fixed(*hi, 4) +
                    " cm^-3 (mean density at Earth within a rotation of each IPS observation: the "
                    "reference of its g-level)");
    }
    s.push_back("source_surface " + fixed(kRrs, 8) + " AU");
    s.push_back("field dipole of " + fixed(kFieldStrength, 2) +
                " microtesla at the source surface, tilted " + fixed(kTilt, 1) +
                " degrees towards Carrington longitude " + fixed(kTiltLongitude + 270.0, 1) +
                ", fixed on the Sun (its neutral line the current sheet without the warp)");
    // Steps of the truth model are numbered from 1, so the span runs from step 1 to step nt.
    s.push_back("grid " + std::to_string(m.nlng) + " longitudes over " + fixed(m.xspan, 0) +
                " rotations, " + std::to_string(tomography::NLAT) + " latitudes, " +
                std::to_string(tomography::NRAD) + " levels, " + std::to_string(m.nt) +
                " daily steps from " + iso_minute(m.jd_of_step(1)) + " to " +
                iso_minute(m.jd_of_step(m.nt)));
    return s;
}

// How the truth away from the source surface was made.
const char* carried_by(const Options& opt) {
    return opt.forward == Forward::Program ? "through the outflow model"
                                           : "propagated independently";
}

// ACE files: every year within about a rotation of the period, so that a
// reconstruction whose window reaches a little beyond it finds its files.
int write_ace_files(const Options& opt, DataSet& ds, std::string& error) {
    // Each year from a rotation before to a rotation after the period gets an entry, even an empty
    // one. That way every such year gets a file, with no lines where it has no hours. The day of
    // year is not used.
    std::map<int, std::string> texts;
    int y1 = 0, y2 = 0;
    double doy = 0;
    ydoy_of_jd(opt.jd1 - 28.0, y1, doy);
    ydoy_of_jd(opt.jd2 + 28.0, y2, doy);
    for (int y = y1; y <= y2; ++y) texts[y];
    // Hour i, its density n_insitu[i] and its speed v_insitu[i] share the same index. Each hour
    // goes to the file of its own year.
    for (std::size_t i = 0; i < ds.hours.size(); ++i)
        texts[ds.hours[i].year] += format_ace(ds.hours[i], ds.n_insitu[i], ds.v_insitu[i]) + '\n';
    for (const auto& [year, text] : texts) {
        const std::string name = "insitu/acesw_" + std::to_string(year) + ".hravg";
        if (!write_file(fs::path(opt.out) / name, text, error)) return 1;
        ds.files.push_back(name);
    }
    return 0;
}

// The truth: the source-surface maps of the model's grid and the wind at
// Earth, each hour.
int write_truth_files(const Options& opt, const Clock& clock, const TruthModel& model, int nips,
                      DataSet& ds, std::string& error) {
    const fs::path out(opt.out);
    const std::string what = std::string(scenario_name(opt.scenario)) + " scenario, " + opt.period;
    const std::string surface = "source surface at " + fixed(kRrs, 5) + " AU (15 solar radii)";
    const std::string layout =
        "one line per daily step and latitude: time (UT), latitude (degrees, +90 "
        "first), values at Carrington longitudes 0, 20, ..., 340 degrees";
    // Two passes write the speed map, then the density map. The density header gives the factor
    // kRrs squared, which scales the source-surface density to 1 AU by the inverse square of
    // distance.
    for (const bool speed : {true, false}) {
        std::ostringstream text;
        const std::string quantity =
            speed ? "solar-wind speed (km/s)"
                  : "density (cm^-3; times " + fixed(kRrs * kRrs, 5) + " for 1 AU)";
        write_truth_maps(text, model, speed,
                         {"helvox-synth truth: " + quantity + " at the " + surface, what, layout});
        const std::string name = speed ? "truth/ss_speed.txt" : "truth/ss_density.txt";
        if (!write_file(out / name, text.str(), error)) return 1;
        ds.files.push_back(name);
    }
    std::ostringstream text;
    text << "# helvox-synth truth: the solar wind at Earth, " << carried_by(opt) << '\n'
         << "# " << what << '\n'
         << "# time (UT), Carrington variable, speed (km/s), density (cm^-3)"
         << (ds.held.bodies.empty() ? "" : "; the same a rotation earlier") << '\n';
    char buf[96];
    for (std::size_t i = 0; i < ds.hours.size(); ++i) {
        // The hours follow the nips IPS entries in the observation set, which counts from 1. With
        // 100 IPS records, hour 0 is entry 101.
        const double xc =
            clock.icar + static_cast<double>(ds.obs->xce(nips + 1 + static_cast<int>(i)));
        std::snprintf(buf, sizeof buf, " %10.5f %7.2f %8.4f", xc, double(ds.model.v_earth[i]),
                      double(ds.model.n_earth[i]));
        text << iso_minute(ds.hours[i].jd) << buf;
        // The "rotation earlier" columns appear only when held-out bodies exist. The first body is
        // the Earth, with one "before" value per hour.
        if (!ds.held.bodies.empty()) {
            const WindValue& w = ds.held.bodies.front().before[i];
            std::snprintf(buf, sizeof buf, " %7.2f %8.4f", double(w.speed), double(w.density));
            text << buf;
        }
        text << '\n';
    }
    if (!write_file(out / "truth/earth.txt", text.str(), error)) return 1;
    ds.files.push_back("truth/earth.txt");
    return 0;
}

// The field maps of the collections "wso" and "nso_noaa" from a rotation
// before the period to a rotation after it, so that the maps bracket every
// time of a reconstruction within the period.
int write_field_maps(const Options& opt, const Clock& clock, DataSet& ds, std::string& error) {
    const fs::path out(opt.out);
    // The span reaches one rotation past each end of the period in Carrington variable.
    const double x1 = clock.icar + static_cast<double>(xc_of_jd(clock, opt.jd1)) - 1.0;
    const double x2 = clock.icar + static_cast<double>(xc_of_jd(clock, opt.jd2)) + 1.0;
    // One WSO map per Carrington rotation from floor(x1) to floor(x2). For example, x1 = 2199.3
    // and x2 = 2202.1 give CR2199 to CR2202.
    for (auto r = static_cast<int>(std::floor(x1)); r <= static_cast<int>(std::floor(x2)); ++r) {
        const std::string name = "bfield/wso/CR" + std::to_string(r) + ".txt";
        if (!write_file(out / name, format_wso_map(r), error)) return 1;
        ds.files.push_back(name);
    }
    // A map that ends at the Carrington variable X is made when the Earth is
    // at X - 0.152, the time a map is taken to have when its file gives none.
    const auto k1 = static_cast<long>(std::floor((x1 + 0.152) * kNsoMapsPerRotation));
    // k counts NSO maps across rotations. Rounding k1 down and k2 up covers the whole span after
    // the 0.152 shift.
    const auto k2 = static_cast<long>(std::ceil((x2 + 0.152) * kNsoMapsPerRotation));
    for (long k = k1; k <= k2; ++k) {
        // X = R + 1 - L/360 with L in 1..360.
        const long twelfths = k % kNsoMapsPerRotation;
        const auto rotation = static_cast<int>(k / kNsoMapsPerRotation);
        // For example, k = 2200 times 12 plus 3 gives rotation 2200 and end longitude 270, so X =
        // 2201 - 270/360 = 2200.25 = k/12. A remainder of 0 gives longitude 360 and X equal to the
        // rotation number.
        const int lon_end = twelfths == 0 ? 360 : 360 - static_cast<int>(twelfths) * 30;
        double jd = 0.0;
        // A map is skipped when no Earth time is found for its Carrington variable minus 0.152.
        // Such a map gets no file and no entry in the list.
        if (!jd_of_earth_rotation(clock, static_cast<double>(k) / kNsoMapsPerRotation - 0.152, jd))
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "bfield/nso_noaa/nso%04d_%03d_1.fts", rotation, lon_end);
        if (!write_nso_map((out / name).string(), rotation, lon_end, kovi_time(jd), error))
            return 1;
        ds.files.push_back(name);
    }
    return 0;
}

// The truth where no observation is: the planets' series and the 1 AU maps.
int write_held_out_files(const Options& opt, DataSet& ds, std::string& error) {
    // Writes the held-out bodies' series and the 1 AU speed and density maps.
    const fs::path out(opt.out);
    const HeldOutTruth& h = ds.held;
    char buf[160];
    // Body 0 is the Earth, whose truth is already in truth/earth.txt, so the series files start at
    // body 1.
    for (std::size_t b = 1; b < h.bodies.size(); ++b) {
        const BodyTruth& body = h.bodies[b];
        std::ostringstream text;
        text << "# helvox-synth truth: the solar wind at " << body.name << ", " << carried_by(opt)
             << '\n'
             << "# " << scenario_name(opt.scenario) << " scenario, " << opt.period << '\n'
             << "# time (UT), Carrington longitude, heliographic latitude (degrees), distance "
                "(AU), speed (km/s), density (cm^-3); speed and density at the same place a "
                "rotation ("
             << fixed(kRotationDays, 4) << " days) earlier\n";
        for (std::size_t i = 0; i < body.where.size(); ++i) {
            const WindPoint& p = body.where[i];
            std::snprintf(buf, sizeof buf, " %8.3f %7.3f %7.4f %7.2f %8.4f %7.2f %8.4f", p.lon,
                          p.lat, p.r, double(body.now[i].speed), double(body.now[i].density),
                          double(body.before[i].speed), double(body.before[i].density));
            text << iso_minute(p.jd) << buf << '\n';
        }
        const std::string name = "truth/" + body.name + ".txt";
        if (!write_file(out / name, text.str(), error)) return 1;
        ds.files.push_back(name);
    }
    // Without map times there are no 1 AU files.
    if (h.map_jd.empty()) return 0;
    for (const bool speed : {true, false}) {
        std::ostringstream text;
        text << "# helvox-synth truth: " << (speed ? "speed (km/s)" : "density (cm^-3)")
             << " at 1 AU, " << carried_by(opt) << '\n'
             << "# " << scenario_name(opt.scenario) << " scenario, " << opt.period << '\n'
             << "# one line per time and latitude: time (UT), latitude (degrees, -90 first), "
                "values at Carrington longitudes 0, "
             << fixed(kMapStepDegrees, 0) << ", ... degrees\n";
        // The maps are stored longitude fastest, then latitude, then time. With 72 longitudes and
        // 37 latitudes a plane holds 2664 values, so t = 1, j = 2, i = 3 sits at 2664 + 144 + 3 =
        // 2811.
        const std::size_t plane = std::size_t(h.map_nlon) * h.map_nlat;
        for (std::size_t t = 0; t < h.map_jd.size(); ++t)
            for (int j = 0; j < h.map_nlat; ++j) {
                std::snprintf(buf, sizeof buf, " %5.1f", -90.0 + j * kMapStepDegrees);
                text << iso_minute(h.map_jd[t]) << buf;
                for (int i = 0; i < h.map_nlon; ++i) {
                    const WindValue& w = h.maps[t * plane + std::size_t(j) * h.map_nlon + i];
                    // Speed is written with one decimal and density with three.
                    std::snprintf(buf, sizeof buf, speed ? " %.1f" : " %.3f",
                                  double(speed ? w.speed : w.density));
                    text << buf;
                }
                text << '\n';
            }
        const std::string name = speed ? "truth/1au_speed.txt" : "truth/1au_density.txt";
        if (!write_file(out / name, text.str(), error)) return 1;
        ds.files.push_back(name);
    }
    return 0;
}

} // namespace

// Steps run in order: plan, placeholder records, reading back, the model, noise, then the files.
// Each failure returns at once with ERROR set.
int generate(const Options& opt, const Clock& clock, DataSet& ds, std::string& error) {
    std::vector<RadioSource> sources;
    if (!read_catalogue(opt, sources, error)) return 2;

    // Resetting DS keeps nothing from an earlier run in a reused data set.
    ds = DataSet{};
    ds.ips = plan_observations(sources, clock, opt.jd1, opt.jd2);
    ds.hours = hours_between(opt.jd1, opt.jd2);
    const int nips = static_cast<int>(ds.ips.size());
    const int nin = static_cast<int>(ds.hours.size());
    // The IPS records and the hours share one observation set, so their total must fit its
    // capacity. This check runs before anything is written.
    if (nips + nin > tomography::NSMAX) {
        error = std::to_string(nips) + " IPS observations and " + std::to_string(nin) +
                " hours do not fit the reconstruction's " + std::to_string(tomography::NSMAX) +
                " observations: choose a shorter period";
        return 2;
    }
    // The output is prepared only after the inputs pass, so rejected input leaves the directory
    // untouched.
    if (const int rc = prepare_output(opt, error); rc != 0) return rc;
    const fs::path out(opt.out);

    // The records with placeholder values, for the program to read back.
    for (auto& r : ds.ips) {
        r.ivel = kPlaceholderSpeed;
        r.idvel = 0;
        r.gval = kPlaceholderG;
    }
    const auto nagoya_path = [&](int year) {
        return out / "nagoya" / "daily" / ("nagoya." + std::to_string(year));
    };
    // These placeholder files are not listed in ds.files. The final records rewrite the same paths
    // further on.
    for (const auto& [year, text] : nagoya_files(ds.ips))
        if (!write_file(nagoya_path(year), text, error)) return 1;
    ds.obs = std::make_unique<tomography::ObsSet>();
    // The reader runs only when there are records. Its entries 1..nips come first, then
    // add_earth_hours appends the hours after them.
    if (nips > 0 && !read_back(opt, clock, ds.ips, *ds.obs, error)) return 1;
    add_earth_hours(clock, ds.hours, nips, *ds.obs);

    const Truth truth = make_truth(opt.scenario, opt.jd1, opt.jd2);
    const TruthModel model = build_truth_model(truth, clock, opt.jd1, opt.jd2);
    if (opt.forward == Forward::Program) {
        // The program path models the lines of sight read back. The held-out points start at index
        // 0 of an empty vector, hence the offset 0.
        ds.model = observe(model, *ds.obs, nips, nin);
        std::vector<WindPoint> points;
        held_out_points(ds.hours, opt.jd1, opt.jd2, ds.held, points);
        take_held_out(model_wind(model, clock, points), 0, ds.held);
    } else {
        IpsForwardOptions ips;
        ips.power = opt.power;
        // The independent path fills ds.held itself, from the records' own geometry rather than
        // the reading back.
        ds.model = observe_independent(truth, ds.ips, ds.hours, opt.jd1, opt.jd2, ips, ds.held);
    }

    // Noise, drawn in a fixed order: each record's speed and g-value, then
    // each hour's speed and density.
    Noise noise(opt.seed);
    // The draws stay in one fixed order, so a given seed always gives the same data set. Adding or
    // reordering a draw changes every value drawn after it.
    for (int k = 0; k < nips; ++k) {
        auto& r = ds.ips[std::size_t(k)];
        const double v = ds.model.speed[std::size_t(k)], g = ds.model.glevel[std::size_t(k)];
        const double sv = kIpsSpeedNoise * opt.noise, sg = kGlevelNoise * opt.noise;
        // Log-normal noise multiplies the model speed, and the result is rounded and kept at least
        // 1. The stated error is the noise-free spread: speed 400 at --noise 1 gives idvel 20.
        r.ivel = std::max(1, static_cast<int>(std::lround(v * std::exp(sv * noise.gauss()))));
        r.idvel = static_cast<int>(std::lround(sv * v));
        r.gval = static_cast<float>(g * std::exp(sg * noise.gauss()));
    }
    ds.v_insitu.resize(std::size_t(nin));
    ds.n_insitu.resize(std::size_t(nin));
    for (int k = 0; k < nin; ++k) {
        const auto i = std::size_t(k);
        // In-situ speed and density get log-normal noise too, each with its own level.
        ds.v_insitu[i] = static_cast<float>(
            double(ds.model.v_earth[i]) * std::exp(kInsituSpeedNoise * opt.noise * noise.gauss()));
        ds.n_insitu[i] =
            static_cast<float>(double(ds.model.n_earth[i]) *
                               std::exp(kInsituDensityNoise * opt.noise * noise.gauss()));
    }

    // Nagoya files.
    for (const auto& [year, text] : nagoya_files(ds.ips)) {
        // These writes overwrite the placeholder files. Each record keeps its year, so the same
        // paths are replaced and now listed.
        if (!write_file(nagoya_path(year), text, error)) return 1;
        ds.files.push_back("nagoya/daily/nagoya." + std::to_string(year));
    }
    if (const int rc = write_ace_files(opt, ds, error); rc != 0) return rc;
    if (const int rc = write_truth_files(opt, clock, model, nips, ds, error); rc != 0) return rc;
    if (const int rc = write_field_maps(opt, clock, ds, error); rc != 0) return rc;
    if (const int rc = write_held_out_files(opt, ds, error); rc != 0) return rc;
    {
        std::string text;
        // The scenario file is written last and listed after all the data and truth files.
        for (const auto& line : scenario_lines(opt, clock, ds, truth, model)) text += line + '\n';
        if (!write_file(out / "truth/scenario.txt", text, error)) return 1;
        ds.files.push_back("truth/scenario.txt");
    }
    return 0;
}

} // namespace hv::synth
