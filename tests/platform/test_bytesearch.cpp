// The delimiter masks of every search level, and the record walker against a
// plain model of the walk, on random small buffers.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bytesearch.h"

namespace {

using platform::RecordWalker;
using platform::SearchLevel;
using platform::WalkedRecord;
using platform::WalkSettings;

// Several tests add a small number to this, so that they draw different sequences; the traces
// print the sum to repeat a run.
constexpr unsigned Seed = 20261224;

// Levels this processor cannot run are left out without a word, so a pass speaks only for the
// levels that ran. The list is not empty as long as Plain runs, which TheBestLevelRunsHere checks.
std::vector<SearchLevel> levelsThatRun()
{
    std::vector<SearchLevel> levels;
    for (const SearchLevel level : {SearchLevel::Plain, SearchLevel::Sse2, SearchLevel::Avx2})
        if (platform::searchLevelRuns(level))
            levels.push_back(level);
    return levels;
}

const char* levelName(SearchLevel level)
{
    switch (level) {
    case SearchLevel::Plain:
        return "plain";
    case SearchLevel::Sse2:
        return "SSE2";
    case SearchLevel::Avx2:
        return "AVX2";
    }
    // Reached only by a value outside the three levels. With no default label, compilers can warn
    // when a new level is missing from the switch.
    return "?";
}

TEST(ByteSearch, EveryLevelGivesThePlainMasks)
{
    std::mt19937 random(Seed);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << Seed << " round " << round);
        // From 1 to 9 words, so odd and even counts both occur and a level that takes several
        // words at once has to deal with a rest.
        const std::size_t words = 1 + random() % 9;
        // Few byte values, so that every mask has bits, and the extremes.
        std::vector<unsigned char> bytes(words * platform::MaskWordSize);
        // One to four neighbouring values. From 0xFE they wrap to 0xFF, 0x00 and 0x01, which mixes
        // both ends of the byte range; with a spread of 1 every byte matches and the masks are
        // full.
        const unsigned spread = 1 + random() % 4;
        const auto base = static_cast<unsigned char>(random() % 2 == 0 ? 0xFE : 0x0A);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(base + random() % spread);
        const auto wanted = static_cast<unsigned char>(base + random() % spread);
        std::vector<std::uint64_t> plain(words);
        // The plain masks are first checked word by word against partialWordMask, and only then do
        // they serve as the measure for the other levels.
        platform::delimiterMasks(SearchLevel::Plain, bytes.data(), words, wanted, plain.data());
        for (std::size_t w = 0; w < words; ++w)
            EXPECT_EQ(plain[w], platform::partialWordMask(bytes.data() + 64 * w, 64, wanted));
        for (const SearchLevel level : levelsThatRun()) {
            SCOPED_TRACE(levelName(level));
            std::vector<std::uint64_t> masks(words);
            platform::delimiterMasks(level, bytes.data(), words, wanted, masks.data());
            EXPECT_EQ(masks, plain);
        }
    }
}

TEST(ByteSearch, EveryLevelFindsThePlainPositions)
{
    std::mt19937 random(Seed + 3);
    for (int round = 0; round < 300; ++round) {
        const std::size_t size = random() % 400;
        // A zeroed word follows the data, so that reading up to a word past it stays inside the
        // vector.
        std::vector<unsigned char> bytes(size + platform::MaskWordSize, 0);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(';' + random() % 3);
        // from lies inside the data and to anywhere from there to its end, so empty ranges occur.
        // With size 10 and from 4, to is 4 to 10. An empty buffer gives 0 for both and avoids a
        // remainder by zero.
        const std::size_t from = size > 0 ? random() % size : 0;
        const std::size_t to = from + (size > from ? random() % (size - from + 1) : 0);
        // Sometimes only the bytes up to the end can be read, sometimes a word more.
        const std::size_t readable = random() % 2 == 0 ? to : size + platform::MaskWordSize;
        SCOPED_TRACE(testing::Message() << "seed " << Seed + 3 << " round " << round << " from " << from << " to "
                                        << to << " readable " << readable);
        std::vector<std::uint32_t> expected;
        for (std::size_t i = from; i < to; ++i)
            if (bytes[i] == ';')
                expected.push_back(static_cast<std::uint32_t>(i));
        for (const SearchLevel level : levelsThatRun()) {
            SCOPED_TRACE(levelName(level));
            // Room for every byte of the range plus a word more, cut afterwards to the count
            // returned. Matches from to onwards must not be in that count, although the data there
            // often holds semicolons.
            std::vector<std::uint32_t> found(to - from + platform::MaskWordSize);
            const std::size_t count = platform::findAll(level, bytes.data(), from, to, readable, ';', found.data());
            found.resize(count);
            EXPECT_EQ(found, expected);
        }
    }
}

