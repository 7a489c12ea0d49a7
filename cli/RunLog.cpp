#include "RunLog.h"

#include "Messages.h"

#include <charconv>
#include <string_view>

namespace {

// Reads the engine's lines from left to right; every read fails softly on a mismatch.
class LineScanner {
  public:
    explicit LineScanner(std::string_view line) : FRest(line) {}
    bool Number(int64_t& value) {
        const auto [end, error] = std::from_chars(FRest.data(), FRest.data() + FRest.size(), value);
        if (error != std::errc()) return false;
        FRest.remove_prefix(static_cast<std::size_t>(end - FRest.data()));
        return true;
    }
    bool Text(std::string_view text) {
        if (FRest.substr(0, text.size()) != text) return false;
        FRest.remove_prefix(text.size());
        return true;
    }
    bool AtEnd() const { return FRest.empty(); }

  private:
    std::string_view FRest;
};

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

void RunLog::Clear() {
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
    FAbortedAt.reset();
}

void RunLog::Write(std::string_view record) {
    if (FOutput) FOutput->WriteLine(record);
}

void RunLog::Add(const std::string& line) {
    if (FFormat == LogFormat::Text) Write(line);
    int64_t a = 0, b = 0, c = 0;
    LineScanner scan(line);
    if (scan.Text("at ")) {
        if (scan.Number(a) && scan.Text(": pattern ") && scan.Number(b) && scan.Text(" replaced") &&
            scan.AtEnd() && b >= 0 && b < static_cast<int64_t>(FCounts.size()))
            Replacement(b, a);
        return;
    }
    if (!scan.Number(a)) return;
    if (scan.Text(" pattern ")) {
        if (scan.Number(b) && scan.AtEnd()) CountLine(b);
        return;
    }
    if (!(scan.Text("  ") && scan.Number(b) && scan.Text("  ") && scan.Number(c))) return;
    if (scan.AtEnd())
        Position("after-pass", a, b);
    else if (scan.Text(" before read") && scan.AtEnd())
        Position("before-read", a, b);
    else if (scan.Text(" aborted") && scan.AtEnd())
        Aborted(a);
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
void RunLog::CountLine(int64_t pattern) {
    if (FFormat == LogFormat::Text || pattern < 0 ||
        pattern >= static_cast<int64_t>(FCounts.size()))
        return;
    const bool last = pattern + 1 == static_cast<int64_t>(FCounts.size());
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
