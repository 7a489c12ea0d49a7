// The members of InPlaceBatch that read alike on every system.
#include "InPlaceBatch.h"

#include <utility>

InPlaceBatch::~InPlaceBatch() = default;

void InPlaceBatch::Add(std::unique_ptr<TFileStream> output, std::unique_ptr<BackupFile> backup) {
    FPending.push_back(Pending{std::move(output), std::move(backup)});
}

bool InPlaceBatch::Full() const {
    return FPending.size() >= FCapacity;
}
