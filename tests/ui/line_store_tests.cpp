// The log's line store on small limits, so a few hundred bytes cross its memory budget:
// every line, text or a run's event, reads back exactly, one by one, in a walk and in its
// byte count, across the move of older blocks to the temporary file; a replacement takes at
// most four bytes; the file has no name and goes with Clear; a temporary file that cannot be
// made or written, or whose disk would keep less than the output's reserve free, keeps the
// first lines, a marker that says how many are missing, and the newest lines.
#include "LineStore.h"
#include "ScratchWithRoom.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

// Appends known lines to a LineStore, keeps the text each must read back as in a vector beside it,
// and compares the two after spills, edits, failures and Clear. The store gets its temporary file
// from a factory given to its constructor: most tests hand it a FakeScratch, whose failures and
// free space they choose, and the others go through the real opening functions. expectRows is the
// common check, and editThenReadBack adds an edit and reads that jump between blocks. When lines
// were dropped, expectRows gets a list rebuilt around the marker from MarkerRow and LinesNotKept.
Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

// With lines of 9 bytes, three sealed blocks stay within these limits and a fourth crosses them,
// so two dozen lines reach the temporary file. The data rows below count on these numbers: a
// change here moves the rows that stand at the edge of the budget.
LineStore::Limits smallLimits() {
    LineStore::Limits limits;
    limits.blockBytes = 64;
    limits.memoryBytes = 256;
    limits.tailBytes = 160;
    return limits;
}

// A temporary file in memory that fails every write once it holds failAfter bytes, on a
// disk with the free space given.
class FakeScratch : public ScratchFile {
  public:
    // alive belongs to the test and must be declared before the store, since the destructor writes
    // to it too. It counts the fakes in existence, so zero after Clear proves that the store let
    // go of its file. Without disk the free space is reported as unknown.
    explicit FakeScratch(std::size_t failAfter, int* alive, std::optional<Room> disk = std::nullopt)
        : failAfter(failAfter), alive(alive), disk(disk) {
        ++*alive;
    }
    std::optional<Room> FreeSpace() const override {
        // The min below keeps the unsigned subtraction from wrapping round to a huge free space
        // once more is written than the disk had free.
        if (!disk) return std::nullopt;
        // Each byte written takes its room.
        return Room{disk->freeBytes - std::min<uint64_t>(disk->freeBytes, size), disk->totalBytes};
    }
    ~FakeScratch() override { --*alive; }
    bool Write(uint64_t offset, const char* bytes, std::size_t count) override {
        // A write that would cross the limit is refused whole: with failAfter 1000, 66 bytes at
        // offset 990 would end at 1056, so content and size stay as they were and the earlier
        // bytes still read back.
        if (offset + count > failAfter) {
            error = "could not be written (No space left on device)";
            return false;
        }
        if (content.size() < offset + count) content.resize(offset + count);
        std::memcpy(content.data() + offset, bytes, count);
        // The highest end reached, not the sum of the writes, so writing over an earlier part
        // takes no further room.
        size = std::max<uint64_t>(size, offset + count);
        return true;
    }
    bool Read(uint64_t offset, char* bytes, std::size_t count) override {
        // A read that goes past the written bytes fails as a whole and leaves the caller's buffer
        // untouched.
        if (offset + count > content.size()) return false;
        std::memcpy(bytes, content.data() + offset, count);
        return true;
    }

  private:
    std::size_t failAfter;
    int* alive;
    std::optional<Room> disk;
    std::string content;
};

constexpr uint64_t GiB = uint64_t{1} << 30;

// A run's log in every shape a store meets: replacements near and far apart, backwards (a
// second run without a Clear), of patterns past the ones with a tag of their own, with
// negative and 64-bit numbers, trace and aborted lines, the summary, the Trace button's line,
// and the user's lines of text between them.
struct StoredLine {
    bool isText;
    std::string text;
    LogEvent event;
    // An event's expected text comes from LogText, so these tests check that the store gives back
    // the same event, not how an event is worded.
    std::string Expected() const { return isText ? text : LogText(event); }
};

