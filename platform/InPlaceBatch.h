// The new contents of files rewritten in place, published together, so that many small files
// cost about one sync of their file system and one of each folder instead of two syncs each.
//
// Each output keeps every guarantee of TFileStream's Publish: its data is on the device before
// it takes its file's name (the file system is synced once for all of them, then each file
// on its own, which then finds little left to write and reports its own errors), the new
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
    // published. backup: the file's backup to make at that moment, or null.
    void Add(std::unique_ptr<TFileStream> output, std::unique_ptr<BackupFile> backup);
    std::size_t Size() const { return FPending.size(); }
    // True when the outputs should be published before another waits: the files they hold
    // open come near the process's limit (Windows: as soon as there is one).
    bool Full() const;
    // Publishes the outputs in the order they came and forgets them. For each, in that order:
    // empty when the file has its new content (and its backup its name), else the error's
    // message, the file then as it was.
    std::vector<std::string> PublishAll();

  private:
    struct Pending {
        std::unique_ptr<TFileStream> output;
        std::unique_ptr<BackupFile> backup;
    };
    std::vector<Pending> FPending;
    std::size_t FCapacity;
};
