// Time template names and keyword filling.
#include "util/timetext.h"

#include <gtest/gtest.h>

using namespace hv::util;

// An empty name and "YMD" give the same template, and ".fff" after a name carries over to the
// expansion. A text that is not a known name, such as "DD-MON-YY", comes back unchanged. The
// fraction-digit count is 3 for ".fff" and 0 when no fraction is written.
TEST(TimeText, TemplateNames) {
    EXPECT_EQ(time_template_expand(""), "YYYY/MN/DD hh:mm:ss");
    EXPECT_EQ(time_template_expand("YMD"), "YYYY/MN/DD hh:mm:ss");
    EXPECT_EQ(time_template_expand("YMD.fff"), "YYYY/MN/DD hh:mm:ss.fff");
    EXPECT_EQ(time_template_expand("YDOY"), "YYYY/DOY hh:mm:ss");
    EXPECT_EQ(time_template_expand("KOVI"), "YYYY_DOY_hhmmss");
    EXPECT_EQ(time_template_expand("DD-MON-YY"), "DD-MON-YY");
    EXPECT_EQ(time_template_fraction_digits("YYYY ss.fff"), 3);
    EXPECT_EQ(time_template_fraction_digits("YYYY"), 0);
}

// The keywords are filled from the fields set by hand. With has_fraction false, "ff" stays as
// literal text. YY takes the last two digits with a leading zero, so 2004 gives "04".
TEST(TimeText, Fill) {
    TimeFields t;
    t.year = 1998;
    t.month = 5;
    t.day = 3;
    t.doy = 123;
    t.hour = 1;
    t.minute = 2;
    t.second = 3;
    t.fraction = 0.004;
    t.has_fraction = true;
    t.jd = 2450936.5431;
    t.jepoch = 1998.3355;
    EXPECT_EQ(time_template_fill("YYYY/MN/DD hh:mm:ss.fff", t), "1998/05/03 01:02:03.004");
    EXPECT_EQ(time_template_fill("YYYY_DOY_hhmmss", t), "1998_123_010203");
    EXPECT_EQ(time_template_fill("DD-MON-YY", t), "03-MAY-98");
    EXPECT_EQ(time_template_fill("IJD RJD JEPOCH", t), "2450936 2450936.5431 1998.3355");
    t.has_fraction = false;
    EXPECT_EQ(time_template_fill("ss.ff", t), "03.ff");
    t.year = 2004;
    EXPECT_EQ(time_template_fill("YY", t), "04");
}