// Each round of 16 steps gives 21 lines, because steps 11, 12 and 13 add several, so 3000 lines
// take more than 142 rounds. offset carries over between steps and rounds: in the first round it
// climbs to 21 by step 8, and step 9 takes it to -99979. The result depends on count alone, so a
// failure can be repeated.
std::vector<StoredLine> mixedLog(std::size_t count) {
    std::vector<StoredLine> lines;
    int64_t offset = 0;
    for (std::size_t i = 0; lines.size() < count; ++i) {
        const auto event = [&lines](const LogEvent& e) { lines.push_back({false, {}, e}); };
        switch (i % 16) {
        case 3:
            event(LogEvent::BeforeRead(offset, offset + 1'000'000'000'000));
            break;
        case 5:
            event(LogEvent::AfterPass(offset, 12));
            break;
        case 7:
            lines.push_back({true, "typed " + std::to_string(i), {}});
            break;
        case 9:
            event(LogEvent::Replacement(offset -= 100'000, static_cast<int32_t>(i % 300)));
            break;
        case 10:
            event(LogEvent::Replacement(offset += int64_t{1} << 40, 246));
            break;
        case 11:
            // These three leave offset unchanged, so the next round goes on from where step 10 put
            // it. The distance from -5 to the largest int64_t does not fit a signed 64-bit number,
            // and the lines on both sides must still read back.
            event(LogEvent::Replacement(offset + 1, 247));
            event(LogEvent::Replacement(-5, -1));
            event(LogEvent::Replacement(std::numeric_limits<int64_t>::max(), 1));
            break;
        case 12:
            event(LogEvent::SummaryStart());
            event(LogEvent::SummaryHeading());
            event(LogEvent::SummaryCount(static_cast<int32_t>(i), int64_t{1} << 33));
            break;
        case 13:
            event(LogEvent::TraceSwitched());
            lines.push_back({true, "", {}});
            break;
        case 14:
            event(LogEvent::Aborted(offset, -3));
            break;
        default:
            event(LogEvent::Replacement(offset += static_cast<int64_t>(i % 70),
                                        static_cast<int32_t>(i % 3)));
            break;
        }
    }
    // The last step may have added more lines than were asked for. The cut gives exactly count,
    // even inside a group such as the summary's three lines.
    lines.resize(count);
    return lines;
}

void appendAll(LineStore& store, const std::vector<StoredLine>& lines,
               std::vector<std::string>& expected) {
    // Text and events go through different overloads of Append. expected grows by one for each
    // line, so when both start empty its index is also the store's row, as long as no line is
    // dropped.
    for (const StoredLine& line : lines) {
        if (line.isText)
            store.Append(std::string_view(line.text));
        else
            store.Append(line.event);
        expected.push_back(line.Expected());
    }
}

// Makes neighbouring lines differ, so that a row read from the wrong place shows up: index 27 with
// length 9 gives "7bbbbbbbb". Lines of equal length, from two bytes up, repeat only after 130
// indexes. A length of 0 gives an empty line, which has no first character to set.
std::string lineOf(std::size_t index, std::size_t length) {
    std::string line(length, static_cast<char>('a' + index % 26));
    if (length > 0) line[0] = static_cast<char>('0' + index % 10);
    return line;
}

// Every way of reading the rows gives exactly expected.
void expectRows(const LineStore& store, const std::vector<std::string>& expected) {
    // A failing check returns from this helper only, and the caller runs on. A test that must not
    // continue after a failure asks QTest::currentTestFailed().
    QCOMPARE(store.Count(), expected.size());
    uint64_t total = 0;
    for (std::size_t row = 0; row < expected.size(); ++row) {
        QVERIFY2(store.Line(row) == expected[row],
                 qPrintable(QString("row %1: '%2'").arg(row).arg(store.Line(row).c_str())));
        total += expected[row].size();
    }
    if (!store.Complete()) return; // ids and rows part at the marker; the window test walks it
    std::vector<std::string> walked;
    // Each view is copied into a string of its own, so the comparison does not depend on how long
    // a view stays valid.
    store.ForEach(0, store.Appended(), [&](std::string_view line) { walked.emplace_back(line); });
    QVERIFY(walked == expected);
    QCOMPARE(store.TextBytes(0, store.Appended()), total);
    // Ranges that start and end inside blocks.
    for (std::size_t first = 0; first < expected.size(); first += 7) {
        // Neighbouring ranges overlap, and the last ones are cut at the end of the log. With
        // 9-byte lines, six to a block, the starts 0, 7 and 14 fall on the first, second and third
        // line of their blocks, so the partial sums are tried at different places.
        const std::size_t last = std::min(expected.size(), first + 13);
        uint64_t bytes = 0;
        for (std::size_t i = first; i < last; ++i)
            bytes += expected[i].size();
        QCOMPARE(store.TextBytes(first, last), bytes);
    }
}

// Replaces row editedRow (none when negative) with edit, then reads every line back, in order
// and from the far ends in turn: through the block cache without mixing blocks.
void editThenReadBack(LineStore& store, std::vector<std::string>& expected, int editedRow,
                      const std::string& edit, bool spills) {
    if (editedRow >= 0) {
        expected[editedRow] = edit;
        store.Replace(editedRow, expected[editedRow]);
    }
    // Compares two booleans, so a store that spills too early fails here just as one that does not
    // spill at all.
    QCOMPARE(store.ScratchBytes() > 0, spills);
    QVERIFY(store.Complete());
    expectRows(store, expected);
    // Reads rows 0, n-1, 1, n-2 and so on, so in a log of many blocks successive reads come from
    // different blocks until the two ends meet. With an odd count the middle row is left to
    // expectRows.
    for (std::size_t i = 0; i < expected.size() / 2; ++i) {
        QVERIFY(store.Line(i) == expected[i]);
        QVERIFY(store.Line(expected.size() - 1 - i) == expected[expected.size() - 1 - i]);
    }
}

// The files of a folder that the process holds open: on POSIX its descriptors' targets; on
// Windows, where the store's file is open without sharing, the entries that refuse an opening.
int openFileDescriptorsIn(const QString& folder) {
    int count = 0;
#ifdef _WIN32
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::wstring wide = QDir::toNativeSeparators(dir.filePath(name)).toStdWString();
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) ++count;
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
#else
    for (const QFileInfo& entry : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
        if (entry.symLinkTarget().startsWith(folder)) ++count;
#endif
    return count;
}

} // namespace

class LineStoreTests : public QObject {
    Q_OBJECT

  private slots:
    void readsBackEveryLine_data();
    void readsBackEveryLine();
    void temporaryFileHasNoNameAndGoesWithClear();
    void nothingIsLeftWhenTheProgramIsKilled();
    void failingTemporaryFileKeepsTheFirstAndNewestLines_data();
    void failingTemporaryFileKeepsTheFirstAndNewestLines();
    void readsBackEveryEvent_data();
    void readsBackEveryEvent();
    void replacementLinesTakeAtMostFourBytes();
    void replacementsInBlocksAreStoredAsOneByOne_data();
    void replacementsInBlocksAreStoredAsOneByOne();
    void spillsOnlyWhileItsDiskKeepsTheReserve_data();
    void spillsOnlyWhileItsDiskKeepsTheReserve();
    void missingFolderGivesTheReasonTheMarkerShows();
};

void LineStoreTests::readsBackEveryLine_data() {
    // A column of this type needs the Q_DECLARE_METATYPE at the top, which must stay outside the
    // unnamed namespace.
    QTest::addColumn<std::vector<std::size_t>>("lengths");
    QTest::addColumn<int>("editedRow");
    QTest::addColumn<bool>("spills");
    // The budget is 256 bytes of blocks of 85: lines of 9 bytes with their tag and length
    // byte fill a block with 6, and the 24th seals a fourth block, which goes past the budget.
    QTest::newRow("within the budget") << std::vector<std::size_t>(10, 9) << -1 << false;
    QTest::newRow("up to the budget") << std::vector<std::size_t>(23, 9) << -1 << false;
    QTest::newRow("one line past it") << std::vector<std::size_t>(24, 9) << -1 << true;
    QTest::newRow("past the budget") << std::vector<std::size_t>(300, 9) << -1 << true;
    QTest::newRow("lines longer than a block")
        << std::vector<std::size_t>{5, 200, 3, 64, 0, 1000, 63, 65, 7, 300, 2} << -1 << true;
    // An empty line still takes room in its block, so 2000 of them pass the budget although their
    // text adds up to 0 bytes.
    QTest::newRow("empty lines") << std::vector<std::size_t>(2000, 0) << -1 << true;
    QTest::newRow("a spilled line edited") << std::vector<std::size_t>(300, 11) << 2 << true;
    QTest::newRow("a line in memory edited") << std::vector<std::size_t>(300, 11) << 298 << true;
}

void LineStoreTests::readsBackEveryLine() {
    QFETCH(std::vector<std::size_t>, lengths);
    QFETCH(int, editedRow);
    QFETCH(bool, spills);
    int alive = 0;
    LineStore store(smallLimits(),
                    [&](std::string&) { return std::make_unique<FakeScratch>(SIZE_MAX, &alive); });
    std::vector<std::string> expected;
    for (std::size_t length : lengths) {
        expected.push_back(lineOf(expected.size(), length));
        store.Append(expected.back());
    }
    // The new text has 30 bytes where the edited rows had 11, so the rows after it and the byte
    // counts must come out right although a line changed its length.
    editThenReadBack(store, expected, editedRow, "edited, and longer than it was", spills);
    // The checks above run in helpers, and a failure there does not end this slot by itself.
    if (QTest::currentTestFailed()) return;

    store.Clear();
    QCOMPARE(alive, 0);
    QCOMPARE(store.Count(), std::size_t{0});
    QCOMPARE(store.ScratchBytes(), uint64_t{0});
    // A row past the end reads as an empty line, here with no rows at all.
    QVERIFY(store.Line(0).empty());
    // Cleared, it fills again from nothing.
    store.Append("after");
    expectRows(store, {"after"});
}

void LineStoreTests::temporaryFileHasNoNameAndGoesWithClear() {
    QTemporaryDir folder;
    LineStore store(LineStore::Limits{}, [&folder](std::string& error) {
        return OpenScratchWithRoom(folder.path().toStdString(), error);
    });
    std::vector<std::string> expected;
    for (int i = 0; i < 1'000'000; ++i) {
        expected.push_back("at " + std::to_string(i * 37) + ": pattern 0 replaced");
        store.Append(expected.back());
    }
    QVERIFY2(store.ScratchBytes() > 0, "a million lines must go past the memory budget");
    QVERIFY(store.MemoryUsed() < (std::size_t{20} << 20));
    const auto entries = [&folder] {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
#ifndef _WIN32
    // Windows has no file without a name: there it is one the system deletes when it closes.
    QCOMPARE(entries(), QStringList{});
#endif
    QCOMPARE(openFileDescriptorsIn(folder.path()), 1);
    for (std::size_t row : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{250'000},
                            std::size_t{999'999}})
        QVERIFY(store.Line(row) == expected[row]);

    store.Clear();
    QCOMPARE(openFileDescriptorsIn(folder.path()), 0);
    QCOMPARE(entries(), QStringList{});
}

void LineStoreTests::nothingIsLeftWhenTheProgramIsKilled() {
#ifdef _WIN32
    QSKIP("fork and SIGKILL; on Windows the file is one the system deletes when it closes it");
#else
    QTemporaryDir folder;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        LineStore store(LineStore::Limits{}, [&folder](std::string& error) {
            return OpenScratchWithRoom(folder.path().toStdString(), error);
        });
        for (int i = 0; i < 1'000'000; ++i)
            store.Append("at 123456789: pattern 1 replaced");
        if (store.ScratchBytes() == 0) _exit(3);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), "the child did not spill its lines");
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{});
#endif
}

void LineStoreTests::failingTemporaryFileKeepsTheFirstAndNewestLines_data() {
    QTest::addColumn<int>("failAfter"); // bytes the file takes; -1: it cannot be made
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no temporary folder")
        << -1 << INT_MAX - 1
        << "the log's temporary file could not be created in /nowhere (No such file or directory)";
    QTest::newRow("full disk at once")
        << 0 << INT_MAX - 1
        << "the log's temporary file could not be written (No space left on device)";
    // Some blocks reach the file before the write that would cross byte 1000 fails, so the first
    // lines that are kept come partly from the file.
    QTest::newRow("full disk later")
        << 1000 << INT_MAX - 1
        << "the log's temporary file could not be written (No space left on device)";
    // The file takes everything here, and the row limit alone makes the store drop lines.
    QTest::newRow("more lines than a view can show")
        << INT_MAX << 900 << "the log holds at most 900 lines";
}

void LineStoreTests::failingTemporaryFileKeepsTheFirstAndNewestLines() {
    QFETCH(int, failAfter);
    QFETCH(int, maxRows);
    QFETCH(QString, reason);
    LineStore::Limits limits = smallLimits();
    limits.maxRows = static_cast<std::size_t>(maxRows);
    int alive = 0;
    LineStore store(limits, [&](std::string& error) -> std::unique_ptr<ScratchFile> {
        if (failAfter < 0) {
            // The factory gives only the end of the sentence. The store puts "the log's temporary
            // file " before it, as the reason in the data row shows.
            error = "could not be created in /nowhere (No such file or directory)";
            return nullptr;
        }
        return std::make_unique<FakeScratch>(static_cast<std::size_t>(failAfter), &alive);
    });
    std::vector<std::string> all;
    for (int i = 0; i < 5000; ++i) {
        all.push_back("line " + std::to_string(i));
        store.Append(all.back());
    }
    QVERIFY(!store.Complete());
    QCOMPARE(store.Appended(), uint64_t{5000});
    const std::size_t marker = store.MarkerRow();
    const uint64_t missing = store.LinesNotKept();
    QVERIFY(missing > 0);
    // The marker takes a row of its own, hence the 1. With maxRows at 900 the marker counts
    // towards the limit, so at least 4101 of the 5000 lines must be missing.
    QCOMPARE(store.Count(), static_cast<std::size_t>(all.size() - missing + 1));
    QVERIFY(store.Count() <= static_cast<std::size_t>(maxRows));
    std::vector<std::string> expected(all.begin(), all.begin() + marker);
    expected.push_back("--- " + std::to_string(missing) +
                       " lines not kept here: " + reason.toStdString() + " ---");
    // The first line after the marker is the one appended as number marker + missing, counted from
    // 0.
    expected.insert(expected.end(), all.begin() + marker + missing, all.end());
    expectRows(store, expected);
    // The newest lines are the ones kept after the marker, and the memory stays bounded.
    QVERIFY(store.Line(store.Count() - 1) == all.back());
    // The 5000 lines hold 43,890 bytes of text, so a store that kept them all in memory would not
    // pass.
    QVERIFY(store.MemoryUsed() < 16384);
    // The marker takes no edit; a line before it does.
    store.Replace(marker, "changed");
    QVERIFY(store.Line(marker) == expected[marker]);

    store.Clear();
    // Clear also ends the state in which lines are dropped, so the next log starts complete.
    QVERIFY(store.Complete());
    QCOMPARE(alive, 0);
}

void LineStoreTests::readsBackEveryEvent_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("editedRow");
    QTest::addColumn<bool>("spills");
    QTest::newRow("one block") << 4 << -1 << false;
    QTest::newRow("within the budget") << 40 << -1 << false;
    QTest::newRow("past the budget") << 3000 << -1 << true;
    // Row 9 is the first replacement that goes backwards, at offset -99979. A line of text takes
    // the place of an event there, and the events around it must keep their own offsets.
    QTest::newRow("a spilled event edited") << 3000 << 9 << true;
    QTest::newRow("an event in memory edited") << 3000 << 2990 << true;
}

void LineStoreTests::readsBackEveryEvent() {
    QFETCH(int, count);
    QFETCH(int, editedRow);
    QFETCH(bool, spills);
    int alive = 0;
    LineStore store(smallLimits(),
                    [&](std::string&) { return std::make_unique<FakeScratch>(SIZE_MAX, &alive); });
    std::vector<std::string> expected;
    appendAll(store, mixedLog(static_cast<std::size_t>(count)), expected);
    editThenReadBack(store, expected, editedRow, "an edited event", spills);
    if (QTest::currentTestFailed()) return;
    // The longest line is found among events too.
    std::size_t longest = 0;
    for (std::size_t i = 1; i < expected.size(); ++i)
        if (expected[i].size() > expected[longest].size()) longest = i;
    // Compares lengths, not rows, because several lines may share the greatest length and the
    // store may name a different one of them.
    QCOMPARE(store.Line(store.LongestLine()).size(), expected[longest].size());
}

void LineStoreTests::replacementLinesTakeAtMostFourBytes() {
    // Every sealed block goes to the file at once; replacements up to 1 MiB apart.
    LineStore::Limits limits;
    limits.memoryBytes = 0;
    limits.blockBytes = 4096;
    int alive = 0;
    LineStore store(limits,
                    [&](std::string&) { return std::make_unique<FakeScratch>(SIZE_MAX, &alive); });
    const uint64_t lines = 200'000;
    std::vector<std::string> expected;
    int64_t offset = 0;
    for (uint64_t i = 0; i < lines; ++i) {
        // Every 1000th step is 1,048,575 bytes, one short of 1 MiB, and the others are 6 to 14
        // bytes. Both kinds must read back with the right offset.
        offset += i % 1000 == 0 ? (int64_t{1} << 20) - 1 : static_cast<int64_t>(6 + i % 9);
        const LogEvent event = LogEvent::Replacement(offset, static_cast<int32_t>(i % 2));
        store.Append(event);
        expected.push_back(LogText(event));
    }
    QVERIFY(store.Complete());
    // The bound is on the whole file: at most 800,000 bytes for the 200,000 lines.
    QVERIFY2(store.ScratchBytes() <= 4 * lines,
             qPrintable(QString("%1 bytes for %2 lines").arg(store.ScratchBytes()).arg(lines)));
    expectRows(store, expected);
}

void LineStoreTests::replacementsInBlocksAreStoredAsOneByOne_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("failAfter"); // bytes the temporary file takes
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<bool>("mixed"); // other lines around the replacements
    QTest::newRow("blocks of 1") << 1 << INT_MAX << INT_MAX - 1 << true;
    QTest::newRow("blocks of 5") << 5 << INT_MAX << INT_MAX - 1 << true;
    QTest::newRow("blocks of 256") << 256 << INT_MAX << INT_MAX - 1 << true;
    QTest::newRow("blocks of 4096") << 4096 << INT_MAX << INT_MAX - 1 << true;
    QTest::newRow("replacements alone") << 256 << INT_MAX << INT_MAX - 1 << false;
    QTest::newRow("the temporary file full inside a block") << 256 << 20000 << INT_MAX - 1 << true;
    QTest::newRow("the row limit inside a block") << 256 << INT_MAX << 7000 << true;
}

