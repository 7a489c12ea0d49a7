// Linked into the test programs that ctest runs once more at each vector width: when
// BYTEREPLACE_VECTOR_WIDTH forces a width this processor lacks, every test skips and says so,
// rather than pass on the width the engine falls back to; a value that is no width fails.
#include "VectorWidth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ForcedVectorWidthCheck : public ::testing::Environment {
  public:
    void SetUp() override {
        const int forced = ForcedVectorWidth();
        if (forced < 0) FAIL() << "BYTEREPLACE_VECTOR_WIDTH is no vector width (16, 32 or 64)";
        if (forced > 0 && !ProcessorHasVectorWidth(forced))
            GTEST_SKIP() << "BYTEREPLACE_VECTOR_WIDTH=" << forced << ": this processor has no "
                         << forced << "-byte vector kernels";
        if (forced > 0) std::cout << "vector width " << ChosenVectorWidth() << " forced\n";
    }
};

const auto* const check = ::testing::AddGlobalTestEnvironment(new ForcedVectorWidthCheck);

} // namespace
