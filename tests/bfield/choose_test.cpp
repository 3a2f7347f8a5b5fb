// bfield_choose: the field-map collections named on the command line, their
// templates and the messages that report them.
#include "bfield/choose.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace hv::bfield;
using hv::testing::ScopedEnv;
using hv::testing::TempDir;
using V = std::vector<std::string>;

namespace {

struct Choice {
    bool result = false;
    std::string messages;
};

Choice choose(FieldMaps& maps, const V& cvar) {
    std::ostringstream out;
    hv::util::set_console_out(&out);
    Choice c;
    c.result = bfield_choose(maps, static_cast<int>(cvar.size()), cvar);
    hv::util::set_console_out(nullptr);
    c.messages = out.str();
    return c;
}

} // namespace

TEST(BFieldChoose, NamedCollectionsAreStoredAndReported) {
    TempDir dir;
    ScopedEnv env;
    env.set("HV_BMAPS", dir.path());
    // Entries of other readers are passed over; the keys are matched in lower
    // or upper case, and templates holding wildcards are taken as they stand.
    const V cvar{"nagoya=/n/nagoya.????", "NSO_NOAA=" + dir.path() + "/nso/*.fts",
                 "wso=" + dir.path() + "/wso/wso????.txt"};
    FieldMaps maps;
    const Choice c = choose(maps, cvar);
    EXPECT_TRUE(c.result);
    EXPECT_EQ(bfield_cwild(maps, 1), dir.path() + "/wso/wso????.txt");
    EXPECT_EQ(bfield_cwild(maps, 2), "");
    EXPECT_EQ(bfield_cwild(maps, 3), dir.path() + "/nso/*.fts");
    EXPECT_EQ(c.messages, "%BField_Choose-I-wso, maps in $HV_BMAPS/wso/wso????.txt\n"
                          "%BField_Choose-I-nso_noaa, maps in $HV_BMAPS/nso/*.fts\n");

    // A later call without entries forgets them.
    const Choice none = choose(maps, {});
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.messages, "");
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(bfield_cwild(maps, k), "") << k;
}

TEST(BFieldChoose, ShortDescriptionsBecomeTemplatesUnderDat) {
    TempDir dir;
    dir.mkdir("wso_noaa");
    ScopedEnv env;
    env.set("DAT", dir.path());
    // A mixed-case key is not recognised.
    FieldMaps maps;
    const Choice c = choose(maps, {"wso_noaa=wso_noaa", "Wso=/w/wso????"});
    EXPECT_TRUE(c.result);
    EXPECT_EQ(bfield_cwild(maps, 1), "");
    EXPECT_EQ(bfield_cwild(maps, 2), dir.path() + "/wso_noaa/wso_noaa.????");
    EXPECT_EQ(c.messages, "%BField_Choose-I-wso_noaa, maps in $DAT/wso_noaa/wso_noaa.????\n");
}
