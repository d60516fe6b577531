// Opening and measuring data files, on real files in a temporary directory.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "state/appstate.h"
#include "input/scandatafile.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "support/datafiletest.h"
#include "support/tokens.h"

namespace {

const std::string NoLineEnd = "Kein CR/LF ($0D$0A) oder Satzlänge>2010!";
const std::string LengthRefused = "Satzlänge muss zwischen 1 und 2010 liegen!";

// count records of length bytes each, the last two bytes CR LF.
std::string fixedRecords(int length, int count)
{
    // The length includes the line end, so 10 gives eight x and CR LF. It must be at least 2,
    // since a negative size would turn into a huge one.
    std::string record(static_cast<std::size_t>(length - 2), 'x');
    record += "\r\n";
    std::string all;
    for (int i = 0; i < count; ++i)
        all += record;
    return all;
}

class ScanDataFileTest : public DataFileTest {
protected:
    // Sets the form, the delimiter and RecEnd before the file is chosen. It puts RecEnd to No, so
    // a test that wants line ends must set RecEnd to Yes after this call.
    void chooseVariable(const std::string& bytes, char delimiter)
    {
        appState().RecForm = RecordForm::Variable;
        appState().RecEnd = RecordEnd::No;
        appState().RecDelim = std::string(1, delimiter);
        choose("VAR.DAT", bytes);
    }
};

TEST_F(ScanDataFileTest, FixedFileTakesTheRecordLengthFromTheFirstLineEnd)
{
    struct Case {
        int length;
        int records;
    };
    // 2010 is the largest length still found by its line end. With 82 and 5 the file has 5 * 82 +
    // 3 = 413 bytes, and the three extra ones count as a sixth record.
    for (const Case c : {Case{82, 5}, Case{2010, 2}}) {
        SCOPED_TRACE(c.length);
        // A trailing partial record is a last, short one.
        choose("FIX.DAT", fixedRecords(c.length, c.records) + "abc");
        ScanDataFile();
        const AppState& s = appState();
        EXPECT_EQ(s.RecLen, c.length);
        EXPECT_EQ(s.RecCount, c.records + 1);
        EXPECT_EQ(s.RecEnd, RecordEnd::Yes);
        EXPECT_EQ(s.RecDelim, "\n");
        EXPECT_EQ(s.FileSize, c.length * c.records + 3);
        EXPECT_EQ(s.DataOpen, 1);
        EXPECT_EQ(s.DataFileName, s.InFileName);
        // The scan has read from the file to measure it, so it must go back to the start for
        // whoever reads the records next.
        EXPECT_EQ(s.FilePos, 0);
        EXPECT_EQ(s.DataFile.position(), 0);
        EXPECT_EQ(s.RecNo, 1);
        EXPECT_TRUE(dialogs.beeps.empty());
    }
}

TEST_F(ScanDataFileTest, FixedFileWithoutLineEndAsksForTheLength)
{
    // 3000 bytes divide evenly by the typed 100, so there are exactly 30 records and no short one.
    choose("NOLF.DAT", std::string(3000, 'x'));
    dialogs.expectMessageBox(NoLineEnd, "ERROR").expectInputBox("InputBox", "Satz_Länge:", "100");
    ScanDataFile();
    EXPECT_EQ(appState().RecLen, 100);
    EXPECT_EQ(appState().RecEnd, RecordEnd::No);
    EXPECT_EQ(appState().RecCount, 30);
}

TEST_F(ScanDataFileTest, LengthOutsideTheRecordBuffersIsAskedAgain)
{
    // The values lie on both sides of the allowed range, 2011 being the first one too large. Each
    // is refused with a message and the box comes up again, until 2010 is accepted.
    for (const char* typed : {"0", "-5", "2011", "5000"}) {
        SCOPED_TRACE(typed);
        choose("NOLF.DAT", std::string(3000, 'x'));
        dialogs.expectMessageBox(NoLineEnd, "ERROR")
            .expectInputBox("InputBox", "Satz_Länge:", typed)
            .expectMessageBox(LengthRefused, "ERROR")
            .expectInputBox("InputBox", "Satz_Länge:", "2010");
        ScanDataFile();
        dialogs.verify();
        EXPECT_EQ(appState().RecLen, 2010);
        EXPECT_EQ(appState().RecCount, 2);  // and a short one of 990 bytes
        // Typing a length leaves RecEnd at No, and with No the scan asks without the line end
        // message. Yes is put back so that the next round gets the message again.
        appState().RecEnd = RecordEnd::Yes;
    }
}

TEST_F(ScanDataFileTest, TextThatIsNoNumberEndsTheOpen)
{
    for (const char* typed : {"abc", ""}) {
        SCOPED_TRACE(typed);
        choose("NOLF.DAT", std::string(3000, 'x'));
        dialogs.expectMessageBox(NoLineEnd, "ERROR").expectInputBox("InputBox", "Satz_Länge:", typed);
        // The failed conversion leaves the scan as an exception after the file was opened. RecLen
        // is then 0 and RecEnd still Yes, so the second round needs no reset to see the message
        // again.
        EXPECT_THROW(ScanDataFile(), platform::ConvertError);
        EXPECT_EQ(appState().RecLen, 0);
        EXPECT_EQ(appState().DataOpen, 1);
        EXPECT_EQ(appState().RecEnd, RecordEnd::Yes);
    }
}

TEST_F(ScanDataFileTest, FixedFileWithoutLineEndsChosenAsksForTheLengthWithoutMessage)
{
    // With No chosen the line ends in the file are not looked for and the typed length alone
    // counts: 4 * 10 = 40 bytes make five records of 8.
    appState().RecEnd = RecordEnd::No;
    choose("RAW.DAT", fixedRecords(10, 4));
    dialogs.expectInputBox("InputBox", "Satz_Länge:", "8");
    ScanDataFile();
    EXPECT_EQ(appState().RecLen, 8);
    EXPECT_EQ(appState().RecCount, 5);
}

TEST_F(ScanDataFileTest, VariableFileIsMeasuredByItsLongestRecord)
{
    AppState& s = appState();
    // Stands for a structure opened for an earlier file; the scan must drop it together with its
    // field widths, as they don't fit the new records.
    s.StructOpen = 1;
    s.FieldWidths[5] = 7;
    chooseVariable("abcde;abcdefghijkl;abcdefg;", ';');
    ScanDataFile();
    // The longest record has 12 characters and RecLen is one more, which leaves room for the
    // delimiter.
    EXPECT_EQ(s.RecLen, 13);
    EXPECT_EQ(s.RecCount, 3);
    EXPECT_EQ(s.ViewLines, 3);
    EXPECT_EQ(s.RecDelim, ";");
    EXPECT_EQ(s.StructOpen, 0);
    EXPECT_EQ(s.FieldWidths[5], 0);
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{0x00, 0x30}));
    EXPECT_EQ(s.FilePos, 0);
    EXPECT_EQ(s.DataFile.position(), 0);
    // The walk uses the record buffer, and it must be empty again afterwards.
    EXPECT_EQ(s.RecBuf, RecordBuffer{});
}