TEST(ByteSearch, WidthsWidenToTheGapsBetweenFieldEnds)
{
    std::mt19937 random(Seed + 4);
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = random() % 30;
        // The -1 becomes the largest 32-bit value, and unsigned arithmetic wraps it back: a first
        // field ending at 5 has a gap of 5 - (-1) = 6, its five bytes and the delimiter.
        std::vector<std::uint32_t> ends{static_cast<std::uint32_t>(-1)};  // a field end before the record
        for (std::size_t i = 0; i < count; ++i)
            ends.push_back(ends.back() + 1 + random() % 2000 % (random() % 3 == 0 ? 2000 : 9));
        // Eight widths more than there are gaps, to show writes beyond the count. They start at 0
        // to 11, close to the short gaps, so sometimes the old width is the larger and must stay.
        std::vector<std::int16_t> widths(count + 8);
        for (std::int16_t& w : widths)
            w = static_cast<std::int16_t>(random() % 12);
        std::vector<std::int16_t> expected = widths;
        for (std::size_t i = 0; i < count; ++i)
            expected[i] = std::max(expected[i], static_cast<std::int16_t>(ends[i + 1] - ends[i]));
        SCOPED_TRACE(testing::Message() << "seed " << Seed + 4 << " round " << round);
        platform::widenToGaps(ends.data(), count, widths.data());
        EXPECT_EQ(widths, expected) << "and nothing after the last gap changes";
    }
}

TEST(ByteSearch, TheBestLevelRunsHere)
{
    EXPECT_TRUE(platform::searchLevelRuns(platform::bestSearchLevel()));
    EXPECT_TRUE(platform::searchLevelRuns(SearchLevel::Plain));
}

// A record as plain data with its own copy of the bytes, delimiter not included. The defaulted
// comparison lets whole walks be compared as vectors.
struct ModelRecord {
    std::int64_t offset = 0;
    std::string bytes;
    bool delimited = false;
    friend bool operator==(const ModelRecord&, const ModelRecord&) = default;
};

// Lets a failed comparison print its records readably; PrintToString quotes the bytes and escapes
// the unprintable ones.
std::ostream& operator<<(std::ostream& out, const ModelRecord& r)
{
    return out << "{" << r.offset << ", " << testing::PrintToString(r.bytes) << ", " << r.delimited << "}";
}

// The walk, one byte at a time: a record ends at the first delimiter whose
// last byte lies within the window from the record's start; without one it is
// the window, or what is left.
std::vector<ModelRecord> modelWalk(const std::string& bytes, std::size_t start, const WalkSettings& settings)
{
    const auto ends = [&](std::size_t p, std::size_t recordStart) {
        const auto b = static_cast<unsigned char>(bytes[p]);
        // The CR must belong to the same record. With "a\r\n" and a window of 2, the first record
        // is "a\r" without a delimiter, and the LF then starts a record and ends nothing. The read
        // table plays no part in this mode.
        if (settings.crLf)
            return b == 0x0A && p > recordStart && bytes[p - 1] == '\r';
        return (settings.readAs ? (*settings.readAs)[b] : b) == settings.delimiter;
    };
    std::vector<ModelRecord> records;
    std::size_t pos = start;
    while (pos < bytes.size()) {
        // The delimiter counts towards the window. With "ab\n" and a window of 2 the record "ab"
        // is cut undelimited, and the LF that follows makes an empty delimited record.
        const std::size_t bound = std::min(bytes.size(), pos + settings.window);
        std::size_t p = pos;
        while (p < bound && !ends(p, pos))
            ++p;
        ModelRecord record{static_cast<std::int64_t>(pos), {}, p < bound};
        const std::size_t delimiterLength = settings.crLf ? 2 : 1;
        // p is the last byte of the delimiter, so its whole length comes off: "a\r\n" from 0 has p
        // = 2, and 2 + 1 - 2 - 0 = 1.
        const std::size_t length = record.delimited ? p + 1 - delimiterLength - pos : bound - pos;
        record.bytes = bytes.substr(pos, length);
        records.push_back(record);
        // Each turn moves on by at least one byte, because an undelimited record is not empty
        // while the window is at least 1. Without that the walk would not end.
        pos += length + (record.delimited ? delimiterLength : 0);
    }
    return records;
}

