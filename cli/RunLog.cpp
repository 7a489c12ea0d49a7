#include "RunLog.h"

#include "DecimalText.h"
#include "LogNames.h"
#include "Messages.h"

#include <cstring>
#include <numeric>
#include <string_view>

namespace {

void appendNumber(std::string& text, int64_t value) {
    char digits[maxDecimalLength];
    text.append(digits, PutDecimal(digits, value));
}

// The records are written straight into the output's buffer: literals of known length,
// numbers whose stores stay within 32 bytes of their start (RisingDecimal's heads) and a
// pattern's fixed text copied whole, so a record's room is known before it is made.
constexpr std::size_t fixedTextRoom = 64;
// The bytes of a fixed text copied: a text or tsv one is at most 30 bytes (a pattern's number
// has at most 10 digits), a json one at most 59.
template <LogFormat format>
constexpr std::size_t fixedTextCopy = format == LogFormat::Json ? 64 : 32;
static_assert(DesignedTexts::logPattern.size() + 10 + DesignedTexts::logReplaced.size() + 1 <=
              fixedTextCopy<LogFormat::Text>);
constexpr std::size_t recordBytes = 128 + fixedTextRoom;

template <std::size_t N> char* put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A replacement's record at out, its offsets between its pattern's fixed texts. The decimals
// of the offsets carry the texts before their digits ("at ", the output's key) and put the bytes
// after them with their last digits: RisingDecimals, or the BlockDigits of a block that holds
// both offsets (only the input's for a text line).
template <LogFormat format, typename InputDigits, typename OutputDigits>
[[gnu::always_inline]] inline char*
putReplacement(char* out, const char* fixed, std::size_t fixedLength, InputDigits& input,
               OutputDigits& output, int64_t inputOffset, int64_t outputOffset) {
    if constexpr (format == LogFormat::Text) {
        out = input.Put(out, inputOffset);
        std::memcpy(out, fixed, fixedTextCopy<format>);
        return out + fixedLength;
    }
    std::memcpy(out, fixed, fixedTextCopy<format>);
    out += fixedLength;
    if constexpr (format == LogFormat::Tsv) {
        out = input.Put(out, inputOffset, "\t");
        return output.Put(out, outputOffset, "\n");
    }
    out = input.Put(out, inputOffset);
    return output.Put(out, outputOffset, "}\n");
}

} // namespace

RunLog::RunLog(std::size_t patternCount, LogFormat format, LogOutput* output)
    : FFormat(format), FOutput(output), FCounts(patternCount, 0),
      FInputDecimal(format == LogFormat::Text ? "at " : ""),
      FOutputDecimal(format == LogFormat::Json ? R"(,"output_offset":)" : "") {
    if (!FOutput) return;
    MakeFixedTexts();
    FFastPatterns = static_cast<uint32_t>(FCounts.size());
}

// A replacement's record is its offsets between texts that depend on its pattern only:
// made once per pattern, each line copies its own whole, in one fixed-size copy.
void RunLog::MakeFixedTexts() {
    const std::size_t patterns = FCounts.size();
    FFixedTexts.assign(patterns * fixedTextRoom, '\0');
    FFixedLengths.assign(patterns, 0);
    for (std::size_t i = 0; i < patterns; ++i) {
        char* const start = FFixedTexts.data() + i * fixedTextRoom;
        char* end = start;
        const auto pattern = static_cast<int32_t>(i);
        if (FFormat == LogFormat::Text) {
            // The line's end, after "at OFFSET", from the one formatter of the texts.
            char line[maxLogTextLength];
            const char* const lineEnd = WriteLogText(LogEvent::Replacement(0, pattern), line);
            const std::size_t offsetEnd = std::string_view(line, lineEnd - line).find(':');
            end = put(end, std::string_view(line + offsetEnd, lineEnd - line - offsetEnd));
            *end++ = '\n';
        } else if (FFormat == LogFormat::Tsv) {
            end = put(end, "replacement\t");
            end = PutDecimal(end, pattern);
            *end++ = '\t';
        } else {
            end = put(end, R"({"event":"replacement","pattern":)");
            end = PutDecimal(end, pattern);
            end = put(end, R"(,"input_offset":)");
        }
        FFixedLengths[i] = static_cast<uint8_t>(end - start);
    }
}

void RunLog::Clear(int64_t) {
    if (FOutput) FOutput->Open(FRunFiles);
    if (FFormat != LogFormat::Text && (FModes.ignoreCase || FModes.wholeWords)) {
        if (FFormat == LogFormat::Tsv)
            Write(std::string("mode") + (FModes.ignoreCase ? "\tignore-case" : "") +
                  (FModes.wholeWords ? "\twhole-words" : ""));
        else
            Write(std::string(R"({"event":"mode","ignore_case":)") +
                  (FModes.ignoreCase ? "true" : "false") + R"(,"whole_words":)" +
                  (FModes.wholeWords ? "true" : "false") + "}");
    }
    if (FFileHeader) {
        if (FFormat == LogFormat::Text)
            Write("==> " + EscapeControlBytes(*FFileHeader) + " <==");
        else if (FFormat == LogFormat::Tsv)
            Write("file\t" + TsvField(*FFileHeader));
        else
            Write(R"({"event":"file","name":)" + JsonName(*FFileHeader) + "}");
    }
    FCounts.assign(FCounts.size(), 0);
    FBytesRead = 0;
    FBytesWritten = 0;
    FAbortedAt.reset();
}

