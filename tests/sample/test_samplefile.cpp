// The sample writer on real files: copies, line ends, character sets, the
// count and its errors, the progress marks, and the cases that write nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/filesys.h"
#include "sample/samplefile.h"
#include "sample/samplefromstate.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "support/tokens.h"

namespace {

using platform::MsgDlgType;
namespace beep = platform::beep;

struct RecordingDisplay : SampleDisplay {
    // The positions are kept in drawing order, so the tests can check the first, the last and the
    // number of marks. Of the counts only the latest is kept.
    void addMark(int x) override { marks.push_back(x); }
    void showCount(std::int32_t count) override { last = count; }
    void finish() override { finished = true; }
    std::vector<int> marks;
    std::int32_t last = 0;
    bool finished = false;
};

std::string repeat(const std::string& bytes, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += bytes;
    return all;
}

class SampleFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        m_previousDir = platform::currentDir();
        // The tests work inside the temporary directory. TearDown leaves it again before the
        // members, and with them dir, are destroyed.
        platform::setCurrentDir(dir.path());
        AppState& s = appState();
        // The table for EBCDIC is looked up from StartDir, so it has to be the real data directory
        // here.
        s.StartDir = ZANDOR_DATA_DIR;
        s.WorkDir = dir.path();
        s.SampleFileName = "TEST.exp";
        s.RecEnd = RecordEnd::No;
        record("ABC");
        s.SampleCountText = "200";
    }
    void TearDown() override
    {
        platform::setCurrentDir(m_previousDir);
        resetToStartValues(appState());
    }
    static void record(const std::string& bytes)
    {
        AppState& s = appState();
        // Clearing the buffer first keeps the tail of a longer record out of a shorter one. The
        // bytes are then copied without a length check, so they must fit into RecBuf2.
        s.RecBuf2.fill(0);
        std::memcpy(s.RecBuf2.data(), bytes.data(), bytes.size());
        s.RecLen = static_cast<std::int32_t>(bytes.size());
    }
    // Writes and expects the closing message.
    void write()
    {
        // The message is announced before the writer runs, and verify afterwards tells whether it
        // came. Tests that expect no file call WriteSampleFile themselves.
        dialogs.expectMessageBox("Sample_File Ready!", "Check");
        WriteSampleFile(display);
        dialogs.verify();
    }
    [[nodiscard]] std::string sample() const { return dir.read("TEST.exp"); }

    TempDir dir;
    ScriptedDialogs dialogs;
    RecordingDisplay display;

private:
    std::string m_previousDir;
};

TEST_F(SampleFileTest, TwoHundredLinesWithAHundredMarks)
{
    write();
    EXPECT_EQ(sample(), repeat("ABC\r\n", 200));
    // For 200 records the step is 2, which gives 100 marks. First and last fit a spacing of 3
    // pixels: 313 + 99 * 3 = 610.
    ASSERT_EQ(display.marks.size(), 100u);
    EXPECT_EQ(display.marks.front(), 313);
    EXPECT_EQ(display.marks.back(), 610);
    EXPECT_EQ(display.last, 200);
    EXPECT_TRUE(display.finished);
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{beep::CriticalStop, beep::Exclamation}));
}

TEST_F(SampleFileTest, FortyRecordsDrawAMarkEach)
{
    appState().SampleCountText = "40";
    write();
    EXPECT_EQ(sample(), repeat("ABC\r\n", 40));
    EXPECT_EQ(display.marks.size(), 40u);
}

TEST_F(SampleFileTest, ProgressStepRoundsHalvesToEven)
{
    struct Case {
        std::int32_t count, step;
    };
    // The step is a hundredth of the count, rounded with halves going to the even number, and at
    // least 1: 150 gives 1.5 and so 2, 250 gives 2.5 and also 2, 350 gives 3.5 and so 4. For 50
    // the half goes to 0, which is raised to 1.
    for (const Case c : {Case{40, 1}, Case{50, 1}, Case{150, 2}, Case{200, 2}, Case{250, 2}, Case{350, 4},
                         Case{151, 2}, Case{0, 1}, Case{-300, 1}})
        EXPECT_EQ(SampleProgressStep(c.count), c.step) << c.count;
}

TEST_F(SampleFileTest, CountIsReadLikeTheNumberReaderOfOld)
{
    struct Case {
        const char* text;
        std::int32_t value;
        int errorPosition;
    };
    // The error position counts from 1 and names the first character that cannot be used: 3 for
    // "12a", 10 for 2147483648, where the tenth digit leaves the range. A text that ends too early
    // gives the place after its end, so "" gives 1 and "-" gives 2. The value is 0 on each error.
    for (const Case c : {Case{"200", 200, 0}, Case{"  12", 12, 0}, Case{"+7", 7, 0}, Case{"-5", -5, 0},
                         Case{"$1F", 31, 0}, Case{"12a", 0, 3}, Case{"", 0, 1}, Case{"-", 0, 2},
                         Case{"1 2", 0, 2}, Case{"2147483647", 2147483647, 0}, Case{"2147483648", 0, 10},
                         Case{"-2147483648", -2147483647 - 1, 0}}) {
        const SampleCount count = ReadSampleCount(c.text);
        EXPECT_EQ(count.value, c.value) << c.text;
        EXPECT_EQ(count.errorPosition, c.errorPosition) << c.text;
    }
}

