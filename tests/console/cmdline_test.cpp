// The command line: splitting into entries and switches with its listing, the
// entry for a key, and file templates made from short descriptions.
#include "console/cmdline.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace hv::console;
using hv::testing::ScopedEnv;
using hv::testing::TempDir;
using V = std::vector<std::string>;

namespace {
// The arguments after the program name, as main hands them over.
V arguments(const V& args) {
    // storage owns the strings and must outlive the call, because argv only holds pointers into
    // them through data(); the program name fills slot 0 as main would receive it.
    std::vector<std::string> storage{"helvox"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    return process_arguments(static_cast<int>(argv.size()), argv.data());
}

struct Split {
    int count;
    V cvar;
    std::string carg;
    std::string listing;
};

// Runs foreignarg with console output captured. cvar starts as CAPACITY blank slots with FIRST in
// slot 0, so a caller can hand in a word such as "quiet". The listing is read only after output is
// routed back.
Split split(const V& args, std::size_t capacity, const char* first = "") {
    const V argv = arguments(args);
    std::ostringstream out;
    hv::util::set_console_out(&out);
    Split s;
    s.cvar.assign(capacity, "");
    if (capacity > 0) s.cvar[0] = first;
    s.count = foreignarg(argv, ' ', s.cvar, s.carg);
    hv::util::set_console_out(nullptr);
    s.listing = out.str();
    return s;
}

// S as a regular expression that matches S itself.
std::string escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        // Each regex metacharacter gets a backslash, so "(0=Exit)" becomes "\(0=Exit\)" and a path
        // with dots matches only itself.
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

} // namespace

struct ArgCase {
    V args;
    std::size_t capacity;
    V entries; // the stored entries, then blanks up to the capacity
    std::string carg;
};

TEST(ForeignArg, SplitsEntriesAndSwitches) {
    // Traced cases: "-quiet" is a switch; "a--b" keeps one literal dash; "a-b" splits into entry
    // "a" and switch "-b"; a bare "5" joins the previous entry, while "-5" starts its own; a
    // fourth entry beyond capacity 3 is dropped; switches collect in order in carg.
    const ArgCase cases[] = {
        {{"nagoya=/d/nagoya.????", "wind=/w/????_WIND"},
         3,
         {"nagoya=/d/nagoya.????", "wind=/w/????_WIND"},
         ""},
        {{"-quiet", "ace=x"}, 3, {"ace=x"}, "-quiet"},
        {{"a--b"}, 3, {"a-b"}, ""},
        {{"a-b"}, 3, {"a"}, "-b"},
        {{"x", "5"}, 3, {"x 5"}, ""},
        {{"x", "-5"}, 3, {"x", "-5"}, ""},
        {{"a", "b", "c", "d"}, 3, {"a", "b", "c"}, ""},
        {{"-s", "a", "-t-u", "b"}, 2, {"a", "b"}, "-s-t-u"},
        {{}, 3, {}, ""},
    };
    for (const auto& c : cases) {
        const auto s = split(c.args, c.capacity);
        V expected = c.entries;
        // Unused slots stay blank, so the expectation is padded to the capacity.
        expected.resize(c.capacity);
        EXPECT_EQ(s.count, static_cast<int>(c.entries.size())) << ::testing::PrintToString(c.args);
        EXPECT_EQ(s.cvar, expected);
        EXPECT_EQ(s.carg, c.carg);
        EXPECT_EQ(s.listing.empty(), c.entries.empty() && c.carg.empty());
    }
}

TEST(ForeignArg, ListsUnlessCallerSaysQuiet) {
    // The listing frames entries and the switch string between rule lines; "-quiet" given as an
    // argument is only listed as the key and does not silence the output.
    EXPECT_EQ(split({"-quiet", "ace=x"}, 3).listing, "%ForeignArg-I-=, ========\n"
                                                     "%ForeignArg-I-Arg 1, ace=x\n"
                                                     "%ForeignArg-I-key, -quiet\n"
                                                     "%ForeignArg-I-=, ========\n");
    EXPECT_EQ(split({"x", "-5"}, 3).listing, "%ForeignArg-I-=, ========\n"
                                             "%ForeignArg-I-Arg 1, x\n"
                                             "%ForeignArg-I-Arg 2, -5\n"
                                             "%ForeignArg-I-=, ========\n");
    // "quiet" preset in slot 0 silences the listing, and that slot is then overwritten by the
    // first entry.
    const auto quiet = split({"-v", "ace=x"}, 3, "quiet");
    EXPECT_EQ(quiet.listing, "");
    EXPECT_EQ(quiet.cvar, (V{"ace=x", "", ""}));
    EXPECT_EQ(quiet.carg, "-v");
}

TEST(ForeignArg, LengthLimits) {
    const std::string long_arg(300, 'a');
    EXPECT_EQ(arguments({"  x  ", long_arg}), (V{"  x  ", long_arg}));
    int l = 0;
    std::string line;
    // iosgetforeign joins the arguments into one line of at most 500 characters and returns 1. "
    // x" loses its trailing blanks, so 3 + 1 + 300 + 1 + 195 = 500.
    EXPECT_EQ(iosgetforeign(arguments({"  x  ", long_arg, long_arg}), l, line), 1);
    EXPECT_EQ(l, 500);
    EXPECT_EQ(line, "  x " + long_arg + " " + std::string(195, 'a'));

    // Entries are cut to 100 characters, and so is the switch string: 81 from the first switch
    // plus 19 from the second.
    const auto s =
        split({std::string(150, 'e'), "-" + std::string(80, 's'), "-" + std::string(80, 't')}, 1);
    EXPECT_EQ(s.cvar, V{std::string(100, 'e')});
    EXPECT_EQ(s.carg, "-" + std::string(80, 's') + "-" + std::string(18, 't'));

    EXPECT_EQ(iosgetforeign(arguments({}), l, line), 0);
    EXPECT_EQ(l, 0);
}

class Templates : public ::testing::Test {
  protected:
    // $DAT is the temporary tree holding nagoya/daily and x, and HV_TOPLOG points at its nagoya
    // directory, so the expected paths below are fixed.
    void SetUp() override {
        dat = dir.path();
        dir.mkdir("nagoya/daily");
        dir.mkdir("x");
        env.set("DAT", dat);
        env.set("HV_TOPLOG", dat + "/nagoya");
    }
    TempDir dir;
    ScopedEnv env;
    std::string dat;
};

TEST_F(Templates, ForeignFileFindsKeys) {
    const V cvar{"nagoya=/d/nagoya.????", "wind=/w/????_WIND", "NAGOYA=/e/n????"};
    EXPECT_EQ(foreignfile(3, cvar, "wind"), "/w/????_WIND");
    EXPECT_EQ(foreignfile(3, cvar, "nagoya"), "/e/n????"); // upper case, later entry wins
    // With N = 2 only the first two entries are searched, so the upper-case third entry is never
    // seen; matching ignores case either way.
    EXPECT_EQ(foreignfile(2, cvar, "NAGOYA"), "/d/nagoya.????");
    EXPECT_EQ(foreignfile(-4, cvar, "ace"), "");
    EXPECT_EQ(foreignfile(-2, V{"Nagoya=/n?", "swace=/s?"}, "nagoya"), "");
    EXPECT_EQ(foreignfile(-3, V{"Nagoya=/n?", "swace=/s?"}, "ace"), "");
    // A count of 0 gives the key's default template, under $DAT/nagoya/daily.
    EXPECT_EQ(foreignfile(0, cvar, "nagoya"), dat + "/nagoya/daily/nagoya.????");
    EXPECT_EQ(foreignfile(-1, V{}, "ace"), "");
}

TEST_F(Templates, FileSelectionBuildsTemplates) {
    struct Case {
        std::string name;
        std::string cfile;
    };
    const Case cases[] = {
        {"x(2).dat," + dat, dat + "/x??.dat"},
        {"x(0).dat," + dat, dat + "/x*.dat????"},
        {"x(a).dat," + dat, dat + "/x.dat????"},
        {"f(-1).d(2.5)," + dat, dat + "/f.d???"},
        {"acesw_[4].hravg," + dat, dat + "/acesw_????.hravg"},
        {"x(2).dat", dat + "/x/x??.dat"},
        {"nagoya,,daily", dat + "/nagoya/daily/nagoya.????"},
        {"nagoya", dat + "/nagoya/nagoya.????"},
        {"v.(4),HV_TOPLOG,daily", dat + "/nagoya/daily/v.????"},
        {"[2].x,,", dat + "/x/??.x"},
        {"[2].[2]", dat + "/??.??"},
        {"[2]x", dat + "/??x"},
        {dat + "/nagoya/daily/n(3)", dat + "/nagoya/daily/n???"},
        {"/any/where/n.????", "/any/where/n.????"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileselection(c.name), c.cfile) << c.name;
}

TEST_F(Templates, FileSelectionStops) {
    struct Case {
        std::string name;
        std::string line;
    };
    // Each case must stop the run with exactly one message line, escaped so paths in it match
    // literally.
    const Case cases[] = {
        {"nagoya,,weekly", "%FileSelection-E-" + dat + "/nagoya/weekly/, non-existent directory"},
        {"  ", "%FileSelection-E-Missing, file info"},
        {",x", "%FileSelection-E-,x, invalid file info"},
        {"dir/", "%FileSelection-E-dir/, invalid file info"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(hv::testing::stops_with([&] { fileselection(c.name); }, 2,
                                            "^" + escaped(c.line) + "\n$"));
}
