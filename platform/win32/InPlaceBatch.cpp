#include "InPlaceBatch.h"

#include "Exceptions.h"

#include <utility>

// Each output on its own: the move that publishes it writes through to the device.
InPlaceBatch::InPlaceBatch() : FCapacity(1) {}

std::vector<InPlaceBatch::Outcome> InPlaceBatch::PublishAll() {
    std::vector<Pending> pending = std::exchange(FPending, {});
    std::vector<Outcome> outcomes(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        outcomes[i] = PublishOne(pending[i], false, false);
        try {
            pending[i].output->Close();
        } catch (const Exception&) {
        }
    }
    return outcomes;
}
