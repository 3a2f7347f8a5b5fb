// The stop on numbers that are no numbers: a NaN or an infinity in any named
// array stops the run with the stage and the array named; the bad-value flag
// and ordinary numbers pass.
#include "driver/finite.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using hv::driver::NamedValues;
using hv::driver::stop_if_not_finite;

TEST(NotFinite, BadValuesAndNumbersPass) {
    const std::vector<float> maps = {400.0f, hv::util::badr4(), -1.0e30f, 0.0f};
    const NamedValues arrays[] = {{"velocity maps", maps}, {"density maps", maps}};
    hv::testing::Capture capture;
    // A stop would come as a util::Stop; the run must go on, saying nothing.
    EXPECT_NO_THROW(stop_if_not_finite("iteration 3", arrays));
    EXPECT_EQ(capture.text(), "");
}

TEST(NotFinite, NanOrInfinityStopsNamingTheStageAndTheArray) {
    const std::vector<float> fine = {400.0f, 450.0f};
    for (const float x :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        const std::vector<float> broken = {1.0f, x, 2.0f};
        const NamedValues arrays[] = {{"velocity maps", fine}, {"density maps", broken}};
        EXPECT_TRUE(hv::testing::stops_with(
            [&] { stop_if_not_finite("iteration 3", arrays); }, 2,
            "^%HLVX2020-E-NotFinite, iteration 3\n"
            "-HLVX2020-E-NotFinite, non-finite values in the density maps\n$"));
    }
}

} // namespace
