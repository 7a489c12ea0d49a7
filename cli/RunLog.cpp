#include "RunLog.h"

#include "DecimalText.h"
#include "LogNames.h"
#include "Messages.h"

#include <cstring>
#include <string_view>

namespace {

void appendNumber(std::string& text, int64_t value) {
    char digits[maxDecimalLength];
    text.append(digits, PutDecimal(digits, value));
}

// The records are written straight into the output's buffer: literals of known length and
// numbers of at most 20 bytes, so a record's room is known before it is made.
constexpr std::size_t recordBytes = 128;

template <std::size_t N> char* put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* putNumber(char* out, int64_t value) {
    return PutDecimal(out, value);
}

} // namespace

RunLog::RunLog(std::vector<int64_t> lengthChanges, LogFormat format, LogOutput* output)
    : FLengthChanges(std::move(lengthChanges)), FFormat(format), FOutput(output),
      FCounts(FLengthChanges.size(), 0) {}

void RunLog::Clear(int64_t) {
    if (FOutput) FOutput->Open(FRunFiles);
    if (FFileHeader) {
        if (FFormat == LogFormat::Text)
            Write("==> " + EscapeControlBytes(*FFileHeader) + " <==");
        else if (FFormat == LogFormat::Tsv)
            Write("file\t" + TsvField(*FFileHeader));
        else
            Write(R"({"event":"file","name":)" + JsonName(*FFileHeader) + "}");
    }
    FCounts.assign(FCounts.size(), 0);
    FReplacements = 0;
    FShift = 0;
    FAbortedAt.reset();
}

void RunLog::Write(std::string_view record) {
    if (FOutput) FOutput->WriteLine(record);
}

void RunLog::Add(const LogEvent& event) {
    if (FFormat == LogFormat::Text && FOutput) {
        char* const end = WriteLogText(event, FOutput->Reserve(maxLogTextLength + 1));
        *end = '\n';
        FOutput->Commit(end + 1);
    }
    switch (event.kind) {
    case LogEvent::Kind::Replacement:
        if (event.pattern >= 0 && event.pattern < static_cast<int32_t>(FCounts.size()))
            Replacement(event.pattern, event.position);
        return;
    case LogEvent::Kind::BeforeRead:
        Position("before-read", event.position, event.inputSize);
        return;
    case LogEvent::Kind::AfterPass:
        Position("after-pass", event.position, event.inputSize);
        return;
    case LogEvent::Kind::Aborted:
        Aborted(event.position);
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

void RunLog::Replacement(int64_t pattern, int64_t inputOffset) {
    ++FCounts[pattern];
    ++FReplacements;
    const int64_t outputOffset = inputOffset + FShift;
    FShift += FLengthChanges[pattern];
    if (FFormat == LogFormat::Text || !FOutput) return;
    char* out = FOutput->Reserve(recordBytes);
    if (FFormat == LogFormat::Tsv) {
        out = put(out, "replacement\t");
        out = putNumber(out, pattern);
        *out++ = '\t';
        out = putNumber(out, inputOffset);
        *out++ = '\t';
        out = putNumber(out, outputOffset);
    } else {
        out = put(out, R"({"event":"replacement","pattern":)");
        out = putNumber(out, pattern);
        out = put(out, R"(,"input_offset":)");
        out = putNumber(out, inputOffset);
        out = put(out, R"(,"output_offset":)");
        out = putNumber(out, outputOffset);
        *out++ = '}';
    }
    *out++ = '\n';
    FOutput->Commit(out);
}

void RunLog::Position(std::string_view kind, int64_t offset, int64_t size) {
    if (FFormat == LogFormat::Text || !FOutput) return;
    char* out = FOutput->Reserve(recordBytes);
    if (FFormat == LogFormat::Tsv) {
        out = put(out, kind);
        *out++ = '\t';
        out = putNumber(out, offset);
        *out++ = '\t';
        out = putNumber(out, size);
    } else {
        out = put(out, R"({"event":")");
        out = put(out, kind);
        out = put(out, R"(","input_offset":)");
        out = putNumber(out, offset);
        out = put(out, R"(,"input_size":)");
        out = putNumber(out, size);
        *out++ = '}';
    }
    *out++ = '\n';
    FOutput->Commit(out);
}

void RunLog::Aborted(int64_t inputOffset) {
    FAbortedAt = inputOffset;
    if (FFormat == LogFormat::Text || !FOutput) return;
    char* out = FOutput->Reserve(recordBytes);
    if (FFormat == LogFormat::Tsv) {
        out = put(out, "aborted\t");
        out = putNumber(out, inputOffset);
        *out++ = '\t';
        out = putNumber(out, inputOffset + FShift);
    } else {
        out = put(out, R"({"event":"aborted","input_offset":)");
        out = putNumber(out, inputOffset);
        out = put(out, R"(,"output_offset":)");
        out = putNumber(out, inputOffset + FShift);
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
            appendNumber(FRecord, FReplacements);
            Write(FRecord);
        }
    } else if (last) {
        FRecord = R"({"event":"summary","replacements":)";
        appendNumber(FRecord, FReplacements);
        FRecord += R"(,"counts":[)";
        for (std::size_t i = 0; i < FCounts.size(); ++i) {
            if (i > 0) FRecord += ',';
            appendNumber(FRecord, FCounts[i]);
        }
        FRecord += "]}";
        Write(FRecord);
    }
}