// The bytes as a source that gives at most chunk bytes per read, as a pipe
// or a file read in parts would; available bytes stand for a file that
// has shrunk.
RecordWalker::Source stringSource(const std::string& bytes, std::size_t available, std::size_t chunk)
{
    // The text is captured by reference, so the string must outlive the walker that holds this
    // source; the two limits are copied.
    return [&bytes, available, chunk](std::int64_t offset, unsigned char* out, std::size_t count) {
        const auto at = static_cast<std::size_t>(offset);
        // Zero bytes tell the walker that nothing more comes. The type is spelled out because both
        // returns of the lambda must have the same one.
        if (at >= available)
            return std::size_t{0};
        const std::size_t n = std::min({count, available - at, chunk});
        std::copy_n(bytes.data() + at, n, out);
        return n;
    };
}

std::vector<ModelRecord> walkAll(RecordWalker& walker)
{
    std::vector<ModelRecord> records;
    // The same r is filled again for each record, so its bytes are copied into a string before the
    // next call.
    for (WalkedRecord r; walker.next(r);)
        records.push_back({r.offset, std::string(r.bytes.begin(), r.bytes.end()), r.delimited});
    return records;
}

// Random bytes drawn mostly from a few values, among them the delimiters.
std::string randomBytes(std::mt19937& random, std::size_t size, const std::string& alphabet)
{
    std::string bytes(size, '\0');
    // A character that stands twice in the alphabet is drawn twice as often, which the callers use
    // to set how dense the delimiters are.
    for (char& b : bytes)
        b = alphabet[random() % alphabet.size()];
    return bytes;
}

// A kind of content together with the way to split it; the first member only labels the trace.
struct Shape {
    const char* what;
    std::string alphabet;
    unsigned char delimiter;
    bool crLf;
};

// The doubled semicolon makes empty records frequent. The zero-byte alphabet gives its length,
// since it would otherwise end before the zero. In the last shape the delimiter never occurs, so
// the window alone cuts the records.
const Shape Shapes[] = {
    {"LF", "ab\n", 0x0A, false},
    {"CR LF lines walked by LF", "ab\r\n", 0x0A, false},
    {"CR LF pairs", "a\r\n", 0x0A, true},
    {"CR alone", "abc\r", 0x0D, false},
    {"semicolons", "xy;;z", ';', false},
    {"zero bytes", std::string("ab\0", 3), 0x00, false},
    {"0xFF", "a\xFF", 0xFF, false},
    {"no delimiter at all", "abcdef", '\n', false},
};

TEST(RecordWalker, RecordsAreThoseOfThePlainWalkAndJoinedGiveTheBytes)
{
    std::mt19937 random(Seed);
    for (int round = 0; round < 400; ++round) {
        const Shape& shape = Shapes[random() % std::size(Shapes)];
        WalkSettings settings;
        settings.delimiter = shape.delimiter;
        settings.crLf = shape.crLf;
        // Small windows and buffers put record ends on every edge.
        const std::size_t windows[] = {1, 2, 3, 7, 64, 65, 200, 2010};
        settings.window = windows[random() % std::size(windows)];
        // Buffers of 64 to 320 bytes against windows of up to 2010, so a record may be longer than
        // the buffer asked for.
        settings.buffer = 64 * (1 + random() % 5);
        const std::size_t size = random() % 5 == 0 ? random() % 6000 : random() % 400;
        const std::string bytes = randomBytes(random, size, shape.alphabet);
        // In a quarter of the rounds the walk starts anywhere, also in the middle of a record or
        // between a CR and its LF.
        const std::size_t start = size > 0 && random() % 4 == 0 ? random() % size : 0;
        // A third of the rounds give short reads of 1 to 100 bytes. Otherwise a read may deliver
        // all it is asked for; the + 1 keeps the limit above zero for empty input.
        const std::size_t chunk = random() % 3 == 0 ? 1 + random() % 100 : bytes.size() + 1;
        SCOPED_TRACE(testing::Message() << "seed " << Seed << " round " << round << " " << shape.what << " window "
                                        << settings.window << " buffer " << settings.buffer << " size " << size
                                        << " start " << start << " chunk " << chunk);
        const std::string before = bytes;
        const std::vector<ModelRecord> expected = modelWalk(bytes, start, settings);
        for (const SearchLevel level : levelsThatRun()) {
            SCOPED_TRACE(levelName(level));
            settings.level = level;
            RecordWalker walker(stringSource(bytes, bytes.size(), chunk), static_cast<std::int64_t>(start),
                                static_cast<std::int64_t>(bytes.size()), settings);
            const std::vector<ModelRecord> got = walkAll(walker);
            ASSERT_EQ(got, expected);
            // Putting the delimiters back must give the input from start onwards, which shows that
            // no byte is lost or given twice.
            std::string joined;
            for (const ModelRecord& r : got)
                joined += r.bytes + (r.delimited ? (shape.crLf ? std::string("\r\n") : std::string(1, static_cast<char>(shape.delimiter))) : std::string());
            EXPECT_EQ(joined, bytes.substr(start));
            EXPECT_EQ(walker.position(), static_cast<std::int64_t>(bytes.size()));
            EXPECT_FALSE(walker.endedEarly());
        }
        EXPECT_EQ(bytes, before);
    }
}

