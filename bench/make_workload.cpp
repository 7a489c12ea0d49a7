// make-workload: writes the benchmark inputs, the same bytes on every machine and every run.
//
//   make-workload random BYTES OUTPUT       random bytes (no occurrence in practice)
//   make-workload text BYTES OUTPUT         lines of 12 words, a sixth of them "Bonjour" or "chien"
//   make-workload dense BYTES OUTPUT        lines of "Bonjour chien" four times: an occurrence
//                                           every 7 bytes
//   make-workload sparse BYTES OUTPUT TEXT OFFSET...
//                                           a sparse file of zeros with TEXT planted at each
//                                           OFFSET (also how the expected output is made)
//   make-workload words COUNT OUTPUT        COUNT distinct words of 3-20 lower-case letters, one
//                                           a line, longest first; a quarter of them extend a
//                                           shorter word of the list ("cat", "category")
//   make-workload wordtext BYTES WORDS OUTPUT
//                                           lines of 12 words, half drawn from the file WORDS,
//                                           half other words of 3-20 letters
//   make-workload table WORDS OUTPUT        the replacement table of a word list: each word,
//                                           a tab, the word in upper case
//   make-workload adversarial COUNT OUTPUT  a table of COUNT patterns: COUNT - 1 of "a" x k + "b",
//                                           k spread up to 32000, longest first, then "a"
//   make-workload same BYTES BYTE OUTPUT    BYTES times the character BYTE
//
// Text inputs end with a line of filler bytes that brings them to the exact size asked for.
// Tables are read by replace-table: one pattern and its replacement a line, a tab between.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

constexpr std::size_t chunkSize = 1 << 20;
constexpr std::size_t fillerLength = 16;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "make-workload: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

class Output {
  public:
    explicit Output(const char* name) : FName(name) {
        FFd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (FFd < 0) fail(FName);
    }
    void Write(const void* data, std::size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t done = ::write(FFd, p, size);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) fail(FName);
            p += done;
            size -= static_cast<std::size_t>(done);
        }
    }
    void WriteAt(const void* data, std::size_t size, int64_t offset) {
        if (::pwrite(FFd, data, size, offset) != static_cast<ssize_t>(size)) fail(FName);
    }
    void Truncate(int64_t size) {
        if (::ftruncate(FFd, size) != 0) fail(FName);
    }
    ~Output() {
        if (::close(FFd) != 0) fail(FName);
    }

  private:
    std::string FName;
    int FFd;
};

void writeRandom(Output& out, int64_t size) {
    Random random{1};
    std::vector<uint64_t> chunk(chunkSize / sizeof(uint64_t));
    while (size > 0) {
        for (auto& word : chunk)
            word = random.Next();
        const auto n = static_cast<std::size_t>(std::min<int64_t>(size, chunkSize));
        out.Write(chunk.data(), n);
        size -= static_cast<int64_t>(n);
    }
}

// Fills the last line so that the text has exactly size bytes.
void endWithFiller(std::string& text, int64_t& left) {
    text.append(static_cast<std::size_t>(left - 1), 'x');
    text.push_back('\n');
    left = 0;
}

void writeText(Output& out, int64_t size) {
    static const char* const words[12] = {"Bonjour", "chien", "le", "petit", "est", "la",
                                          "maison",  "avec",  "un", "et",    "de",  "soleil"};
    constexpr std::size_t longestLine = 12 * 8;
    Random random{2};
    int64_t left = size;
    std::string text;
    while (left > 0) {
        text.clear();
        while (text.size() < chunkSize && left > 0) {
            if (left < static_cast<int64_t>(longestLine + fillerLength)) {
                endWithFiller(text, left);
                break;
            }
            const std::size_t before = text.size();
            for (int i = 0; i < 12; ++i) {
                if (i > 0) text.push_back(' ');
                text.append(words[random.Next() % 12]);
            }
            text.push_back('\n');
            left -= static_cast<int64_t>(text.size() - before);
        }
        out.Write(text.data(), text.size());
    }
}

void writeDense(Output& out, int64_t size) {
    static const std::string unit = "Bonjour chien Bonjour chien Bonjour chien Bonjour chien\n";
    int64_t left = size;
    std::string text;
    while (left > 0) {
        text.clear();
        while (text.size() < chunkSize && left > 0) {
            if (left < static_cast<int64_t>(unit.size() + fillerLength)) {
                endWithFiller(text, left);
                break;
            }
            text.append(unit);
            left -= static_cast<int64_t>(unit.size());
        }
        out.Write(text.data(), text.size());
    }
}

std::string randomWord(Random& random, std::size_t length) {
    std::string word;
    for (std::size_t i = 0; i < length; ++i)
        word.push_back(static_cast<char>('a' + random.Next() % 26));
    return word;
}

