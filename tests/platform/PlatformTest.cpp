// The platform layer's promises that differ most between the systems: UTF-8 names that are
// not ASCII and paths longer than MAX_PATH reach the file, sizes and positions are 64-bit,
// the scratch file leaves nothing behind, and the null device is neither a console nor a
// held file.
#include "Console.h"
#include "FileNames.h"
#include "FileStream.h"
#include "LogFile.h"
#include "ScratchFile.h"
#include "StdioFile.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/statvfs.h>
#endif

namespace fs = std::filesystem;

namespace {

// A UTF-8 name as std::filesystem takes it on every system.
fs::path pathOf(const std::string& utf8) {
    // The char8_t string marks the bytes as UTF-8. From a plain char string, Windows would decode
    // them with the active code page and reach another name.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Reads the whole file in one call. The stream closes on return, which matters because a held file
// refuses another stream.
std::string readThroughStream(const std::string& name) {
    TFileStream in(name, fmOpenRead);
    std::string bytes(static_cast<std::size_t>(in.Size()), '\0');
    EXPECT_EQ(in.Read(bytes.data(), in.Size()), in.Size());
    return bytes;
}

TEST(Platform, NamesOutsideAsciiAndLongerThanMaxPathReachTheirFiles) {
    TempDirectory folder;
    const std::string base = folder.Path().string();
    std::string deep = base;
    // Each round adds 61 characters, so a base of 20 ends at 325 after five rounds. Short folder
    // names keep each part within the usual limit of 255 while the whole path passes MAX_PATH
    // (260).
    while (deep.size() < 300)
        deep += "/" + std::string(60, 'd');
    fs::create_directories(pathOf(deep));
    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"Japanese", base + "/\xe6\x97\xa5\xe6\x9c\xac.bin"},
        {"accents", base + "/caf\xc3\xa9 cr\xc3\xa8me.bin"},
        {"over 300 characters", deep + "/file.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length is explicit because the text holds a zero byte. It counts 17 characters and
        // the literal's own terminating zero. The zero, the line ending and \x1a would show a
        // transfer that stops early or translates text.
        const std::string bytes("Bonjour\0\r\n\x1a chien", 18);
        {
            // The scope ends the writer before the file is opened again below.
            TFileStream out(c.name, fmCreate);
            out.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
            out.Publish();
            out.Close();
        }
        EXPECT_TRUE(fs::exists(pathOf(c.name)));
        EXPECT_TRUE(FileExists(c.name));
        EXPECT_EQ(NamedFileSize(c.name), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(readThroughStream(c.name), bytes);
        std::FILE* file = OpenStdioFile(c.name, "r");
        ASSERT_NE(file, nullptr);
        // Seven bytes are read into eight, so the last stays zero and ends the string. They stop
        // before the line ending, which text mode may translate.
        char first[8] = {};
        EXPECT_EQ(std::fread(first, 1, 7, file), 7u);
        std::fclose(file);
        EXPECT_EQ(std::string(first), "Bonjour");
    }
}

// One file under other names is the same file; a file beside it with the same bytes, a
// missing name and a folder are not. A file held without sharing still answers.
TEST(Platform, SameFileComparesFilesNotSpellings) {
    TempDirectory folder;
    const std::string file = folder.Name("in.txt");
    std::ofstream(file) << "Bonjour";
    std::ofstream(folder.Name("copy.txt")) << "Bonjour";
    fs::create_directory(folder.Path() / "sub");
    fs::create_hard_link(file, folder.Name("hard.txt"));
    const TFileStream held(file, fmOpenRead);
    struct Case {
        const char* what;
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {"the same spelling", file, true},
        {"./ inside", folder.Path().string() + "/./in.txt", true},
        {"through ..", folder.Path().string() + "/sub/../in.txt", true},
        {"a hard link", folder.Name("hard.txt"), true},
        {"a copy", folder.Name("copy.txt"), false},
        {"a missing name", folder.Name("missing.txt"), false},
        {"the folder", folder.Path().string(), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SameFile(file, c.other), c.same);
        EXPECT_EQ(SameFile(c.other, file), c.same);
    }
    EXPECT_TRUE(RegularFileExists(file));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_TRUE(FolderExists(folder.Path().string()));
    EXPECT_FALSE(RegularFileExists(folder.Path().string()));
    EXPECT_FALSE(RegularFileExists(folder.Name("missing.txt")));
    EXPECT_FALSE(FolderExists(folder.Name("missing.txt")));
    // The null device exists, but no file takes its place there.
    EXPECT_FALSE(RegularFileExists(NullDeviceName()));
}

TEST(Platform, SizesAndPositionsPastFourGiBAreExact) {
    TempDirectory folder;
    const std::string name = folder.Name("sparse.bin");
    // Cut to 32 bits, this size would become 1 GiB + 7 and the offset below would become 10, so a
    // narrowed value cannot pass the checks.
    const int64_t size = (int64_t(5) << 30) + 7;
    const int64_t at = (int64_t(1) << 32) + 10;
    {
        // The temporary stream closes at the end of this statement, so the file exists and is
        // closed when it is resized.
        std::ofstream(pathOf(name), std::ios::binary).put('B');
        fs::resize_file(pathOf(name), static_cast<std::uintmax_t>(size));
        // Opening for both reading and writing keeps the contents; out alone would cut the file to
        // nothing.
        std::fstream file(pathOf(name), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(at);
        file.write("chien", 5);
        ASSERT_TRUE(file.good());
    }
    EXPECT_EQ(NamedFileSize(name), size);
    TFileStream in(name, fmOpenRead);
    EXPECT_EQ(in.Size(), size);
    // Starting one byte early takes in a zero on each side of "chien", so a position off by one
    // shows. Seven bytes from at - 1 end at at + 6.
    in.SetPosition(at - 1);
    char bytes[8] = {};
    EXPECT_EQ(in.Read(bytes, 7), 7);
    EXPECT_EQ(std::string(bytes, 7), std::string("\0chien\0", 7));
    EXPECT_EQ(in.Position(), at + 6);
    // Two bytes remain, so a request for eight returns a short count rather than an error.
    in.SetPosition(size - 2);
    EXPECT_EQ(in.Read(bytes, 8), 2) << "past the end";
}

TEST(Platform, AHeldInputRefusesASecondStreamUntilItIsClosed) {
    TempDirectory folder;
    const std::string name = folder.Write("in.bin", "abc");
    // Held by pointer so that reset() can close it in the middle of the test.
    auto held = std::make_unique<TFileStream>(name, fmOpenRead);
    EXPECT_THROW(TFileStream(name, fmOpenRead), EFOpenError);
    // The refusal must come before the file is emptied: the last check still expects "abc".
    EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
    held.reset();
    EXPECT_EQ(readThroughStream(name), "abc");
}

TEST(Platform, TheNullDeviceTakesBytesAndIsNoTerminal) {
    TFileStream sink(NullDeviceName(), fmCreate);
    sink.Write("abc", 3);
    sink.Publish();
    sink.Close();
    std::FILE* device = OpenStdioFile(NullDeviceName(), "w");
    ASSERT_NE(device, nullptr);
    // The null device is a character device, as a terminal is, so a test for that kind alone would
    // take it for a console.
    EXPECT_FALSE(IsTerminalStream(device));
    std::fclose(device);
    TempDirectory folder;
    std::FILE* file = OpenStdioFile(folder.Name("plain"), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(IsTerminalStream(file));
    std::fclose(file);
}

TEST(Platform, TheScratchFileKeepsItsBytesAndLeavesNothingBehind) {
    TempDirectory folder;
    std::string error;
    auto scratch = OpenScratchFile(folder.Path().string(), error);
    ASSERT_NE(scratch, nullptr) << error;
    const std::string block(100000, 'x');
    ASSERT_TRUE(scratch->Write(0, block.data(), block.size())) << scratch->Error();
    // Past 4 GiB: offsets are 64-bit, and the file is sparse where it is supported.
    const uint64_t far = (uint64_t(1) << 32) + 12;
    ASSERT_TRUE(scratch->Write(far, "end", 3)) << scratch->Error();
    EXPECT_EQ(scratch->Size(), far + 3);
    char back[4] = {};
    ASSERT_TRUE(scratch->Read(far, back, 3)) << scratch->Error();
    EXPECT_EQ(std::string(back), "end");
    ASSERT_TRUE(scratch->Read(99990, back, 3)) << scratch->Error();
    EXPECT_EQ(std::string(back), "xxx");
    scratch.reset();
    EXPECT_TRUE(fs::is_empty(folder.Path()));
    EXPECT_EQ(OpenScratchFile(folder.Name("missing"), error), nullptr);
    EXPECT_FALSE(error.empty());
}

// statvfs is the POSIX call; Windows tells the caller's free bytes itself.
#ifndef _WIN32
// The room the log's scratch file counts on is what an ordinary user may still take, not the
// blocks the file system keeps for root.
TEST(Platform, TheScratchFilesRoomIsWhatAnOrdinaryUserMayUse) {
    struct statvfs disk {};
    std::string folder;
    for (const std::string& candidate : {fs::temp_directory_path().string(),
                                         std::string("/var/tmp"), fs::current_path().string()}) {
        if (::statvfs(candidate.c_str(), &disk) == 0 &&
            (disk.f_bfree - disk.f_bavail) * disk.f_frsize > (uint64_t(256) << 20)) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty()) GTEST_SKIP() << "no file system here keeps blocks for root";
    std::string error;
    auto scratch = OpenScratchFile(folder, error);
    ASSERT_NE(scratch, nullptr) << error;
    const std::optional<ScratchFile::Room> room = scratch->FreeSpace();
    ASSERT_TRUE(room.has_value());
    ASSERT_EQ(::statvfs(folder.c_str(), &disk), 0);
    const uint64_t available = uint64_t(disk.f_bavail) * disk.f_frsize;
    const uint64_t kept = uint64_t(disk.f_bfree - disk.f_bavail) * disk.f_frsize;
    // Others write meanwhile: nearer to what a user may use than half of root's part.
    const uint64_t off =
        room->freeBytes > available ? room->freeBytes - available : available - room->freeBytes;
    EXPECT_LT(off, kept / 2) << room->freeBytes << " bytes free, " << available << " available";
    EXPECT_EQ(room->totalBytes, uint64_t(disk.f_blocks) * disk.f_frsize);
}
#endif

} // namespace
