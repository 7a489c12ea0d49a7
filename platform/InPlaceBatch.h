// The new contents of files rewritten in place, published together, so that many small files
// cost about one sync of their file system and one of each folder instead of two syncs each.
//
// Each output keeps every guarantee of TFileStream's Publish: its data is on the device before
// it takes its file's name (the file system is synced once for all of them, then each file
// on its own, which then finds little left to write and reports its own errors; while other
// programs have much data waiting to be written, each file's bytes are sent on to the device
// with all the others' and each file synced on its own, which commits them together), the new
// name replaces the old file in one step, and the folders are synced once after the last
// name. A file whose sync, backup or name fails is left as it was; the others go on. An
// output that is never published (the batch destroyed first) is discarded, its file
// unchanged. On Windows each output is published on its own, as soon as it comes.
#pragma once

#include "BackupFile.h"
#include "FileStream.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class InPlaceBatch {
  public:
    InPlaceBatch();
    ~InPlaceBatch();
    InPlaceBatch(const InPlaceBatch&) = delete;
    InPlaceBatch& operator=(const InPlaceBatch&) = delete;

    // output: the in-place output of a run that went to its end, every byte written, not yet
    // published. backup: the file's backup to make at that moment, or null. otherNames: other
    // names of the same file; those that are its hard links (still the old file once the new
    // content has the output's name) are given the new content too, each in one step.
    void Add(std::unique_ptr<TFileStream> output, std::unique_ptr<BackupFile> backup,
             std::vector<std::string> otherNames = {});
    std::size_t Size() const { return FPending.size(); }
    // True when the outputs should be published before another waits: the files they hold
    // open come near the process's limit (Windows: as soon as there is one).
    bool Full() const;
    struct Outcome {
        // The file has its new content (and its backup its name).
        bool published = false;
        // Empty, or the error's message: not published, the file is as it was; published, a
        // hard link named with it could not follow and keeps the old content.
        std::string error;
    };
    // Publishes the outputs in the order they came and forgets them; their outcomes, in that
    // order.
    std::vector<Outcome> PublishAll();

  private:
    struct Pending {
        std::unique_ptr<TFileStream> output;
        std::unique_ptr<BackupFile> backup;
        std::vector<std::string> otherNames;
    };
    // One output's steps once its data is synced (dataSynced) or before it is: synced, its
    // backup named, its name given (the folder left for the caller to sync, or synced too),
    // its hard links named with it following.
    static Outcome PublishOne(Pending& pending, bool dataSynced, bool leaveFolder);
    std::vector<Pending> FPending;
    std::size_t FCapacity;
};
