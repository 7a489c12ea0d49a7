// bytereplace-cli -i: many files rewritten in place, each on its own; a file whose run fails
// stays as it was, byte for byte, and leaves nothing beside it.
#include "ChildFiles.h"
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include <fcntl.h>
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

// "f0", "f1"...: built so that no string concatenation trips GCC 12's -Wrestrict.
std::string numbered(int i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'f');
    return name;
}

// A name as messages show it (the test's names hold no control bytes).
std::string shown(const std::string& name) {
    return "\"" + name + "\"";
}

struct stat statOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
    return info;
}

// The same file, never written since: same inode, same modification time.
void expectUntouched(const std::string& name, const struct stat& before) {
    const struct stat after = statOf(name);
    EXPECT_EQ(after.st_ino, before.st_ino) << name;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << name;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << name;
}

// The command as an ordinary user: root may write any file, so where the tests run as root
// the files that the user should own are given to nobody.
std::string asOrdinaryUser(const TempDirectory& dir, const std::vector<std::string>& owned,
                           const std::string& command) {
    if (::geteuid() != 0) return command;
    ::chmod(dir.Path().c_str(), 0777);
    for (const std::string& name : owned)
        EXPECT_EQ(::chown(name.c_str(), nobody, nobody), 0);
    return "setpriv --reuid=" + std::to_string(nobody) + " --regid=" + std::to_string(nobody) +
           " --clear-groups " + command;
}

TEST(InPlace, ThreeFilesOneUnwritableTheOtherTwoChangeWithTheirModes) {
    TempDirectory dir;
    const std::string one = dir.Write("one", "un chien, deux chiens\n");
    const std::string two = dir.Write("two", "le chien du voisin\n");
    const std::string three = dir.Write("three", "#!/bin/sh\necho chien\n");
    ::chmod(one.c_str(), 0640);
    ::chmod(two.c_str(), 0444);
    ::chmod(three.c_str(), 0755);
    const std::string command =
        asOrdinaryUser(dir, {one, three}, "\"$CLI\" -i.bak -p chien -r loup -p deux -r trois");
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

// Many files are published together: one that cannot be written stays as it was, and every
// other gets its new content, whatever its place among them.
TEST(InPlace, TwoHundredFilesOneUnwritableInTheMiddleTheOthersChange) {
    TempDirectory dir;
    std::vector<std::string> names, owned;
    std::string arguments;
    for (int i = 0; i < 200; ++i) {
        names.push_back(dir.Write(numbered(i), "un chien " + std::to_string(i) + "\n"));
        if (i != 100) owned.push_back(names.back());
        arguments += " '" + names.back() + "'";
    }
    ::chmod(names[100].c_str(), 0444);
    const struct stat before = statOf(names[100]);
    const std::string command =
        asOrdinaryUser(dir, owned, "\"$CLI\" -i -p chien -r loup" + arguments);
    const CliResult result = RunShell(command);

    EXPECT_EQ(result.status, 2) << result.err;
    std::set<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        expected.insert(numbered(i));
        const std::string word = i == 100 ? "chien" : "loup";
        EXPECT_EQ(ReadWholeFile(names[i]), "un " + word + " " + std::to_string(i) + "\n") << i;
    }
    expectUntouched(names[100], before);
    EXPECT_EQ(entries(dir.Path()), expected);
    EXPECT_NE(result.err.find(shown(names[100]) + " is left as it was"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("total: 199 replacements in 199 of 200 files"), std::string::npos)
        << result.err;
}

// Each file once, whatever names reach it (and its hard links named with it keep naming it);
// a file without an occurrence is not touched.
TEST(InPlace, AFileNamedTwiceIsRewrittenOnceAndAFileWithoutAnOccurrenceIsUntouched) {
    TempDirectory dir;
    const std::string f = dir.Write("f", "un chien\n");
    const std::string g = dir.Write("g", "rien\n");
    ASSERT_EQ(::symlink("f", dir.Name("link").c_str()), 0);
    ASSERT_EQ(::link(f.c_str(), dir.Name("hard").c_str()), 0);
    const struct stat gBefore = statOf(g);
    // The replacement holds its pattern: a second pass would show.
    const CliResult result =
        RunCli({"-i.bak", "-p", "chien", "-r", "chienchien", f, g, dir.Path().string() + "/./f",
                dir.Name("link"), dir.Name("hard"), f});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(f), "un chienchien\n");
    EXPECT_EQ(ReadWholeFile(f + ".bak"), "un chien\n");
    EXPECT_TRUE(S_ISLNK(statOf(dir.Name("link")).st_mode));
    // A hard link named too follows the new content: both names are one file again.
    EXPECT_EQ(statOf(dir.Name("hard")).st_ino, statOf(f).st_ino);
    EXPECT_EQ(ReadWholeFile(dir.Name("hard")), "un chienchien\n");
    expectUntouched(g, gBefore);
    EXPECT_EQ(entries(dir.Path()), (std::set<std::string>{"f", "f.bak", "g", "hard", "link"}));
    EXPECT_NE(result.err.find(shown(g) + ": unchanged"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(shown(dir.Name("link")) + " is the same file as " + shown(f)),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("total: 1 replacement in 1 of 2 files, 1 unchanged"),
              std::string::npos)
        << result.err;
}

// The backup takes its name with the new content: a name that already is the original (a
// hard link of FILE) stays it, and a FILE that is a symbolic link keeps being one.
TEST(InPlace, BackupsOfAHardLinkedOriginalAndOfASymbolicLink) {
    TempDirectory dir;
    const std::string f = dir.Write("f", "un chien\n");
    ASSERT_EQ(::link(f.c_str(), (f + ".bak").c_str()), 0);
    std::filesystem::create_directory(dir.Path() / "sub");
    const std::string target = dir.Write("sub/target", "le chien\n");
    const std::string link = dir.Name("link");
    ASSERT_EQ(::symlink("sub/target", link.c_str()), 0);

    const CliResult result = RunCli({"-i.bak", "-p", "chien", "-r", "loup", f, link});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(f), "un loup\n");
    EXPECT_EQ(ReadWholeFile(f + ".bak"), "un chien\n");
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(link), "sub/target");
    EXPECT_EQ(ReadWholeFile(target), "le loup\n");
    EXPECT_TRUE(S_ISREG(statOf(link + ".bak").st_mode));
    EXPECT_EQ(ReadWholeFile(link + ".bak"), "le chien\n");
    EXPECT_EQ(entries(dir.Path()),
              (std::set<std::string>{"f", "f.bak", "link", "link.bak", "sub"}));
    EXPECT_EQ(entries(dir.Path() / "sub"), std::set<std::string>{"target"});
}

