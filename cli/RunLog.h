// The engine's log as this program keeps it: every event the engine reports goes into the
// run's figures (replacements per pattern, the offsets in the input and the output) and,
// with --log, is written out in one of three formats.
//
//   text  the engine's lines, as the window shows them
//   tsv   one record a line, its kind first, then tab-separated numbers:
//           replacement PATTERN INPUT_OFFSET OUTPUT_OFFSET
//           before-read INPUT_OFFSET INPUT_SIZE      (with --trace)
//           after-pass  INPUT_OFFSET INPUT_SIZE      (with --trace)
//           aborted     INPUT_OFFSET OUTPUT_OFFSET
//           count       PATTERN REPLACEMENTS         (one per pattern, at the end)
//           total       REPLACEMENTS
//   json  the same records, one object a line, with "event" naming the kind; the end is one
//         "summary" object with the total and the list of counts.
//
// With -I or -w each run's tsv or json records (each file's, before its header, with several)
// begin with a record of the modes that ran:
// "mode<TAB>ignore-case<TAB>whole-words" (the ones given), {"event":"mode","ignore_case":true,
// "whole_words":false}; the text log and the exact mode's logs have none.
//
// With several files (-i) each file's records follow a header that names it: "==> FILE <=="
// in text (as head and tail write it), "file<TAB>FILE" in tsv, {"event":"file","name":...}
// in json. The tsv and json names read back to the name's bytes, whatever they are
// (LogNames.h): every json line is UTF-8 JSON.
//
// The output offsets are the engine's: each replacement and the aborted line carry theirs.
#pragma once

#include "DecimalText.h"
#include "LogOutput.h"
#include "MatchModes.h"
#include "RunDisplays.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class LogFormat { Text, Tsv, Json };

class RunLog : public LogDisplay {
  public:
    // For a table of patternCount patterns. output may be null: the figures are kept and
    // nothing is written.
    RunLog(std::size_t patternCount, LogFormat format, LogOutput* output);

    // The run's files, which the log file must not be; it is opened when the engine starts
    // the run, after every check has passed.
    void SetRunFiles(std::vector<std::string> files) { FRunFiles = std::move(files); }

    // The matching modes, recorded at the head of the log (above).
    void SetModes(const MatchModes& modes) { FModes = modes; }

    // The header of one file's records, written when the engine starts its run.
    void SetFileHeader(const std::string& name) { FFileHeader = name; }

    void Clear(int64_t inputSize) override;
    void Add(const LogEvent& event) override;
    // The engine's blocks of replacements, but to a terminal, which gets each line at once.
    std::size_t ReplacementBlock() const override;
    void AddReplacements(const LogReplacement* replacements, std::size_t count) override;
    void InputMeasured(int64_t inputSize) override { FBytesRead = inputSize; }
    void OutputMeasured(int64_t outputSize) override { FBytesWritten = outputSize; }
    // A stream's log follows its output: what the pause settled is written out.
    void InputPaused() override {
        if (FOutput) FOutput->Flush();
    }
    void Update() override {}

    const std::vector<int64_t>& Counts() const { return FCounts; }
    int64_t Replacements() const;
    // The bytes of the input the run read: a file's size at the start, a stream's length.
    int64_t BytesRead() const { return FBytesRead; }
    // The bytes of the output of a run that went to its end.
    int64_t BytesWritten() const { return FBytesWritten; }
    // The input offset at which an abort stopped the run.
    std::optional<int64_t> AbortedAt() const { return FAbortedAt; }

  private:
    void Write(std::string_view record);
    template <bool held>
    char* PutReplacement(char* out, int32_t pattern, int64_t inputOffset, int64_t outputOffset);
    template <LogFormat format>
    const LogReplacement* PutBlock(const LogReplacement* first, const LogReplacement* last);
    void AddOther(const LogEvent& event);
    void Position(std::string_view kind, int64_t offset, int64_t size);
    void Aborted(int64_t inputOffset, int64_t outputOffset);
    void CountLine(int32_t pattern);
    void MakeFixedTexts();

    LogFormat FFormat;
    LogOutput* FOutput;
    std::vector<int64_t> FCounts;
    // The patterns whose replacements take Add's own way: all of them with an output.
    uint32_t FFastPatterns = 0;
    int64_t FBytesRead = 0;
    int64_t FBytesWritten = 0;
    std::optional<int64_t> FAbortedAt;
    std::string FRecord;
    std::vector<std::string> FRunFiles;
    std::optional<std::string> FFileHeader;
    MatchModes FModes;
    // Per pattern, at a fixed stride, what its replacement records hold besides offsets.
    std::vector<char> FFixedTexts;
    std::vector<uint8_t> FFixedLengths;
    // The replacements' offsets rise through a run, mostly a few bytes at a time.
    RisingDecimal<> FInputDecimal;
    RisingDecimal<32> FOutputDecimal;
};
