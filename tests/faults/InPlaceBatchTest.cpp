// Files rewritten in place together (the engine's unpublished outputs, published by
// InPlaceBatch), under one fault at a time: each file either has its whole new content, its
// data synced before it took the name and its backup named before it, or keeps its old
// content and inode; a file without an occurrence is never touched, and nothing else is left
// in the folder. POSIX: the order of the calls is read from the fault injector.
#include "InPlaceBatch.h"
#include "ArrayObject.h"
#include "BackupFile.h"
#include "ChildFiles.h"
#include "FaultInjector.h"
#include "FileStream.h"
#include "ReplaceEngine.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Which files the fault keeps from their new content.
enum class Kept { None, InSubfolder, All };

struct BatchCase {
    const char* name;
    FaultKind kind;
    int error;
    bool noUnnamedFiles;
    Kept kept;
    // Other programs have much data waiting to be written: no sync of the whole file system.
    bool othersWriting = false;
};

const BatchCase batchCases[] = {
    {"no_fault", FaultKind::NoFault, 0, false, Kept::None},
    {"no_fault_others_writing", FaultKind::NoFault, 0, false, Kept::None, true},
    {"no_unnamed_files", FaultKind::NoFault, 0, true, Kept::None},
    {"no_unnamed_files_others_writing", FaultKind::NoFault, 0, true, Kept::None, true},
    // The file system's sync is a shortcut: each file's own sync then decides.
    {"file_system_sync_eio", FaultKind::SyncfsError, EIO, false, Kept::None},
    // Sending the bytes on early is a hint: each file's own sync decides.
    {"write_behind_eio_others_writing", FaultKind::WriteBehindError, EIO, false, Kept::None, true},
    {"every_sync_eio", FaultKind::FsyncError, EIO, false, Kept::All},
    {"every_sync_eio_others_writing", FaultKind::FsyncError, EIO, false, Kept::All, true},
    {"every_sync_eio_no_unnamed_files", FaultKind::FsyncError, EIO, true, Kept::All},
    // Only in the subfolder: the file there stays, the others go on.
    {"close_eio_in_one_folder", FaultKind::CloseError, EIO, false, Kept::InSubfolder},
    {"link_eio", FaultKind::LinkError, EIO, false, Kept::All},
    {"rename_eio", FaultKind::RenameError, EIO, false, Kept::All},
    {"rename_eio_no_unnamed_files", FaultKind::RenameError, EIO, true, Kept::All},
};

class InPlaceBatchUnderFault : public ::testing::TestWithParam<BatchCase> {};

struct File {
    std::string entry;
    std::string before;
    std::string after;
    bool backup;
    std::string olderBackup; // empty: none
};

