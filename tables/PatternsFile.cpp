/*
 * Turns a patterns file into pairs of byte strings and back. Both forms of ReadPatternsFile run
 * readPatterns, which assembles one line at a time, has parseLine split and decode it, and passes
 * the pair to a sink; the list form's sink appends to a vector. Running out of memory on the way
 * becomes a PatternsFileError naming the file. PatternsFileText is the inverse for files read
 * without hex, and it escapes pattern starts that the reader would otherwise skip, so changes to
 * the skipping rules belong in both places.
 */
#include "PatternsFile.h"

#include "ByteValues.h"
#include "Exceptions.h"
#include "FileStream.h"
#include "StdioFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

const std::string byteOrderMark = "\xEF\xBB\xBF";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

PatternPair parseLine(const std::string& fileName, long lineNumber, const std::string& line,
                      bool hex) {
    const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos)
        throw BadPatternsLine(where + "no tab between the pattern and the replacement");
    if (line.find('\t', tab + 1) != std::string::npos)
        throw BadPatternsLine(where + "more than one tab (write a tab in a value as \\t)");
    // Decodes one side of the line. The fault's position is 1-based within the value and from is
    // 0-based in the line, so their sum is a 1-based column: a value starting at index 3 with a
    // fault at its byte 1 gives column 4. On the first line a byte order mark is already gone and
    // not counted.
    auto decode = [&](std::size_t from, std::size_t length) {
        try {
            return DecodeValue(std::string_view(line).substr(from, length), hex);
        } catch (const BadValue& bad) {
            const std::string column =
                bad.Position() > 0 ? " at column " + std::to_string(from + bad.Position()) : "";
            throw BadPatternsLine(where + bad.what() + column);
        }
    };
    // Braces evaluate in order, so a fault in the pattern is reported before one in the
    // replacement. A tab at the very end gives an empty replacement.
    return {decode(0, tab), decode(tab + 1, line.size() - tab - 1)};
}

void readPatterns(const std::string& fileName, bool hex, bool refuseEmptyPatterns,
                  const PatternPairSink& take) {
    // Owned here so that the file is closed also when a bad line or the sink throws.
    std::unique_ptr<std::FILE, FileCloser> file(OpenStdioFile(fileName, "rb"));
    if (!file)
        throw PatternsFileError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    std::string line;
    long lineNumber = 0;
    int c = 0;
    bool atEnd = false;
    // The end is tested after the line is handled, so a last line without a line feed still
    // counts. A file ending in a line feed yields one more, empty line, which is skipped.
    while (!atEnd) {
        line.clear();
        ++lineNumber;
        while ((c = std::getc(file.get())) != EOF && c != '\n') {
            // Checked as it grows: a file without line ends (a device, a binary file) must
            // not fill the memory before it is refused.
            if (line.size() == longestPatternsLine)
                throw BadPatternsLine(fileName + ":" + std::to_string(lineNumber) +
                                      ": a line longer than " +
                                      std::to_string(longestPatternsLine) + " bytes");
            line.push_back(static_cast<char>(c));
        }
        atEnd = c == EOF;
        // getc returns EOF for a read error as well as for the end; without this test a failing
        // disk would look like a shorter table.
        if (std::ferror(file.get()))
            throw PatternsFileError("Error reading file \"" + fileName + "\". " +
                                    std::strerror(errno));
        // Done before the comment test, so a '#' right after the mark still starts a comment.
        if (lineNumber == 1 && line.compare(0, byteOrderMark.size(), byteOrderMark) == 0)
            line.erase(0, byteOrderMark.size());
        // Files saved on Windows end their lines with CR LF; a CR that is meant is written \r.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Tested on the raw text, before decoding: a pattern written \x23 is no comment.
        if (line.empty() || line[0] == '#') continue;
        const PatternPair pair = parseLine(fileName, lineNumber, line, hex);
        if (refuseEmptyPatterns && pair.first.empty())
            throw BadPatternsLine(fileName + ":" + std::to_string(lineNumber) + ": empty pattern");
        // The sink gets views into pair, which dies at the end of this turn, so it must copy what
        // it keeps.
        take(pair.first, pair.second);
    }
}

} // namespace

std::vector<PatternPair> ReadPatternsFile(const std::string& fileName, bool hex,
                                          bool refuseEmptyPatterns) {
    std::vector<PatternPair> pairs;
    try {
        readPatterns(fileName, hex, refuseEmptyPatterns,
                     [&](std::string_view pattern, std::string_view replacement) {
                         pairs.emplace_back(pattern, replacement);
                     });
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector gives the storage back, which clear() need not do, before
        // the error message itself needs memory.
        std::vector<PatternPair>().swap(pairs);
        throw PatternsOutOfMemory(fileName);
    }
    return pairs;
}

// Pairs read before an error have already reached the sink; the caller has to discard them if it
// wants all or nothing.
void ReadPatternsFile(const std::string& fileName, bool hex, bool refuseEmptyPatterns,
                      const PatternPairSink& take) {
    try {
        readPatterns(fileName, hex, refuseEmptyPatterns, take);
    } catch (const std::bad_alloc&) {
        throw PatternsOutOfMemory(fileName);
    }
}

PatternsFileError PatternsOutOfMemory(const std::string& fileName) {
    // The size only enriches the message and is left out unless positive.
    const int64_t size = NamedFileSize(fileName);
    return PatternsFileError("not enough memory for the patterns of \"" + fileName + "\"" +
                             (size > 0 ? " (" + MemorySizeText(size) + ")" : std::string()));
}

std::string PatternsFileText(const std::vector<PatternPair>& pairs) {
    std::string text;
    for (const auto& [pattern, replacement] : pairs) {
        std::string escaped = EncodeEscapes(pattern);
        // Only a leading '#' matters: "#a" is written \x23a, which reads back right because the
        // escape takes exactly two digits, while "a#" stays as it is.
        if (!escaped.empty() && escaped[0] == '#') escaped.replace(0, 1, "\\x23");
        // Nor may the first pattern start as the byte order mark the reader skips.
        if (text.empty() && escaped.compare(0, byteOrderMark.size(), byteOrderMark) == 0)
            escaped.replace(0, 1, "\\xEF");
        // Every pair adds at least its tab and line feed, so text is empty only before the first
        // pair, which is what the test above relies on. Even a pair of two empty strings gives a
        // line that is not skipped.
        text += escaped;
        text += '\t';
        text += EncodeEscapes(replacement);
        text += '\n';
    }
    return text;
}

void WritePatternsFile(const std::string& fileName, const std::vector<PatternPair>& pairs) {
    // Built in full before the file is opened, so running out of memory here touches no file.
    const std::string text = PatternsFileText(pairs);
    // The file takes its name only when whole: a full disk leaves the old table as it was.
    try {
        TFileStream file(fileName, fmCreate);
        file.Write(text.data(), static_cast<int64_t>(text.size()));
        file.Publish();
    } catch (const Exception& error) {
        throw PatternsFileError(error.Message());
    }
}