// The figures of measure, from the records of the plain walk.
platform::WalkFigures modelFigures(const std::vector<ModelRecord>& records, std::size_t allowed, bool dropCr)
{
    platform::WalkFigures f;
    for (const ModelRecord& r : records) {
        const std::size_t length = r.bytes.size();
        if (length > allowed) {
            f.tooLong = true;
            break;
        }
        ++f.records;
        f.longest = std::max(f.longest, length);
        f.longestDelimited = std::max(f.longestDelimited, length + (r.delimited ? 1 : 0));
        // Only a delimited record loses its CR. "ab\r\n" split by LF has length 3, 4 with its
        // delimiter and 2 without the CR; a record cut by the window keeps a CR at its end.
        const bool cr = dropCr && r.delimited && length > 0 && r.bytes.back() == '\r';
        f.longestWithoutCr = std::max(f.longestWithoutCr, length - (cr ? 1 : 0));
    }
    return f;
}

// Compared one by one, so that a failure names the figure that is off.
void expectFigures(const platform::WalkFigures& got, const platform::WalkFigures& expected)
{
    EXPECT_EQ(got.records, expected.records);
    EXPECT_EQ(got.longest, expected.longest);
    EXPECT_EQ(got.longestDelimited, expected.longestDelimited);
    EXPECT_EQ(got.longestWithoutCr, expected.longestWithoutCr);
    EXPECT_EQ(got.tooLong, expected.tooLong);
}

