// The time axis of one reconstruction: the number of steps, the day of each
// step, the Carrington interval every map covers and the Earth's Carrington
// variable at the step boundaries (mktimes, called once for the velocity and
// once for the density reconstruction).
#pragma once

#include "tomography/grid.h"

namespace hv::tomography {

// Builds GRID around the Modified Julian Day MJDCNTR.
//   BFORECAST  forecast mode (shorter look-ahead after the centre)
//   NMIDHR     hours from UT midnight of the daily time of the steps
//   ANDAY      days per time step
//   NTMAX      capacity of the time axis (the grid's arrays hold NTMAX entries)
//   XSPAN      extent of a map's longitude axis in rotations; NLNG its columns
//   NCAR, JDCAR the JDCar table
//   NTFIX      when positive, forces NTFIX - 1 steps (made even)
//   NT         in: days of the reconstruction; out: number of steps (also GRID.nt)
// A step count that does not fit the time axis is reported on the console
// ("Errror! nT = ...") and cut to NTMAX - 1; the run goes on. Times outside
// the JDCar table end the run inside the table search.
void mktimes(bool bforecast, double mjdcntr, int nmidhr, float anday, int ntmax, float xspan,
             int nlng, int ncar, const double* jdcar, int ntfix, int& nt, TimeGrid& grid);

} // namespace hv::tomography