uint64_t inodeOf(const std::string& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_P(InPlaceBatchUnderFault, EachFileWholeOldOrNewAndNoNameBeforeItsData) {
    const BatchCase& c = GetParam();
    TempDirectory dir;
    const std::vector<File> files = {
        {"a", "un chien\n", "un loup\n", true, ""},
        {"b", "Bonjour le chien\n", "Salut les coains le loup\n", false, ""},
        {"c", "rien ici\n", "rien ici\n", true, ""}, // no occurrence
        {"d", "chien chien\n", "loup loup\n", true, "the older backup\n"},
        {"sub/e", std::string(100000, 'x') + "chien", std::string(100000, 'x') + "loup", false, ""},
    };
    fs::create_directory(dir.Path() / "sub");
    std::vector<uint64_t> inodesBefore;
    for (const File& f : files) {
        dir.Write(f.entry, f.before);
        if (!f.olderBackup.empty()) dir.Write(f.entry + ".bak", f.olderBackup);
        inodesBefore.push_back(inodeOf(dir.Name(f.entry)));
    }
    TByteArray patterns;
    patterns.SetCount(2);
    patterns.SetItem(0, "Bonjour");
    patterns.SetItem(1, "chien");
    TStringArray replacements;
    replacements.LoadFromStrings({"Salut les coains", "loup"});
    const bool abortFlag = false;

    std::vector<InPlaceBatch::Outcome> errors;
    std::vector<IoCall> calls;
    std::vector<std::size_t> changed; // indexes in files, in the batch's order
    {
        FaultInjector injector(Fault{c.kind, 0, c.error, (dir.Path() / "sub").string(),
                                     c.noUnnamedFiles, c.othersWriting});
        InPlaceBatch batch;
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::unique_ptr<BackupFile> backup;
            if (files[i].backup)
                backup = std::make_unique<BackupFile>(dir.Name(files[i].entry),
                                                      dir.Name(files[i].entry + ".bak"));
            std::unique_ptr<TFileStream> written;
            ASSERT_TRUE(ReplacePatternsInPlace(nullptr, dir.Name(files[i].entry), patterns,
                                               replacements, nullptr, &abortFlag, nullptr,
                                               written));
            ASSERT_EQ(written != nullptr, files[i].before != files[i].after) << files[i].entry;
            if (!written) continue;
            batch.Add(std::move(written), std::move(backup));
            changed.push_back(i);
        }
        errors = batch.PublishAll();
        calls = injector.Calls();
        if (c.kind != FaultKind::NoFault) {
            EXPECT_TRUE(injector.Fired());
        }
    }
    ASSERT_EQ(errors.size(), changed.size());

    std::vector<std::string> expectedEntries;
    uint64_t lastRename = 0;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        const File& f = files[changed[k]];
        SCOPED_TRACE(f.entry);
        const bool kept =
            c.kept == Kept::All || (c.kept == Kept::InSubfolder && f.entry.rfind("sub/", 0) == 0);
        EXPECT_EQ(errors[k].published, !kept) << errors[k].error;
        EXPECT_EQ(errors[k].error.empty(), !kept) << errors[k].error;
        const std::string name = dir.Name(f.entry);
        if (kept) {
            EXPECT_EQ(ReadWholeFile(name), f.before);
            EXPECT_EQ(inodeOf(name), inodesBefore[changed[k]]);
            if (!f.olderBackup.empty()) {
                expectedEntries.push_back(f.entry + ".bak");
                EXPECT_EQ(ReadWholeFile(name + ".bak"), f.olderBackup);
            }
            continue;
        }
        EXPECT_EQ(ReadWholeFile(name), f.after);
        if (f.backup) {
            expectedEntries.push_back(f.entry + ".bak");
            EXPECT_EQ(ReadWholeFile(name + ".bak"), f.before);
        }
        // The rename that gave the new file its name; before it, after the file's last
        // write, a sync of the file or of its whole file system; before it too, the backup's
        // name.
        const uint64_t inode = inodeOf(name);
        const std::string entry = fs::path(f.entry).filename().string();
        std::size_t renamed = calls.size(), lastWrite = 0, synced = 0, backupNamed = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const IoCall& call = calls[i];
            if (call.kind == IoCall::Rename && call.inode == inode && call.name == entry)
                renamed = i;
            if (call.kind == IoCall::Write && call.inode == inode && i < renamed) lastWrite = i;
            if ((call.kind == IoCall::SyncFileSystem ||
                 (call.kind == IoCall::Fsync && call.inode == inode)) &&
                i < renamed && i > lastWrite)
                synced = i;
            if ((call.kind == IoCall::Link || call.kind == IoCall::Rename) &&
                call.name == entry + ".bak" && backupNamed == calls.size())
                backupNamed = i;
        }
        ASSERT_LT(renamed, calls.size()) << "no rename gave the new content its name";
        EXPECT_GT(synced, lastWrite) << "renamed before its data was synced";
        if (f.backup && f.olderBackup.empty()) {
            EXPECT_LT(backupNamed, renamed) << "the backup was named after the new content";
        }
        lastRename = std::max<uint64_t>(lastRename, renamed);
    }
    // The folder is synced after the last new name in it.
    if (c.kept == Kept::None) {
        const uint64_t folder = inodeOf(dir.Path().string());
        bool folderSynced = false;
        for (std::size_t i = lastRename; i < calls.size(); ++i)
            folderSynced =
                folderSynced || (calls[i].kind == IoCall::Fsync && calls[i].inode == folder);
        EXPECT_TRUE(folderSynced);
    }
    // Many files, one sync of their file system (where it works), none of their own; while
    // other programs write a lot, none of it, and every new file's bytes sent on to the device
    // before the first file's sync, so that it commits them all.
    if (c.kind == FaultKind::NoFault) {
        EXPECT_EQ(
            std::count_if(calls.begin(), calls.end(),
                          [](const IoCall& call) { return call.kind == IoCall::SyncFileSystem; }),
            c.othersWriting ? 0 : 1);
    }
    if (c.kind == FaultKind::NoFault && c.othersWriting) {
        std::set<uint64_t> newFiles, sentOn;
        for (const std::size_t k : changed)
            newFiles.insert(inodeOf(dir.Name(files[k].entry)));
        std::size_t firstSync = calls.size();
        for (std::size_t i = 0; i < calls.size() && firstSync == calls.size(); ++i) {
            if (calls[i].kind == IoCall::WriteBehind) sentOn.insert(calls[i].inode);
            if (calls[i].kind == IoCall::Fsync && newFiles.count(calls[i].inode) == 1)
                firstSync = i;
        }
        ASSERT_LT(firstSync, calls.size());
        EXPECT_EQ(sentOn, newFiles);
    }

    // The file without an occurrence is the same file; nothing else is in the folder.
    EXPECT_EQ(inodeOf(dir.Name("c")), inodesBefore[2]);
    for (const File& f : files)
        if (f.entry.find('/') == std::string::npos) expectedEntries.push_back(f.entry);
    expectedEntries.push_back("sub");
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(EntriesOf(dir.Path().string()), expectedEntries);
    EXPECT_EQ(EntriesOf((dir.Path() / "sub").string()), std::vector<std::string>{"e"});
}

INSTANTIATE_TEST_SUITE_P(Table, InPlaceBatchUnderFault, ::testing::ValuesIn(batchCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