// A file of 1 TiB without data, "chien" at its start: a run far too long to end by itself.
std::string longInput(const TempDirectory& dir, const std::string& entry) {
    const std::string name = dir.Name(entry);
    const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(::pwrite(handle, "chien", 5, 0), 5);
    EXPECT_EQ(::ftruncate(handle, int64_t{1} << 40), 0);
    ::close(handle);
    return name;
}

std::string startOf(const std::string& name) {
    char start[5] = {};
    const int handle = ::open(name.c_str(), O_RDONLY);
    EXPECT_EQ(::read(handle, start, 5), 5);
    ::close(handle);
    return std::string(start, 5);
}

// SIGTERM while one file is rewritten: that one as it was, the files before it with their
// new content, the files after it never touched, and no total that would claim success.
TEST(InPlace, SigtermDuringOneFileKeepsItAndEveryLaterFile) {
    struct Case {
        const char* name;
        bool longFirst; // the long run is f1 (else f2)
    };
    for (const Case c : {Case{"during f1", true}, Case{"during f2", false}}) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        std::filesystem::create_directory(dir.Path() / "long");
        const std::string longFile = longInput(dir, "long/file");
        const std::string shortFile = dir.Write("short", "un chien\n");
        const struct stat shortBefore = statOf(shortFile);
        const ChildFileSizeLimit limit;
        CliProcess child(
            c.longFirst
                ? std::vector<std::string>{"-i", "-p", "chien", "-r", "loup", longFile, shortFile}
                : std::vector<std::string>{"-i", "-p", "chien", "-r", "loup", shortFile, longFile});
        ASSERT_TRUE(WaitForWrittenBytes(child.Pid(), (dir.Path() / "long").string()));
        child.Signal(SIGTERM);
        const CliResult result = child.Wait();
        EXPECT_EQ(result.status, 143) << result.err;
        EXPECT_EQ(startOf(longFile), "chien");
        EXPECT_EQ(std::filesystem::file_size(longFile), uint64_t{1} << 40);
        if (c.longFirst) {
            expectUntouched(shortFile, shortBefore);
            EXPECT_EQ(result.err.find(shown(shortFile)), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(ReadWholeFile(shortFile), "un loup\n");
            EXPECT_NE(result.err.find(shown(shortFile) + ": 1 replacement"), std::string::npos)
                << result.err;
        }
        EXPECT_NE(result.err.find("stopped by SIGTERM at input offset "), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(shown(longFile) + " is left as it was"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("total"), std::string::npos) << result.err;
        EXPECT_EQ(entries(dir.Path()), (std::set<std::string>{"long", "short"}));
        EXPECT_EQ(entries(dir.Path() / "long"), std::set<std::string>{"file"});
    }
}

// kill -9 at any moment of -i.bak: every file whole, old or new; a file with its new content
// has its backup; nothing else in the folder, an older backup included as it was. Only a
// kill in the instant between the two calls that give a file its name (a link to a hidden
// name, then the rename over the file) can leave that one hidden name, holding whole bytes.
TEST(InPlace, KilledDuringABackedUpRunLeavesEveryFileWholeAndNoHiddenName) {
    {
        SCOPED_TRACE("during a long run, over an older backup");
        TempDirectory dir;
        const std::string in = longInput(dir, "in");
        dir.Write("in.bak", "the older backup\n");
        const ChildFileSizeLimit limit;
        CliProcess child({"-i.bak", "-p", "chien", "-r", "loup", in});
        ASSERT_TRUE(WaitForWrittenBytes(child.Pid(), dir.Path().string()));
        child.Signal(SIGKILL);
        EXPECT_EQ(child.Wait().status, 256 + SIGKILL);
        EXPECT_EQ(startOf(in), "chien");
        EXPECT_EQ(ReadWholeFile(in + ".bak"), "the older backup\n");
        EXPECT_EQ(entries(dir.Path()), (std::set<std::string>{"in", "in.bak"}));
    }
    // Many small files, killed after a growing delay: while they run, and while the batch
    // publishes them.
    for (int delay = 0; delay <= 60; delay += 4) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        TempDirectory dir;
        std::vector<std::string> arguments{"-q", "-i.bak", "-p", "chien", "-r", "loup"};
        std::set<std::string> names;
        for (int i = 0; i < 300; ++i) {
            arguments.push_back(dir.Write(numbered(i), "un chien\n"));
            names.insert(numbered(i));
        }
        CliProcess child(arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        child.Signal(SIGKILL);
        child.Wait();
        int hidden = 0;
        for (const std::string& entry : entries(dir.Path())) {
            if (entry[0] == '.') {
                ++hidden;
                const std::string bytes = ReadWholeFile(dir.Name(entry));
                EXPECT_TRUE(bytes == "un chien\n" || bytes == "un loup\n") << entry;
                continue;
            }
            const bool backup = entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".bak") == 0;
            const std::string file = backup ? entry.substr(0, entry.size() - 4) : entry;
            ASSERT_EQ(names.count(file), 1u) << "left in the folder: " << entry;
            if (backup) {
                EXPECT_EQ(ReadWholeFile(dir.Name(entry)), "un chien\n") << entry;
            } else {
                const std::string now = ReadWholeFile(dir.Name(entry));
                EXPECT_TRUE(now == "un chien\n" || now == "un loup\n") << entry << ": " << now;
                if (now == "un loup\n") {
                    EXPECT_TRUE(std::filesystem::exists(dir.Name(entry + ".bak"))) << entry;
                }
            }
        }
        EXPECT_LE(hidden, 1);
    }
}