int64_t RunLog::Replacements() const {
    return std::accumulate(FCounts.begin(), FCounts.end(), int64_t{0});
}

void RunLog::Write(std::string_view record) {
    if (FOutput) FOutput->WriteLine(record);
}

template <bool held>
[[gnu::always_inline]] inline char*
RunLog::PutReplacement(char* out, int32_t pattern, int64_t inputOffset, int64_t outputOffset) {
    const char* const fixed =
        FFixedTexts.data() + static_cast<std::size_t>(pattern) * fixedTextRoom;
    const std::size_t fixedLength = FFixedLengths[pattern];
    const auto put = [&](auto& input, auto& output) {
        if (FFormat == LogFormat::Text)
            return putReplacement<LogFormat::Text>(out, fixed, fixedLength, input, output,
                                                   inputOffset, outputOffset);
        if (FFormat == LogFormat::Tsv)
            return putReplacement<LogFormat::Tsv>(out, fixed, fixedLength, input, output,
                                                  inputOffset, outputOffset);
        return putReplacement<LogFormat::Json>(out, fixed, fixedLength, input, output, inputOffset,
                                               outputOffset);
    };
    if constexpr (held) return put(FInputDecimal.Digits(), FOutputDecimal.Digits());
    return put(FInputDecimal, FOutputDecimal);
}

void RunLog::Add(const LogEvent& event) {
    // The one event a dense run gives per occurrence, on its own way, which calls nothing:
    // room in the buffer and offsets in their decimals' blocks, as nearly every one has.
    if (event.kind == LogEvent::Kind::Replacement &&
        static_cast<uint32_t>(event.pattern) < FFastPatterns) [[likely]] {
        char* const out = FOutput->Room(recordBytes);
        if (out != nullptr && FInputDecimal.Holds(event.position) &&
            (FFormat == LogFormat::Text || FOutputDecimal.Holds(event.outputOffset))) [[likely]] {
            const int32_t pattern = event.pattern;
            ++FCounts[pattern];
            FOutput->Fill(PutReplacement<true>(out, pattern, event.position, event.outputOffset));
            return;
        }
    }
    AddOther(event);
}

// 256: the engine's block (6 KiB) stays in the first-level cache between the passes that fill
// it and the loop that formats it.
std::size_t RunLog::ReplacementBlock() const {
    return FOutput && FOutput->IsTerminal() ? 1 : 256;
}

void RunLog::AddReplacements(const LogReplacement* replacements, std::size_t count) {
    const LogReplacement* next = replacements;
    const LogReplacement* const last = replacements + count;
    if (!FOutput) {
        for (; next != last; ++next) {
            if (static_cast<uint32_t>(next->pattern) < FCounts.size()) [[likely]]
                ++FCounts[next->pattern];
        }
        return;
    }
    while (next != last) {
        if (FOutput->RoomLeft() >= recordBytes) {
            if (FFormat == LogFormat::Text)
                next = PutBlock<LogFormat::Text>(next, last);
            else if (FFormat == LogFormat::Tsv)
                next = PutBlock<LogFormat::Tsv>(next, last);
            else
                next = PutBlock<LogFormat::Json>(next, last);
            if (next == last) return;
        }
        // The buffer is full, or the pattern is not one of the table's.
        AddOther(LogEvent::Replacement(next->position, next->pattern, next->outputOffset));
        ++next;
    }
}

// As many of the replacements as the buffer has room for, in one loop on copies of the
// decimals' blocks (what the loop stores cannot reach them): returns the first one not
// written.
template <LogFormat format>
const LogReplacement* RunLog::PutBlock(const LogReplacement* next, const LogReplacement* last) {
    const std::size_t fit = FOutput->RoomLeft() / recordBytes;
    if (static_cast<std::size_t>(last - next) > fit) last = next + fit;
    char* out = FOutput->Room(fit * recordBytes);
    const char* const fixedTexts = FFixedTexts.data();
    const uint8_t* const fixedLengths = FFixedLengths.data();
    int64_t* const counts = FCounts.data();
    const uint32_t fastPatterns = FFastPatterns;
    while (next != last) {
        const auto input = FInputDecimal.Digits();
        const auto output = FOutputDecimal.Digits();
        for (; next != last; ++next) {
            const auto pattern = static_cast<uint32_t>(next->pattern);
            if (pattern >= fastPatterns) [[unlikely]]
                break;
            const int64_t inputOffset = next->position;
            const int64_t outputOffset = next->outputOffset;
            if (!input.Holds(inputOffset) ||
                (format != LogFormat::Text && !output.Holds(outputOffset))) [[unlikely]]
                break;
            ++counts[pattern];
            out = putReplacement<format>(
                out, fixedTexts + static_cast<std::size_t>(pattern) * fixedTextRoom,
                fixedLengths[pattern], input, output, inputOffset, outputOffset);
        }
        if (next == last || static_cast<uint32_t>(next->pattern) >= fastPatterns) break;
        // A new block of offsets, through the members.
        const auto pattern = static_cast<uint32_t>(next->pattern);
        ++counts[pattern];
        out = putReplacement<format>(out,
                                     fixedTexts + static_cast<std::size_t>(pattern) * fixedTextRoom,
                                     fixedLengths[pattern], FInputDecimal, FOutputDecimal,
                                     next->position, next->outputOffset);
        ++next;
    }
    FOutput->Fill(out);
    return next;
}