// The engine hands the window's store its replacements in blocks: each block crosses sealed
// blocks, groups of lines, patterns without a tag of their own, the move to the temporary
// file and the points where lines stop being all kept, and must leave the store as appending
// each line alone does.
void LineStoreTests::replacementsInBlocksAreStoredAsOneByOne() {
    QFETCH(int, block);
    QFETCH(int, failAfter);
    QFETCH(int, maxRows);
    QFETCH(bool, mixed);
    // Blocks of hundreds of lines, a few of them in memory.
    LineStore::Limits limits;
    limits.blockBytes = 1024;
    limits.memoryBytes = 4096;
    limits.tailBytes = 2048;
    limits.maxRows = static_cast<std::size_t>(maxRows);
    int alive = 0;
    const auto scratch = [&](std::string&) {
        return std::make_unique<FakeScratch>(static_cast<std::size_t>(failAfter), &alive);
    };
    LineStore oneByOne(limits, scratch);
    LineStore inBlocks(limits, scratch);
    // A mixed log around a long dense stretch, as a run with its summary gives.
    const std::size_t denseFirst = mixed ? 2000 : 0, denseLines = 20000;
    std::vector<StoredLine> lines = mixedLog(denseFirst);
    int64_t offset = 0;
    for (std::size_t i = 0; i < denseLines; ++i) {
        offset += i % 500 == 0 ? int64_t{1} << 33 : static_cast<int64_t>(3 + i % 11);
        const int32_t pattern = i % 13 == 0 ? 250 : i % 7 == 0 ? 200 : static_cast<int32_t>(i % 2);
        lines.push_back({false, {}, LogEvent::Replacement(offset, pattern)});
    }
    const std::vector<StoredLine> after = mixedLog(mixed ? 1000 : 0);
    lines.insert(lines.end(), after.begin(), after.end());

    std::vector<std::string> unused;
    appendAll(oneByOne, lines, unused);
    std::vector<LogReplacement> held;
    const auto handOver = [&] {
        inBlocks.AppendReplacements(held.data(), held.size());
        held.clear();
    };
    for (const StoredLine& line : lines) {
        if (!line.isText && line.event.kind == LogEvent::Kind::Replacement) {
            held.push_back({line.event.position, 0, line.event.pattern});
            if (held.size() == static_cast<std::size_t>(block)) handOver();
            continue;
        }
        handOver();
        if (line.isText)
            inBlocks.Append(std::string_view(line.text));
        else
            inBlocks.Append(line.event);
    }
    handOver();

    QCOMPARE(inBlocks.Appended(), oneByOne.Appended());
    QCOMPARE(inBlocks.Complete(), oneByOne.Complete());
    QCOMPARE(inBlocks.Complete(), failAfter == INT_MAX && maxRows == INT_MAX - 1);
    if (!inBlocks.Complete())
        QVERIFY(inBlocks.MarkerRow() > denseFirst &&
                inBlocks.MarkerRow() < denseFirst + denseLines);
    QCOMPARE(inBlocks.MarkerRow(), oneByOne.MarkerRow());
    QCOMPARE(inBlocks.LinesNotKept(), oneByOne.LinesNotKept());
    QCOMPARE(inBlocks.LongestLine(), oneByOne.LongestLine());
    QCOMPARE(inBlocks.ScratchBytes(), oneByOne.ScratchBytes());
    QCOMPARE(inBlocks.MemoryUsed(), oneByOne.MemoryUsed());
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < oneByOne.Count(); ++row)
        rows.push_back(oneByOne.Line(row));
    expectRows(inBlocks, rows);
}