TEST_F(ScanDataFileTest, VariableFileCases)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* recEnd;
        std::int32_t recLen;
        std::int32_t recCount;
    };
    // RecLen is the longest record plus one, with a least length of 2 where no line end sets it,
    // so the empty file gives 3. In "line ends" the first line counts with its LF: 9 + 1 = 10. A
    // first line of 2009 bytes would give 2011 in this way and is held at 2010.
    const Case cases[] = {
        {"empty file", "", "NO", 3, 0},
        // The last record ends at the end of the file, not at a delimiter left
        // in the buffer by the record before.
        {"last record without delimiter", "a;bbbbb", "NO", 6, 2},
        {"long first record, short last one", "aaaaaaaaaa;bb", "NO", 11, 2},
        {"last record of 2009 bytes", "ab;" + std::string(2009, 'x'), "NO", 2010, 2},
        // With CR/LF chosen, a line end in the first block makes LF the
        // delimiter and the first line's length the least record length.
        {"line ends", "abcdefgh\nab\nabc", "YES", 10, 3},
        {"first line of 2009 bytes", std::string(2009, 'x') + "\nab\n", "YES", 2010, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooseVariable(c.bytes, ';');
        // Has to follow chooseVariable, which sets RecEnd to No.
        appState().RecEnd = token<RecordEnd>(c.recEnd);
        ScanDataFile();
        EXPECT_EQ(appState().RecLen, c.recLen);
        EXPECT_EQ(appState().RecCount, c.recCount);
        EXPECT_EQ(appState().ViewLines, std::min(c.recCount, 15));
    }
}

