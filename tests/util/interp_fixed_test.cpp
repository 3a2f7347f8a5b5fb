// flint of up to four dimensions that all vary takes an unrolled path; with a
// dimension of size one added (which drops out) the same interpolation takes
// the general one. Both must give the same bits, in both precisions, on
// random arrays with bad and infinite elements, at positions on, near and
// between grid points, at the extrapolated edges and outside; so must the
// stencils of several arrays.
#include "util/interp.h"

#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using hv::util::badr4;
using hv::util::badr8;

namespace {

template <class T> auto bits(T v) {
    if constexpr (sizeof(T) == 4)
        return std::bit_cast<std::uint32_t>(v);
    else
        return std::bit_cast<std::uint64_t>(v);
}

template <class T> struct Case {
    std::vector<int> nd;
    std::vector<T> f;
};

template <class T> Case<T> random_case(int rank, std::mt19937& gen, T bad) {
    std::uniform_int_distribution<int> extent(2, 6);
    std::uniform_real_distribution<T> u(T(0), T(1));
    Case<T> c;
    std::size_t size = 1;
    for (int k = 0; k < rank; ++k) {
        c.nd.push_back(extent(gen));
        size *= std::size_t(c.nd.back());
    }
    for (std::size_t q = 0; q < size; ++q) {
        const T pick = u(gen);
        c.f.push_back(pick < T(0.05)   ? bad
                      : pick < T(0.07) ? std::numeric_limits<T>::infinity()
                                       : T(100) * (u(gen) - T(0.5)));
    }
    return c;
}

// A position along an extent ND: grid points, points within and just beyond
// the snapping distance of one, the half cells beyond the edges and outside.
template <class T> T position(int nd, std::mt19937& gen) {
    std::uniform_int_distribution<int> kind(0, 5), point(0, nd + 1);
    std::uniform_real_distribution<T> u(T(0), T(1));
    const T p = T(point(gen));
    switch (kind(gen)) {
    case 0: return p;
    case 1: return p + T(1e-5);
    case 2: return p - T(3e-5);
    case 3: return T(-0.6) + (T(nd) + T(2.2)) * u(gen);
    default: return T(0.5) + T(nd) * u(gen);
    }
}

template <class T> void same_bits_both_paths(T bad, T eps) {
    std::mt19937 gen(4242u);
    for (int rank = 1; rank <= 4; ++rank)
        for (int sign : {1, -1})
            for (int trial = 0; trial < 40; ++trial) {
                const Case<T> c = random_case<T>(rank, gen, bad);
                // The same array with a dimension of size one in front.
                std::vector<int> nd1 = c.nd;
                nd1.insert(nd1.begin(), 1);
                for (int q = 0; q < 50; ++q) {
                    std::vector<T> r;
                    for (int k = 0; k < rank; ++k) r.push_back(position<T>(c.nd[k], gen));
                    std::vector<T> r1 = r;
                    r1.insert(r1.begin(), T(7.3)); // any position on a size-one axis
                    T fast, general;
                    if constexpr (sizeof(T) == 4) {
                        fast = hv::util::flint(sign * rank, c.nd.data(), c.f.data(), r.data(), eps);
                        general = hv::util::flint(sign * (rank + 1), nd1.data(), c.f.data(),
                                                  r1.data(), eps);
                        hv::util::FlintStencil s;
                        ASSERT_TRUE(
                            hv::util::flint_stencil(sign * rank, c.nd.data(), r.data(), eps, s));
                        ASSERT_EQ(bits(hv::util::flint_apply(s, c.f.data())), bits(fast));
                    } else {
                        fast =
                            hv::util::flint8(sign * rank, c.nd.data(), c.f.data(), r.data(), eps);
                        general = hv::util::flint8(sign * (rank + 1), nd1.data(), c.f.data(),
                                                   r1.data(), eps);
                    }
                    ASSERT_EQ(bits(fast), bits(general))
                        << "rank " << sign * rank << " trial " << trial << " point " << q;
                }
            }
}

TEST(FlintPaths, SameBitsSingle) { same_bits_both_paths<float>(badr4(), 2.0e-5f); }
TEST(FlintPaths, SameBitsDouble) { same_bits_both_paths<double>(badr8(), 1.0e-9); }

// Spot values of the unrolled path: bilinear between four corners, and a bad
// corner whose weight is zero on a grid line does not spoil the result.
TEST(FlintPaths, BilinearAndBadCornerOfZeroWeight) {
    const int nd[2] = {2, 2};
    const float f[4] = {1.0f, 3.0f, 5.0f, 7.0f}; // f(i, j) = 2i + 4j - 5
    const float r[2] = {1.25f, 1.5f};
    EXPECT_EQ(hv::util::flint(-2, nd, f, r, 0.0f), 1.0f + 0.5f + 2.0f);
    const float g[4] = {1.0f, badr4(), 5.0f, badr4()};
    const float on_line[2] = {1.0f, 1.5f};
    EXPECT_EQ(hv::util::flint(-2, nd, g, on_line, 2.0e-5f), 3.0f);
    EXPECT_EQ(hv::util::flint(-2, nd, g, r, 2.0e-5f), badr4());
}

} // namespace
