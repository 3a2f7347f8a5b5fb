// readvipsn8: the generic reader of yearly IPS station files.
#include "readers/ips.h"

#include "console/openfile.h"
#include "time/calendar.h"
#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace hv::readers {

namespace {
constexpr std::string_view kTag = "ReadVIPSn";
constexpr std::string_view kWild = "????";
constexpr std::size_t kRecordText = 115; // stored record texts are blank-padded to this
constexpr std::size_t kFileName = 11;    // stored file names keep this many characters

using TemplateInfo = IpsTemplateInfo;

// The four characters at POS of NAME as a year, or -1 when they are not digits.
int year_at(std::string_view name, std::size_t pos) {
    if (pos + kWild.size() > name.size()) return -1;
    int year = 0;
    for (const char c : name.substr(pos, kWild.size())) {
        if (c < '0' || c > '9') return -1;
        year = 10 * year + (c - '0');
    }
    return year;
}

// Ends the run when CWILD names no year file, saying which template it was
// and, where it can tell, why nothing matched.
void no_year_file(const std::string& cwild, bool matched) {
    std::string why = util::isearch_refusal(cwild);
    std::string dir;
    if (!why.empty()) {
        why = "the name is refused: " + why;
    } else if (matched) {
        why = "no match has a four-digit year in place of " + std::string(kWild);
    } else if (util::isearch(util::SearchMode::directories, cwild, dir) == util::found::kMatch) {
        why = dir + " is a directory, not a file";
    }
    util::say(kTag, "E", "FILNOTFOUND",
              "no files matching wildcard found :#" + cwild + (why.empty() ? "" : "#" + why));
}

TemplateInfo find_template(const std::string& cwild) {
    const std::string nametype = util::igetfilespec(cwild, util::fs_part::kNameType);
    const auto inname = nametype.find(kWild);
    if (inname == std::string::npos)
        util::say(kTag, "E", "INVTMPLTE", "wildcard template must contain " + std::string(kWild));

    // The listing is in name order, so the first match holding a year is the
    // earliest year. A match whose wildcard characters are not digits is not a
    // year file and is passed over.
    TemplateInfo info;
    info.wildpos = cwild.size() - nametype.size() + inname;
    std::string found;
    util::SearchListing listing;
    util::SearchMode mode = util::SearchMode::files;
    for (bool matched = false;; matched = true) {
        if (util::isearch(listing, mode, cwild, found) != util::found::kMatch)
            no_year_file(cwild, matched);
        mode = util::SearchMode::files | util::SearchMode::next;
        const int year = year_at(util::igetfilespec(found, util::fs_part::kNameType), inname);
        if (year >= 0) {
            info.first_year = year;
            return info;
        }
    }
}

const TemplateInfo& template_info(IpsTemplates& templates, const std::string& cwild) {
    auto& known = templates.known;
    const auto it = known.find(cwild);
    if (it != known.end()) return it->second;
    return known.emplace(cwild, find_template(cwild)).first->second;
}

// Year of the start of the reading: one rotation before the window.
int start_year(float xcbeg, int ncar, const double* jdcar) {
    const float x = xcbeg - 1.0f;
    if (!(x >= 1.0f && x < static_cast<float>(ncar)))
        util::say(kTag, "E", "InvXCtest1", "start value outside range covered by JDCar");
    const int k = static_cast<int>(x);
    double jd =
        jdcar[k - 1] + static_cast<double>(x - static_cast<float>(k)) * (jdcar[k] - jdcar[k - 1]);
    int iyr = 0;
    double doy = 0.0, yr = 0.0;
    time::julian8(time::JulianMode::date_from_jd, iyr, doy, jd, yr);
    return iyr;
}

std::string year_file(std::string name, std::size_t wildpos, int year) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", year);
    name.replace(wildpos, kWild.size(), digits, kWild.size());
    return name;
}

