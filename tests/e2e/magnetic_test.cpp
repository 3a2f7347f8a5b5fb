// The 3D magnetic field at the end of a run: field maps of two collections,
// made by the synthetic-data generator (a tilted dipole turning with the Sun,
// WSO text maps and NSO FITS maps), carried out along the reconstructed flow
// of the fixture period.
#include "e2e_support.h"
#include "synth/synth_support.h"

#include <filesystem>
#include <sstream>

namespace hv::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> files_with(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(E2E, MagneticMapWritesTheFieldOfEachNamedCollection) {
    // One day of generated data brings the field maps of the rotations
    // around it, which cover the fixture period.
    const auto g = hv::testing::generate_into_temp({"--dates", "2000-07-20", "2000-07-20"});
    ASSERT_EQ(g->status, 0) << g->error;
    // In a command-line entry a "-" is written "--".
    std::string maps;
    for (const char c : g->dir.path() + "/bfield")
        maps += c == '-' ? std::string("--") : std::string(1, c);
    helvox.args({"ace=<DATA>/insitu/acesw_????.hravg", "wso=" + maps + "/wso/CR????.txt",
                 "nso_noaa=" + maps + "/nso_noaa/nso*.fts"});
    const auto r = helvox.run_keyed({{"Number of iterations?", "0"},
                                     {"Output three D error files", "no"},
                                     {"Output 3D high resolution files?", "no"},
                                     {"Do you want to make a magnetic map?", "yes"}},
                                    "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("\n%HLVX2020-S-Stop, program successfully completed\n"))
        << r.out.substr(r.out.size() - 400);
    EXPECT_TRUE(contains(r.out, "%BField_Choose-I-wso, maps in "));
    EXPECT_TRUE(contains(r.out, "%BField_Choose-I-nso_noaa, maps in "));

    // One file per output time and collection, with the run's marker.
    const auto wso = files_with(helvox.scratch(), "wsoo");
    const auto nso = files_with(helvox.scratch(), "nson");
    ASSERT_FALSE(wso.empty());
    EXPECT_EQ(wso.size(), nso.size());
    EXPECT_TRUE(files_with(helvox.scratch(), "wson").empty());
    EXPECT_TRUE(wso.front().ends_with("_00001")) << wso.front();

    std::istringstream in(slurp(helvox.scratch() + "/" + wso.front()));
    std::vector<std::string> l;
    for (std::string s; std::getline(in, s);) l.push_back(s);
    ASSERT_GT(l.size(), 37u);
    EXPECT_EQ(l[3], "; File name prefix: wsoo");
    EXPECT_TRUE(l[22].starts_with("; Dimensions (nLng,nLat,nRad,nTim): 55 10 31 ")) << l[22];
    EXPECT_EQ(l[34], "; Power for radial normalization: 2 1");
    EXPECT_EQ(l[36], "; Radial (r^2*B_r)/tangential (r*B_t) magnetic field");
    // Radial and tangential blocks of nLat*nRad lines each.
    EXPECT_EQ(l.size(), 37u + 2u * 310u);
}

} // namespace
} // namespace hv::e2e