TEST_F(ScanDataFileTest, VariableFileWithLineEndsButNoCrLfChosenAsksForTheLeastLength)
{
    // The LF in the first block makes the scan ask for a least length, but the delimiter stays
    // ";". The LF is then plain data in the second record, whose 8 bytes give the length of 9.
    chooseVariable("abc;de\nfghij;", ';');
    dialogs.expectInputBox("InputBox", "Satz_Länge:", "2");
    ScanDataFile();
    EXPECT_EQ(appState().RecDelim, ";");
    EXPECT_EQ(appState().RecLen, 9);
    EXPECT_EQ(appState().RecCount, 2);
}

TEST_F(ScanDataFileTest, RecordLongerThanTheBuffersStopsTheWalk)
{
    // A record may have at most 2009 bytes before its delimiter. One of 2010 is too long whether a
    // delimiter follows or the file ends there.
    for (const std::string& tail : {std::string(2010, 'x') + ";de;", std::string(2010, 'x')}) {
        SCOPED_TRACE(tail.size());
        chooseVariable("abc;" + tail, ';');
        dialogs.expectMessageBox("Satzlänge > 2010 gefunden!", "Error ");
        ScanDataFile();
        dialogs.verify();
        EXPECT_EQ(appState().RecCount, 1);  // the records measured before the long one
        // Comes from "abc" alone, 3 + 1; the long record adds neither to the length nor to the
        // count.
        EXPECT_EQ(appState().RecLen, 4);
        EXPECT_EQ(appState().DataOpen, 1);
        EXPECT_EQ(dialogs.beeps.back(), 0x10);
    }
}

TEST_F(ScanDataFileTest, ViewLinesDependOnRecordCountAndLength)
{
    struct Case {
        int recLen;
        int recCount;
        int viewLines;
    };
    // The count of lines is the record count, held at 15 for lengths up to 254 and at 10 from 255
    // on. Few records, such as 7 or 12, are shown as they are.
    for (const Case c : {Case{80, 12, 12}, Case{80, 40, 15}, Case{300, 40, 10}, Case{80, 7, 7},
                         Case{254, 20, 15}, Case{255, 20, 10}}) {
        SCOPED_TRACE(testing::Message() << c.recLen << " x " << c.recCount);
        choose("FIX.DAT", fixedRecords(c.recLen, c.recCount));
        ScanDataFile();
        EXPECT_EQ(appState().ViewLines, c.viewLines);
    }
}

TEST_F(ScanDataFileTest, OutputNamesAreDerivedFromTheFileTitle)
{
    struct Case {
        const char* title;
        const char* base;
    };
    // The extension goes, and a name of more than seven characters loses its second one:
    // "ABCDEFGH" becomes "ACDEFGH", while "ABCDEFG" stays. Only one character is dropped however
    // long the name is. It is a character and not a byte, so the umlauts stay whole or go whole.
    for (const Case c : {Case{"TEST.DAT", "TEST"}, Case{"ABCDEFGH.DAT", "ACDEFGH"},
                         Case{"ABCDEFG.DAT", "ABCDEFG"}, Case{"DATA", "DATA"}, Case{"A.DAT", "A"},
                         Case{"kundenliste.txt", "kndenliste"}, Case{"Übersichten.dat", "Üersichten"},
                         Case{"Gößenlisten.dat", "Gßenlisten"}}) {
        SCOPED_TRACE(c.title);
        choose(c.title, fixedRecords(10, 1));
        ScanDataFile();
        const AppState& s = appState();
        EXPECT_EQ(s.BaseName, c.base);
        EXPECT_EQ(s.OutFileName, std::string(c.base) + "c.dat");
        EXPECT_EQ(s.StructFileName, std::string(c.base) + ".std");
        EXPECT_EQ(s.SampleFileName, std::string(c.base) + ".exp");
        EXPECT_EQ(s.WorkDir, dir.path());
    }
}

