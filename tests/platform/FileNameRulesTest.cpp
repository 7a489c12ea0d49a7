// How names are shown and when two names are one file, by each system's rules: the window's
// identity check and the names it shows rest on these.
#include "FileNameRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Checks two functions by table: SameFileName, which decides whether two names mean one file, and
// NativeFileName, which gives the form shown to the user. Each row holds two names and the
// expected verdict, and expectSame runs it. The empty-name test is built everywhere, while _WIN32
// selects either the Windows tests or the POSIX ones, so one build never runs both sets.
struct SameCase {
    const char* a;
    const char* b;
    bool same;
};

// Asks in both orders, since the verdict must not depend on which name comes first; the trace
// names the failing pair.
void expectSame(const SameCase& c) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(SameFileName(c.a, c.b), c.same);
    EXPECT_EQ(SameFileName(c.b, c.a), c.same);
}

TEST(FileNameRules, EmptyNamesAreNeverOneFile) {
    // SameCase is spelt out because the loop cannot deduce a type from nested bare braces.
    for (const SameCase& c : {SameCase{"", "", false}, SameCase{"", "a.txt", false}})
        expectSame(c);
}

#ifdef _WIN32

TEST(FileNameRules, WindowsNamesAreOneFileWhateverTheirCaseAndSeparators) {
    const SameCase cases[] = {
        {"C:\\data\\file.bin", "C:\\data\\file.bin", true},
        {"C:\\data\\File.BIN", "c:\\DATA\\file.bin", true},
        {"C:/data/file.bin", "C:\\data\\file.bin", true},
        {"C:\\data\\.\\sub\\..\\file.bin", "C:\\data\\file.bin", true},
        {"\\\\?\\C:\\data\\file.bin", "C:\\data\\file.bin", true},
        {"\\\\?\\UNC\\server\\share\\f.txt", "\\\\server\\share\\F.TXT", true},
        {"C:\\data\\caf\xc3\xa9.txt", "C:\\DATA\\CAF\xc3\x89.TXT", true},
        {"C:\\data\\file.bin", "D:\\data\\file.bin", false},
        {"C:\\data\\file.bin", "C:\\data\\file_converted.bin", false},
        // Windows drops a name's trailing dots and blanks: both are one file there.
        {"C:\\data\\file.bin", "C:\\data\\file.bin. ", true},
    };
    for (const SameCase& c : cases)
        expectSame(c);
}

TEST(FileNameRules, RelativeWindowsNamesAreResolvedAgainstTheCurrentFolder) {
    const std::string here = std::filesystem::current_path().string();
    // The joined string is a temporary that lives until the full call ends, so its c_str() stays
    // valid inside expectSame; a SameCase kept in a variable would dangle.
    expectSame({"in.txt", (here + "\\IN.TXT").c_str(), true});
    expectSame({"sub/../in.txt", "in.txt", true});
    expectSame({"in.txt", (here + "\\sub\\in.txt").c_str(), false});
}

TEST(FileNameRules, WindowsNamesAreShownWithBackslashes) {
    EXPECT_EQ(NativeFileName("C:/Users/ann/file.bin"), "C:\\Users\\ann\\file.bin");
    EXPECT_EQ(NativeFileName("\\\\?\\C:\\long/name"), "\\\\?\\C:\\long\\name");
    EXPECT_EQ(NativeFileName("relative/\xe6\x97\xa5.txt"), "relative\\\xe6\x97\xa5.txt");
}

#else

TEST(FileNameRules, PosixNamesAreOneFileOnlyWhenSpeltAlike) {
    const SameCase cases[] = {
        {"/data/file.bin", "/data/file.bin", true},
        {"/data/File.bin", "/data/file.bin", false},
        {"/data/file.bin", "/data/./file.bin", false}, // the engine finds out, on the files
        {"a\\b", "a/b", false},
    };
    for (const SameCase& c : cases)
        expectSame(c);
}

TEST(FileNameRules, PosixNamesAreShownAsTheyStand) {
    // A backslash is an ordinary name character on POSIX, so it must come back unchanged.
    EXPECT_EQ(NativeFileName("/home/ann/a\\b.bin"), "/home/ann/a\\b.bin");
}

#endif

} // namespace
