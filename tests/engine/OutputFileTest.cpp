// How a run's output reaches its name: the permission bits it gets, what an existing output
// that is a symbolic or a hard link becomes, a name that comes to reach the input while the
// run goes on, an in-place output, a real file system that fills up, and a process killed in
// the middle of a run. Whatever fails, the file that had the output's name keeps every byte
// and nothing else is left in its folder.
#include "ChildFiles.h"
#include "Exceptions.h"
#include "FileStream.h"
#include "ReplaceEngine.h"
#include "RunDisplays.h"
#include "TempDirectory.h"
#include "WindowTables.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string sampleText() {
    std::string text(117, '.');
    return text.replace(12, 5, "chien");
}

std::string sampleResult() {
    return sampleText().replace(12, 5, "loup");
}

// A headless run with the window's two patterns; the error's message, or empty.
std::string replace(const std::string& input, const std::string& output,
                    std::optional<bool>* result = nullptr) {
    TByteArray patterns;
    TStringArray replacements;
    FillWindowTables(patterns, replacements);
    const bool off = false;
    try {
        const bool done =
            ReplacePatterns(nullptr, input, output, patterns, replacements, nullptr, &off, &off);
        if (result) *result = done;
        return done ? "" : "returned false";
    } catch (const Exception& e) {
        return e.Message();
    }
}

// Permission bits, owners and symbolic links: POSIX only (Windows has none of the first two,
// and symbolic links need a privilege there).
#ifndef _WIN32
mode_t permissionsOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0) << name;
    return info.st_mode & 07777;
}

class Umask {
  public:
    explicit Umask(mode_t mask) : FBefore(::umask(mask)) {}
    ~Umask() { ::umask(FBefore); }

  private:
    mode_t FBefore;
};

TEST(OutputFiles, PermissionBitsAsCopyGivesThem) {
    struct Case {
        const char* name;
        mode_t input;
        mode_t mask;
        std::optional<mode_t> oldOutput; // the existing output's bits, if there is one
        mode_t expected;
    };
    const Case cases[] = {
        {"a new output of a program stays executable", 0755, 022, std::nullopt, 0755},
        {"less the umask", 0755, 077, std::nullopt, 0700},
        {"a private input gives a private output", 0600, 0, std::nullopt, 0600},
        {"no set-user-ID bit for a new copy", 04755, 022, std::nullopt, 0755},
        {"a replaced 0600 output stays 0600", 0755, 022, 0600, 0600},
        {"a replaced output keeps bits the umask would drop", 0644, 077, 0664, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        const std::string input = folder.Write("input.bin", sampleText());
        ASSERT_EQ(::chmod(input.c_str(), c.input), 0);
        const std::string output = folder.Name("output.bin");
        if (c.oldOutput) {
            folder.Write("output.bin", "old");
            ASSERT_EQ(::chmod(output.c_str(), *c.oldOutput), 0);
        }
        const Umask mask(c.mask);
        EXPECT_EQ(replace(input, output), "");
        EXPECT_EQ(ReadWholeFile(output), sampleResult());
        EXPECT_EQ(permissionsOf(output), c.expected)
            << std::oct << permissionsOf(output) << " instead of " << c.expected;
    }
}

TEST(OutputFiles, ReplacedOutputKeepsItsOwnerGroupAndSpecialBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", sampleText());
    const std::string output = folder.Write("output.bin", "old");
    const uid_t someone = 65534;
    ASSERT_EQ(::chown(output.c_str(), someone, someone), 0);
    ASSERT_EQ(::chmod(output.c_str(), 04750), 0); // after chown, which would clear the bit
    EXPECT_EQ(replace(input, output), "");
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, someone);
    EXPECT_EQ(info.st_gid, someone);
    EXPECT_EQ(info.st_mode & 07777, 04750u) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(ReadWholeFile(output), sampleResult());
}

