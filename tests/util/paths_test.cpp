// Path composition, file-name fragments, wildcard matching, unique names and
// isearch's name resolution, listing order and result codes.
#include "util/paths.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace hv::util;
using hv::testing::ScopedCwd;
using hv::testing::ScopedEnv;
using hv::testing::TempDir;

TEST(Paths, IfilepathTranslatesLogicalsAndJoins) {
    ScopedEnv env;
    env.set("HV_TOP", "/data/top");
    env.set("HV_SUB", "inner/");
    env.set("HV_UNDEF", nullptr);
    struct Case {
        const char* dir;
        std::vector<std::string> subs;
        const char* file;
        const char* path;
    };
    // Parts are joined with one / each whatever their own trailing slashes; an empty directory
    // becomes ./, an empty part is skipped, an empty file leaves the trailing /, and an undefined
    // logical stays as written.
    const Case cases[] = {
        {"$HV_TOP", {"nagoya", "daily"}, "nagoya.????", "/data/top/nagoya/daily/nagoya.????"},
        {"$HV_TOP/", {}, "f", "/data/top/f"},
        {"", {}, "f", "./f"},
        {"/x", {"$HV_SUB", "y"}, "f", "/x/inner/y/f"},
        {"/x/", {"", "y/"}, "", "/x/y/"},
        {"$HV_UNDEF", {"a"}, "f", "$HV_UNDEF/a/f"},
        {"$HV_TOP/sub", {}, "f", "/data/top/sub/f"},
    };
    for (const auto& c : cases) EXPECT_EQ(ifilepath(c.dir, c.subs, c.file), c.path) << c.dir;
    EXPECT_EQ(igetdefaultdir(), "./");
}

TEST(Paths, FileSpecFragments) {
    struct Case {
        const char* file;
        const char* dir;
        const char* name;
        const char* type;
    };
    // The type runs from the first dot of the last component, so c.tar.gz has type .tar.gz, and
    // .rc is all type with an empty name.
    const Case cases[] = {
        {"a/b/c.tar.gz", "a/b/", "c", ".tar.gz"},
        {"nagoya", "", "nagoya", ""},
        {"/x.d/.rc", "/x.d/", "", ".rc"},
        {"dir/", "dir/", "", ""},
    };
    for (const auto& c : cases) {
        const auto fs = isetfilespec(c.file);
        EXPECT_EQ(fs.directory, c.dir) << c.file;
        EXPECT_EQ(fs.name, c.name) << c.file;
        EXPECT_EQ(fs.type, c.type) << c.file;
        EXPECT_EQ(igetfilespec(c.file, fs_part::kAll), c.file);
    }
    EXPECT_EQ(igetfilespec("a/b/c.tar.gz", fs_part::kNameType), "c.tar.gz");
    // The selected parts are joined without the omitted name: a/b/ followed by .tar.gz.
    EXPECT_EQ(igetfilespec("a/b/c.tar.gz", fs_part::kDirectory | fs_part::kType), "a/b/.tar.gz");
    auto fs = isetfilespec("a/b/c.tar.gz");
    // Only the parts named in the mask are replaced; the replacement's name is not used.
    iputfilespec(fs, fs_part::kType | fs_part::kDirectory, FileSpec{"/z/", "ignored", ".txt"});
    EXPECT_EQ(igetfilespec(fs, fs_part::kAll), "/z/c.txt");
}

TEST(Paths, WildcardMatch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // ? needs exactly one character and * any run, including none, and a match must cover the
    // whole name: a* fails on ba and *a on bab.
    const Case cases[] = {
        {"*", "", true},
        {"?", "", false},
        {"a*b?c", "axxbyc", true},
        {"a*b?c", "abc", false},
        {"*.dat????", "x.dat2003", true},
        {"a**b", "ab", true},
        {"a*", "ba", false},
        {"*a", "bab", false},
        {"n?goya.*", "nagoya.1999", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Paths, UniqueNameTakesTimeOfDayDigits) {
    auto hhmmss = [] {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char s[8];
        std::snprintf(s, sizeof s, "%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
        return std::string(s);
    };
    // Retry when the clock ticks between the readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each run of ? takes the rightmost digits of the local HHMMSS time, padded with leading
        // zeros when longer: one ? gets the last seconds digit, eight get 00 before the six.
        const auto before = hhmmss();
        const auto six = iuniquename("set??????.tmp");
        const auto one = iuniquename("set?.tmp");
        const auto eight = iuniquename("f????????");
        // If the second changed during the calls the names may span two times, so the attempt is
        // repeated, up to three times.
        if (hhmmss() != before) continue;
        EXPECT_EQ(six, "set" + before + ".tmp");
        EXPECT_EQ(one, "set" + before.substr(5) + ".tmp");
        EXPECT_EQ(eight, "f00" + before);
        return;
    }
    FAIL() << "clock never steady";
}

class Search : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture holds three a files whose numbers sort differently as text, a dotted file, a
        // file in a subdirectory and a directory named like a data file.
        for (const char* f : {"a1.dat", "a2.dat", "a10.dat", "b.dat", ".a5.dat", "sub/c.dat"})
            dir.write(f, "x");
        dir.mkdir("a3.dat"); // a directory whose name looks like a file
        root = dir.path() + "/";
    }
    // All matches: the first from isearch, the rest through SearchMode::next.
    std::vector<std::string> all(SearchMode mode, const std::string& name,
                                 int expect = found::kMatch) {
        std::vector<std::string> names;
        std::string f;
        SearchListing listing;
        EXPECT_EQ(isearch(listing, mode, name, f), expect) << name;
        if (expect != found::kMatch) return names;
        // The first match comes from the named search, the rest from next on the same listing
        // until it reports no match, after which f is empty.
        do names.push_back(f);
        while (isearch(listing, SearchMode::next, "", f) == found::kMatch);
        EXPECT_EQ(f, "");
        return names;
    }
    TempDir dir;
    std::string root;
};

