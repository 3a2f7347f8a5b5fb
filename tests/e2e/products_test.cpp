// The output stage on the fixture period: the products each answer asks for,
// their names and headers (the forecast time among them), the end of the run,
// proxy maps at the start and a product file that is already there.
#include "e2e_support.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace hv::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSuccess = "\n%HLVX2020-S-Stop, program successfully completed\n";

using Products = ProductRun;

// Small high-resolution volumes keep the runs light: levels up to 0.3 AU.
const std::vector<std::pair<std::string, std::string>> kAllProducts = {
    {"Number of iterations?", "1"},
    {"Output 3D files with holes?", "yes"},
    {"Output 3D mostly filled files?", "yes"},
    {"Maximum high-resolution height in AU?", "0.3"},
    {"Output completely filled 3D files?", "yes"},
    {"Output a 3D high resolution base?", "yes"},
    {"High-resolution base height in AU?", "0.2"},
};

TEST_F(Products, YesToThe3DFileQuestionsWritesEveryKind) {
    const auto r = helvox.run_keyed(kAllProducts, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with(kSuccess)) << r.out.substr(r.out.size() - 300);
    for (const char* prefix : {"nv3d", "nv3f", "nv3h", "nv3o", "nv3b", "er1_", "er2_"})
        EXPECT_FALSE(files(prefix).empty()) << prefix;

    // The file of a 3D snapshot: the flag lines, the 34 header lines, the
    // data line, the volume's velocities and densities (one row of longitudes
    // per line, nLat*nRad lines each) and the source-surface maps.
    const auto nv3d = files("nv3d");
    const std::regex name("nv3d\\d{4}\\.\\d{4}_00001");
    EXPECT_TRUE(std::regex_match(nv3d.front(), name)) << nv3d.front();
    const auto l = lines(nv3d.front());
    ASSERT_EQ(l.size(), 2u + 35u + 310u + 310u + 1u + 10u + 10u);
    EXPECT_EQ(l[0].substr(0, 2 + nv3d.front().size() + 12), "; " + nv3d.front() + " created on ");
    EXPECT_EQ(l[1], "; Bad value flag: -9999.9990");
    EXPECT_EQ(l[2], "; T3D_header, v1.04 FOR");
    EXPECT_EQ(l[3], "; File name prefix: nv3d");
    EXPECT_EQ(l[22], "; Dimensions (nLng,nLat,nRad,nTim): 55 10 31 44");
    // The products carry the iteration after the last of the run.
    EXPECT_EQ(l[23], "; Iteration: 2 / 1");
    // The lines of sight of the run and how they were sampled.
    EXPECT_EQ(l[25], "; # Velocity lines of sight: 6");
    EXPECT_EQ(l[26], "; # G-level lines of sight: 6");
    EXPECT_EQ(l[27], "; # Line-of-sight segments for velocity: 40");
    EXPECT_EQ(l[29], "; Line-of-sight resolution for velocity: 0.05");
    EXPECT_EQ(l[31], "; # segments/bin for velocity: 1.2");
    EXPECT_EQ(l[36], "; Velocity (km s^-1)/normalized density (cm^-3)");
    EXPECT_EQ(l[37].size(), 550u);
    EXPECT_EQ(l[657], "; Velocity (km s^-1)/normalized density (cm^-3) at source surface");

    // The high-resolution levels reach 0.3 AU: four points a cell.
    const auto hr = lines(files("nv3h").front());
    EXPECT_TRUE(std::regex_match(hr[22], std::regex("; Dimensions \\(nLng,nLat,nRad,nTim\\): "
                                                    "217 37 \\d+ 44")))
        << hr[22];
    // Error files: cells that no line of sight crossed, and that no fill in
    // time or from neighbours reached, carry the flag; crossed cells carry a
    // positive error figure.
    const auto er1 = lines(files("er1_").front());
    ASSERT_GT(er1.size(), 37u + 310u);
    bool flagged = false, crossed = false;
    for (std::size_t n = 37; n < 37 + 310; ++n)
        for (std::size_t c = 0; c + 10 <= er1[n].size(); c += 10) {
            const std::string field = er1[n].substr(c, 10);
            if (field == "-9999.9990")
                flagged = true;
            else if (std::stod(field) > 0.0)
                crossed = true;
        }
    EXPECT_TRUE(flagged);
    EXPECT_TRUE(crossed);

    // Every product of the one run has the same run marker.
    for (const char* prefix : {"nv3f", "nv3o", "nv3b", "er1_"})
        EXPECT_TRUE(files(prefix).front().ends_with("_00001")) << prefix;
}

