#include "RunLog.h"

#include "Messages.h"

#include <charconv>
#include <string_view>

namespace {

void appendNumber(std::string& text, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// A JSON string of the name's bytes: quotes, backslashes and control bytes escaped.
std::string jsonString(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
            quoted.push_back(c);
        } else if (byte < 0x20) {
            quoted += "\\u00";
            quoted.push_back(digits[byte >> 4]);
            quoted.push_back(digits[byte & 15]);
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "\"";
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
            Write("file\t" + EscapeControlBytes(*FFileHeader));
        else
            Write(R"({"event":"file","name":)" + jsonString(*FFileHeader) + "}");
    }
    FCounts.assign(FCounts.size(), 0);
    FReplacements = 0;
    FShift = 0;
    FBytesRead = 0;
    FAbortedAt.reset();
}

void RunLog::Write(std::string_view record) {
    if (FOutput) FOutput->WriteLine(record);
}

void RunLog::Add(const LogEvent& event) {
    if (FFormat == LogFormat::Text && FOutput) {
        FRecord.clear();
        AppendLogText(event, FRecord);
        Write(FRecord);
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
    if (FFormat == LogFormat::Text) return;
    FRecord.clear();
    if (FFormat == LogFormat::Tsv) {
        FRecord += "replacement\t";
        appendNumber(FRecord, pattern);
        FRecord += '\t';
        appendNumber(FRecord, inputOffset);
        FRecord += '\t';
        appendNumber(FRecord, outputOffset);
    } else {
        FRecord += R"({"event":"replacement","pattern":)";
        appendNumber(FRecord, pattern);
        FRecord += R"(,"input_offset":)";
        appendNumber(FRecord, inputOffset);
        FRecord += R"(,"output_offset":)";
        appendNumber(FRecord, outputOffset);
        FRecord += '}';
    }
    Write(FRecord);
}

void RunLog::Position(const char* kind, int64_t offset, int64_t size) {
    if (FFormat == LogFormat::Text) return;
    FRecord.clear();
    if (FFormat == LogFormat::Tsv) {
        FRecord += kind;
        FRecord += '\t';
        appendNumber(FRecord, offset);
        FRecord += '\t';
        appendNumber(FRecord, size);
    } else {
        FRecord += R"({"event":")";
        FRecord += kind;
        FRecord += R"(","input_offset":)";
        appendNumber(FRecord, offset);
        FRecord += R"(,"input_size":)";
        appendNumber(FRecord, size);
        FRecord += '}';
    }
    Write(FRecord);
}

void RunLog::Aborted(int64_t inputOffset) {
    FAbortedAt = inputOffset;
    if (FFormat == LogFormat::Text) return;
    FRecord.clear();
    if (FFormat == LogFormat::Tsv) {
        FRecord += "aborted\t";
        appendNumber(FRecord, inputOffset);
        FRecord += '\t';
        appendNumber(FRecord, inputOffset + FShift);
    } else {
        FRecord += R"({"event":"aborted","input_offset":)";
        appendNumber(FRecord, inputOffset);
        FRecord += R"(,"output_offset":)";
        appendNumber(FRecord, inputOffset + FShift);
        FRecord += '}';
    }
    Write(FRecord);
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
