// A table written with WritePatternsFile reads back as the same table, whatever its bytes,
// and the text it writes is the one a person would write by hand; a save that fails keeps the
// table file that was there.
#include "ByteValues.h"
#include "ChildFiles.h"
#include "PatternsFile.h"
#include "SystemIo.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace std::string_literals;

std::string everyByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(EncodeEscapes, DecodesBackToEveryByte) {
    const std::string bytes = everyByte();
    EXPECT_EQ(DecodeEscapes(EncodeEscapes(bytes)), bytes);
    EXPECT_EQ(EncodeEscapes("a\\b\r\n\t\0\x01\x7f\xff"s), "a\\\\b\\r\\n\\t\\0\\x01\\x7F\xff");
}

TEST(PatternsFile, WrittenTableReadsBackTheSame) {
    const std::vector<PatternPair> pairs{
        {"Bonjour", "Salut les coains"},
        {"#not a comment", ""},      // a pattern that starts like a comment, an empty value
        {"\r\n", "\n"},              // line ends in values
        {"a\tb", "\\"},              // a tab and a backslash
        {"\0"s, everyByte()},        // NUL and every byte
        {"\xff\xfe", "caf\xc3\xa9"}, // bytes that are no text, and UTF-8 text
    };
    TempDirectory dir;
    const std::string name = dir.Name("table.tsv");
    WritePatternsFile(name, pairs);
    EXPECT_EQ(ReadPatternsFile(name, false), pairs);
    const std::string start = "Bonjour\tSalut les coains\n\\x23not a comment\t\n\\r\\n\t\\n\n";
    EXPECT_EQ(ReadWholeFile(name).substr(0, start.size()), start);
}

// The reader skips a byte order mark at the start of the file: a first pattern that starts
// with those bytes (U+FEFF) is written so that it keeps them.
TEST(PatternsFile, AFirstPatternThatStartsWithAByteOrderMarkReadsBackTheSame) {
    const std::vector<PatternPair> pairs{{"\xEF\xBB\xBF", ""}, {"\xEF\xBB\xBFx", "y"}};
    TempDirectory dir;
    const std::string name = dir.Name("table.tsv");
    WritePatternsFile(name, pairs);
    EXPECT_EQ(ReadPatternsFile(name, false), pairs);
    EXPECT_EQ(ReadWholeFile(name), "\\xEF\xBB\xBF\t\n\xEF\xBB\xBFx\ty\n");
}

TEST(PatternsFile, EmptyTableIsAnEmptyFile) {
    TempDirectory dir;
    const std::string name = dir.Name("empty.tsv");
    WritePatternsFile(name, {});
    EXPECT_EQ(ReadWholeFile(name), "");
    EXPECT_TRUE(ReadPatternsFile(name, false).empty());
}

TEST(PatternsFile, UnwritableFileNamesIt) {
    TempDirectory dir;
    const std::string name = dir.Name("no such folder/table.tsv");
    try {
        WritePatternsFile(name, {{"a", "b"}});
        FAIL() << "no error";
    } catch (const PatternsFileError& error) {
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
}

ssize_t diskFull(FileHandle, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(PatternsFile, SaveOnAFullDiskKeepsTheOldTable) {
    TempDirectory dir;
    const std::string name = dir.Write("table.tsv", "old\ttable\n");
    CurrentSystemIo().write = diskFull;
    try {
        WritePatternsFile(name, {{"a", "b"}});
        ADD_FAILURE() << "no error";
    } catch (const PatternsFileError& error) {
        EXPECT_NE(std::string(error.what()).find("Error writing file \"" + name + "\""),
                  std::string::npos)
            << error.what();
    }
    ResetSystemIo();
    EXPECT_EQ(ReadWholeFile(name), "old\ttable\n");
    EXPECT_EQ(EntriesOf(dir.Path().string()), std::vector<std::string>{"table.tsv"});
}

} // namespace