TEST(RecordWalker, CallbackWalkAndMeasureAgreeWithThePlainWalk)
{
    std::mt19937 random(Seed + 2);
    for (int round = 0; round < 400; ++round) {
        const Shape& shape = Shapes[random() % std::size(Shapes)];
        WalkSettings settings;
        settings.delimiter = shape.delimiter;
        settings.crLf = shape.crLf;
        const std::size_t windows[] = {1, 5, 64, 65, 130, 300, 2010};
        settings.window = windows[random() % std::size(windows)];
        settings.buffer = 64 * (1 + random() % 8);
        // Long records too, so that the measure goes a word at a time.
        const std::string alphabet = shape.alphabet + std::string(random() % 60, 'q');
        // Up to 59 extra letters thin out the delimiters: in an alphabet of 3 + 59 characters a
        // given one comes up about once in 62 bytes.
        const std::string bytes = randomBytes(random, random() % 3000, alphabet);
        // With window - 1 a record that fills the window is too long, and with the window itself
        // none can be. A window of 1 gives 0, which allows only empty records.
        const std::size_t allowedChoices[] = {settings.window - 1, settings.window, 70, 2009, 10};
        const std::size_t allowed = allowedChoices[random() % std::size(allowedChoices)];
        const bool dropCr = random() % 2 == 0;
        const std::size_t stopAfter = random() % 40;
        SCOPED_TRACE(testing::Message() << "seed " << Seed + 2 << " round " << round << " " << shape.what
                                        << " window " << settings.window << " buffer " << settings.buffer << " size "
                                        << bytes.size() << " allowed " << allowed << " stop after " << stopAfter);
        const std::vector<ModelRecord> expected = modelWalk(bytes, 0, settings);
        for (const SearchLevel level : levelsThatRun()) {
            SCOPED_TRACE(levelName(level));
            settings.level = level;
            const auto size = static_cast<std::int64_t>(bytes.size());
            RecordWalker all(stringSource(bytes, bytes.size(), bytes.size()), 0, size, settings);
            std::vector<ModelRecord> got;
            all.forEach([&](const WalkedRecord& r) {
                got.push_back({r.offset, std::string(r.bytes.begin(), r.bytes.end()), r.delimited});
                // Returning true asks for the next record, so this walk runs to the end.
                return true;
            });
            ASSERT_EQ(got, expected);

            // Stopping keeps the place: next() goes on with the record after.
            RecordWalker stopped(stringSource(bytes, bytes.size(), bytes.size()), 0, size, settings);
            std::size_t seen = 0;
            // The callback refuses at record number stopAfter, which still counts as taken. With
            // stopAfter 0 it refuses at the first record, having already seen it, hence the
            // minimum of 1 below; the number of records is the upper limit.
            stopped.forEach([&](const WalkedRecord&) { return ++seen < stopAfter; });
            const std::size_t taken = std::min(std::max<std::size_t>(stopAfter, 1), expected.size());
            EXPECT_EQ(seen, taken);
            // The rest must begin with the record right after the one that stopped the walk,
            // neither repeating that one nor leaving one out.
            EXPECT_EQ(walkAll(stopped), std::vector<ModelRecord>(expected.begin() + static_cast<std::ptrdiff_t>(taken),
                                                                 expected.end()));

            // A fresh walker, because the two above have already moved through the bytes.
            RecordWalker measured(stringSource(bytes, bytes.size(), bytes.size()), 0, size, settings);
            expectFigures(measured.measure(allowed, dropCr), modelFigures(expected, allowed, dropCr));
        }
    }
}

TEST(RecordWalker, SkippingGivesTheRecordsAfterTheSkippedOnes)
{
    std::mt19937 random(Seed + 1);
    for (int round = 0; round < 200; ++round) {
        // The delimiter stays at its default; the model reads the same settings, so both split
        // alike.
        WalkSettings settings;
        settings.window = 1 + random() % 100;
        settings.buffer = 64;
        const std::string bytes = randomBytes(random, random() % 500, "abc\n");
        const std::vector<ModelRecord> expected = modelWalk(bytes, 0, settings);
        // Up to two more than there are records, to see what skipping past the end does.
        const auto count = static_cast<std::int64_t>(random() % (expected.size() + 3));
        SCOPED_TRACE(testing::Message() << "seed " << Seed + 1 << " round " << round << " skip " << count);
        RecordWalker walker(stringSource(bytes, bytes.size(), bytes.size() + 1), 0,
                            static_cast<std::int64_t>(bytes.size()), settings);
        // The result is the number really skipped: asked for 7 with 5 records left it is 5, and
        // the walk after it gives nothing.
        const std::int64_t skipped = walker.skip(count);
        EXPECT_EQ(skipped, std::min<std::int64_t>(count, static_cast<std::int64_t>(expected.size())));
        const std::vector<ModelRecord> rest = walkAll(walker);
        EXPECT_EQ(rest, std::vector<ModelRecord>(expected.begin() + skipped, expected.end()));
    }
}

TEST(RecordWalker, CrAtTheEndOfOneReadAndLfAtTheStartOfTheNextEndARecord)
{
    // 63 bytes and a CR fill the first word; the LF comes with the next read.
    const std::string bytes = std::string(63, 'a') + "\r\n" + "bb\r\n";
    WalkSettings settings;
    settings.crLf = true;
    settings.buffer = 64;
    settings.window = 100;
    for (const SearchLevel level : levelsThatRun()) {
        SCOPED_TRACE(levelName(level));
        settings.level = level;
        RecordWalker walker(stringSource(bytes, bytes.size(), 64), 0, static_cast<std::int64_t>(bytes.size()),
                            settings);
        // The second record starts at 65: 63 letters and both bytes of the delimiter, though these
        // came in different reads.
        EXPECT_EQ(walkAll(walker), (std::vector<ModelRecord>{{0, std::string(63, 'a'), true}, {65, "bb", true}}));
    }
}

