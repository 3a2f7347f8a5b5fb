// Positions on the standard heliospheric grid.
#include "tomography/grid.h"

#include <gtest/gtest.h>

using namespace hv::tomography;

TEST(Grid, ColumnsOfTheMapEnds) {
    const float b1 = 1.5f, b2 = 4.5f; // a map spanning 3 rotations
    EXPECT_FLOAT_EQ(column_of_xc(b1, b2, b2), 1.0f);
    EXPECT_FLOAT_EQ(column_of_xc(b1, b2, b1), 55.0f);
    EXPECT_EQ(nearest_column(b1, b2, b1 - 1.0f), 55); // clamped
    // One longitude step is 1/18 rotation; columns i and i+18 are one rotation apart.
    EXPECT_NEAR(xc_of_column(b1, b2, 1) - xc_of_column(b1, b2, 2), 1.0f / 18.0f, 1e-6f);
    EXPECT_NEAR(xc_of_column(b1, b2, 3) - xc_of_column(b1, b2, 21), 1.0f, 1e-6f);
}

TEST(Grid, RowsLevelsAndTimes) {
    EXPECT_FLOAT_EQ(row_of_latitude(0.0f), 5.5f); // no equatorial row
    EXPECT_FLOAT_EQ(row_of_latitude(-90.0f), 1.0f);
    EXPECT_FLOAT_EQ(latitude_of_row(10), 90.0f);
    EXPECT_NEAR(level_of_distance(1.0f, 0.06978609f), 10.3021f, 1e-4f);
    EXPECT_NEAR(0.06978609f + (NRAD - 1) * DR, 3.07f, 1e-3f);
    EXPECT_DOUBLE_EQ(time_index_of_day(10.5, 10.0, 53.0, 44), 1.5);
    EXPECT_EQ(nearest_time_index(10.5, 10.0, 53.0, 44), 2); // halves away from zero
    EXPECT_EQ(nearest_time_index(99.0, 10.0, 53.0, 44), 44);
}