// A walk through the matches holds its own listing: a search made meanwhile
// (as an open makes to resolve its name) does not disturb it, and a search
// without a listing has no matches to walk.
TEST_F(Search, AWalkIsNotDisturbedByOtherSearches) {
    SearchListing walk;
    std::string f, other;
    ASSERT_EQ(isearch(walk, SearchMode::files, root + "a*.dat", f), found::kMatch);
    EXPECT_EQ(f, root + "a1.dat");
    ASSERT_EQ(isearch(SearchMode::files, root + "b*", other), found::kMatch);
    // A search without a listing leaves nothing to continue, so next finds no match, and the
    // walk's own listing carries on unaffected.
    EXPECT_EQ(isearch(SearchMode::next, "", other), found::kNone);
    ASSERT_EQ(isearch(walk, SearchMode::next, "", f), found::kMatch);
    EXPECT_EQ(f, root + "a10.dat");
}

TEST_F(Search, WildcardsListInNameOrderFilesOrDirectories) {
    using V = std::vector<std::string>;
    // Matches come in text order, so a10 sorts before a2; directories are returned only in
    // directory mode, with a trailing /.
    EXPECT_EQ(all(SearchMode::files, root + "a*.dat"),
              (V{root + "a1.dat", root + "a10.dat", root + "a2.dat"}));
    EXPECT_EQ(all(SearchMode::files, root + "a?.dat"), (V{root + "a1.dat", root + "a2.dat"}));
    EXPECT_EQ(all(SearchMode::directories, root + "a*.dat"), (V{root + "a3.dat/"}));
    EXPECT_EQ(all(SearchMode::files, root + ".a*"), (V{root + ".a5.dat"}));
    EXPECT_EQ(all(SearchMode::files, root + "z*", found::kNone), V{});
    // bosfind returns bare names, here without the dotted file and without the directories a3.dat
    // and sub; a missing directory gives an empty list.
    EXPECT_EQ(bosfind(dir.path(), "*", false), (V{"a1.dat", "a10.dat", "a2.dat", "b.dat"}));
    EXPECT_EQ(bosfind(dir / "missing", "*", false), V{});
}

TEST_F(Search, ExactNamesAndParseMode) {
    std::string f;
    EXPECT_EQ(isearch(SearchMode::files, root + "b.dat", f), found::kMatch);
    EXPECT_EQ(f, root + "b.dat");
    // An exact name that is a directory is not a match in files mode, and a failed search empties
    // f.
    EXPECT_EQ(isearch(SearchMode::files, root + "a3.dat", f), found::kNone);
    EXPECT_EQ(isearch(SearchMode::directories, root + "a3.dat", f), found::kMatch);
    EXPECT_EQ(f, root + "a3.dat/");
    EXPECT_EQ(isearch(SearchMode::directories, root + "b.dat", f), found::kNone);
    EXPECT_EQ(isearch(SearchMode::files, root + "nothing.dat", f), found::kNone);
    EXPECT_EQ(f, "");
    // Parsing resolves without looking; a wildcard is still matched.
    EXPECT_EQ(isearch(SearchMode::parse | SearchMode::files, root + "sub/../nothing.dat", f),
              found::kMatch);
    // sub/../ is removed from the name, and the file need not exist.
    EXPECT_EQ(f, root + "nothing.dat");
    EXPECT_EQ(isearch(SearchMode::parse | SearchMode::files, root + "b*", f), found::kMatch);
    EXPECT_EQ(f, root + "b.dat");
    // A wildcard with no match gives kNone in parse mode but leaves the pattern itself in f.
    EXPECT_EQ(isearch(SearchMode::parse | SearchMode::files, root + "q*", f), found::kNone);
    EXPECT_EQ(f, root + "q*");
}

