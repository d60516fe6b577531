// The plain scan: a file measured with no shared state, its figures against a
// plain walk over the bytes, and the questions asked through the observer.
#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/scandatafile.h"
#include "platform/bytefile.h"
#include "state/appstate.h"
#include "support/tempdir.h"

namespace {

// Answers the record length from a list and keeps what it was told.
class ListObserver : public ScanObserver {
public:
    // With the default empty list the observer accepts no question at all: the first one throws.
    explicit ListObserver(std::vector<std::int32_t> lengths = {}) : m_lengths(std::move(lengths)) {}
    std::int32_t recordLength() override
    {
        // Running out of answers throws instead of repeating one, so a scan that keeps asking ends
        // as a failed test and not as an endless loop.
        if (m_next == m_lengths.size())
            throw std::runtime_error("no length left");
        events.push_back("asked");
        return m_lengths[m_next++];
    }
    void report(ScanEvent event) override { events.push_back(name(event)); }
    std::vector<std::string> events;

private:
    static std::string name(ScanEvent event)
    {
        switch (event) {
        case ScanEvent::NoLineEnd: return "no line end";
        case ScanEvent::LengthOutOfRange: return "out of range";
        case ScanEvent::WalkStarts: return "walk";
        case ScanEvent::RecordTooLong: return "too long";
        case ScanEvent::TooManyRecords: return "too many";
        }
        // Reached only for a value outside the cases above; it gives the event an empty name.
        return {};
    }
    std::vector<std::int32_t> m_lengths;
    std::size_t m_next = 0;
};

// Writes the bytes to a file, scans it and checks that the scan rewinds it. IN.DAT is written anew
// on each call, so one directory serves a whole series of cases.
FileLayout scan(const TempDir& dir, const std::string& bytes, const ScanChoice& choice, ScanObserver& observer)
{
    platform::ByteFile file;
    file.open(dir.write("IN.DAT", bytes));
    const FileLayout layout = ScanDataFile(file, choice, observer);
    EXPECT_EQ(file.position(), 0) << "the file is left at its start";
    return layout;
}

TEST(FileLayout, FixedFilesAndTheQuestionsTheyRaise)
{
    struct Case {
        const char* what;
        std::string bytes;
        RecordEnd chosenEnd;
        std::vector<std::int32_t> answers;
        std::int32_t recLen;
        RecordEnd recEnd;
        std::int64_t records;
        std::vector<std::string> events;
    };
    // Records are the file size divided by the length, rounded up. The first case has 12 bytes and
    // length 5: two whole records and a rest of 2 bytes make 3. Eight bytes give 3 records at
    // length 3 and 2 at length 4. Once a length had to be asked for, the result says RecordEnd::No
    // even if Yes was chosen, and the answers 0 and 2011 are each refused and asked again.
    const std::vector<Case> cases = {
        {"length from the first line end", "abc\r\nabc\r\nab", RecordEnd::Yes, {}, 5, RecordEnd::Yes, 3, {}},
        {"no line end: told, then asked", "abcdefgh", RecordEnd::Yes, {3}, 3, RecordEnd::No, 3,
         {"no line end", "asked"}},
        {"asked again outside the buffers", "abcdefgh", RecordEnd::Yes, {0, 2011, 4}, 4, RecordEnd::No, 2,
         {"no line end", "asked", "out of range", "asked", "out of range", "asked"}},
        {"no line end chosen: asked without a message", "ab\ncd\n", RecordEnd::No, {2}, 2, RecordEnd::No, 3,
         {"asked"}},
        {"empty file", "", RecordEnd::Yes, {1}, 1, RecordEnd::No, 0, {"no line end", "asked"}},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListObserver observer(c.answers);
        ScanChoice choice;
        choice.recEnd = c.chosenEnd;
        const FileLayout layout = scan(dir, c.bytes, choice, observer);
        EXPECT_EQ(layout.recLen, c.recLen);
        // In a fixed file one read covers exactly one record, and no width for made-fixed output
        // is set.
        EXPECT_EQ(layout.readWindow, c.recLen);
        EXPECT_EQ(layout.fixedWidth, 0);
        EXPECT_EQ(layout.recEnd, c.recEnd);
        EXPECT_EQ(layout.records, c.records);
        EXPECT_EQ(layout.fileSize, static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(observer.events, c.events);
    }
}

TEST(FileLayout, AnObserverThatEndsTheOpenEndsTheScan)
{
    const TempDir dir;
    ListObserver observer;
    platform::ByteFile file;
    file.open(dir.write("IN.DAT", "no line end"));
    // The bytes hold no line end, so the scan has to ask, and the observer's exception must pass
    // through ScanDataFile to the caller.
    EXPECT_THROW((void)ScanDataFile(file, {}, observer), std::runtime_error);
}

// The records of a variable file as a plain split at the delimiter gives them.
struct Walk {
    std::int64_t records = 0;
    std::size_t longest = 0;
    bool tooLong = false;
};

// Serves as the yardstick for the scan. For "ab;;c" split at ';' the lengths are 2, 0 and 1, which
// makes 3 records with a longest of 2. A delimiter at the very end adds no empty record after it.
Walk plainWalk(const std::string& bytes, char delimiter)
{
    Walk walk;
    for (std::size_t position = 0; position < bytes.size();) {
        const std::size_t hit = bytes.find(delimiter, position);
        // A delimiter counts only among the next RecBufSize bytes, so the longest record that can
        // be accepted has RecBufSize - 1 bytes.
        const bool delimited = hit != std::string::npos && hit - position < RecBufSize;
        const std::size_t length =
            delimited ? hit - position : std::min<std::size_t>(RecBufSize, bytes.size() - position);
        // Only a stretch of RecBufSize bytes without a delimiter gets here. The walk stops before
        // counting it, so neither records nor longest includes it.
        if (length > RecBufSize - 1) {
            walk.tooLong = true;
            break;
        }
        ++walk.records;
        walk.longest = std::max(walk.longest, length);
        // The extra 1 skips the delimiter. After a last record without one it moves past the end,
        // which ends the loop just as well.
        position += length + 1;
    }
    return walk;
}

TEST(FileLayout, RandomFilesGiveThePlainWalksRecordsAndLongest)
{
    // A fixed seed gives the same 80 files on each run, so the round number in a failure message
    // is enough to find the file again.
    constexpr unsigned seed = 1225;
    std::mt19937 random(seed);
    const TempDir dir;
    const char delimiters[] = {'\n', ';', '\r'};
    for (int round = 0; round < 80; ++round) {
        const char delimiter = delimiters[random() % std::size(delimiters)];
        std::string bytes;
        const std::size_t records = random() % 10;
        for (std::size_t r = 0; r < records; ++r) {
            // About one record in eight has 1990 to 2029 bytes, the others 0 to 29.
            const std::size_t length = random() % 8 == 0 ? 1990 + random() % 40 : random() % 30;
            // The filling may contain '\r', which is also one of the delimiters. Such a file
            // splits into more records than were made, so the expected count comes from plainWalk
            // and not from the variable records.
            for (std::size_t i = 0; i < length; ++i)
                bytes.push_back(static_cast<char>("ab \r"[random() % 4]));
            // The last record goes without its delimiter about half the time, so both kinds of
            // file end are covered.
            if (r + 1 < records || random() % 2 == 0)
                bytes.push_back(delimiter);
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
        const bool makeFix = random() % 2 == 0;
        ScanChoice choice{RecordForm::Variable, RecordEnd::No, static_cast<unsigned char>(delimiter), makeFix};
        ListObserver observer({1});
        const FileLayout layout = scan(dir, bytes, choice, observer);
        const Walk expected = plainWalk(bytes, delimiter);
        EXPECT_EQ(layout.records, expected.records);
        EXPECT_EQ(layout.longest, expected.longest);
        EXPECT_EQ(layout.tooLong, expected.tooLong);
        // Room for the longest record and one byte more, capped at the buffer: a longest of 29
        // needs at least 30.
        EXPECT_GE(layout.recLen, static_cast<std::int32_t>(std::min<std::size_t>(expected.longest + 1, RecBufSize)));
        EXPECT_LE(layout.recLen, RecBufSize);
        EXPECT_LE(layout.readWindow, RecBufSize);
        EXPECT_EQ(layout.numberedRecords(), expected.records);
        EXPECT_NE(std::find(observer.events.begin(), observer.events.end(), "walk"), observer.events.end());
        EXPECT_EQ(dir.read("IN.DAT"), bytes) << "the input is never changed";
    }
}

TEST(FileLayout, FixedRecordsMadeFixedKeepTheirLength)
{
    const TempDir dir;
    ListObserver observer;
    ScanChoice choice;
    choice.makeFix = true;
    const FileLayout layout = scan(dir, "abcd\r\nef\nghij\r\nk", choice, observer);
    EXPECT_EQ(layout.recLen, 6);
    EXPECT_EQ(layout.readWindow, 6);
    EXPECT_EQ(layout.fixedWidth, 0);
    // The first CR LF sets the length to 6, and the lone '\n' after "ef" ends nothing. The 16
    // bytes make two whole records and a rest of 4, counted as a third.
    EXPECT_EQ(layout.records, 3);
    EXPECT_EQ(observer.events, std::vector<std::string>{"walk"});
}

} // namespace