void RunLog::AddOther(const LogEvent& event) {
    if (event.kind == LogEvent::Kind::Replacement &&
        static_cast<uint32_t>(event.pattern) < FCounts.size()) {
        const int32_t pattern = event.pattern;
        ++FCounts[pattern];
        if (FOutput)
            FOutput->Commit(PutReplacement<false>(FOutput->Reserve(recordBytes), pattern,
                                                  event.position, event.outputOffset));
        return;
    }
    if (FFormat == LogFormat::Text && FOutput) {
        char* const end = WriteLogText(event, FOutput->Reserve(maxLogTextLength + 1));
        *end = '\n';
        FOutput->Commit(end + 1);
    }
    switch (event.kind) {
    case LogEvent::Kind::Replacement:
        return;
    case LogEvent::Kind::BeforeRead:
        Position("before-read", event.position, event.inputSize);
        return;
    case LogEvent::Kind::AfterPass:
        Position("after-pass", event.position, event.inputSize);
        return;
    case LogEvent::Kind::Aborted:
        Aborted(event.position, event.outputOffset);
        return;
    case LogEvent::Kind::SummaryCount:
        CountLine(event.pattern);
        return;
    case LogEvent::Kind::SummaryStart:
    case LogEvent::Kind::SummaryHeading:
    case LogEvent::Kind::TraceSwitched:
        return;
    }
}

void RunLog::Position(std::string_view kind, int64_t offset, int64_t size) {
    if (FFormat == LogFormat::Text || !FOutput) return;
    char* out = FOutput->Reserve(recordBytes);
    if (FFormat == LogFormat::Tsv) {
        out = put(out, kind);
        *out++ = '\t';
        out = PutDecimal(out, offset);
        *out++ = '\t';
        out = PutDecimal(out, size);
    } else {
        out = put(out, R"({"event":")");
        out = put(out, kind);
        out = put(out, R"(","input_offset":)");
        out = PutDecimal(out, offset);
        out = put(out, R"(,"input_size":)");
        out = PutDecimal(out, size);
        *out++ = '}';
    }
    *out++ = '\n';
    FOutput->Commit(out);
}

void RunLog::Aborted(int64_t inputOffset, int64_t outputOffset) {
    FAbortedAt = inputOffset;
    if (FFormat == LogFormat::Text || !FOutput) return;
    char* out = FOutput->Reserve(recordBytes);
    if (FFormat == LogFormat::Tsv) {
        out = put(out, "aborted\t");
        out = PutDecimal(out, inputOffset);
        *out++ = '\t';
        out = PutDecimal(out, outputOffset);
    } else {
        out = put(out, R"({"event":"aborted","input_offset":)");
        out = PutDecimal(out, inputOffset);
        out = put(out, R"(,"output_offset":)");
        out = PutDecimal(out, outputOffset);
        *out++ = '}';
    }
    *out++ = '\n';
    FOutput->Commit(out);
}

// The engine's summary gives one count line per pattern, in order; the records carry this
// log's own 64-bit counts.
void RunLog::CountLine(int32_t pattern) {
    if (FFormat == LogFormat::Text || pattern < 0 ||
        pattern >= static_cast<int32_t>(FCounts.size()))
        return;
    const bool last = pattern + 1 == static_cast<int32_t>(FCounts.size());
    if (FFormat == LogFormat::Tsv) {
        FRecord = "count\t";
        appendNumber(FRecord, pattern);
        FRecord += '\t';
        appendNumber(FRecord, FCounts[pattern]);
        Write(FRecord);
        if (last) {
            FRecord = "total\t";
            appendNumber(FRecord, Replacements());
            Write(FRecord);
        }
    } else if (last) {
        FRecord = R"({"event":"summary","replacements":)";
        appendNumber(FRecord, Replacements());
        FRecord += R"(,"counts":[)";
        for (std::size_t i = 0; i < FCounts.size(); ++i) {
            if (i > 0) FRecord += ',';
            appendNumber(FRecord, FCounts[i]);
        }
        FRecord += "]}";
        Write(FRecord);
    }
}
