// The heliocentric position of a point at a given distance along a line of
// sight from the observer, with the elongation of the source and its side of
// the Sun. Used by the IPS readers to place the point of closest approach and
// by the line-of-sight sampling of the reconstruction.
#pragma once

namespace hv::tomography {

// On input LNG, LAT are the source direction (ecliptic longitude relative to
// the Sun and ecliptic latitude, degrees) and S the distance along the line of
// sight in units of the observer's distance from the Sun (a negative S looks
// the other way). On output LNG is the point's heliocentric longitude counted
// from the observer's heliocentric longitude, in [0, 360); LAT its heliocentric
// latitude; S its heliocentric distance (same unit). ELO is the source's
// elongation, SANG the angle at the Sun between observer and point, IEW +1 for
// a source east of the Sun and -1 west. A point at the Sun itself gives zeros.
void point_on_los(double& lng, double& lat, double& s, double& elo, double& sang, int& iew);

} // namespace hv::tomography