// Tables that cannot run are refused once for the whole command, before any file is opened.
TEST(InPlace, TablesThatDoNotFitAreRefusedOnceForAllTheFiles) {
    TempDirectory dir;
    const std::string one = dir.Write("one", "un chien\n");
    const std::string two = dir.Write("two", "un chien\n");
    const struct stat before = statOf(one);
    const CliResult result = RunCli({"-i.bak", "--pattern=", "--replacement=loup", one, two});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.find("the tables do not fit"), result.err.rfind("the tables do not fit"))
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    expectUntouched(one, before);
    EXPECT_EQ(ReadWholeFile(two), "un chien\n");
    EXPECT_EQ(entries(dir.Path()), (std::set<std::string>{"one", "two"}));
}

} // namespace

// -R on a tree: the files walked go through the same in-place path as named ones; a link's
// target, hidden files, .git and the files a glob leaves out keep their bytes and inodes.
TEST(InPlace, ARecursiveRunRewritesTheFilesItWalksAndNothingElse) {
    TempDirectory dir;
    const std::string tree = dir.Name("tree");
    for (const char* folder : {"tree/sub", "tree/.git", "tree/.hid", "tree/build"})
        std::filesystem::create_directories(dir.Name(folder));
    const std::string a = dir.Write("tree/a.txt", "un chien\n");
    const std::string c = dir.Write("tree/sub/c.txt", "deux chiens\n");
    const std::string none = dir.Write("tree/sub/none.txt", "rien\n");
    const std::vector<std::string> kept = {
        dir.Write("tree/.git/config", "chien\n"), dir.Write("tree/.hid/h.txt", "chien\n"),
        dir.Write("tree/.dot", "chien\n"),        dir.Write("tree/build/b.txt", "chien\n"),
        dir.Write("tree/x.c", "chien\n"),         dir.Write("outside.txt", "chien\n")};
    ASSERT_EQ(::symlink("../outside.txt", dir.Name("tree/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("sub", dir.Name("tree/sublink").c_str()), 0);
    std::vector<struct stat> before;
    for (const std::string& name : kept)
        before.push_back(statOf(name));

    // The dry run lists what would change, and changes nothing.
    const std::vector<std::string> table = {"-p", "chien", "-r", "loup"};
    std::vector<std::string> dry = {"-n", "-i", "-R", "-g", "*.txt", "-g", "!build/"};
    dry.insert(dry.end(), table.begin(), table.end());
    dry.push_back(tree);
    const CliResult dryRun = RunCli(dry);
    EXPECT_EQ(dryRun.status, 0) << dryRun.err;
    EXPECT_EQ(dryRun.err, "bytereplace-cli: " + shown(a) +
                              ": would change: 1 replacement, 9 bytes to 8\n"
                              "bytereplace-cli: " +
                              shown(c) +
                              ": would change: 1 replacement, 12 bytes to 11\n"
                              "bytereplace-cli: " +
                              shown(none) +
                              ": no change\n"
                              "bytereplace-cli: total: 2 replacements in 2 of 3 files (3 files "
                              "walked in 1 folder) would change\n");
    EXPECT_EQ(ReadWholeFile(a), "un chien\n");

    // The same run for real, c named once more: rewritten once.
    std::vector<std::string> real(dry.begin() + 1, dry.end());
    real.push_back(c);
    const CliResult result = RunCli(real);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(a), "un loup\n");
    EXPECT_EQ(ReadWholeFile(c), "deux loups\n");
    EXPECT_EQ(ReadWholeFile(none), "rien\n");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(ReadWholeFile(kept[i]), "chien\n") << kept[i];
        expectUntouched(kept[i], before[i]);
    }
    EXPECT_TRUE(S_ISLNK(statOf(dir.Name("tree/link.txt")).st_mode));
    EXPECT_NE(result.err.find(shown(c) + " is the same file as " + shown(c)), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("total: 2 replacements in 2 of 3 files (3 files walked in 1 "
                              "folder), 1 unchanged"),
              std::string::npos)
        << result.err;

    // --hidden takes the hidden entries, never .git.
    std::vector<std::string> hidden = {"-i", "-R", "--hidden", "-g", "!build/", "-g", "!*.c"};
    hidden.insert(hidden.end(), table.begin(), table.end());
    hidden.push_back(tree);
    EXPECT_EQ(RunCli(hidden).status, 0);
    EXPECT_EQ(ReadWholeFile(dir.Name("tree/.hid/h.txt")), "loup\n");
    EXPECT_EQ(ReadWholeFile(dir.Name("tree/.dot")), "loup\n");
    EXPECT_EQ(ReadWholeFile(dir.Name("tree/.git/config")), "chien\n");
    EXPECT_EQ(ReadWholeFile(dir.Name("tree/x.c")), "chien\n");
}

TEST(InPlace, AFolderWithoutRecursiveIsRefusedAndTheOtherFilesGoOn) {
    TempDirectory dir;
    std::filesystem::create_directories(dir.Name("tree"));
    const std::string inside = dir.Write("tree/a", "chien\n");
    const std::string one = dir.Write("one", "chien\n");
    const CliResult result = RunCli({"-i", "-p", "chien", "-r", "loup", dir.Name("tree"), one});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(shown(dir.Name("tree")) + " is a folder: -R walks it"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadWholeFile(inside), "chien\n");
    EXPECT_EQ(ReadWholeFile(one), "loup\n");

    // The walk's options mean nothing without -R and -i: refused before any file is opened.
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"-R", "-p", "a", "-r", "b", one},
          std::vector<std::string>{"-i", "--hidden", "-p", "a", "-r", "b", one},
          std::vector<std::string>{"-i", "-R", "--glob=[a", "-p", "a", "-r", "b", one}})
        EXPECT_EQ(RunCli(refused).status, 3) << refused[1];
}
