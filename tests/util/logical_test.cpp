// Logical names from the environment, their reverse, the environment listing
// and the empty symbol store.
#include "util/paths.h"
#include "util/say.h"

#include "util/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace hv::util;

// The leading $ is optional; both forms return 9, the length of /data/top. An unset name returns 0
// and empties value, and a bare $ also returns 0.
TEST(Logical, TranslationWithOrWithoutDollar) {
    hv::testing::ScopedEnv env;
    env.set("HELVOX_LOG_A", "/data/top");
    env.set("HELVOX_LOG_UNSET", nullptr);
    std::string value;
    EXPECT_EQ(igetlogical("$HELVOX_LOG_A", value), 9);
    EXPECT_EQ(value, "/data/top");
    EXPECT_EQ(igetlogical("HELVOX_LOG_A", value), 9);
    EXPECT_EQ(igetlogical("$HELVOX_LOG_UNSET", value), 0);
    EXPECT_EQ(value, "");
    EXPECT_EQ(igetlogical("$", value), 0);
}

// Of the two matching values the longer wins, and a match must end at a / or at the end of the
// path; a path equal to a value becomes just the name.
TEST(Logical, HideLogicalTakesLongestWholeDirectory) {
    hv::testing::ScopedEnv env;
    env.set("HELVOX_LOG_TOP", "/helvox_t/data");
    env.set("HELVOX_LOG_SUB", "/helvox_t/data/nagoya");
    EXPECT_EQ(ihidelogical("/helvox_t/data/nagoya/daily/x.dat"), "$HELVOX_LOG_SUB/daily/x.dat");
    EXPECT_EQ(ihidelogical("/helvox_t/data/ooty"), "$HELVOX_LOG_TOP/ooty");
    EXPECT_EQ(ihidelogical("/helvox_t/data"), "$HELVOX_LOG_TOP");
    // A value that is only the start of a directory name does not match.
    EXPECT_EQ(ihidelogical("/helvox_t/database/x"), "/helvox_t/database/x");
    EXPECT_EQ(ihidelogical("relative/x"), "relative/x");
}

TEST(Logical, NextNameEnumeratesTheEnvironment) {
    hv::testing::ScopedEnv env;
    env.set("HELVOX_LOG_ENUM", "enumerated value");
    std::map<std::string, std::string> seen;
    LogicalListing listing;
    std::string name, value;
    // The loop is capped at 200 calls so that a listing which never ends fails the check below
    // instead of hanging.
    for (int calls = 0; calls < 200; ++calls) {
        igetlogical(listing, "#next_name#", value, &name);
        if (name.empty()) break;
        seen[name] = value;
    }
    EXPECT_TRUE(name.empty()) << "the listing must end with a blank name";
    if (seen.size() < 100) { // small environments are listed completely
        ASSERT_TRUE(seen.count("HELVOX_LOG_ENUM"));
        EXPECT_EQ(seen["HELVOX_LOG_ENUM"], "enumerated value");
    }
    // After the blank name a new listing starts.
    igetlogical(listing, "#next_name#", value, &name);
    // The listing restarts after its blank name, so the next call gives a name again; the loop
    // that follows runs it to its blank name once more.
    EXPECT_FALSE(name.empty());
    while (!name.empty()) igetlogical(listing, "#next_name#", value, &name);
}

TEST(Logical, NextNameStopsAtOneHundredWithALine) {
    hv::testing::ScopedEnv env;
    // With 120 variables added the listing exceeds its limit of 100 names, stops early and prints
    // one line.
    for (int i = 0; i < 120; ++i) env.set("HELVOX_LOG_MANY_" + std::to_string(i), "x");
    std::ostringstream out;
    set_console_out(&out);
    LogicalListing listing;
    std::string name, value;
    int listed = 0;
    for (igetlogical(listing, "#next_name#", value, &name); !name.empty();
         igetlogical(listing, "#next_name#", value, &name))
        ++listed;
    set_console_out(nullptr);
    EXPECT_EQ(listed, 100);
    EXPECT_EQ(out.str(), "iGetLogical, not all env vars processed\n");
}

TEST(Logical, SymbolStoreKeepsNothing) {
    std::string value = "previous";
    // Symbols are not stored: setting returns 0, and reading returns 0 with value emptied.
    EXPECT_EQ(isetsymbol("DEF_FILE", "/x/y"), 0);
    EXPECT_EQ(igetsymbol("DEF_FILE", value), 0);
    EXPECT_EQ(value, "");
    // isetlogical also returns 0; CAM is then explicitly unset, so the lookup that follows returns
    // 0.
    EXPECT_EQ(isetlogical("CAM", "/somewhere"), 0);
    hv::testing::ScopedEnv env;
    env.set("CAM", nullptr);
    EXPECT_EQ(igetlogical("$CAM", value), 0);
}
