// The progress line on its own: the engine gives positions in thousands of bytes as 32 bits,
// which wrap past 2^32 thousands (4.3 TB), far beyond any input a test can read.
#include "ProgressLine.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// The engine's progress units of a byte count: thousands, the low 32 bits as a signed value.
int32_t progressUnits(int64_t bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(bytes / 1000)));
}

// The MiB done of each line drawn ("\r 12%  3456.7 MiB  ..."), in order.
std::vector<double> mebibytesDrawn(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::vector<double> drawn;
    for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
        const std::size_t percent = text.find("%  ", at);
        if (percent == std::string::npos) break;
        drawn.push_back(std::stod(text.substr(percent + 3)));
    }
    return drawn;
}

TEST(ProgressLine, KeepsGrowingAcrossTheWrapOfThe32BitPositions) {
    TempDirectory dir;
    std::FILE* file = std::fopen(dir.Name("terminal").c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    const int64_t wrap = (int64_t{1} << 32) * 1000; // bytes where the positions wrap
    const int64_t size = wrap + wrap / 2;
    {
        ProgressLine line(file, size);
        for (const int64_t bytes : {wrap - 4'000'000'000, wrap - 1000, wrap + 5'000'000'000,
                                    wrap + 2 * (int64_t{1} << 31) * 100, size - 1000}) {
            line.SetPosition(progressUnits(bytes));
            // A line is drawn at most every 100 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(110));
            line.Update();
        }
        line.Finish();
    }
    const std::vector<double> drawn = mebibytesDrawn(file);
    std::fclose(file);
    ASSERT_EQ(drawn.size(), 5u);
    for (std::size_t i = 1; i < drawn.size(); ++i)
        EXPECT_GT(drawn[i], drawn[i - 1]) << "line " << i;
    EXPECT_NEAR(drawn.back(), static_cast<double>(size - 1000) / (1024.0 * 1024.0), 1.0);
}

} // namespace
