// The run's log lines, built in one reused string: a dense file gets a replacement line per
// occurrence, which must not cost an allocation each.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

class LogLine {
  public:
    // Starts a new line; the previous one is gone.
    LogLine& Start() {
        FText.clear();
        return *this;
    }
    LogLine& operator<<(std::string_view text) {
        FText.append(text);
        return *this;
    }
    // Decimal, no grouping or padding, a leading '-' when negative.
    LogLine& operator<<(int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        FText.append(digits, end);
        return *this;
    }
    const std::string& Text() const { return FText; }

  private:
    std::string FText;
};