void LineStoreTests::spillsOnlyWhileItsDiskKeepsTheReserve_data() {
    QTest::addColumn<bool>("known");
    QTest::addColumn<qulonglong>("freeBytes");
    QTest::addColumn<qulonglong>("diskBytes");
    QTest::addColumn<qlonglong>("inputBytes");
    QTest::addColumn<bool>("keepsAll");
    QTest::newRow("free space unknown")
        << false << qulonglong(0ull) << qulonglong(0ull) << 0ll << true;
    QTest::newRow("plenty free") << true << qulonglong(8 * GiB) << qulonglong(16 * GiB) << 0ll
                                 << true;
    // The reserve is 1 GiB here, so the file may take only the 4096 bytes above it. The next row
    // has the same reserve and nothing above it, so the first block is already refused.
    QTest::newRow("1 GiB and a block free")
        << true << qulonglong(GiB + 4096) << qulonglong(4 * GiB) << 0ll << true;
    QTest::newRow("just 1 GiB free")
        << true << qulonglong(GiB) << qulonglong(4 * GiB) << 0ll << false;
    QTest::newRow("nearly a tenth of the disk free")
        << true << qulonglong(10 * GiB - 1) << qulonglong(100 * GiB) << 0ll << false;
    QTest::newRow("a tenth of the disk and a block free")
        << true << qulonglong(10 * GiB + 4096) << qulonglong(100 * GiB) << 0ll << true;
    // The input still to be read sets the reserve in this pair: 4 GiB is more than the 3 GiB free,
    // while 2 GiB leaves 1 GiB for the log.
    QTest::newRow("not room for the rest of the output")
        << true << qulonglong(3 * GiB) << qulonglong(4 * GiB) << qlonglong(4 * GiB) << false;
    QTest::newRow("room for the rest of the output")
        << true << qulonglong(3 * GiB) << qulonglong(4 * GiB) << qlonglong(2 * GiB) << true;
}

