// bytereplace-cli where other users share the folders: symbolic links followed only as a
// kernel that protects them would follow them, files the rename could not replace refused
// before the run, the bits a replaced file had (set-user-ID included) kept, folders that
// cannot be listed, and the modes and reserves of the files the run makes for itself. The
// cases of another user need root (the tests run as root): they are made with the user
// nobody, as an ordinary user would meet them.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

struct stat linkInfo(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
    return info;
}

std::string shellWord(const std::string& name) {
    return "'" + name + "'";
}

// The command as the user nobody runs it.
std::string asNobody(const std::string& command) {
    return "setpriv --reuid=" + std::to_string(nobody) + " --regid=" + std::to_string(nobody) +
           " --clear-groups " + command;
}

#define NEEDS_ROOT()                                                                               \
    if (::geteuid() != 0) GTEST_SKIP() << "another user's files need root to make"

// A folder as /tmp is: sticky, anyone may write to it; owned by owner.
fs::path stickyFolder(const TempDirectory& dir, uid_t owner) {
    const fs::path folder = dir.Path() / "shared";
    fs::create_directory(folder);
    EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
    return folder;
}

TEST(SharedFolders, SymbolicLinksAreFollowedOnlyWhereTheKernelProtectsThem) {
    NEEDS_ROOT();
    struct Case {
        const char* name;
        uid_t folderOwner;
        uid_t linkOwner;
        bool runAsNobody;
        bool inPlace;
        bool throughFolderLink; // the link is a folder on the way, not the output's own name
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in root's sticky folder", 0, nobody, false, false, false, false},
        {"the same, as the file of -i", 0, nobody, false, true, false, false},
        {"the same, a link to a folder on the way", 0, nobody, false, false, true, false},
        {"the user's own link", 0, 0, false, false, false, true},
        {"a link of the folder's owner", nobody, nobody, false, false, false, true},
        {"root's link, followed by another user", 0, 0, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        ::chmod(dir.Path().c_str(), 0755);
        const fs::path shared = stickyFolder(dir, c.folderOwner);
        const fs::path elsewhere = dir.Path() / "elsewhere";
        fs::create_directory(elsewhere);
        ::chmod(elsewhere.c_str(), 0777);
        const std::string target = (elsewhere / "target").string();
        const std::string input = dir.Write("input", "un chien\n");
        ::chmod(input.c_str(), 0644);
        std::string output = (shared / "out").string();
        if (c.throughFolderLink) {
            fs::create_directory_symlink(elsewhere, shared / "folder");
            output = (shared / "folder" / "target").string();
            ::lchown((shared / "folder").c_str(), c.linkOwner, c.linkOwner);
        } else {
            fs::create_symlink(target, output);
            ::lchown(output.c_str(), c.linkOwner, c.linkOwner);
        }
        {
            const std::string before = c.inPlace ? "un chien\n" : "kept\n";
            const std::string written = dir.Write("elsewhere/target", before);
            ::chmod(written.c_str(), 0666);
        }
        const std::string command = c.inPlace ? "\"$CLI\" -i -p chien -r loup " + shellWord(output)
                                              : "\"$CLI\" -y -p chien -r loup " + shellWord(input) +
                                                    " " + shellWord(output);
        const CliResult result = RunShell(c.runAsNobody ? asNobody(command) : command);
        const std::string link = c.throughFolderLink ? (shared / "folder").string() : output;
        if (c.followed) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(ReadWholeFile(target), "un loup\n");
            EXPECT_TRUE(S_ISLNK(linkInfo(link).st_mode)) << "the link stays a link";
            continue;
        }
        EXPECT_EQ(result.status, 2) << result.err;
        const std::string which = c.throughFolderLink
                                      ? "The symbolic link \"" + link + "\" on its way"
                                      : std::string("The name is a symbolic link");
        EXPECT_NE(result.err.find("Cannot create file \"" + output + "\". " + which +
                                  " belongs to another user in a sticky folder anyone may write "
                                  "to; it is not followed"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(ReadWholeFile(target), c.inPlace ? "un chien\n" : "kept\n");
        EXPECT_EQ(EntryNames(elsewhere), std::set<std::string>{"target"}) << "nothing created";
        EXPECT_TRUE(S_ISLNK(linkInfo(link).st_mode));
    }
}

TEST(SharedFolders, AFileTheRenameMayNotReplaceIsRefusedBeforeTheRun) {
    NEEDS_ROOT();
    TempDirectory dir;
    ::chmod(dir.Path().c_str(), 0755);
    const fs::path shared = stickyFolder(dir, 0);
    const std::string input = dir.Write("input", std::string(1000, 'c') + "chien\n");
    ::chmod(input.c_str(), 0644);
    // Root's file that anyone may write: writing it is allowed, replacing it is not.
    const std::string theirs = (shared / "theirs").string();
    {
        const std::string written = dir.Write("shared/theirs", "kept\n");
        ::chmod(written.c_str(), 0666);
    }
    const CliResult result = RunShell(
        asNobody("\"$CLI\" -y -p chien -r loup " + shellWord(input) + " " + shellWord(theirs)));
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.err, "bytereplace-cli: Cannot create file \"" + theirs +
                              "\". The folder is sticky and the file belongs to another user: "
                              "only its owner or the folder's may replace it\n");
    EXPECT_EQ(ReadWholeFile(theirs), "kept\n");
    EXPECT_EQ(EntryNames(shared), std::set<std::string>{"theirs"});

    // The user's own file there is replaced as anywhere.
    const std::string own = (shared / "own").string();
    dir.Write("shared/own", "old\n");
    ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
    const CliResult mine = RunShell(
        asNobody("\"$CLI\" -y -p chien -r loup " + shellWord(input) + " " + shellWord(own)));
    EXPECT_EQ(mine.status, 0) << mine.err;
    EXPECT_EQ(ReadWholeFile(own), std::string(1000, 'c') + "loup\n");
}

TEST(SharedFolders, AReplacedFileKeepsItsSetUserAndGroupIdBitsWithItsOwnerAndGroup) {
    NEEDS_ROOT();
    struct Case {
        mode_t mode;
        uid_t owner; // root's file that nobody's group may write: its owner cannot be kept
        mode_t after;
    };
    const Case cases[] = {
        {04755, nobody, 04755}, {02755, nobody, 02755}, {06750, nobody, 06750},
        {04775, 0, 0775},       {06775, 0, 02775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " of " + std::to_string(c.owner));
        TempDirectory dir;
        ::chown(dir.Path().c_str(), nobody, nobody);
        const std::string program = dir.Write("program", "#!/bin/sh\necho chien\n");
        for (const char* form : {"-i", "to"}) {
            SCOPED_TRACE(form);
            ASSERT_EQ(::chown(program.c_str(), c.owner, nobody), 0);
            ASSERT_EQ(::chmod(program.c_str(), c.mode), 0);
            const std::string input = dir.Write("input", "#!/bin/sh\necho chien\n");
            const std::string command =
                std::string(form) == "-i"
                    ? "\"$CLI\" -i -p chien -r loup " + shellWord(program)
                    : "\"$CLI\" -y -p chien -r loup " + shellWord(input) + " " + shellWord(program);
            const CliResult result = RunShell(asNobody(command));
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(ReadWholeFile(program), "#!/bin/sh\necho loup\n");
            struct stat info = linkInfo(program);
            EXPECT_EQ(info.st_mode & 07777, c.after);
            EXPECT_EQ(info.st_uid, nobody);
            EXPECT_EQ(info.st_gid, nobody);
        }
    }
}

TEST(SharedFolders, AFolderThatCannotBeListedTakesTheOutput) {
    NEEDS_ROOT();
    TempDirectory dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string input = dir.Write("input", "un chien\n");
    ::chmod(input.c_str(), 0644);
    const fs::path drop = dir.Path() / "drop";
    fs::create_directory(drop);
    ASSERT_EQ(::chown(drop.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(drop.c_str(), 0300), 0);
    for (const char* round : {"new", "replaced"}) {
        SCOPED_TRACE(round);
        const CliResult result =
            RunShell(asNobody("\"$CLI\" -y -p chien -r loup " + shellWord(input) + " " +
                              shellWord((drop / "out").string())));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadWholeFile((drop / "out").string()), "un loup\n");
    }
    EXPECT_EQ(EntryNames(drop), std::set<std::string>{"out"});
}

TEST(SharedFolders, ANewOutputFromAStreamGetsTheModeCpGives) {
    TempDirectory dir;
    for (const char* umask : {"022", "027", "0"}) {
        SCOPED_TRACE(umask);
        const std::string output = dir.Name(std::string("out") + umask);
        const CliResult result =
            RunShell(std::string("umask ") + umask +
                     "; printf 'un chien' | \"$CLI\" -p chien -r loup - " + shellWord(output));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadWholeFile(output), "un loup");
        EXPECT_EQ(linkInfo(output).st_mode & 0777, 0666u & ~std::stoul(umask, nullptr, 8));
    }
}