TEST(RecordWalker, ReadTableDecidesWhichBytesEndARecord)
{
    struct Case {
        const char* what;
        std::string ends;  // raw bytes the table turns into the delimiter
    };
    for (const Case& c : {Case{"one byte", ","}, Case{"none", ""}, Case{"several", ",;\n"}}) {
        SCOPED_TRACE(c.what);
        platform::ByteMap table{};
        // The raw newline is first read as 'x', so it ends a record only where the case lists it.
        // The loop over c.ends must come second, or this one would undo its newline.
        for (std::size_t b = 0; b < table.size(); ++b)
            table[b] = static_cast<unsigned char>(b == '\n' ? 'x' : b);
        for (const char e : c.ends)
            table[static_cast<unsigned char>(e)] = '\n';
        WalkSettings settings;
        // The settings keep only a pointer, so the table has to live as long as the walker uses
        // it.
        settings.readAs = &table;
        settings.window = 50;
        settings.buffer = 64;
        // 117 bytes in all. In the case "none" no byte reads as the delimiter, so the window alone
        // cuts them into 50, 50 and 17.
        const std::string bytes = "ab,cd;ef\ngh,,ij;" + std::string(100, 'k') + "\n";
        const std::vector<ModelRecord> expected = modelWalk(bytes, 0, settings);
        RecordWalker walker(stringSource(bytes, bytes.size(), bytes.size()), 0,
                            static_cast<std::int64_t>(bytes.size()), settings);
        EXPECT_EQ(walkAll(walker), expected);
    }
}

TEST(RecordWalker, FileThatShrankEndsTheWalkAtItsRealEnd)
{
    const std::string bytes = "ab\ncd\nef\ngh\n";
    WalkSettings settings;
    settings.buffer = 64;
    // The walker is told 12 bytes, but the source stops after 7, in the middle of "ef". The byte
    // left over still comes out as an undelimited record, and the position is the real end.
    RecordWalker walker(stringSource(bytes, 7, bytes.size()), 0, static_cast<std::int64_t>(bytes.size()), settings);
    EXPECT_EQ(walkAll(walker), (std::vector<ModelRecord>{{0, "ab", true}, {3, "cd", true}, {6, "e", false}}));
    EXPECT_TRUE(walker.endedEarly());
    EXPECT_EQ(walker.position(), 7);
}

TEST(RecordWalker, WalkStopsAtTheEndGivenThoughTheFileGoesOn)
{
    const std::string bytes = "ab\ncd\nef\n";
    // Starts at 3 and ends before 5, so the newline at 5 is outside and "cd" counts as
    // undelimited. Reaching the end that was given is not ending early, unlike in the test above.
    RecordWalker walker(stringSource(bytes, bytes.size(), bytes.size()), 3, 5, WalkSettings{});
    EXPECT_EQ(walkAll(walker), (std::vector<ModelRecord>{{3, "cd", false}}));
    EXPECT_FALSE(walker.endedEarly());
}

} // namespace

namespace {

TEST(ByteSearch, MasksOfTwoBytesAreTheMasksOfEach)
{
    std::mt19937 random(Seed);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << Seed << " round " << round);
        const std::size_t words = 1 + random() % 9;
        std::vector<unsigned char> bytes(words * platform::MaskWordSize);
        const unsigned spread = 1 + random() % 4;
        const auto base = static_cast<unsigned char>(random() % 2 == 0 ? 0xFE : 0x0A);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(base + random() % spread);
        // Both bytes come from the same few values and are often equal, always so with a spread of
        // 1. Each mask must then be complete, with no match credited to only one of them.
        const auto first = static_cast<unsigned char>(base + random() % spread);
        const auto second = static_cast<unsigned char>(base + random() % spread);
        std::vector<std::uint64_t> firstPlain(words);
        std::vector<std::uint64_t> secondPlain(words);
        platform::delimiterMasks(SearchLevel::Plain, bytes.data(), words, first, firstPlain.data());
        platform::delimiterMasks(SearchLevel::Plain, bytes.data(), words, second, secondPlain.data());
        for (const SearchLevel level : levelsThatRun()) {
            SCOPED_TRACE(levelName(level));
            std::vector<std::uint64_t> firstMasks(words);
            std::vector<std::uint64_t> secondMasks(words);
            platform::delimiterMasksOfTwo(level, bytes.data(), words, first, second, firstMasks.data(),
                                          secondMasks.data());
            EXPECT_EQ(firstMasks, firstPlain);
            EXPECT_EQ(secondMasks, secondPlain);
        }
    }
}

