/*
 * Copies the input to the output with pattern occurrences replaced, in passes followed by a tail
 * search. Each pass reads a window at P, finds the first start of every pattern, takes the
 * earliest and moves P past it, or past all tested starts when there is none. Passes end once at
 * most L bytes, the longest pattern's length, are left; the tail search handles those from a
 * single read. The log, progress display and application may be null, but both flag pointers are
 * read without a null check.
 */
#include "ReferenceModel.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t windowSize = 32768;

// The in-memory stand-in for the input file stream: a position and reads from it.
struct MemoryInput {
    // A reference, so the string must outlive the stream.
    const std::string& bytes;
    int64_t position = 0;

    int64_t Size() const { return static_cast<int64_t>(bytes.size()); }
    // Near the end the count is short: 10 bytes with position 7 and count 5 give 3.
    int32_t Read(uint8_t* buffer, int32_t count) {
        const int64_t left = Size() - position;
        const int32_t got = static_cast<int32_t>(left < count ? left : count);
        if (got > 0) std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(got));
        position += got;
        return got;
    }
};

void write(std::string& out, const uint8_t* bytes, int64_t count) {
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

// A flag is one byte; anything but 0 is true.
bool isSet(const bool* flag) {
    // Read as a raw byte, since a bool holding something other than 0 or 1 may not be loaded as a
    // bool.
    return *reinterpret_cast<const unsigned char*>(flag) != 0;
}

int32_t progressUnits(int64_t bytes) {
    const double thousands = static_cast<double>(bytes) / 1000.0;
    // Truncates toward zero, so 1999 bytes give 1; the next line keeps the low 32 bits, so huge
    // sizes wrap.
    const int64_t truncated = static_cast<int64_t>(thousands);
    return static_cast<int32_t>(static_cast<uint32_t>(truncated & 0xFFFFFFFF));
}

int32_t compareValue(int64_t a, int64_t b) {
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

std::string str(int64_t value) {
    return std::to_string(value);
}

} // namespace

// False has two meanings: refused tables leave output untouched, while an abort leaves created
// true and the bytes written so far.
bool ReferenceReplacePatterns(ProgressDisplay* progress, const std::string& inputBytes,
                              ReferenceOutput& output, TByteArray& patterns,
                              TStringArray& replacements, RecordingLog* log, const bool* abortFlag,
                              const bool* traceFlag, ApplicationHost* application) {
    // Count test.
    const int32_t n = patterns.GetCount();
    const int32_t replacementCount = replacements.GetCount();
    if (n < 1 || replacementCount != n) return false;

    // Pattern copies.
    std::vector<std::vector<uint8_t>> pattern(static_cast<std::size_t>(n));
    std::vector<int32_t> patternLength(static_cast<std::size_t>(n));
    std::vector<int32_t> counter(static_cast<std::size_t>(n));
    int32_t L = 0;
    for (int32_t i = 0; i < n; ++i) {
        counter[i] = 0;
        int32_t len = patterns.GetItemLength(i);
        if (len < 0) len = 0;
        pattern[i].resize(static_cast<std::size_t>(len));
        patternLength[i] = len;
        if (len > L) L = len;
        for (int32_t j = 0; j < len; ++j)
            pattern[i][j] = patterns.GetItemByte(i, j);
    }

    // Replacement copies.
    std::vector<std::vector<uint8_t>> replacement(static_cast<std::size_t>(n));
    std::vector<int32_t> replacementLength(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        int32_t len = replacements.GetItemLength(i);
        // A length of 0 is allowed here, unlike for patterns: the occurrence is then deleted.
        if (len < 0) len = 0;
        replacement[i].resize(static_cast<std::size_t>(len));
        replacementLength[i] = len;
        for (int32_t j = 0; j < len; ++j)
            replacement[i][j] = replacements.GetItemByte(i, j);
    }

    // Tables outside what the search can work with are refused like a failed count test.
    for (int32_t i = 0; i < n; ++i)
        if (patternLength[i] == 0) return false;
    // L is at most 32767 from here on, so a full window leaves at least one start to test and P
    // can advance.
    if (L >= windowSize) return false;

    // Files.
    MemoryInput input{inputBytes};
    output.created = true;
    output.bytes.clear();
    std::string& out = output.bytes;

    int64_t P = 0;
    const int64_t S = input.Size();
    input.position = P;
    int32_t C = 0;

    // Start of run.
    if (progress) {
        progress->SetMin(0);
        progress->SetMax(progressUnits(S));
        progress->SetPosition(0);
    }
    if (log) log->Clear();

    std::vector<uint8_t> window(windowSize);
    std::vector<int32_t> found(static_cast<std::size_t>(n));

    // With S = 10 and L = 3, passes run while P is below 7. A miss moves P from 0 to 7 and leaves
    // 3 bytes.
    while (P < S - L) {
        // Pass start.
        if (isSet(traceFlag) && log)
            log->Add(str(P) + "  " + str(S) + "  " + str(C) + " before read");
        // Tested before the dispatch, so a flag set by a dispatched action is noticed at the next
        // pass, after this one has done its work.
        if (isSet(abortFlag)) {
            if (log) log->Add(str(P) + "  " + str(S) + "  " + str(C) + " aborted");
            return false;
        }
        if (application) application->ProcessMessages();

        // Read.
        C = input.Read(window.data(), windowSize);
        if (C < L) {
            write(out, window.data(), C);
            break;
        }
        // From here C counts starts, not bytes. The last L bytes are held back so window[j + k]
        // stays inside what was read, whichever pattern is compared.
        C = C - L;

        // Search.
        for (int32_t i = 0; i < n; ++i) {
            found[i] = -1;
            for (int32_t j = 0; j < C; ++j) {
                if (window[j] != pattern[i][0]) continue;
                bool differs = false;
                for (int32_t k = 1; k < patternLength[i]; ++k) {
                    if (window[j + k] != pattern[i][k]) {
                        differs = true;
                        break;
                    }
                }
                if (!differs) {
                    found[i] = j;
                    break;
                }
            }
        }

        // Choice.
        int32_t chosen = -1;
        // Strictly less, so a tie goes to the lower index: found {7, 3, 3} chooses 1.
        for (int32_t i = 0; i < n; ++i)
            if (found[i] >= 0 && (chosen < 0 || found[i] < found[chosen])) chosen = i;

        if (chosen < 0) {
            write(out, window.data(), C);
            P += C;
        } else {
            const int32_t b = chosen;
            const int32_t k = found[b];
            if (log) {
                log->Add("at " + str(P + k) + ": pattern " + str(b) + " replaced");
                counter[b] += 1;
                log->Update();
            }
            if (k > 0) write(out, window.data(), k);
            if (replacementLength[b] > 0) write(out, replacement[b].data(), replacementLength[b]);
            // P jumps over the whole occurrence, so occurrences never overlap: P = 100, k = 4 and
            // length 3 give 107.
            P += k + patternLength[b];
        }
        // The read moved the position past the whole window; going back to P rereads the bytes not
        // yet decided.
        input.position = P;
        // The next pass logs C before reading, so its trace line shows 0.
        C = 0;

        // Pass end.
        if (progress) {
            progress->SetPosition(progressUnits(input.position));
            progress->Update();
        }
        if (isSet(traceFlag) && log) {
            log->Add(str(P) + "  " + str(S) + "  " + str(compareValue(P, S)));
            log->Update();
        }
    }

    // Tail: the bytes no pass tested, searched start by start among the patterns that still
    // fit, the lowest index first; no pass of its own, so no trace line and no progress.
    if (P < S) {
        // The position equals P here and at most L bytes remain, so one read gets them all.
        const int32_t got = input.Read(window.data(), windowSize);
        int32_t j = 0;
        while (j < got) {
            int32_t chosen = -1;
            for (int32_t i = 0; i < n && chosen < 0; ++i) {
                // The fit test comes first because the window may still hold bytes of an earlier
                // pass beyond got.
                if (j + patternLength[i] > got || window[j] != pattern[i][0]) continue;
                bool differs = false;
                for (int32_t k = 1; k < patternLength[i]; ++k) {
                    if (window[j + k] != pattern[i][k]) {
                        differs = true;
                        break;
                    }
                }
                if (!differs) chosen = i;
            }
            if (chosen < 0) {
                write(out, window.data() + j, 1);
                ++j;
                continue;
            }
            if (log) {
                log->Add("at " + str(P + j) + ": pattern " + str(chosen) + " replaced");
                counter[chosen] += 1;
                log->Update();
            }
            if (replacementLength[chosen] > 0)
                write(out, replacement[chosen].data(), replacementLength[chosen]);
            j += patternLength[chosen];
        }
    }

    // Summary.
    if (log) {
        log->Add(" ");
        log->Add("Found occurences:");
        // Patterns that were not found get a line too, with 0.
        for (int32_t i = 0; i < n; ++i)
            log->Add(str(counter[i]) + " pattern " + str(i));
        log->Update();
    }

    // Completion: the window stands while the output is flushed and closed.
    const bool result = true;
    if (application) {
        std::unique_ptr<CompletionWindow> pleaseWait = application->ShowCompletionWindow();
        application->ProcessMessages();
        pleaseWait.reset();
    }
    return result;
}