TEST_F(ScanDataFileTest, FileAboveTwoGibibytesIsMeasuredIn64Bits)
{
    // A sparse file: one line end at 81, then zeros up to 3 GiB.
    constexpr std::int64_t size = std::int64_t{3} << 30;
    // Only 82 bytes are written here; the file is then extended by resize_file, so a file system
    // with sparse files needs no 3 GiB of disk space.
    choose("BIG.DAT", std::string(81, 'x') + "\n");
    std::filesystem::resize_file(appState().InFileName.str(), static_cast<std::uintmax_t>(size));
    ScanDataFile();
    EXPECT_EQ(appState().FileSize, size);
    EXPECT_EQ(appState().RecLen, 82);
    // 3221225472 bytes are 39283237 full records of 82 bytes with 38 bytes left. The size itself
    // doesn't fit into 32 bits, but the count does.
    EXPECT_EQ(appState().RecCount, size / 82 + 1);  // the last 38 bytes a short record
}

TEST_F(ScanDataFileTest, MissingFileEndsTheOpenWithTheFileClosed)
{
    // The name is set by hand, since choose would create the file.
    appState().InFileName = dir.file("GONE.DAT");
    appState().FileTitle = "GONE.DAT";
    EXPECT_THROW(ScanDataFile(), platform::IoError);
    EXPECT_EQ(appState().DataOpen, 0);
}

} // namespace

namespace {

// The longest-record walk as the record buffer gives it: each record is looked
// for in the RecBufSize bytes from its start (fewer at the end of the file).
struct WalkFigures {
    std::int32_t recCount = 0;
    std::int32_t recLen = 0;
    bool tooLong = false;
};
// Works out the expected figures from the bytes in memory, apart from the scan's own buffering.
// firstLength is the least record length the walk starts from.
WalkFigures walkAsReadByRead(const std::string& bytes, char delimiter, std::int32_t firstLength)
{
    WalkFigures figures;
    std::size_t longest = static_cast<std::size_t>(firstLength);
    std::size_t position = 0;
    while (position < bytes.size()) {
        const std::size_t window = std::min<std::size_t>(RecBufSize, bytes.size() - position);
        const std::size_t hit = bytes.find(delimiter, position);
        // find searches to the end of the file, so a hit beyond the window has to count as none.
        // The length is then the whole window, which is too long unless the file ends before
        // RecBufSize bytes.
        const std::size_t length = hit != std::string::npos && hit - position < window ? hit - position : window;
        if (length > RecBufSize - 1) {
            figures.tooLong = true;
            break;
        }
        ++figures.recCount;
        longest = std::max(longest, length);
        // Steps over the delimiter as well. After a last record without one, position lies one
        // past the size, which ends the loop just the same.
        position += length + 1;
    }
    // One more than the longest record, but no more than the buffer: even 2009 bytes give 2010.
    figures.recLen = static_cast<std::int32_t>(std::min<std::size_t>(longest + 1, RecBufSize));
    return figures;
}

// Records of random lengths, most of them short, a few up to the longest.
std::string randomRecords(std::size_t size, char delimiter, unsigned seed, std::size_t longest)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> shortLength(0, 70);
    std::uniform_int_distribution<std::size_t> anyLength(0, longest);
    std::string bytes;
    // Adds whole records until the size is reached, so the result can be somewhat longer and ends
    // with a delimiter.
    while (bytes.size() < size) {
        // About one record in 50 may be long. The others have up to 70 bytes, so there are many
        // records and their boundaries fall at varied places in the file's buffer.
        const std::size_t length = random() % 50 == 0 ? anyLength(random) : shortLength(random);
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<char>('a' + (i + bytes.size()) % 26));
        bytes.push_back(delimiter);
    }
    return bytes;
}

