// What the 3D writers share: the output times of a time grid, the Earth's
// Carrington variable at them, and the sampling of the outflow model and the
// source-surface maps along a row of points of one latitude and distance.
#pragma once

#include "output/write3d.h"
#include "tomography/resample.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hv::output {

// Output time of sub-step J (1..S) of step K, in the grid's day count.
double output_time(const tomography::TimeGrid& grid, int k, int j, int s);
// The Earth's (table-relative) Carrington variable at day T of the grid.
float earth_xc(const Write3dRun& run, const tomography::TimeGrid& grid, double t);
// Latitude in degrees of row J of NLAT rows from -90 to 90.
float latitude_of(int j, int nlat);

// The model along one row of points, point p at index p (0-based):
//   DXC, DLAT, DT  foot-point offsets (XCSHIFT components 1..3)
//   DDF, DVF       density and speed factors
//   DS, VS         density and speed maps at the foot-point
//   ED, EV         density and velocity crossing maps at the foot-point
// A foot-point that the model cannot give (a bad offset) leaves DS, VS, ED, EV
// bad.
struct SampledRow {
    std::vector<float> dxc, dlat, dt, ddf, dvf, ds, vs, ed, ev;
};

class SnapshotSampler {
  public:
    // Scratch for rows of up to NMAX points, allocated once per writer call.
    SnapshotSampler(const Write3dRun& run, const tomography::TimeGrid& grid,
                    const Write3dModel& model, int nmax);

    // Samples the points at day T, Carrington variables XC, latitude LAT and
    // distance R. Foot-points are held inside the map's columns XCB..XCE and
    // the grid's days XCTBEG..XCTEND. The crossing maps ANMAPD and ANMAPV are
    // sampled when given.
    const SampledRow& row(double t, float xcb, float xce, std::span<const float> xc, float lat,
                          float r, const float* anmapd, const float* anmapv);

  private:
    // The same samples, each point and array through the general samplers;
    // for grids with an axis of a single point.
    const SampledRow& row_general(double t, float xcb, float xce, std::span<const float> xc,
                                  float lat, float r, const float* anmapd, const float* anmapv);

    // The row's lines of the model and its corner factors; the maps with
    // their values side by side, made at the first row that names the crossing
    // maps (the maps do not change during a sampler's life).
    void prepare_row(const tomography::MapStep& step, float lat, float r);
    void prepare_columns(const tomography::MapStep& step, std::span<const float> xc);
    void prepare_maps(const float* anmapd, const float* anmapv);
    // The samples at the points of the row; CHECKMODEL looks for bad values
    // in the model's lines (the maps are looked at cell by cell).
    template <bool CheckModel>
    void sample_points(double t, float xcb, float xce, std::span<const float> xc, float lat,
                       const float* anmapd, const float* anmapv);

    const Write3dRun& run_;
    const tomography::TimeGrid& grid_;
    const Write3dModel& model_;
    SampledRow out_;
    std::vector<double> t_, tf_;
    std::vector<float> lat_, r_, xcf_, lf_;
    std::vector<float> lines_;                   // the 8 lines of NLNG x 8 values of a cell
    std::ptrdiff_t lines_tail_ = -1;             // the cell's offset; -1: none yet
    bool line_clean_[8] = {};                    // the line holds no bad or infinite value
    float f1_[8] = {}, f2_[8] = {}, f3_[8] = {}; // the factors of the row's live lines
    int line_of_[8] = {};                        // and the lines they weigh
    int nline_ = -1;                    // live lines of the row; -1: the row lies outside the grid
    bool lines_clean_ = false;          // no line holds a bad or infinite value
    std::vector<float> col_xc_, col_g_; // the points' columns: factors of lower and upper
    std::vector<std::int32_t> col_lower_; // 0-based lower column; -1: off the map
    float col_xb_ = 0.0f, col_xe_ = 0.0f;
    bool cols_ready_ = false;
    std::vector<float> maps4_;
    const float* anmapd_ = nullptr;
    const float* anmapv_ = nullptr;
    bool maps_ready_ = false;
    std::vector<std::uint8_t> cell_clean_; // no corner of the maps' cell holds a bad or
                                           // infinite value
};

} // namespace hv::output