void writeWords(Output& out, int64_t count) {
    Random random{3};
    std::set<std::string> seen;
    std::vector<std::string> words;
    while (static_cast<int64_t>(words.size()) < count) {
        std::string word;
        if (!words.empty() && random.Next() % 4 == 0) {
            // A longer word that starts with one already chosen.
            const std::string& base = words[random.Next() % words.size()];
            if (base.size() > 18) continue;
            const std::size_t grow = 2 + random.Next() % std::min<std::size_t>(7, 21 - base.size());
            word = base + randomWord(random, std::min<std::size_t>(grow, 20 - base.size()));
        } else {
            word = randomWord(random, 3 + random.Next() % 18);
        }
        if (seen.insert(word).second) words.push_back(word);
    }
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    std::string text;
    for (const auto& word : words)
        text += word + "\n";
    out.Write(text.data(), text.size());
}

std::vector<std::string> readLines(const char* name) {
    std::ifstream in(name);
    if (!in) fail(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

void writeWordText(Output& out, int64_t size, const char* wordsName) {
    const std::vector<std::string> words = readLines(wordsName);
    if (words.empty()) fail(wordsName);
    constexpr std::size_t longestLine = 12 * 21;
    Random random{4};
    int64_t left = size;
    std::string text;
    while (left > 0) {
        text.clear();
        while (text.size() < chunkSize && left > 0) {
            if (left < static_cast<int64_t>(longestLine + fillerLength + 20)) {
                // Dots: no word of letters can start in the filler.
                text.append(static_cast<std::size_t>(left - 1), '.');
                text.push_back('\n');
                left = 0;
                break;
            }
            const std::size_t before = text.size();
            for (int i = 0; i < 12; ++i) {
                if (i > 0) text.push_back(' ');
                if (random.Next() % 2 == 0)
                    text.append(words[random.Next() % words.size()]);
                else
                    text.append(randomWord(random, 3 + random.Next() % 18));
            }
            text.push_back('\n');
            left -= static_cast<int64_t>(text.size() - before);
        }
        out.Write(text.data(), text.size());
    }
}

void writeTable(Output& out, const char* wordsName) {
    std::string text;
    for (const auto& word : readLines(wordsName)) {
        std::string upper = word;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        text += word + "\t" + upper + "\n";
    }
    out.Write(text.data(), text.size());
}

void writeAdversarial(Output& out, int64_t count) {
    constexpr int64_t longest = 32000;
    std::string text;
    for (int64_t j = count - 1; j >= 1; --j) {
        const int64_t k = longest * j / (count - 1);
        text += std::string(static_cast<std::size_t>(k), 'a') + "b\tX\n";
    }
    text += "a\tA\n";
    out.Write(text.data(), text.size());
}

void writeSame(Output& out, int64_t size, char byte) {
    const std::string chunk(chunkSize, byte);
    for (int64_t left = size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<int64_t>(left, chunkSize));
        out.Write(chunk.data(), n);
        left -= static_cast<int64_t>(n);
    }
}

int64_t parseSize(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "make-workload: not a size: %s\n", text);
        std::exit(2);
    }
    return value;
}

int usage() {
    std::fprintf(stderr, "usage: make-workload random|text|dense BYTES OUTPUT\n"
                         "       make-workload sparse BYTES OUTPUT TEXT OFFSET...\n"
                         "       make-workload words|adversarial COUNT OUTPUT\n"
                         "       make-workload wordtext BYTES WORDS OUTPUT\n"
                         "       make-workload table WORDS OUTPUT\n"
                         "       make-workload same BYTES BYTE OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string kind = argv[1];
    if (kind == "table" && argc == 4) {
        Output out(argv[3]);
        writeTable(out, argv[2]);
        return 0;
    }
    const int64_t size = parseSize(argv[2]);
    if (kind == "wordtext" && argc == 5) {
        Output out(argv[4]);
        writeWordText(out, size, argv[3]);
        return 0;
    }
    if (kind == "same" && argc == 5 && std::strlen(argv[3]) == 1) {
        Output out(argv[4]);
        writeSame(out, size, argv[3][0]);
        return 0;
    }
    Output out(argv[3]);
    if (kind == "random" && argc == 4)
        writeRandom(out, size);
    else if (kind == "text" && argc == 4)
        writeText(out, size);
    else if (kind == "dense" && argc == 4)
        writeDense(out, size);
    else if (kind == "words" && argc == 4)
        writeWords(out, size);
    else if (kind == "adversarial" && argc == 4 && size >= 2)
        writeAdversarial(out, size);
    else if (kind == "sparse" && argc >= 6) {
        out.Truncate(size);
        const std::string text = argv[4];
        for (int i = 5; i < argc; ++i) {
            const int64_t offset = parseSize(argv[i]);
            if (offset + static_cast<int64_t>(text.size()) > size) {
                std::fprintf(stderr, "make-workload: offset past the end: %s\n", argv[i]);
                return 2;
            }
            out.WriteAt(text.data(), text.size(), offset);
        }
    } else
        return usage();
    return 0;
}