TEST_F(ScanDataFileTest, LongWalksAcrossTheFilesBufferGiveWhatRecordByRecordReadsGive)
{
    // Above the data file's buffer of 1 MiB, so the walk moves it several times.
    constexpr std::size_t size = (std::size_t{5} << 20) / 2;
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string tooLongInTheMiddle = randomRecords(size, ';', 7, 2009);
    // The 2500 bytes go in at 1572864, in the second MiB, so the walk has to move the buffer
    // before it meets the long record. No delimiter is among them, so a record becomes too long
    // wherever the cut falls.
    tooLongInTheMiddle.insert(size * 3 / 5, std::string(2500, 'x'));
    std::string noFinalDelimiter = randomRecords(size, ';', 8, 2009);
    // The 1500 bytes stay below the limit, so they count as one more record although no delimiter
    // follows.
    noFinalDelimiter += std::string(1500, 'z');
    const Case cases[] = {
        {"short records", randomRecords(size, ';', 1, 63)},
        {"records up to 2009 bytes", randomRecords(size, ';', 2, 2009)},
        {"a record longer than the buffers", tooLongInTheMiddle},
        {"last record without delimiter", noFinalDelimiter},
        {"delimiters only", std::string(size, ';')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooseVariable(c.bytes, ';');
        // The least length is 2, as these files hold no line end and RecEnd is No. It shows in the
        // file of delimiters only, where all records are empty and RecLen is 3.
        const WalkFigures expected = walkAsReadByRead(c.bytes, ';', 2);
        if (expected.tooLong)
            dialogs.expectMessageBox("Satzlänge > 2010 gefunden!", "Error ");
        ScanDataFile();
        dialogs.verify();
        EXPECT_EQ(appState().RecCount, expected.recCount);
        EXPECT_EQ(appState().RecLen, expected.recLen);
        EXPECT_EQ(appState().FileSize, static_cast<std::int64_t>(c.bytes.size()));
    }
}

} // namespace

namespace {

TEST_F(ScanDataFileTest, FileThatShrinksDuringTheWalkEndsItAtItsRealEnd)
{
    // Fixed records of 100 bytes without line end, measured by their delimiter
    // because fixed output is asked for; the file loses its second half while
    // the record length is being asked for, after its first block was read.
    constexpr std::size_t records = 30000;
    // 15729 * 100 = 1572900 bytes stay, more than 1 MiB, so the walk meets the new end only after
    // it has moved the buffer.
    constexpr std::size_t left = 15729;  // what is left: more than the file's buffer holds
    std::string record(99, 'r');
    record += ';';
    std::string bytes;
    for (std::size_t i = 0; i < records; ++i)
        bytes += record;
    appState().MakeFix = 1;
    appState().RecDelim = ";";
    choose("SHRINK.DAT", bytes);
    const std::string path = appState().InFileName.str();
    // The function runs while the input box is being answered, which puts the cut between the
    // first read and the walk. It holds path and record by reference, so both must live until
    // ScanDataFile returns.
    dialogs.expectMessageBox(NoLineEnd, "ERROR").expectInputBox("InputBox", "Satz_Länge:", "100", [&] {
        std::filesystem::resize_file(path, left * record.size());
    });
    ScanDataFile();
    dialogs.verify();
    const AppState& s = appState();
    EXPECT_EQ(s.RecCount, static_cast<std::int32_t>(left));
    EXPECT_EQ(s.RecLen, 100);  // the typed length: fixed records keep theirs
    // The size must follow the real end too, and not keep the 3000000 bytes found on opening.
    EXPECT_EQ(s.FileSize, static_cast<std::int64_t>(left * record.size()));
    EXPECT_EQ(s.DataOpen, 1);
    EXPECT_EQ(s.FilePos, 0);
}

} // namespace

