// Rules of the record viewer that hold whatever the file and the options:
// random small files, fixed or delimited, in the three character sets, with
// and without translation on read and a fitted width below the read window.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "input/scandatafile.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "platform/numbers.h"
#include "state/appstate.h"
#include "support/tempdir.h"
#include "viewers/viewersfromstate.h"

namespace {

using Lines = std::vector<std::string>;

// A fixed start value makes a failing round come back when the same build runs again; describe()
// puts it into the trace.
constexpr unsigned Seed = 1224;
// Expected behind the end of a delimited record and in place of a carriage return inside one.
constexpr char Marker = '\xAB';
constexpr std::size_t ChunkSize = 255;

// Answers the scan's input box with the record length and lets every message pass.
class QuietScreen : public platform::UserInterface {
public:
    std::deque<std::string> answers;
    void messageBox(const std::string&, const std::string&, platform::MsgIcon) override {}
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType, platform::MsgButtons) override
    {
        return platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        // With no answer queued the default is accepted, so a scan that asks unexpectedly does not
        // stop the test run.
        if (answers.empty())
            return defaultValue;
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void beep(int) override {}
    bool escapeDown() override { return false; }
};

// One drawn combination. delimiter counts for variable records and lineEnd for fixed ones;
// transRead and fitted are drawn true only together with variable.
struct Options {
    CharacterSet recType = CharacterSet::Ansi;
    bool variable = false;
    char delimiter = '\n';
    std::string lineEnd;  // fixed records: "\r\n", "\n" or none
    bool transRead = false;
    bool fitted = false;  // a structure scan left a shorter RecLen
};

std::string describe(const Options& o, const std::vector<std::string>& records)
{
    std::string text = "seed " + std::to_string(Seed) + ": " + (o.variable ? "variable" : "fixed") + ", set " +
                       std::to_string(static_cast<int>(o.recType)) + ", " + std::to_string(records.size()) +
                       " records";
    // The guard is needed because max_element returns the end iterator for an empty list, which
    // must not be dereferenced.
    if (!records.empty())
        text += " of up to " + std::to_string(std::max_element(records.begin(), records.end(), [](auto& a, auto& b) {
                                                  return a.size() < b.size();
                                              })->size());
    return text + (o.transRead ? ", translated on read" : "") + (o.fitted ? ", fitted width" : "");
}

// Each round draws options and records, writes and scans the file in open(), and compares what the
// viewer delivers with expectedLines(). That function works out the display from the drawn records
// alone and takes only the window width from the viewer, so the two results can be set against
// each other.
class ViewerProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        appState().UI = &screen;
        m_previousDir = platform::currentDir();
        platform::setCurrentDir(dir.path());
    }
    void TearDown() override
    {
        resetToStartValues(appState());
        // screen is a member of the fixture and ends with it, so the global state must not keep
        // its address.
        appState().UI = nullptr;
        platform::setCurrentDir(m_previousDir);
    }

    std::string randomRecord(std::size_t length, const Options& o)
    {
        // The characters are picked for the rules they touch: 'a' is changed by the read table,
        // the carriage return becomes the marker, E4 lies outside ASCII and zero is shown as a
        // blank. The zero is added separately because the length 7 ends before it.
        static const std::string alphabet = std::string("aB7 \r\xE4|", 7) + std::string(1, '\0');
        std::string record;
        while (record.size() < length) {
            const char c = alphabet[m_random() % alphabet.size()];
            // Carriage returns are kept for variable records, where the marker rule needs them. In
            // a fixed record one could pass for part of the line end.
            const bool fixedBreaksLine = !o.variable && (c == '\r');
            // A character turned down is drawn again, so the record still gets exactly the length
            // asked for.
            if (c != o.delimiter && c != '\n' && !fixedBreaksLine)
                record += c;
        }
        return record;
    }

    Options randomOptions()
    {
        Options o;
        const CharacterSet sets[] = {CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic};
        o.recType = sets[m_random() % 3];
        o.variable = m_random() % 2 == 0;
        o.delimiter = o.variable ? (m_random() % 2 ? '\n' : ';') : '\n';
        const char* ends[] = {"\r\n", "\n", ""};
        o.lineEnd = ends[m_random() % 3];
        // The && skips the draw for fixed records, so the choice of variable also shifts the
        // random numbers that follow.
        o.transRead = o.variable && m_random() % 3 == 0;
        o.fitted = o.variable && m_random() % 2 == 0;
        return o;
    }

    std::vector<std::string> randomRecords(const Options& o)
    {
        // 0 to 24 records, so empty files are covered too.
        const std::size_t count = m_random() % 25;
        // Fixed records have at least one character, mostly up to 40 and in about one round of
        // four up to 600, enough for three display lines.
        const std::size_t fixedLength = 1 + m_random() % (m_random() % 4 == 0 ? 600 : 40);
        std::vector<std::string> records;
        for (std::size_t i = 0; i < count; ++i) {
            // Variable records may be empty. About one in five is drawn from 0 to 519, which can
            // pass 2 * 255 = 510 and so need a third line.
            const std::size_t length = o.variable ? m_random() % (m_random() % 5 == 0 ? 520 : 30) : fixedLength;
            records.push_back(randomRecord(length, o));
        }
        return records;
    }

    // Writes and opens the file as the open command does; returns its bytes.
    std::string open(const Options& o, const std::vector<std::string>& records)
    {
        std::string bytes;
        for (const std::string& r : records)
            bytes += r + (o.variable ? std::string(1, o.delimiter) : o.lineEnd);
        AppState& s = appState();
        // The reset comes first, so that nothing from the round before stays; all options have to
        // be in place before ScanDataFile() measures by them.
        resetToStartValues(s);
        s.UI = &screen;
        s.RecType = o.recType;
        s.RecForm = o.variable ? RecordForm::Variable : RecordForm::Fix;
        s.RecEnd = o.variable ? (o.delimiter == '\n' ? RecordEnd::Yes : RecordEnd::No)
                              : (o.lineEnd.empty() ? RecordEnd::No : RecordEnd::Yes);
        s.RecDelim = std::string(1, o.delimiter);
        s.TransRead = o.transRead ? 1 : 0;
        // Both tables are simple enough for shownBytes() to repeat by calculation. The first is
        // one-to-one, so a wrong byte cannot be hidden by two inputs giving the same output; the
        // second changes only 'a'.
        for (int b = 0; b < 256; ++b) {
            s.EbcToAnsTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b ^ 0x5A);
            s.TranReadTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b == 'a' ? 'z' : b);
        }
        // Fixed records are equally long, so the first one is enough: 40 characters and CR LF give
        // the answer 42. An empty file gets 1, as a length of 0 would describe no record.
        const std::size_t recordLength = records.empty() ? 1 : records.front().size() + o.lineEnd.size();
        screen.answers = {std::to_string(recordLength)};
        s.InFileName = dir.write("DATA.DAT", bytes);
        s.FileTitle = "DATA.DAT";
        ScanDataFile();
        if (o.variable) {
            // Must come before RecLen is shortened below, or the measured length would be lost and
            // longer records would be read cut off.
            if (s.ReadWindow == 0)
                s.ReadWindow = s.RecLen;  // the longest record with its delimiter, as measured
            // Gives a width from 1 up to the measured length, so it may also happen to stay
            // unchanged.
            if (o.fitted)
                s.RecLen = 1 + static_cast<std::int32_t>(m_random() % static_cast<unsigned>(s.RecLen));
        }
        return bytes;
    }

    // What the viewer shows of one record: the bytes it keeps in RecBuf2.
    static std::string shownBytes(const Options& o, std::string raw)
    {
        // Zeros are replaced first, by the blank of the file's own character set, because the
        // conversion still follows. In EBCDIC the zero becomes 40, which the table here turns into
        // 40 ^ 5A = 1A.
        const char blank = o.recType == CharacterSet::Ebcdic ? '\x40' : ' ';
        std::replace(raw.begin(), raw.end(), '\0', blank);
        // Has to stand before the conversion, as it works on the bytes of the file. In EBCDIC 'a'
        // (61) becomes 'z' (7A) and then 20; the other way round 61 would turn into 3B and miss
        // the translation.
        if (o.transRead)
            std::replace(raw.begin(), raw.end(), 'a', 'z');
        if (o.recType == CharacterSet::Ascii)
            platform::oemToAnsi(reinterpret_cast<unsigned char*>(raw.data()), raw.size());
        if (o.recType == CharacterSet::Ebcdic)
            for (char& c : raw)
                c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x5A);
        return raw;
    }

    // The display lines of one record.
    static Lines expectedLines(const Options& o, const std::string& raw, std::size_t window)
    {
        std::string shown = shownBytes(o, raw);
        // The number of lines depends on the window, not on the single record: 255 gives 1, 256
        // gives 2 and 510 already gives 3. Lines a shorter record does not reach stay empty.
        const std::size_t chunks = window > ChunkSize ? window / ChunkSize + 1 : 1;
        Lines lines(chunks);
        if (o.variable) {
            // Starts at 1, so a carriage return in first place gets no marker. The test looks at
            // raw because in shown the byte may already be converted.
            for (std::size_t j = 1; j < raw.size(); ++j)
                if (raw[j] == '\r')
                    shown[j] = Marker;
        }
        for (std::size_t k = 0; k < chunks; ++k) {
            const std::size_t start = k * ChunkSize;
            // Leaves the line without a marker. This covers an empty record and also one of
            // exactly 255 characters, whose first line is full and whose next one stays blank.
            if (start >= shown.size())
                continue;
            lines[k] = shown.substr(start, ChunkSize);
            // The marker needs a free place, so it follows the text only where the line has fewer
            // than 255 characters.
            if (o.variable && lines[k].size() < ChunkSize)
                lines[k] += Marker;
        }
        return lines;
    }

    static std::vector<std::string> recordsAsRead(const Options& o, const std::vector<std::string>& records)
    {
        std::vector<std::string> raw;
        // A delimiter is not part of a variable record, whereas a fixed record is shown together
        // with its line end.
        for (const std::string& r : records)
            raw.push_back(o.variable ? r : r + o.lineEnd);
        return raw;
    }

    TempDir dir;
    QuietScreen screen;
    // Each test gets a new fixture and with it a generator starting at Seed, so the rounds of one
    // test do not depend on whether the other ran.
    std::mt19937 m_random{Seed};

