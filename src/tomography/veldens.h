// Relations between the velocity and the density maps (mv^2 = constant with
// the equatorial means that fix the constant) and the conversion of g-levels
// into densities. Maps are (longitude, latitude, time), first index fastest.
// A bad input element always gives a bad output element.
#pragma once

namespace hv::tomography {

// Mean of the valid elements of the rows NLAT/2 .. NLAT/2 + 2 (integer
// division; the rows at -10, +10 and +30 degrees of the standard grid) over all
// columns and all NT maps. No valid element, or NLNG <= 0, gives 0.
//   veleq3: SPEEDEQ = the mean speed;
//   deneq3: DENEQ = R^P times the mean density.
void veleq3(int nlng, int nlat, int nt, const float* vmap, float& speedeq);
void deneq3(int nlng, int nlat, int nt, const float* dmap, float r, float p, float& deneq);

// D * V^2 made the same everywhere, over N elements:
//   mk_v2dn: D(n) = SPEEDEQ^2 * DEN1AU * (1/R)^P / V(n)^2;
//   mk_d2vn: V(n) = sqrt(SPEED^2 * DENEQ * (1/R)^P / D(n)) (D(n) <= 0 is not guarded).
void mk_v2dn(int n, const float* v, float* d, float speedeq, float den1au, float p, float r);
void mk_d2vn(int n, const float* d, float* v, float deneq, float speed, float p, float r);

// The law gtoden applies: the density of a g-level G, or (the negative values)
// the g-level of a density D by the inverse law.
enum class GLevelDensityLaw {
    linear = 0,             // G
    square = 1,             // 9 G^2
    power_3_4 = 2,          // 10.4 G^3.4
    power_5_1 = 3,          // 9.5 G^5.1
    inverse_square = -1,    // sqrt(D / 9)
    inverse_power_3_4 = -2, // (D / 10.4)^(1/3.4)
    inverse_power_5_1 = -3  // (D / 9.5)^(1/5.1)
};

// The law LAW at G; a bad G, or a value that names no law, gives bad.
float gtoden(GLevelDensityLaw law, float g);

// The relation convertg2d takes a g-level G to a density at distance R (AU) by.
enum class GLevelLaw {
    power_3_4 = 0, // gtoden(power_3_4, G) / R^2: 10.4 G^3.4
    fit_power = 1  // G^(1/PWG) * DEN1AU / R^2, with the power of the run's g-level fit
};

// Densities D(1..N) at distance R (AU) of the g-levels G(1..N) by the relation MODE.
void convertg2d(GLevelLaw mode, int n, const float* g, float* d, float r, float den1au, float pwg);

} // namespace hv::tomography