namespace {

// What the scan of a variable file gives, from a plain walk over the bytes.
struct ScanFigures {
    std::int32_t recLen = 0;
    std::int32_t recCount = 0;
    // The longest record with its delimiter, where it has one.
    std::int32_t readWindow = 0;
    // The longest record's data plus 2 for the CR LF of a fixed record.
    std::int32_t fixedWidth = 0;
    bool tooLong = false;
};

// Walks like walkAsReadByRead, but also finds the least length itself and keeps the two widths.
// After a record that is too long, the figures are those of the records before it.
ScanFigures scanModel(const std::string& bytes, char delimiter, bool lineEnds)
{
    std::size_t first = 2;  // no line end in the first block
    if (lineEnds) {
        const std::size_t lf = bytes.find('\n');
        // Only a line end within the first RecBufSize bytes counts. The length includes the LF, so
        // "ab\n" gives 3.
        if (lf != std::string::npos && lf < RecBufSize)
            first = lf + 1;
    }
    ScanFigures figures;
    std::size_t longest = first;
    std::size_t window = 0;
    std::size_t fixedData = 0;
    for (std::size_t position = 0; position < bytes.size();) {
        const std::size_t hit = bytes.find(delimiter, position);
        // The delimiter has to lie inside the window too, so the longest record allowed is
        // RecBufSize - 1 bytes and its delimiter is the last byte of the window.
        const bool delimited = hit != std::string::npos && hit - position < RecBufSize;
        const std::size_t length = delimited ? hit - position : std::min<std::size_t>(RecBufSize, bytes.size() - position);
        if (length > RecBufSize - 1) {
            figures.tooLong = true;
            break;
        }
        ++figures.recCount;
        longest = std::max(longest, length);
        // A last record without delimiter adds nothing for it. As the length is at most RecBufSize
        // - 1 here, the window can't exceed RecBufSize.
        window = std::max(window, length + (delimited ? 1 : 0));
        // Only a CR directly before an LF delimiter belongs to the line end. A CR at the end of an
        // undelimited last record, or before another delimiter, is data.
        const bool cr = delimiter == '\n' && delimited && length > 0 && bytes[hit - 1] == '\r';
        fixedData = std::max(fixedData, length - (cr ? 1 : 0));
        position += length + 1;
    }
    figures.recLen = static_cast<std::int32_t>(std::min<std::size_t>(longest + 1, RecBufSize));
    figures.readWindow = static_cast<std::int32_t>(window);
    figures.fixedWidth = static_cast<std::int32_t>(fixedData + 2);
    return figures;
}

struct FileShape {
    const char* what;
    // Doesn't contain the shape's delimiter, so random data can't end a record early. It may
    // contain a CR, which tests that only the one before the LF is taken off.
    std::string filler;  // bytes records are made of
    std::string end;     // what ends a record
    char delimiter;
    bool lineEnds;       // CR/LF chosen
};

TEST_F(ScanDataFileTest, RandomVariableFilesGiveThePlainWalksFigures)
{
    // The shapes without line ends chosen contain no LF at all; one in the first block would bring
    // up the box for the least length, which this test doesn't expect.
    const FileShape shapes[] = {
        {"LF", "abc", "\n", '\n', true},
        {"CR LF", "ab\r", "\r\n", '\n', true},
        {"CR", "abc", "\r", '\r', false},
        {"semicolon", "a\rb", ";", ';', false},
        {"no delimiter at all", "abc", "", ';', false},
    };
    constexpr unsigned seed = 20261225;
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
        const FileShape& shape = shapes[random() % std::size(shapes)];
        std::string bytes;
        // May be 0, which gives an empty file.
        const std::size_t records = random() % 12;
        for (std::size_t r = 0; r < records; ++r) {
            // Mostly short, now and then around and beyond the record buffers.
            const std::size_t lengths[] = {random() % 20, random() % 200, 2007 + random() % 6, random() % 2300};
            // Seven times in ten one of the two short ranges is taken, else one of the long ones.
            // The third runs from 2007 to 2012 and so lies on both sides of the limit of 2009.
            const std::size_t length = lengths[random() % 10 < 7 ? random() % 2 : 2 + random() % 2];
            for (std::size_t i = 0; i < length; ++i)
                bytes.push_back(shape.filler[random() % shape.filler.size()]);
            // The last record gets its end only about half the time, so files that stop without a
            // delimiter are covered as well.
            if (r + 1 < records || random() % 2 == 0)
                bytes += shape.end;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << " " << shape.what << " size "
                                        << bytes.size());
        appState().RecForm = RecordForm::Variable;
        appState().RecEnd = shape.lineEnds ? RecordEnd::Yes : RecordEnd::No;
        appState().RecDelim = std::string(1, shape.delimiter);
        choose("RANDOM.DAT", bytes);
        const ScanFigures expected = scanModel(bytes, shape.delimiter, shape.lineEnds);
        // The message must be queued before the scan, so the model has to run first.
        if (expected.tooLong)
            dialogs.expectMessageBox("Satzlänge > 2010 gefunden!", "Error ");
        ScanDataFile();
        dialogs.verify();
        const AppState& s = appState();
        EXPECT_EQ(s.RecLen, expected.recLen);
        EXPECT_EQ(s.RecCount, expected.recCount);
        EXPECT_EQ(s.ReadWindow, expected.readWindow);
        EXPECT_EQ(s.FixedWidth, expected.fixedWidth);
        EXPECT_LE(s.ReadWindow, RecBufSize);
        EXPECT_EQ(dir.read("RANDOM.DAT"), bytes) << "the input is never changed";
    }
}