TEST_F(Search, ResolvesLogicalsHomeRelativeAndParent) {
    ScopedEnv env;
    env.set("HV_DATA", dir.path());
    env.set("HOME", dir / "sub");
    env.set("HV_UNDEF", nullptr);
    // The working directory is sub and HOME points there too, so relative names, ~ and .. all
    // resolve from sub.
    ScopedCwd cwd(dir / "sub");
    struct Case {
        const char* name;
        const char* rel;
    };
    const Case cases[] = {
        {"$HV_DATA/b.dat", "b.dat"},  {"$HV_DATA/sub/../a?.dat", "a1.dat"},
        {"~/c.dat", "sub/c.dat"},     {"~/../b*", "b.dat"},
        {"c.dat", "sub/c.dat"},       {"./../a10.dat", "a10.dat"},
        {"../sub/./c*", "sub/c.dat"},
    };
    // Each case resolves to a full path under root; a wildcard after .. still picks its first
    // match in name order, a1.dat.
    for (const auto& c : cases) {
        std::string f;
        EXPECT_EQ(isearch(SearchMode::files, c.name, f), found::kMatch) << c.name;
        EXPECT_EQ(f, root + c.rel) << c.name;
    }
}

TEST_F(Search, RefusedNamesAndLongFragments) {
    ScopedEnv env;
    env.set("HV_UNDEF", nullptr);
    env.set("HV_ODD", "/tmp/a b");
    // A component of exactly 128 characters is accepted and simply not found; one of 129, f128
    // plus f, is refused as too long.
    const std::string f128(128, 'f');
    struct Case {
        std::string name;
        int result;
        std::string why;
    };
    const Case cases[] = {
        // Blanks, signs and other letters are names like any other.
        {root + "a b.dat", found::kNone, ""},
        {root + "a+b", found::kNone, ""},
        {"$HV_ODD/b.dat", found::kNone, ""},
        {root + "a,b-c_d.e", found::kNone, ""},
        // An undefined logical name, or a control character, is refused.
        {"$HV_UNDEF/b.dat", found::kInvalid, "logical name $HV_UNDEF is not defined"},
        {"$HV_UNDEF", found::kInvalid, "logical name $HV_UNDEF is not defined"},
        {root + "b.dat\r", found::kInvalid, "the name holds a control character"},
        {root + "b\t*", found::kInvalid, "the name holds a control character"},
        {root + f128 + "f/b.dat", found::kTooLong,
         "a part of the name is longer than 128 characters"},
        {root + f128, found::kNone, ""},
        {"   ", found::kNone, ""},
    };
    for (const auto& c : cases) {
        // f is seeded with old to show that every outcome here, refused or not found, leaves it
        // empty, while isearch_refusal gives the reason text or an empty string.
        std::string f = "old";
        EXPECT_EQ(isearch(SearchMode::files, c.name, f), c.result) << c.name;
        EXPECT_EQ(f, "") << c.name;
        EXPECT_EQ(isearch_refusal(c.name), c.why) << c.name;
    }
}

TEST_F(Search, NamesWithBlanksAndNonAsciiLettersAreFound) {
    dir.write("IPS data/Nagoya \xc3\xa9t\xc3\xa9 2003", "x");
    dir.write("IPS data/Nagoya \xc3\xa9t\xc3\xa9 2004", "x");
    const std::string first = root + "IPS data/Nagoya \xc3\xa9t\xc3\xa9 2003";
    std::string f;
    EXPECT_EQ(isearch(SearchMode::files, first, f), found::kMatch);
    EXPECT_EQ(f, first);
    // Blanks and the UTF-8 bytes are matched as written, and each ? covers one of the four year
    // digits.
    EXPECT_EQ(all(SearchMode::files, root + "IPS data/Nagoya \xc3\xa9t\xc3\xa9 ????"),
              (std::vector<std::string>{first, root + "IPS data/Nagoya \xc3\xa9t\xc3\xa9 2004"}));
    EXPECT_EQ(all(SearchMode::directories, root + "IPS*"),
              std::vector<std::string>{root + "IPS data/"});
}

TEST_F(Search, CheckDirectory) {
    ScopedEnv env;
    env.set("HV_DATA", dir.path());
    env.set("HV_UNDEF", nullptr);
    // A logical that names a directory passes with or without a trailing /; a file, an undefined
    // logical or an empty name does not.
    EXPECT_TRUE(icheckdirectory("$HV_DATA"));
    EXPECT_TRUE(icheckdirectory("$HV_DATA/sub/"));
    EXPECT_FALSE(icheckdirectory("$HV_DATA/b.dat"));
    EXPECT_FALSE(icheckdirectory("$HV_UNDEF"));
    EXPECT_FALSE(icheckdirectory(""));
}