TEST(OutputFiles, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    struct Case {
        const char* name;
        std::string link;   // the output's name, relative to the folder
        std::string target; // the file the run must write, relative to the folder
        std::function<void(const TempDirectory&)> make;
        // The links between the output's name and the file, which all stay links.
        std::vector<std::string> otherLinks = {};
    };
    const std::vector<Case> cases = {
        {"a link to an existing file", "link.bin", "target.bin",
         [](const TempDirectory& d) {
             d.Write("target.bin", "old target");
             fs::create_symlink("target.bin", d.Name("link.bin"));
         }},
        {"a chain of relative links through other folders", "link.bin", "b/target.bin",
         [](const TempDirectory& d) {
             fs::create_directories(d.Name("a"));
             fs::create_directories(d.Name("b"));
             d.Write("b/target.bin", "old target");
             fs::create_symlink("../b/target.bin", d.Name("a/middle.bin"));
             fs::create_symlink("a/middle.bin", d.Name("link.bin"));
         }},
        {"a dangling link creates its target", "link.bin", "target.bin",
         [](const TempDirectory& d) { fs::create_symlink("target.bin", d.Name("link.bin")); }},
        {"a chain of 5 links",
         "link5.bin",
         "target.bin",
         [](const TempDirectory& d) {
             d.Write("target.bin", "old target");
             fs::create_symlink("target.bin", d.Name("link1.bin"));
             for (int i = 2; i <= 5; ++i)
                 fs::create_symlink("link" + std::to_string(i - 1) + ".bin",
                                    d.Name("link" + std::to_string(i) + ".bin"));
         },
         {"link1.bin", "link2.bin", "link3.bin", "link4.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        const std::string input = folder.Write("input.bin", sampleText());
        c.make(folder);
        EXPECT_EQ(replace(input, folder.Name(c.link)), "");
        EXPECT_TRUE(fs::is_symlink(folder.Name(c.link)));
        for (const std::string& link : c.otherLinks)
            EXPECT_TRUE(fs::is_symlink(folder.Name(link))) << link;
        EXPECT_EQ(ReadWholeFile(folder.Name(c.target)), sampleResult());
    }
}

#endif

TEST(OutputFiles, ReplacedOutputIsANewFileAndItsOtherHardLinksKeepTheOldContent) {
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", sampleText());
    const std::string output = folder.Write("output.bin", "old content");
    fs::create_hard_link(output, folder.Name("other-link.bin"));
    EXPECT_EQ(replace(input, output), "");
    EXPECT_EQ(ReadWholeFile(output), sampleResult());
    EXPECT_EQ(ReadWholeFile(folder.Name("other-link.bin")), "old content");
    EXPECT_EQ(fs::hard_link_count(output), 1u);
}

// Plays the user who presses Abort once the run has dispatched a few times.
class AbortingHost : public ApplicationHost {
  public:
    AbortingHost(bool& abortFlag, int atDispatch) : FAbort(abortFlag), FAt(atDispatch) {}
    void ProcessMessages() override {
        if (++FDispatches == FAt) FAbort = true;
    }
    std::unique_ptr<CompletionWindow> ShowCompletionWindow() override { return nullptr; }

  private:
    bool& FAbort;
    int FAt;
    int FDispatches = 0;
};

// A stop must never cost the user a file: over an existing output the finished part is
// thrown away and the old file stays; under a free name the finished part takes it.
TEST(OutputFiles, AbortedRunKeepsAnExistingOutputAndNamesOnlyAFreeOne) {
    std::string input(400'000, '.');
    for (std::size_t at = 100; at + 5 < input.size(); at += 1000)
        input.replace(at, 5, "chien");
    std::string expected = input;
    for (std::size_t at = 0; (at = expected.find("chien", at)) != std::string::npos; at += 4)
        expected.replace(at, 5, "loup");
    const std::string old = "the complete output of an earlier run";
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "the output existed" : "a free name");
        TempDirectory folder;
        const std::string in = folder.Write("input.bin", input);
        const std::string output = folder.Name("output.bin");
        if (existed) folder.Write("output.bin", old);
        TByteArray patterns;
        TStringArray replacements;
        FillWindowTables(patterns, replacements);
        bool abort = false;
        const bool trace = false;
        AbortingHost host(abort, 3);
        SetApplication(&host);
        const bool done =
            ReplacePatterns(nullptr, in, output, patterns, replacements, nullptr, &abort, &trace);
        SetApplication(nullptr);
        EXPECT_FALSE(done);
        ASSERT_TRUE(abort) << "the run ended before the stop";
        EXPECT_EQ(EntriesOf(folder.Path().string()),
                  (std::vector<std::string>{"input.bin", "output.bin"}));
        const std::string now = ReadWholeFile(output);
        if (existed) {
            EXPECT_EQ(now, old);
        } else {
            EXPECT_GT(now.size(), 0u);
            EXPECT_LT(now.size(), expected.size());
            EXPECT_EQ(expected.compare(0, now.size(), now), 0) << "not a prefix of the result";
        }
    }
}

TEST(OutputFiles, NameThatComesToReachTheInputIsNeverPublishedOver) {
#ifdef _WIN32
    // An existing output is held without sharing there: nobody can remove it meanwhile.
    for (const bool existed : {false}) {
#else
    for (const bool existed : {false, true}) {
#endif
        SCOPED_TRACE(existed ? "the output existed" : "a new output");
        TempDirectory folder;
        const std::string input = folder.Write("input.bin", sampleText());
        const std::string output = folder.Name("output.bin");
        if (existed) folder.Write("output.bin", "old");
        {
            TFileStream in(input, fmOpenRead);
            TFileStream out(output, fmCreate, CreateOptions{&in});
            out.Write("new", 3);
            // Meanwhile someone makes the output's name another name of the input.
            fs::remove(output);
            fs::create_hard_link(input, output);
            EXPECT_THROW(out.Publish(), EWriteError);
            out.Close();
        }
        // Read once the input is let go: on Windows it is held without sharing.
        EXPECT_EQ(ReadWholeFile(input), sampleText());
        EXPECT_EQ(EntriesOf(folder.Path().string()),
                  (std::vector<std::string>{"input.bin", "output.bin"}));
    }
}

// POSIX only: an in-place output on Windows cannot replace its input while the input is held
// without sharing; a memory file system mount, a file-size limit and a killed child need
// POSIX calls.
#ifndef _WIN32
void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    ASSERT_TRUE(out) << name;
}

TEST(OutputFiles, InPlaceOutputReplacesItsHeldInputOnlyWhenPublished) {
    TempDirectory folder;
    const std::string name = folder.Write("file.bin", "old content");
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    {
        TFileStream in(name, fmOpenRead);
        EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError) << "held: refused by default";
        TFileStream out(name, fmCreate, CreateOptions{&in, true});
        out.Write("new", 3);
        EXPECT_EQ(ReadWholeFile(name), "old content") << "changed before it was published";
        out.Publish();
        EXPECT_EQ(ReadWholeFile(name), "new");
        char bytes[16] = {};
        EXPECT_EQ(in.Read(bytes, sizeof bytes), 11) << "the input goes on reading the old file";
        EXPECT_EQ(std::string(bytes, 11), "old content");
    }
    EXPECT_EQ(permissionsOf(name), 0640u);
    // Closed without publishing: discarded, and the file keeps its bytes.
    {
        TFileStream in(name, fmOpenRead);
        TFileStream out(name, fmCreate, CreateOptions{&in, true});
        out.Write("discarded", 9);
        out.Close();
    }
    EXPECT_EQ(ReadWholeFile(name), "new");
    EXPECT_EQ(EntriesOf(folder.Path().string()), std::vector<std::string>{"file.bin"});
}

