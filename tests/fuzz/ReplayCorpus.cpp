// The engine's differential fuzz target without libFuzzer, for ctest: runs every file of the
// given folders (the seed corpus), then a fixed set of variants of each (bytes changed, cut
// short), through LLVMFuzzerTestOneInput, which aborts at the first difference from the model.
// Run at a forced vector width the processor lacks, it runs nothing and says so.
#include "VectorWidth.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

constexpr int variantsPerSeed = 40;

void runCase(const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    const int forced = ForcedVectorWidth();
    if (forced < 0) {
        std::fprintf(stderr, "BYTEREPLACE_VECTOR_WIDTH is no vector width (16, 32 or 64)\n");
        return 1;
    }
    if (forced > 0 && !ProcessorHasVectorWidth(forced)) {
        std::printf("BYTEREPLACE_VECTOR_WIDTH=%d: this processor has no %d-byte vector kernels\n",
                    forced, forced);
        return 0;
    }
    std::vector<std::filesystem::path> seeds;
    for (int i = 1; i < argc; ++i)
        for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
            if (entry.is_regular_file()) seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in the folders given\n");
        return 1;
    }
    std::mt19937 random(20261231);
    std::size_t cases = 0;
    for (const auto& seed : seeds) {
        std::ifstream file(seed, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        runCase(bytes);
        ++cases;
        for (int v = 0; v < variantsPerSeed && !bytes.empty(); ++v) {
            std::string variant = bytes;
            for (int k = 0, changes = 1 + static_cast<int>(random() % 4); k < changes; ++k)
                variant[random() % variant.size()] = static_cast<char>(random());
            if (v % 4 == 3) variant.resize(random() % variant.size());
            runCase(variant);
            ++cases;
        }
    }
    std::printf("%zu cases from %zu seeds, vector width %d: no difference\n", cases, seeds.size(),
                ChosenVectorWidth());
    return 0;
}
