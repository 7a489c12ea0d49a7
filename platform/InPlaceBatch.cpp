// The members of InPlaceBatch that read alike on every system.
#include "InPlaceBatch.h"

#include "Exceptions.h"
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

InPlaceBatch::Outcome InPlaceBatch::PublishOne(Pending& pending, bool dataSynced,
                                               bool leaveFolder) {
    Outcome outcome;
    TFileStream& output = *pending.output;
    try {
        if (dataSynced)
            output.TakeAsSynced();
        else
            output.Flush();
        if (pending.backup) pending.backup->Keep(output);
        // The file the new content replaces, looked at while it still has the name.
        const auto old =
            pending.otherNames.empty() ? std::nullopt : FileIdentity(output.FileName());
        if (leaveFolder)
            output.PublishLeavingFolder();
        else
            output.Publish();
        outcome.published = true;
        // Its other names that still reach that file are its hard links: they follow.
        if (old)
            for (const std::string& name : pending.otherNames)
                if (FileIdentity(name) == old) LinkOver(output.FileName(), name);
    } catch (const Exception& error) {
        outcome.error = error.Message();
        if (pending.backup && !outcome.published) pending.backup->Withdraw();
    }
    return outcome;
}