void store(tomography::ObsSet& obs, int n, const std::string& file, int year, const IpsSource& s) {
    obs.cfiles(n) = util::igetfilespec(file, util::fs_part::kNameType).substr(0, kFileName);
    obs.srcrec(n) = s.text;
    obs.srcrec(n).resize(kRecordText, ' ');
    obs.src(n) = s.name;
    obs.iyrf(n) = year;
    obs.irec(n) = s.irec;
    obs.iyrs(n) = s.iyr;
    obs.doys8(n) = s.doy;
    obs.dist(n) = s.dist;
    obs.xls(n) = s.xls;
    obs.xll(n) = s.xll;
    obs.xdl(n) = s.xdl;
    obs.xce(n) = s.xce;
    obs.xe(n) = s.xe;
    obs.xc(n) = s.xc;
    obs.yl(n) = s.yl;
    obs.vobs(n) = s.v;
    obs.gobs(n) = s.g;
}
} // namespace

int readvipsn8(util::Units& units, IpsTemplates& templates, const IpsStation& station,
               std::string_view cwild_text, int ncar, const double* jdcar, float xcbeg, float xcend,
               int icar, double xmjdmax, float rrs, const IpsLimits& limits,
               tomography::ObsSet& obs) {
    const std::string cwild(util::trimmed(cwild_text));
    const TemplateInfo& info = template_info(templates, cwild);
    const std::unique_ptr<IpsLineReader> reader = station.reader();

    int nl = 0;
    const int nsmax = obs.capacity();
    const auto ieorw = static_cast<float>(limits.ieorw);
    bool announced = false;
    bool done = false;
    IpsSource s;
    std::string why;
    for (int year = std::max(start_year(xcbeg, ncar, jdcar), info.first_year); !done; ++year) {
        std::string file = year_file(cwild, info.wildpos, year);
        int iu = 0;
        if (!console::bopenfile(units, util::opn::kOld | util::opn::kNoPrompt, iu, file, 0)) {
            // The years run out where their files do, quietly; a year file
            // that is there and cannot be read is said, since the reading
            // ends with it.
            const std::string path = util::translate_logical_head(file);
            std::error_code ec;
            if (std::filesystem::exists(path, ec))
                util::say(kTag, "W", "#" + path,
                          std::filesystem::is_directory(path, ec)
                              ? "is a directory, not a file; reading ends here"
                              : "cannot be read; reading ends here");
            break;
        }
        int ifirst = 1;
        for (int line = 1;; ++line) {
            if (!announced) {
                util::say(kTag, "I", "Reading", file);
                announced = true;
            }
            const int rc = reader->iread(units, iu, ifirst, why);
            ifirst = 0;
            if (rc == ips_read::kEnd) break;
            if (rc != ips_read::kOk) {
                // One damaged line costs only itself: the rest of the year stays readable.
                util::say(kTag, "W", "ReadError",
                          "line " + util::int2str(line) + " of " + file +
                              " cannot be read: " + why);
                continue;
            }
            const int kind = reader->iprocess(ncar, jdcar, icar, xcend, rrs, s);
            if (kind == ips_process::kStop) {
                done = true;
                break;
            }
            if (kind != ips_process::kCandidate) continue;

            int iyr = s.iyr;
            double doy = s.doy, mjd = 0.0, yr = 0.0;
            time::julian8(time::JulianMode::mjd_from_date, iyr, doy, mjd, yr);
            const float e = (1.0f - std::fabs(ieorw)) * std::fabs(s.xe) + ieorw * s.xe;
            const bool selected = limits.xelow <= e && e <= limits.xehigh &&
                                  std::fabs(s.dra) <= limits.xrlim &&
                                  (xmjdmax == 0.0 || mjd <= xmjdmax) && s.xc >= xcbeg;
            if (!selected || s.xc > xcend) continue;
            if (nl >= nsmax) {
                util::say(kTag, "I", "NLmax", "Data arrays full: not all data processed");
                done = true;
                break;
            }
            ++nl;
            store(obs, nl, file, year, s);
        }
        iu = units.ifreelun(iu);
    }

    util::say(kTag, "I", "# obs",
              util::int2str(nl) + " sources in " +
                  util::flt2str(static_cast<float>(icar) + xcbeg, 2) + "-" +
                  util::flt2str(static_cast<float>(icar) + xcend, 2));
    return nl;
}

} // namespace hv::readers