TEST_F(ScanDataFileTest, ReadWindowAndFixedWidthOfVariableRecords)
{
    struct Case {
        const char* what;
        std::string bytes;
        char delimiter;
        bool lineEnds;
        std::int32_t readWindow;
        std::int32_t fixedWidth;
    };
    // "AB;CD;EF" has 8 bytes: with CR LF the window is 10, with LF alone 9, and the fixed width is
    // 8 + 2 = 10 for both. "CDEF" has no delimiter, so its window is 4 and its width 6.
    const Case cases[] = {
        // The CR belongs to the line end, not to the fixed record's data.
        {"CR LF lines", "AB;CD;EF\r\nAB\r\n", '\n', true, 10, 10},
        {"LF lines", "AB;CD;EF\nAB\n", '\n', true, 9, 10},
        {"a CR inside a semicolon record is data", "AB\r;C;", ';', false, 4, 5},
        {"last record without delimiter", "AB;CDEF", ';', false, 4, 6},
        {"an empty file", "", ';', false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appState().RecEnd = c.lineEnds ? RecordEnd::Yes : RecordEnd::No;
        chooseVariable(c.bytes, c.delimiter);
        // chooseVariable has just set RecEnd to No, so the case's own choice has to be stored
        // again before the scan.
        appState().RecEnd = c.lineEnds ? RecordEnd::Yes : RecordEnd::No;
        ScanDataFile();
        EXPECT_EQ(appState().ReadWindow, c.readWindow);
        EXPECT_EQ(appState().FixedWidth, c.fixedWidth);
    }
}

// Make-fixed, left on from a variable file, still forgets the structure found
// before, but the fixed records keep their length and number.
TEST_F(ScanDataFileTest, FixedFileWithMakeFixKeepsItsRecordLength)
{
    AppState& s = appState();
    s.MakeFix = 1;
    s.StructOpen = 1;
    s.FieldWidths[1] = 4;
    choose("FIVE.DAT", fixedRecords(9, 5));
    ScanDataFile();
    EXPECT_EQ(s.RecLen, 9);
    EXPECT_EQ(s.RecCount, 5);
    EXPECT_EQ(s.ReadWindow, 9);
    // The width is kept for variable records only; 0 marks fixed ones, which are read in windows
    // of RecLen bytes.
    EXPECT_EQ(s.FixedWidth, 0);
    EXPECT_EQ(s.StructOpen, 0);
    EXPECT_EQ(s.FieldWidths[1], 0);
    EXPECT_EQ(s.FilePos, 0);
    EXPECT_EQ(s.DataFile.position(), 0);
}

TEST_F(ScanDataFileTest, FixedRecordsAreReadInWindowsOfTheirLength)
{
    choose("FIX.DAT", fixedRecords(82, 3));
    ScanDataFile();
    // The window covers the whole record with its line end, 80 + 2 bytes.
    EXPECT_EQ(appState().ReadWindow, 82);
    EXPECT_EQ(appState().FixedWidth, 0);
}

} // namespace