TEST(SharedFolders, TwoRunsReadOneInputAndNeitherWritesTheOthersFiles) {
    TempDirectory dir;
    const std::string text = std::string(4'000'000, '.') + "un chien\n";
    const std::string input = dir.Write("input", text);
    // The first run reads the input into a pipe whose reader waits: it holds the input
    // until the other runs are done.
    const std::string script =
        "\"$CLI\" -y -p chien -r loup " + shellWord(input) +
        " - | { sleep 2; cat > /dev/null; } & sleep 0.3; " + "\"$CLI\" -y -p chien -r chat " +
        shellWord(input) + " " + shellWord(dir.Name("second")) + "; echo status $?; " +
        "\"$CLI\" -i -p chien -r chat " + shellWord(input) + "; echo status $?; wait";
    const CliResult result = RunShell(script);
    EXPECT_EQ(result.out, "status 0\nstatus 2\n") << result.err;
    EXPECT_EQ(ReadWholeFile(dir.Name("second")), std::string(4'000'000, '.') + "un chat\n");
    EXPECT_NE(result.err.find("Cannot create file \"" + input +
                              "\". The file is in use as another run's input"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadWholeFile(input), text);
}

TEST(SharedFolders, TheNullDeviceTakesTheOutputAndTheLogAtOnce) {
    TempDirectory dir;
    const std::string input = dir.Write("input", "un chien\n");
    const CliResult result =
        RunCli({"--log=/dev/null", "-p", "chien", "-r", "loup", input, "/dev/null"});
    EXPECT_EQ(result.status, 0) << result.err;
}

} // namespace
