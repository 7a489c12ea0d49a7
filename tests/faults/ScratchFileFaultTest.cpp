// The log's scratch file under the faults a disk and the system deal out, through the same
// system-call table as the file streams: interrupted and short transfers are carried on to
// the last byte, a failed one is reported in plain words, and a folder that cannot hold an
// unnamed file gets a named one that is removed at once.
#include "FaultInjector.h"
#include "ScratchFile.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The seven-step repeats every 256 bytes on its own; i / 251 shifts it, so bytes 256 apart differ.
// With i = 256, 1792 wraps to 0 and the quotient adds 1, giving seed + 1 rather than seed. Data
// landing 256 bytes off therefore cannot pass for the right data.
std::string blockOf(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

Fault faultOf(FaultKind kind, int64_t offset = 0, int error = 0) {
    Fault fault;
    fault.kind = kind;
    fault.offset = offset;
    fault.error = error;
    return fault;
}

// Counts directory entries, so a file that is open but has no name left does not show up here.
bool folderIsEmpty(const TempDirectory& dir) {
    return std::filesystem::is_empty(dir.Path());
}

struct TransferCase {
    const char* name;
    // Empty means that no injector is made and the transfers run untouched, as the baseline for
    // the other cases.
    std::optional<Fault> fault;
};

TEST(ScratchFile, InterruptedAndShortTransfersAreCarriedOnToTheLastByte) {
    const TransferCase cases[] = {
        {"no fault", std::nullopt},
        {"every call interrupted once", faultOf(FaultKind::Interrupted)},
        {"one byte a write", faultOf(FaultKind::ShortWrites)},
        {"one byte a read", faultOf(FaultKind::ShortReads)},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        std::string error;
        std::unique_ptr<ScratchFile> file = OpenScratchFile(dir.Path().string(), error);
        ASSERT_TRUE(file) << error;
        // Blocks out of order, one across the other's end, as the log writes and reads them.
        const std::string first = blockOf(5000, 'a'), second = blockOf(3001, 'Q');
        std::string back(8001, '\0');
        {
            // Made only after the file is open, so the fault meets the transfers and not the
            // opening. The pointer lets the first case run without an injector.
            std::unique_ptr<FaultInjector> injector;
            if (c.fault) injector = std::make_unique<FaultInjector>(*c.fault);
            // Written first, this block leaves a gap from 0 to 4999 that the next write fills.
            ASSERT_TRUE(file->Write(5000, second.data(), second.size())) << file->Error();
            ASSERT_TRUE(file->Write(0, first.data(), first.size())) << file->Error();
            // The size is the farthest byte written, 5000 + 3001, and must not fall back to 5000,
            // where the later write ended.
            EXPECT_EQ(file->Size(), 8001u);
            ASSERT_TRUE(file->Read(0, back.data(), back.size())) << file->Error();
            std::string middle(100, '\0');
            // Crosses the seam between the two writes: 50 bytes from the end of first, then 50
            // from the start of second.
            ASSERT_TRUE(file->Read(4950, middle.data(), middle.size())) << file->Error();
            EXPECT_EQ(middle, (first + second).substr(4950, 100));
            // c.fault is tested first because both it and injector are empty in the first case.
            if (c.fault && c.fault->kind == FaultKind::Interrupted) {
                EXPECT_TRUE(injector->Fired());
            }
        }
        EXPECT_EQ(back, first + second);
        EXPECT_TRUE(folderIsEmpty(dir));
    }
}

TEST(ScratchFile, AFailedTransferSaysWhyInPlainWords) {
    TempDirectory dir;
    std::string error;
    std::unique_ptr<ScratchFile> file = OpenScratchFile(dir.Path().string(), error);
    ASSERT_TRUE(file) << error;
    const std::string bytes = blockOf(4096, 'x');
    {
        FaultInjector full(faultOf(FaultKind::WriteErrorAt, 6000, ENOSPC));
        ASSERT_TRUE(file->Write(0, bytes.data(), bytes.size()));
        EXPECT_FALSE(file->Write(4096, bytes.data(), bytes.size()));
        EXPECT_TRUE(full.Fired());
        EXPECT_EQ(file->Error(), "could not be written (No space left on device)");
    }
    {
        // A write that takes nothing is a failure, never asked again and again.
        FaultInjector stuck(faultOf(FaultKind::ZeroWriteAt, 10000));
        EXPECT_FALSE(file->Write(8192, bytes.data(), bytes.size()));
        EXPECT_TRUE(stuck.Fired());
        EXPECT_EQ(file->Error().rfind("could not be written (", 0), 0u) << file->Error();
    }
    {
        FaultInjector broken(faultOf(FaultKind::ReadErrorAt, 100, EIO));
        std::string back(4096, '\0');
        EXPECT_FALSE(file->Read(0, back.data(), back.size()));
        EXPECT_EQ(file->Error(), "could not be read (Input/output error)");
    }
    // Past the end of what was written: an error, not bytes made up.
    std::string beyond(100, '\0');
    EXPECT_FALSE(file->Read(file->Size(), beyond.data(), beyond.size()));
}

TEST(ScratchFile, WithoutUnnamedFilesANamedOneIsRemovedAtOnce) {
    // These three refusals lead to the named file. EACCES, in the next test, ends the attempt
    // instead.
    for (const int refusal : {EOPNOTSUPP, EISDIR, EINVAL}) {
        SCOPED_TRACE(refusal);
        TempDirectory dir;
        FaultInjector injector(faultOf(FaultKind::TmpfileOpenError, 0, refusal));
        std::string error;
        std::unique_ptr<ScratchFile> file = OpenScratchFile(dir.Path().string(), error);
        ASSERT_TRUE(file) << error;
        // Proves that the unnamed attempt was really refused, so the file in hand is the named
        // one.
        EXPECT_TRUE(injector.Fired());
        // Checked while the file is still open: its name must already be gone, and the transfers
        // below work through the open file alone.
        EXPECT_TRUE(folderIsEmpty(dir));
        const std::string bytes = blockOf(10000, 'k');
        ASSERT_TRUE(file->Write(0, bytes.data(), bytes.size())) << file->Error();
        std::string back(bytes.size(), '\0');
        ASSERT_TRUE(file->Read(0, back.data(), back.size())) << file->Error();
        EXPECT_EQ(back, bytes);
        EXPECT_TRUE(folderIsEmpty(dir));
    }
}

TEST(ScratchFile, AFolderThatRefusesTheFileGivesTheReason) {
    TempDirectory dir;
    std::string error;
    {
        FaultInjector injector(faultOf(FaultKind::TmpfileOpenError, 0, EACCES));
        EXPECT_FALSE(OpenScratchFile(dir.Path().string(), error));
        EXPECT_EQ(error, "could not be created in " + dir.Path().string() + " (Permission denied)");
        EXPECT_TRUE(folderIsEmpty(dir));
    }
    // No injector here: the system itself refuses the folder that does not exist, and the new
    // reason must replace the one left in error.
    EXPECT_FALSE(OpenScratchFile(dir.Name("missing"), error));
    EXPECT_EQ(error,
              "could not be created in " + dir.Name("missing") + " (No such file or directory)");
}

} // namespace
