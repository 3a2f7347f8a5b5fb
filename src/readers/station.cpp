// Shared steps of the Nagoya and Ooty record routines: reading a line, the
// observation time on the Carrington clock and the Sun's position.
#include "readers/station.h"

#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "time/sun.h"
#include "util/badvalue.h"
#include "util/units.h"

#include <string>

namespace hv::readers::detail {

bool next_line(util::Units& units, int iu, std::string& line) {
    // std::getline drops the end-of-line, and the result is false once the stream fails, whether
    // at end of file or on a read error.
    return static_cast<bool>(std::getline(units.lun_stream(iu), line));
}

bool valid_date(int iyr, int imonth, int iday, std::string& why) {
    // The month name is empty, so it matches no name and the number IMONTH decides.
    const auto fault = time::date_doy_fault(time::DateDoy::doy_from_date, iyr, "", imonth, iday, 0);
    if (fault.empty()) return true;
    why = std::string(fault) + " (year " + std::to_string(iyr) + ", month " +
          std::to_string(imonth) + ", day " + std::to_string(iday) + ")";
    return false;
}

int observation_time(int iyr, int imonth, int iday, float ut, int ncar, const double* jdcar,
                     float xcend, IpsSource& out) {
    // A blank name makes date_doy use IMONTH. Because date_doy ends the run on a bad date, the
    // date must already have passed valid_date when the line was read.
    std::string cmonth = " ";
    int idoy = 0;
    time::date_doy(time::DateDoy::doy_from_date, iyr, cmonth, imonth, iday, idoy);
    out.iyr = iyr;
    // UT hours become the fraction of the day, so day 32 at 6 UT gives 32.25.
    out.doy = static_cast<double>(idoy) + static_cast<double>(ut) / 24.0;
    out.xce = time::xmap_sc_pos8(orbits::earth8, iyr, out.doy, ncar, jdcar,
                                 time::OutsideTable::bad_value);
    if (out.xce == util::badr4()) return ips_process::kSkip;
    if (out.xce > xcend) return ips_process::kStop;
    double rlng = 0.0, rlat = 0.0, rau = 0.0;
    time::sunnewcomb8(time::SunTheory::unperturbed, iyr, out.doy, rlng, rlat, rau);
    out.xls = static_cast<float>(rlng);
    out.dist = static_cast<float>(rau);
    return ips_process::kCandidate;
}

float wrap_dra(float dra) {
    // One turn is added or taken away, so 200 becomes -160 and -190 becomes 170.
    if (dra > 180.0f) return dra - 360.0f;
    if (dra < -180.0f) return dra + 360.0f;
    return dra;
}

} // namespace hv::readers::detail