// --- A real file system that fills up ------------------------------------------------------

// A small memory file system mounted on a fresh folder, for as long as the object lives;
// Mounted() is false where this machine does not allow it (no privilege, a container).
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& size) {
        if (::mount("bytereplace-test", FFolder.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    ("size=" + size + ",mode=0700").c_str()) == 0)
            FMounted = true;
        else
            FWhy = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (FMounted) ::umount2(FFolder.Path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    const std::string& Why() const { return FWhy; }
    std::string Name(const std::string& entry) const { return FFolder.Name(entry); }
    std::string Folder() const { return FFolder.Path().string(); }
    uint64_t FreeBytes() const {
        struct statvfs info {};
        ::statvfs(FFolder.Path().c_str(), &info);
        return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    }

  private:
    TempDirectory FFolder;
    bool FMounted = false;
    std::string FWhy;
};

TEST(OutputFiles, FullFileSystemKeepsTheOldOutputAndItsSpace) {
    SmallFileSystem small("1m");
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << small.Why() << ")";
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", std::string(3'000'000, '.'));
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "an existing output" : "a new output");
        const std::string output = small.Name("output.bin");
        const std::string old(300'000, 'o');
        if (existed) writeFile(output, old);
        const uint64_t freeBefore = small.FreeBytes();
        std::optional<bool> result;
        const std::string message = replace(input, output, &result);
        EXPECT_FALSE(result.has_value());
        EXPECT_NE(message.find("Error writing file \"" + output + "\""), std::string::npos)
            << message;
        EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
        EXPECT_EQ(small.FreeBytes(), freeBefore) << "the refused new file still takes room";
        if (existed) {
            EXPECT_TRUE(ReadWholeFile(output) == old) << "the old output was changed";
            EXPECT_EQ(EntriesOf(small.Folder()), std::vector<std::string>{"output.bin"});
            fs::remove(output);
        } else {
            EXPECT_EQ(EntriesOf(small.Folder()), std::vector<std::string>{});
        }
    }
}

// --- A process killed in the middle of a run -----------------------------------------------

TEST(OutputFiles, KilledRunLeavesTheOldOutputAndNothingElse) {
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "an existing output" : "a new output");
        // On the disk, not in memory: a run that is not stopped in time writes a lot.
        char pattern[] = "/tmp/bytereplace-kill-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        const std::string input = folder + "/input.bin";
        const std::string output = folder + "/output.bin";
        {
            const int handle = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(handle, 0);
            ASSERT_EQ(::ftruncate(handle, int64_t{64} << 30), 0); // sparse: nothing to find
            ::close(handle);
        }
        if (existed) writeFile(output, "the old output");

        const pid_t child = ::fork();
        if (child == 0) {
            // A guard: writes past 1 GiB fail, should the kill come late.
            const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::execl(REPLACE_FILE_PATH, REPLACE_FILE_PATH, input.c_str(), output.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        const bool running = WaitForWrittenBytes(child, folder);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(running) << "the run never wrote";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the run ended before it was killed, status " << status;

        if (existed) {
            EXPECT_EQ(ReadWholeFile(output), "the old output");
            EXPECT_EQ(EntriesOf(folder), (std::vector<std::string>{"input.bin", "output.bin"}));
        } else {
            EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"input.bin"});
        }
        fs::remove_all(folder);
    }
}
#endif

} // namespace
