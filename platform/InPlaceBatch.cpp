// The members of InPlaceBatch that read alike on every system.
#include "InPlaceBatch.h"

#include "FileNames.h"

#include <utility>

InPlaceBatch::~InPlaceBatch() = default;

void InPlaceBatch::Add(std::unique_ptr<TFileStream> output, std::unique_ptr<BackupFile> backup,
                       std::vector<std::string> otherNames) {
    FPending.push_back(Pending{std::move(output), std::move(backup), std::move(otherNames)});
}

bool InPlaceBatch::Full() const {
    return FPending.size() >= FCapacity;
}

void InPlaceBatch::FollowHardLinks(const Pending& published, const OldFile& old) {
    if (!old) return;
    for (const std::string& name : published.otherNames)
        if (FileIdentity(name) == old) LinkOver(published.output->FileName(), name);
}
