// The 3D-file header store: slot setting and reading, integer rounding and
// the mode word.
#include "output/t3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace hv::output;

namespace {

// Every test has a store of its own, all slots 0 as made.
class T3dSlots : public ::testing::Test {
  protected:
    T3dStore t3d;
    std::vector<float> slots() const {
        std::vector<float> s(T3D_NSLOTS);
        t3d_get(t3d, 1, T3D_NSLOTS, s.data());
        return s;
    }
};

} // namespace

TEST_F(T3dSlots, SetCountsAtLeastOneSlot) {
    const float three[] = {1.5f, 2.5f, 3.5f};
    t3d_set(t3d, 12, 3, three);
    const float two[] = {9.0f, 99.0f};
    t3d_set(t3d, 12, 0, two); // N = 0 sets one slot
    std::vector<float> expect(T3D_NSLOTS, 0.0f);
    expect[11] = 9.0f;
    expect[12] = 2.5f;
    expect[13] = 3.5f;
    EXPECT_EQ(slots(), expect);

    // Slots beyond 48 are neither written nor read.
    t3d_set(t3d, 48, 2, two);
    float back[2] = {-1.0f, -1.0f};
    t3d_get(t3d, 48, 2, back);
    EXPECT_EQ(back[0], 9.0f);
    EXPECT_EQ(back[1], 0.0f);
}

TEST_F(T3dSlots, IntegersRoundTripAndRoundHalvesAwayFromZero) {
    const std::int32_t iv[] = {55, 10, 31, 44, 1757};
    t3d_iset(t3d, 2, 5, iv);
    std::int32_t back[5] = {};
    t3d_iget(t3d, 2, 5, back);
    EXPECT_EQ(std::vector<std::int32_t>(back, back + 5), std::vector<std::int32_t>(iv, iv + 5));

    const float halves[] = {2.5f, -2.5f, 2.49f, -0.5f};
    t3d_set(t3d, 20, 4, halves);
    std::int32_t r[4] = {};
    t3d_iget(t3d, 20, 4, r);
    EXPECT_EQ(std::vector<std::int32_t>(r, r + 4), (std::vector<std::int32_t>{3, -3, 2, -1}));
}

TEST_F(T3dSlots, ModeWordBits) {
    int on = -1;
    t3d_get_mode(t3d, 30, on);
    EXPECT_EQ(on, 0);
    for (int k = 0; k < 2; ++k) { // setting a set bit changes nothing
        t3d_set_mode(t3d, 30, 1);
        EXPECT_EQ(slots()[0], 1073741824.0f);
    }
    t3d_get_mode(t3d, 30, on);
    EXPECT_EQ(on, 1);
    t3d_get_mode(t3d, 11, on);
    EXPECT_EQ(on, 0);

    t3d_set_mode(t3d, 11, 1);
    EXPECT_EQ(slots()[0], 1073741824.0f + 2048.0f);
    t3d_set_mode(t3d, 30, 0);
    EXPECT_EQ(slots()[0], 2048.0f);
    t3d_get_mode(t3d, 11, on);
    EXPECT_EQ(on, 1);

    // Outside bits 0..31 the word is only rounded.
    const float w = 2.6f;
    t3d_set(t3d, 1, 1, &w);
    t3d_set_mode(t3d, 40, 1);
    EXPECT_EQ(slots()[0], 3.0f);
    t3d_get_mode(t3d, 0, on); // 3 has bit 0 set
    EXPECT_EQ(on, 1);
}