private:
    std::string m_previousDir;
};

// Record by record from the start: every record is shown once, in order,
// whole, in lines of at most 255 characters, and the file is left unchanged.
TEST_F(ViewerProperties, EveryRecordIsShownOnceAndWhole)
{
    for (int round = 0; round < 400; ++round) {
        const Options o = randomOptions();
        const std::vector<std::string> records = randomRecords(o);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + describe(o, records));
        const std::string bytes = open(o, records);
        AppState& s = appState();
        ASSERT_EQ(s.RecCount, static_cast<std::int32_t>(records.size()));
        const std::vector<std::string> raw = recordsAsRead(o, records);
        const std::size_t window = ViewRecordLength();
        // ViewNextRecord() continues from the current position in the file, and the scan has read
        // through it before.
        s.DataFile.seek(0);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i + 1));
            s.ViewChunkCount = 1;
            ViewNextRecord();
            Lines lines;
            // ViewChunks is counted from 1, and ViewChunkCount is read after the call because the
            // viewer sets it for the record.
            for (int k = 1; k <= s.ViewChunkCount; ++k)
                lines.push_back(s.ViewChunks[static_cast<std::size_t>(k)].str());
            ASSERT_EQ(lines, expectedLines(o, raw[i], window));
            // RecNo names the record that comes next: after the first one, i = 0, it is 2.
            ASSERT_EQ(s.RecNo, static_cast<std::int32_t>(i + 2));
        }
        // Nothing may be left over behind the last record; for an empty file both values are 0.
        EXPECT_EQ(s.FilePos, s.FileSize);
        s.DataFile.close();
        EXPECT_EQ(dir.read("DATA.DAT"), bytes) << "the input file is never changed";
    }
}