TEST_F(SampleFileTest, ABadCountIsReportedByPositionAndGivesAnEmptyFile)
{
    appState().SampleCountText = "12a";
    // The bad count is reported first and then works as 0: a file is still made, with nothing in
    // it, and the closing message still comes.
    dialogs.expectMessageDialog("Error on Position: 3", MsgDlgType::Warning);
    write();
    EXPECT_EQ(sample(), "");
    EXPECT_TRUE(display.marks.empty());
}

TEST_F(SampleFileTest, RecordsWithTheirOwnLineEndGetNoSecond)
{
    // The record brings its own CR LF here, and a second one would put an empty line after each
    // copy.
    appState().RecEnd = RecordEnd::Yes;
    record("AB\r\n");
    appState().SampleCountText = "3";
    write();
    EXPECT_EQ(sample(), "AB\r\nAB\r\nAB\r\n");
}

TEST_F(SampleFileTest, CharacterSetOfTheFile)
{
    struct Case {
        const char* recType;
        std::string shown, written;
    };
    const Case cases[] = {
        {"ANSI", "A\xC4z", "A\xC4z"},
        {"ASCII", "A\xC4z", "A\x8Ez"},              // Ä in code page 850
        {"EBCDIC", "A\xC4z1", "\xC1\x4A\xA9\xF1"},  // through anstoebc.con (CCSID 273)
    };
    for (const Case& c : cases) {
        appState().RecType = token<CharacterSet>(c.recType);
        record(c.shown);
        appState().SampleCountText = "2";
        write();
        // The CR LF is the same for each character set: it is not converted, not even after an
        // EBCDIC record.
        EXPECT_EQ(sample(), c.written + "\r\n" + c.written + "\r\n") << c.recType;
        // The record stays as shown, so that the next sample comes out alike.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(appState().RecBuf2.data()), c.shown.size()), c.shown);
        // Looking up the table leaves no trace, neither the loaded mark nor a changed current
        // directory, so each case starts like the first.
        EXPECT_EQ(appState().TableLoaded, 0);
        EXPECT_EQ(platform::currentDir(), dir.path());
    }
}

TEST_F(SampleFileTest, WithoutTheEbcdicTableTheRecordIsWrittenAsShown)
{
    const TempDir emptyStart;
    appState().StartDir = emptyStart.path();
    appState().RecType = CharacterSet::Ebcdic;
    appState().SampleCountText = "1";
    // This message comes before the closing one that write() announces. The sample is still
    // written, with the record's bytes unconverted.
    dialogs.expectMessageBox("`anstoebc.con` nicht gefunden! ", "ERROR");
    write();
    EXPECT_EQ(sample(), "ABC\r\n");
    EXPECT_EQ(platform::currentDir(), dir.path());
}

// Room is checked for all copies, before the old sample is touched.
TEST_F(SampleFileTest, TooLittleRoomForAllCopiesWritesNothing)
{
    dir.write("TEST.exp", "old sample");
    record(std::string(2000, 'x'));
    // The copies need at least 2000 * 999999999 bytes, about 2 * 10^12. That is far above the
    // 32-bit range, and it has to be more than the disk has free for this test to hold.
    appState().SampleCountText = "999999999";
    dialogs.expectMessageBox("Not enough Disc-Space!!", "ERROR");
    WriteSampleFile(display);
    dialogs.verify();
    EXPECT_EQ(sample(), "old sample");
    EXPECT_GT(appState().DiskFree, 0);
    // The second beep is the one for the error; a finished sample would end with the Exclamation
    // instead.
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{beep::CriticalStop, beep::CriticalStop}));
}

TEST_F(SampleFileTest, TheOpenInputFileIsNeverReplaced)
{
    // The sample's name leads to the same file as the open input. The writer must notice this
    // before it opens anything, or the input would be lost.
    appState().DataFileName = dir.write("TEST.exp", "input records\r\n");
    dialogs.expectMessageBox("Musterdatei = Eingabedatei `TEST.exp´! Nichts geschrieben.", "ERROR");
    WriteSampleFile(display);
    dialogs.verify();
    EXPECT_EQ(sample(), "input records\r\n");
}

TEST_F(SampleFileTest, AFailedWriteKeepsTheOldSample)
{
    dir.write("TEST.exp", "old sample");
    // The new sample is first written under this name, and the old one is replaced only when it is
    // whole. A directory in its place makes the first step fail, so the old file is never reached.
    std::filesystem::create_directory(dir.file("TEST.exp.part"));  // the new file cannot be made
    EXPECT_THROW(WriteSampleFile(display), platform::IoError);
    EXPECT_EQ(sample(), "old sample");
}

TEST_F(SampleFileTest, ARecordFillingTheBufferIsWrittenWhole)
{
    appState().RecBuf2.fill('r');
    // No zero byte follows a record of this size, so RecLen alone tells where it ends.
    appState().RecLen = RecBufSize;
    appState().SampleCountText = "2";
    write();
    EXPECT_EQ(sample(), repeat(std::string(RecBufSize, 'r') + "\r\n", 2));
}

} // namespace