// The injected free space shrinks by what the file takes; the output's share is what the run
// has still to read.
void LineStoreTests::spillsOnlyWhileItsDiskKeepsTheReserve() {
    QFETCH(bool, known);
    QFETCH(qulonglong, freeBytes);
    QFETCH(qulonglong, diskBytes);
    QFETCH(qlonglong, inputBytes);
    QFETCH(bool, keepsAll);
    // The reserve is the largest of 1 GiB, a tenth of the disk and the input still to be read. A
    // tenth of 4 GiB is below 1 GiB, so 1 GiB holds; on 100 GiB the tenth gives 10 GiB, until 11
    // GiB of input outweighs it.
    QCOMPARE(LineStore::SpillReserve(4 * GiB, 0), GiB);
    QCOMPARE(LineStore::SpillReserve(100 * GiB, 3 * GiB), 10 * GiB);
    QCOMPARE(LineStore::SpillReserve(100 * GiB, 11 * GiB), 11 * GiB);

    int alive = 0;
    const std::optional<ScratchFile::Room> disk =
        known ? std::optional<ScratchFile::Room>(ScratchFile::Room{freeBytes, diskBytes})
              : std::nullopt;
    LineStore store(smallLimits(), [&](std::string&) {
        return std::make_unique<FakeScratch>(SIZE_MAX, &alive, disk);
    });
    // Comes before the first line, so the reserve is already known when the first block is due to
    // be spilled.
    store.ExpectInput(inputBytes);
    std::vector<std::string> all;
    for (int i = 0; i < 500; ++i) {
        store.Append(LogEvent::Replacement(i * 7, 0));
        all.push_back(LogText(LogEvent::Replacement(i * 7, 0)));
    }
    store.Append(LogEvent::SummaryStart());
    // The start of the summary reads as a single space. Being the newest line, it must survive
    // even when lines before it are dropped.
    all.push_back(" ");
    QCOMPARE(store.Complete(), keepsAll);
    if (keepsAll) {
        QVERIFY(store.ScratchBytes() > 0);
        expectRows(store, all);
        return;
    }
    // The room is checked before writing, so a refusal leaves nothing in the file, not even a
    // first block.
    QCOMPARE(store.ScratchBytes(), uint64_t{0});
    const std::size_t marker = store.MarkerRow();
    const uint64_t missing = store.LinesNotKept();
    std::vector<std::string> expected(all.begin(), all.begin() + marker);
    expected.push_back("--- " + std::to_string(missing) +
                       " lines not kept here: the log's temporary file would leave too little "
                       "free space on its disk ---");
    expected.insert(expected.end(), all.begin() + marker + missing, all.end());
    expectRows(store, expected);
    QVERIFY(store.Line(store.Count() - 1) == " ");
}

// Uses the real OpenScratchFile, so the marker has to show the system's own reason and the
// folder's path. The final check makes sure that the failed attempt did not create the folder.
void LineStoreTests::missingFolderGivesTheReasonTheMarkerShows() {
    QTemporaryDir folder;
    const std::string missing = folder.filePath("missing").toStdString();
    LineStore store(smallLimits(),
                    [&](std::string& error) { return OpenScratchFile(missing, error); });
    for (int i = 0; i < 1000; ++i)
        store.Append("line " + std::to_string(i));
    QVERIFY(!store.Complete());
    QCOMPARE(QString::fromStdString(store.Line(store.MarkerRow())),
             QString("--- %1 lines not kept here: the log's temporary file could not be created "
                     "in %2 (No such file or directory) ---")
                 .arg(store.LinesNotKept())
                 .arg(QString::fromStdString(missing)));
    QVERIFY(!QFileInfo::exists(folder.filePath("missing")));
}

// Runs without an application object, as nothing here needs an event loop or a window.
QTEST_APPLESS_MAIN(LineStoreTests)
#include "line_store_tests.moc"
