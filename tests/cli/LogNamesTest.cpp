// The names in the tsv and json logs of -i: every line of the json log is JSON that a strict
// reader takes, and both formats give every name back to its bytes, whatever they are
// (control bytes, a backslash before a letter, bytes that are not UTF-8).
#include "ByteValues.h"
#include "CliProcess.h"
#include "StrictJson.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace {

// One name per byte value a name may hold, one with every control byte, names that are
// UTF-8 and names that only look like it, and pairs that a weaker escape would confuse.
std::vector<std::string> hardNames() {
    std::vector<std::string> names;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '/') names.push_back({'n', static_cast<char>(byte), 'e'});
    std::string controls = "c";
    for (char byte = 1; byte < 0x20; ++byte)
        controls.push_back(byte);
    names.push_back(controls + "\x7f");
    for (const char* name : {
             "\xc3\xa9t\xc3\xa9", // "été" in UTF-8
             "\xf0\x9f\x98\x80",  // past the basic plane
             "\xe9t\xe9",         // "été" in Latin-1
             "\xc0\xaf",          // an overlong '/'
             "\xed\xa0\x80",      // a surrogate
             "\xf4\x90\x80\x80",  // past U+10FFFF
             "cut\xe2\x82",       // a sequence cut short
             "a\\nb",
             "a\nb", // a backslash before n, and a line break
             "t\\\t",
             "t\\t",
             "\\x01",
             "\x01",
             "q\"uote\\",
         })
        names.emplace_back(name);
    return names;
}

// The bytes of a tsv field: its escapes are those of -p, and it holds no raw control byte.
std::optional<std::string> decodeTsvField(const std::string& field) {
    for (const char c : field)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
    try {
        return DecodeEscapes(field);
    } catch (const BadValue&) {
        return {};
    }
}

struct InPlaceRun {
    std::vector<std::string> files;
    CliResult result;
};

InPlaceRun rewriteHardNames(const TempDirectory& dir, const char* format) {
    InPlaceRun run;
    std::vector<std::string> arguments = {
        "-q", "-i", "--log", "--log-format=" + std::string(format), "-p", "chien", "-r", "loup"};
    for (const std::string& name : hardNames()) {
        run.files.push_back(dir.Write(name, "un chien\n"));
        arguments.push_back(run.files.back());
    }
    run.result = RunCli(arguments);
    return run;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        all.push_back(line);
    return all;
}

TEST(LogNames, EveryJsonLineIsStrictJsonAndGivesEveryNameBack) {
    TempDirectory dir;
    const InPlaceRun run = rewriteHardNames(dir, "json");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_EQ(run.result.out.back(), '\n');
    std::vector<std::string> names;
    int summaries = 0;
    for (const std::string& line : lines(run.result.out)) {
        std::string error;
        const std::optional<JsonValue> record = ParseStrictJson(line, error);
        ASSERT_TRUE(record) << error << ": " << line;
        ASSERT_EQ(record->type, JsonValue::Type::Object) << line;
        const JsonValue* event = record->Find("event");
        ASSERT_TRUE(event && event->type == JsonValue::Type::String) << line;
        if (event->text == "summary") ++summaries;
        if (event->text != "file") continue;
        const JsonValue* name = record->Find("name");
        ASSERT_TRUE(name) << line;
        if (name->type == JsonValue::Type::String) {
            names.push_back(name->text);
        } else {
            // Bytes that are not UTF-8 come as {"bytes":"BASE64"}, and only those.
            ASSERT_EQ(name->type, JsonValue::Type::Object) << line;
            ASSERT_EQ(name->members.size(), 1u) << line;
            const JsonValue* bytes = name->Find("bytes");
            ASSERT_TRUE(bytes && bytes->type == JsonValue::Type::String) << line;
            const std::optional<std::string> decoded = DecodeBase64(bytes->text);
            ASSERT_TRUE(decoded) << line;
            names.push_back(*decoded);
            EXPECT_EQ(line.find(dir.Path().string()), std::string::npos)
                << "a UTF-8 name given as bytes: " << line;
        }
    }
    EXPECT_EQ(names, run.files);
    EXPECT_EQ(summaries, static_cast<int>(run.files.size()));
    for (const std::string& file : run.files)
        EXPECT_EQ(ReadWholeFile(file), "un loup\n");
}

TEST(LogNames, EveryTsvNameIsOneFieldThatGivesItsBytesBack) {
    TempDirectory dir;
    const InPlaceRun run = rewriteHardNames(dir, "tsv");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::vector<std::string> names;
    for (const std::string& line : lines(run.result.out)) {
        if (line.rfind("file\t", 0) != 0) continue;
        const std::string field = line.substr(5);
        ASSERT_EQ(field.find('\t'), std::string::npos) << line;
        const std::optional<std::string> decoded = decodeTsvField(field);
        ASSERT_TRUE(decoded) << line;
        names.push_back(*decoded);
    }
    EXPECT_EQ(names, run.files);
}

// The reader itself refuses what a lenient one would take: the round trip above means
// something only if it does.
TEST(LogNames, TheStrictReaderRefusesWhatIsNotJson) {
    const char* const refused[] = {
        "{\"a\":\"\x01\"}",     "{\"a\":\"\xe9\"}", "{\"a\":\"\\x41\"}",
        "{\"a\":\"\\ud800\"}",  "{\"a\":01}",       "{\"a\":1,}",
        "{\"a\":1,\"a\":2}",    "{\"a\":1} x",      "{\"a\":\"\xed\xa0\x80\"}",
        "{\"a\":\"\xc0\xaf\"}", "{'a':1}",          "",
    };
    for (const char* text : refused) {
        std::string error;
        EXPECT_FALSE(ParseStrictJson(text, error)) << text;
    }
    std::string error;
    const auto value =
        ParseStrictJson(R"({"a":"\u00e9\ud83d\ude00\n","b":[-1.5e3,true,null]})", error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(value->Find("a")->text, "\xc3\xa9\xf0\x9f\x98\x80\n");
    EXPECT_EQ(DecodeBase64("6XTp"), std::string("\xe9t\xe9"));
    EXPECT_EQ(DecodeBase64("wK8="), std::string("\xc0\xaf"));
    EXPECT_FALSE(DecodeBase64("wK8"));
}

} // namespace
