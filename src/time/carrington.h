// The Carrington clock: rotation number plus the fraction of the rotation
// passed, 1 - (observer's heliographic longitude)/360. The JDCar table holds
// the Julian dates at which consecutive rotations begin; a table-relative
// Carrington variable XC is k at JDCar(k), and the true value is ICAR + XC,
// ICAR being the rotation that ends at JDCar(1).
//
// The observer's heliographic longitude comes from a position function of year
// and day of year (the Earth's, from the orbits library, in every use by the
// program); passing it in keeps this clock below the planets and spacecraft
// that are built on it.
#pragma once

#include "time/timevalue.h"

namespace hv::time {

using PosFunc = float (*)(int iyr, float doy);
using PosFunc8 = float (*)(int iyr, double doy);
// Heliographic longitude of the observer at a time value counted from the
// origin O.
using HlngFunc = double (*)(const TimeValue& t, const TimeOrigin& o);

// Fills JDCAR[0..NCAR-1] with the Julian dates of the first NCAR rotation
// beginnings after IYR, DOY, each to within PREC days. With NCAR >= 11 the
// first and the last entry are reported ("MAP_TZERO", "I", "JDCar").
void map_tzero(PosFunc posfunc, int iyr, float doy, float prec, int ncar, double* jdcar);

// The rotation in progress at IYR, DOY; IYR and DOY are set to its beginning.
int n_carrington(PosFunc posfunc, int& iyr, float& doy);

// Rebuilds JDCAR[0..NCAR-1] to begin about 120 days before XC and updates
// ICAR and XC so that ICAR + XC stays the same true Carrington variable.
void adjustjdcar(PosFunc posfunc, float& xc, int ncar, double* jdcar, int& icar);

// What a Carrington position does for a time outside the JDCar table: end the
// run, or give the bad value (for data whose times may run past the table).
enum class OutsideTable { stop, bad_value };

// Table-relative Carrington variable of IYR, DOY in the table of NCAR entries.
float xmap_sc_pos(PosFunc posfunc, int iyr, float doy, int ncar, const double* jdcar,
                  OutsideTable outside = OutsideTable::stop);
float xmap_sc_pos8(PosFunc8 posfunc, int iyr, double doy, int ncar, const double* jdcar,
                   OutsideTable outside = OutsideTable::stop);

// The Carrington variable seen by an observer at heliographic longitude HLNG
// at the time whose (Earth) Carrington variable is XC.
float xmap_obs_pos(float xc, float hlng);

// from_time: true Carrington variable NCAR + XC (0 <= XC < 1) of the time
// value T. to_time: T of the Carrington variable NCAR + XC (XC may be 1 or
// more).
// T counts from the origin O; the work is done in milliseconds from the same
// origin day, and HLNG is given times counted that way.
void time2carrington(HlngFunc hlng, TimeDir id, TimeValue& t, int& ncar, double& xc,
                     const TimeOrigin& o = kOrigin2000);

} // namespace hv::time
