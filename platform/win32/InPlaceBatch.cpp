#include "InPlaceBatch.h"

#include "Exceptions.h"
#include "FileNames.h"

#include <utility>

// Each output on its own: the move that publishes it writes through to the device.
InPlaceBatch::InPlaceBatch() : FCapacity(1) {}

std::vector<InPlaceBatch::Outcome> InPlaceBatch::PublishAll() {
    std::vector<Pending> pending = std::exchange(FPending, {});
    std::vector<Outcome> outcomes(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        TFileStream& output = *pending[i].output;
        try {
            output.Flush();
            if (pending[i].backup) pending[i].backup->Keep(output);
            const OldFile old =
                pending[i].otherNames.empty() ? OldFile() : FileIdentity(output.FileName());
            output.Publish();
            outcomes[i].published = true;
            FollowHardLinks(pending[i], old);
        } catch (const Exception& error) {
            outcomes[i].error = error.Message();
            if (pending[i].backup && !outcomes[i].published) pending[i].backup->Withdraw();
        }
        try {
            output.Close();
        } catch (const Exception&) {
        }
    }
    return outcomes;
}
