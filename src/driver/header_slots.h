// The slots of the 3D-file header store that the main program fills itself
// (the writers fill the per-file and the other run-wide slots). Each names the
// first slot of a group; the count is the group's length.
#pragma once

namespace hv::driver::slot {

// Dimensions nLng, nLat, nRad (the writers set these and nTim after them).
inline constexpr int DIMENSIONS = 2, DIMENSIONS_COUNT = 3;
inline constexpr int CARRINGTON_OFFSET = 6; // ICAR
inline constexpr int ITERATIONS = 8;        // NITERT (the iteration itself is slot 7)
inline constexpr int FORECAST_TIME = 11;    // table-relative Carrington time of a forecast
// Radial reference distance and radial resolution, AU.
inline constexpr int RADIAL = 18, RADIAL_COUNT = 2;
// The run's fit powers, filters, 1 AU density and clip longitude, in the
// order PWV PWG PWRV PWRG DEN1AU CONRV CONRD CONSTV CONSTG CONVT CONDT XCLIP.
inline constexpr int RUN_PARAMETERS = 22, RUN_PARAMETERS_COUNT = 12;
// Lines of sight of each kind, their resolutions, segments and segments per
// bin: NLV NLG, 0.05 0.05, 40 40, ANLIMITV ANLIMITG.
inline constexpr int LINES_OF_SIGHT = 40, LINES_OF_SIGHT_COUNT = 8;

} // namespace hv::driver::slot
