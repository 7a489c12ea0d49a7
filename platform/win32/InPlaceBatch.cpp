#include "InPlaceBatch.h"

#include "Exceptions.h"

#include <utility>

// Each output on its own: the move that publishes it writes through to the device.
InPlaceBatch::InPlaceBatch() : FCapacity(1) {}

std::vector<std::string> InPlaceBatch::PublishAll() {
    std::vector<Pending> pending = std::exchange(FPending, {});
    std::vector<std::string> errors(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        TFileStream& output = *pending[i].output;
        try {
            output.Flush();
            if (pending[i].backup) pending[i].backup->Keep(output);
            output.Publish();
        } catch (const Exception& error) {
            errors[i] = error.Message();
            if (pending[i].backup) pending[i].backup->Withdraw();
        }
        try {
            output.Close();
        } catch (const Exception&) {
        }
    }
    return errors;
}