// Blocks walked by their masks, a record at a time from where the last one
// ended, with next() taking the record at each block's end, give the records
// of next() alone; the masks are those of the bytes, clear past the buffer.
TEST(RecordWalker, BlocksHoldTheMasksOfTheirBytesAndResumeWhereTold)
{
    std::mt19937 random(Seed);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << Seed << " round " << round);
        std::string bytes(random() % 20000, 'a');
        // The index stays below 5, so the zero that ends the literal is never drawn. Two of the
        // five characters are semicolons, which fills the second mask well.
        for (char& b : bytes)
            b = "ab;;\n"[random() % 5];
        WalkSettings settings;
        settings.delimiter = '\n';
        settings.window = 1 + random() % 300;
        // From 64 to 5063 bytes, mostly not a multiple of the 64-byte word, unlike in the tests
        // above.
        settings.buffer = 64 + random() % 5000;
        settings.alsoMasked = ';';
        const auto source = [&bytes](std::int64_t offset, unsigned char* out, std::size_t count) {
            const auto at = static_cast<std::size_t>(offset);
            // The offset is limited to the size before subtracting; otherwise an offset past the
            // end would wrap to a huge count.
            const std::size_t n = std::min(count, bytes.size() - std::min(at, bytes.size()));
            std::copy_n(bytes.data() + at, n, out);
            return n;
        };
        const auto size = static_cast<std::int64_t>(bytes.size());
        std::vector<std::string> expected;
        // The reference walk uses the same settings, second masked byte included, but takes every
        // record with next().
        RecordWalker plain(source, 0, size, settings);
        for (WalkedRecord r; plain.next(r);)
            expected.emplace_back(r.bytes.begin(), r.bytes.end());

        std::vector<std::string> got;
        RecordWalker walker(source, 0, size, settings);
        for (;;) {
            platform::WalkedBlock block;
            if (walker.block(block)) {
                // Rounded up, so a block of 130 bytes has 3 words, the last with only 2 bytes in
                // use.
                const std::size_t words = (block.length + 63) / 64;
                // Goes one word further than the block, with length 0: the masks must have a clear
                // word there, so a scan may look one word past the end.
                for (std::size_t w = 0; w <= words; ++w) {
                    const std::size_t length = w < words ? std::min<std::size_t>(64, block.length - 64 * w) : 0;
                    const unsigned char* word = block.bytes + 64 * w;
                    ASSERT_EQ(block.delimiterMasks[w], platform::partialWordMask(word, length, '\n'));
                    ASSERT_EQ(block.otherMasks[w], platform::partialWordMask(word, length, ';'));
                }
                // Up to one record by its mask, when it ends within the window.
                const std::uint64_t* masks = block.delimiterMasks;
                // Positions count from the beginning of the block, and those before start have
                // already been walked. Bit end % 64 of word end / 64 belongs to the byte at end.
                std::size_t end = block.start;
                while (end < block.length && (masks[end / 64] >> (end % 64) & 1) == 0)
                    ++end;
                // The delimiter itself must lie within the window, as in modelWalk: with a window
                // of 3, "abc\n" has its delimiter at distance 3 and is left to next(), which cuts
                // "abc". The coin toss mixes both ways of walking within one input.
                if (end < block.length && end - block.start < settings.window && random() % 2 == 0) {
                    got.emplace_back(reinterpret_cast<const char*>(block.bytes) + block.start, end - block.start);
                    // The place is counted within the block, one past the delimiter, and may equal
                    // the block's length. The next turn asks for a block again instead of reading
                    // on in this one.
                    walker.resumeAt(end + 1);
                    continue;
                }
            }
            // Takes what the masks did not settle: a record cut by the window, one that runs
            // beyond the block, or the undelimited last one. Only a false from here ends the loop,
            // so having no block is not yet the end.
            WalkedRecord r;
            if (!walker.next(r))
                break;
            got.emplace_back(r.bytes.begin(), r.bytes.end());
        }
        EXPECT_EQ(got, expected);
    }
}

} // namespace