// Fixed records page by page: the pages follow each other without gap or
// overlap up to the last page, which ends with the last record; go to n
// shows the page that starts at n, or the last page.
TEST_F(ViewerProperties, FixedPagesCoverTheFileInOrder)
{
    for (int round = 0; round < 200; ++round) {
        Options o = randomOptions();
        // Switched back by hand, since the draw may have chosen a variable file with translation
        // and fitted width, which do not belong to fixed pages.
        o.variable = false;
        o.transRead = false;
        o.fitted = false;
        o.delimiter = '\n';
        std::vector<std::string> records = randomRecords(o);
        // A page needs at least one record, so an empty draw gets one of five characters.
        if (records.empty())
            records.push_back(randomRecord(5, o));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + describe(o, records));
        open(o, records);
        AppState& s = appState();
        const std::vector<std::string> raw = recordsAsRead(o, records);
        const std::size_t window = ViewRecordLength();
        const int count = static_cast<int>(raw.size());
        // first is a record number counted from 1, hence r - 1 for the index. The page must lie
        // wholly inside the file, which holds for starts from 1 to lastStart.
        auto pageLines = [&](int first) {
            Lines lines;
            for (int r = first; r < first + s.ViewLines; ++r)
                for (const std::string& line : expectedLines(o, raw[static_cast<std::size_t>(r - 1)], window))
                    lines.push_back(line);
            return lines;
        };
        int first = 1;
        ViewPage page = ViewFirstPage();
        // Worked out after ViewFirstPage(), so that ViewLines is the value the pages really use.
        // With 24 records and 10 to a page the last start is 15.
        const int lastStart = count - s.ViewLines + 1;
        // The bound ends the loop even if the pages fail to advance.
        for (int guard = 0; guard <= count; ++guard) {
            // The last page is pulled back to stay full: starts 1, 11 and 21 become 1, 11 and 15,
            // so it repeats records 15 to 20 of the page before.
            first = std::min(first, lastStart);
            ASSERT_EQ(page.lines, pageLines(first)) << "page from record " << first;
            if (first == lastStart)
                break;
            first += s.ViewLines;
            page = ViewNextPage();
        }
        EXPECT_EQ(page.lastRecNo, platform::rightAligned(count, 7));

        // Draws from -1 to count + 1, so numbers below the first record and beyond the last are
        // tried as well.
        const int n = static_cast<int>(m_random() % static_cast<unsigned>(count + 3)) - 1;
        screen.answers = {std::to_string(n)};
        const auto goTo = ViewGoTo();
        ASSERT_TRUE(goTo.has_value());
        // The page start is held between 1 and lastStart. With 24 records and 10 to a page, -1
        // leads to 1, 12 stays 12, and 20 leads to 15.
        EXPECT_EQ(goTo->lines, pageLines(std::min(std::max(n, 1), lastStart))) << "go to " << n;
    }
}

} // namespace
