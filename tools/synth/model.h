// The truth carried through the program's own reconstruction model: the
// source-surface maps on a grid of the program's kind, the kinematic outflow
// model built from them (mkshiftdn0n), and the model observables of lines of
// sight and in-situ points (mkpostd_in, mklosweightsm, mkvmodeltd_in,
// mkgmodeltd_in) with the program's default parameters. Observations whose
// values come from here are exactly what the reconstruction would compute
// from the truth maps.
//
// The grid is the program's grid (20-degree columns and rows, levels 0.1 AU
// apart from the source surface, daily steps at 03 UT), widened in longitude
// and time to the whole period: steps from 15 days before the period (the
// plasma on the outer levels left the source surface that much earlier) to 2
// days after it, and a map wide enough, in whole rotations, for every sample
// point and its foot-point. Maps are (longitude, latitude, time), model arrays
// (longitude, latitude, level, time), first index fastest.
#pragma once

#include "synth/clock.h"
#include "synth/forward.h"
#include "synth/truth.h"
#include "tomography/grid.h"
#include "tomography/obsset.h"

#include <vector>

namespace hv::synth {

// The program's default answers that shape the model.
inline constexpr float kRrs = 15.0f * tomography::SOLAR_RADIUS_AU; // source surface, AU
inline constexpr float kSpeed = 400.0f; // speed of a map without values, km/s
inline constexpr float kConr = 14.0f;   // angular filters of speed and density, degrees
inline constexpr float kVll = 100.0f;   // speed limits of the outflow model, km/s
inline constexpr float kVul = 1500.0f;
inline constexpr float kDs = 0.05f;           // line-of-sight step, observer distances
inline constexpr int kWeightMode = 1;         // IPS weighting at 327 MHz, 0.1" source
inline constexpr float kRadialFalloff = 0.2f; // PWRV and PWRG
inline constexpr float kPower = 0.35f;        // PWV and PWG for Nagoya g-levels
inline constexpr int kColumnsPerRotation = 18;
inline constexpr int kLeadDays = 15;
inline constexpr int kTrailDays = 2;

struct TruthModel {
    tomography::TimeGrid grid; // xcbe holds nt entries; xctbeg, xctend, nt, iyrb, idaybeg
    int nt = 0;
    int nlng = 0;
    float xspan = 0.0f;            // rotations spanned by a map
    int k2 = 0;                    // kColumnsPerRotation * XCBE(2, t): column 1 as a whole count
    double jd_day1 = 0.0;          // Julian date of day 1.0 of the year iyrb
    std::vector<float> vmap, dmap; // truth: speed, density at the source surface
    std::vector<float> xcshift, dvfact, ddfact; // the outflow model

    // Julian date of the centre of step T; Carrington longitude of column I,
    // latitude of row J (degrees).
    double jd_of_step(int t) const;
    double longitude_of_column(int i) const;
    static double latitude_of_row(int j);
};

// The grid for the period JD1..JD2 (Julian dates), the truth maps on it and
// the outflow model built from them.
TruthModel build_truth_model(const Truth& truth, const Clock& clock, double jd1, double jd2);

// Fills the entries NIPS+1, NIPS+2, ... of OBS with the HOURS at Earth, as
// the in-situ readers place them.
void add_earth_hours(const Clock& clock, const std::vector<Hour>& hours, int nips,
                     tomography::ObsSet& obs);

// The g-level of a line of sight is GMOD2 relative to the density DEN1AU
// (1 AU/r)^2, DEN1AU being the mean density at Earth that a reconstruction
// takes from its in-situ hours. A reconstruction reads two rotations of them,
// so each observation's DEN1AU is the mean over the hours within a rotation
// of it.
inline constexpr double kDen1auHalfWindow = 27.2753; // days, one synodic rotation

// Model values of the NIPS lines of sight (entries 1..NIPS of OBS, as the IPS
// reader stores them) and the NIN in-situ points at Earth after them, both in
// time order. Lines of sight need in-situ points for their DEN1AU.
struct ModelValues {
    std::vector<float> speed;   // VMOD of the lines of sight, km/s
    std::vector<float> glevel;  // GMOD2 of the lines of sight
    std::vector<float> den1au;  // the DEN1AU of each line of sight, cm^-3
    std::vector<float> v_earth; // speed at the in-situ points, km/s
    std::vector<float> n_earth; // density at the in-situ points, cm^-3
};
ModelValues observe(const TruthModel& model, const tomography::ObsSet& obs, int nips, int nin);

// The truth as the program's outflow model carries it, at POINTS: the
// foot-point of each point's plasma found through the model's offsets, the
// source-surface maps there, and the model's speed and density factors.
// Points outside the model's time grid get NaN.
std::vector<WindValue> model_wind(const TruthModel& model, const Clock& clock,
                                  const std::vector<WindPoint>& points);

} // namespace hv::synth
