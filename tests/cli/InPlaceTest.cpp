// bytereplace-cli -i: many files rewritten in place, each on its own; a file whose run fails
// stays as it was, byte for byte, and leaves nothing beside it.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t modeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(InPlace, ThreeFilesOneUnwritableTheOtherTwoChangeWithTheirModes) {
    TempDirectory dir;
    const std::string one = dir.Write("one", "un chien, deux chiens\n");
    const std::string two = dir.Write("two", "le chien du voisin\n");
    const std::string three = dir.Write("three", "#!/bin/sh\necho chien\n");
    ::chmod(one.c_str(), 0640);
    ::chmod(two.c_str(), 0444);
    ::chmod(three.c_str(), 0755);
    std::string command = "\"$CLI\" -i.bak -p chien -r loup -p deux -r trois";
    // Root may write any file: the run is made by an ordinary user who owns the two others.
    if (::geteuid() == 0) {
        ::chmod(dir.Path().c_str(), 0777);
        for (const std::string& name : {one, three})
            ASSERT_EQ(::chown(name.c_str(), nobody, nobody), 0);
        command = "setpriv --reuid=" + std::to_string(nobody) +
                  " --regid=" + std::to_string(nobody) + " --clear-groups " + command;
    }
    const CliResult result = RunShell(command + " '" + one + "' '" + two + "' '" + three + "'");

    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(ReadWholeFile(one), "un loup, trois loups\n");
    EXPECT_EQ(ReadWholeFile(two), "le chien du voisin\n");
    EXPECT_EQ(ReadWholeFile(three), "#!/bin/sh\necho loup\n");
    EXPECT_EQ(modeOf(one), 0640u);
    EXPECT_EQ(modeOf(two), 0444u);
    EXPECT_EQ(modeOf(three), 0755u);
    EXPECT_EQ(ReadWholeFile(one + ".bak"), "un chien, deux chiens\n");
    EXPECT_EQ(ReadWholeFile(three + ".bak"), "#!/bin/sh\necho chien\n");
    // Nothing beside the files and the two backups: no backup, no temporary file for two.
    EXPECT_EQ(entries(dir.Path()),
              (std::set<std::string>{"one", "one.bak", "two", "three", "three.bak"}));

    // The failure is named, the others are counted, per pattern and in total.
    EXPECT_NE(result.err.find("\"" + two + "\" is left as it was"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("\"" + one + "\": 3 replacements (\"chien\": 2, \"deux\": 1)"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("total: 4 replacements (\"chien\": 3, \"deux\": 1) in 2 of 3 files"),
              std::string::npos)
        << result.err;
}

TEST(InPlace, ADryRunTellsWhatWouldChangeAndTouchesNothing) {
    TempDirectory dir;
    const std::string one = dir.Write("one", "un chien\n");
    const std::string two = dir.Write("two", "rien\n");
    struct stat before {};
    ASSERT_EQ(::stat(one.c_str(), &before), 0);
    const CliResult result = RunCli({"-n", "-i.bak", "-p", "chien", "-r", "loup", one, two});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "bytereplace-cli: \"" + one +
                              "\": would change: 1 replacement, 9 bytes to 8\n"
                              "bytereplace-cli: \"" +
                              two +
                              "\": no change\n"
                              "bytereplace-cli: total: 1 replacement in 1 of 2 files would "
                              "change\n");
    struct stat after {};
    ASSERT_EQ(::stat(one.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(entries(dir.Path()), (std::set<std::string>{"one", "two"}));
}

TEST(InPlace, NamesThatCannotBeRewrittenAreRefused) {
    TempDirectory dir;
    const std::string one = dir.Write("one", "un chien\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"standard input",
         {"-i", "-p", "a", "-r", "b", "-"},
         3,
         "-i: standard input cannot be rewritten in place"},
        {"a device",
         {"-i", "-p", "a", "-r", "b", one, "/dev/null"},
         2,
         "Cannot rewrite file \"/dev/null\" in place. Not a regular file"},
        {"a missing file",
         {"-i", "-p", "a", "-r", "b", dir.Name("none"), one},
         2,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = RunCli(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // The other file of the last two runs was rewritten (a is not in it, so it is the same).
    EXPECT_EQ(ReadWholeFile(one), "un chien\n");
}

} // namespace