TEST_F(Products, ForecastWithoutCompletelyFilledFilesSkipsTheThirdFilling) {
    const auto r = helvox.run_keyed({{"Forecast mode?", "yes"},
                                     {"Number of iterations?", "0"},
                                     {"Modified Julian Day (0 = STOP)", "51725.5"},
                                     {"Output 3D high resolution files?", "no"}},
                                    "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with(kSuccess)) << r.out.substr(r.out.size() - 300);
    EXPECT_FALSE(contains(r.out, "Before third filling"));
    EXPECT_FALSE(contains(r.out, " Before Extractd3D"));
    // The filled Earth series comes from the mostly filled maps.
    EXPECT_TRUE(contains(r.out, "\n Before 2nd Extractdn"));
    EXPECT_FALSE(files("e3_").empty());
    EXPECT_TRUE(files("E3_").empty());
    EXPECT_TRUE(files("nv3h").empty());

    // The forecast time of the 3D header is table-relative.
    const auto er1 = files("er1_");
    ASSERT_FALSE(er1.empty());
    const auto l = lines(er1.front());
    // Like every Carrington slot beside the offset: the forecast time lies
    // within the array's limits, not a rotation number of about 1964.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l[7], m,
                                 std::regex("; Carrington limits of array \\(start/end\\): "
                                            "(\\d+\\.\\d{4}) (\\d+\\.\\d{4})")))
        << l[7];
    ASSERT_TRUE(
        std::regex_match(l[11], m, std::regex("; Carrington forecast time: (\\d+\\.\\d{4})")))
        << l[11];
    const double forecast = std::stod(m[1]);
    EXPECT_GT(forecast, 1.0);
    EXPECT_LT(forecast, 500.0);
    const int offset = std::stoi(l[5].substr(std::string("; Carrington offset: ").size()));
    // Rotation 1964 starts on 2000 June 13: on June 30, 12 UT (MJD 51725.5)
    // the Earth sees rotation 1964.63.
    EXPECT_NEAR(offset + forecast, 1964.63, 0.01);
}

TEST_F(Products, AProductFileThatExistsStopsTheRunAndIsKept) {
    // The series of the Earth from the maps with holes is the first product.
    { std::ofstream(helvox.scratch() + "/Ea_1964.600") << "kept\n"; }
    const auto r = helvox.run_keyed({{"Number of iterations?", "0"}}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.out, "Ea_1964.600")) << r.out.substr(r.out.size() - 300);
    EXPECT_EQ(slurp(helvox.scratch() + "/Ea_1964.600"), "kept\n");
    EXPECT_FALSE(contains(r.out, kSuccess));
}

TEST_F(Products, ProxyVelocityMapsStartTheStepsTheyCover) {
    // The first time step starts at this Carrington time on the fixture's
    // grid; its proxy map is a uniform 450 km/s.
    fs::create_directories(helvox.scratch() + "/dat/proxy");
    {
        std::ofstream f(helvox.scratch() + "/dat/proxy/v1964.084");
        f << "; proxy velocity\n";
        for (int row = 0; row < 10; ++row) {
            for (int col = 0; col < 55; ++col) f << (col == 3 && row == 4 ? " -999.999" : " 450.0");
            f << '\n';
        }
    }
    const auto r = helvox.run_keyed({{"Do you want to use a proxy map for velocity?", "yes"}});
    EXPECT_TRUE(contains(r.out, "\nThe VMAP 1  min and max after read is 450 450\n")) << r.out;
    // A step without a proxy map is started from the observations.
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\nThe VMAP 2  min and max after read is \\S+ \\S+\n")));
}

} // namespace
} // namespace hv::e2e
