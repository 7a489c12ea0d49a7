// --glob's matching on its own: the wildcards, the sets, and which glob decides.
#include "NameGlobs.h"

#include <gtest/gtest.h>

namespace {

TEST(NameGlobs, WildcardsStopAtFoldersButTwoStarsCross) {
    struct Case {
        const char* glob;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"*.txt", "a.txt", true},      {"*.txt", "a.txt.bak", false},
        {"*.txt", "d/a.txt", false},   {"*", "", true},
        {"a*b*c", "abxbc", true},      {"a*b*c", "abxbd", false},
        {"?.c", "x.c", true},          {"?.c", "/.c", false},
        {"?.c", ".c", false},          {"**/a.c", "a.c", true},
        {"**/a.c", "x/y/a.c", true},   {"**/a.c", "x/ya.c", false},
        {"src/**", "src/x/y", true},   {"src/**", "srcx/y", false},
        {"a/**/b", "a/b", true},       {"a/**/b", "a/x/y/b", true},
        {"[abc].h", "b.h", true},      {"[abc].h", "d.h", false},
        {"[a-c].h", "c.h", true},      {"[!a-c].h", "c.h", false},
        {"[^a-c].h", "d.h", true},     {"[]x]", "]", true},
        {"[a/]", "/", false},          {"\\*", "*", true},
        {"\\*", "a", false},           {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt", true},
        {"[\x80-\xff]", "\xe9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobMatches(c.glob, c.text), c.matches) << c.glob << " on " << c.text;
}

TEST(NameGlobs, UnclosedSetsAndEmptyGlobsAreRefused) {
    EXPECT_THROW(GlobMatches("[a", "a"), std::invalid_argument);
    // Refused before any name is looked at, also where the set would never be reached.
    EXPECT_THROW(NameGlobs({"x[a"}), std::invalid_argument);
    EXPECT_THROW(NameGlobs({"!"}), std::invalid_argument);
    EXPECT_THROW(NameGlobs({""}), std::invalid_argument);
    EXPECT_NO_THROW(NameGlobs({"\\[a"}));
}

TEST(NameGlobs, TheLastMatchingGlobDecidesAndIncludesLeaveOutTheRest) {
    struct Case {
        std::vector<std::string> globs;
        const char* path;
        bool isFolder;
        bool leftOut;
    };
    const Case cases[] = {
        {{}, "a.txt", false, false},
        {{"*.txt"}, "d/a.txt", false, false},
        {{"*.txt"}, "d/a.c", false, true},
        // A folder is walked though no include matches it: a file inside may be taken.
        {{"*.txt"}, "d", true, false},
        {{"!*.txt"}, "a.txt", false, true},
        {{"!*.txt"}, "a.c", false, false},
        {{"!build"}, "build", true, true},
        {{"!build"}, "x/build", true, true},
        // Trailing '/': folders only.
        {{"!build/"}, "build", false, false},
        {{"!build/"}, "build", true, true},
        // With '/', the path from the walked folder; a leading '/' anchors at its top.
        {{"!/top.txt"}, "top.txt", false, true},
        {{"!/top.txt"}, "d/top.txt", false, false},
        {{"src/*.c"}, "src/a.c", false, false},
        {{"src/*.c"}, "x/src/a.c", false, true},
        {{"*.txt", "!secret.txt"}, "secret.txt", false, true},
        {{"!secret.txt", "*.txt"}, "secret.txt", false, false},
        {{"*.txt", "!*.c"}, "a.h", false, true},
    };
    for (const Case& c : cases) {
        std::string globs;
        for (const std::string& glob : c.globs)
            globs += glob + " ";
        EXPECT_EQ(NameGlobs(c.globs).LeavesOut(c.path, c.isFolder), c.leftOut)
            << globs << "on " << c.path;
    }
}

} // namespace
