// The per-record rules of the conversion passes: selection, numbering,
// progress, the control-code check and its hex log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/controlcodes.h"
#include "convert/convertrun.h"
#include "convert/selection.h"
#include "recordingdisplay.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

class RulesTest : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
    void TearDown() override { resetToStartValues(appState()); }

    // The records a loop over n records writes, with the data pass's order.
    std::vector<int> selected(int n)
    {
        std::vector<int> written;
        EXPECT_TRUE(CheckBeforeLoop(n, PassKind::Data, display));
        for (int i = 1; i <= n; ++i) {
            if (!SelectRecord(i, PassKind::Data))
                break;
            if (appState().RecSelected == 1)
                written.push_back(i);
        }
        return written;
    }

    ScriptedDialogs dialogs;
    RecordingDisplay display;
};

TEST_F(RulesTest, ProgressStepRoundsHalvesToEven)
{
    struct Case {
        int records;
        int step;
    };
    for (const Case c : {Case{0, 1}, Case{50, 1}, Case{150, 2}, Case{250, 2}, Case{350, 4}, Case{1000, 10}})
        EXPECT_EQ(ProgressStepFor(c.records), c.step) << c.records;
}

TEST_F(RulesTest, ProgressBarMovesTwoPixelsEveryStep)
{
    StartProgress(350);
    for (int i = 1; i <= 12; ++i)
        ProgressAdvance(i, display);
    EXPECT_EQ(display.progress, (std::vector<int>{7, 9, 11}));
}

TEST_F(RulesTest, CrossSectionOfThousandByThree)
{
    AppState& s = appState();
    s.AvOn = 1;
    s.AvCount = 3;
    EXPECT_EQ(selected(1000), (std::vector<int>{1, 333, 666, 999}));
    EXPECT_EQ(s.AvStep, 333);
}

TEST_F(RulesTest, CrossSectionStepExamples)
{
    AppState& s = appState();
    s.AvOn = 1;
    struct Case {
        int n;
        int count;
        int step;
    };
    for (const Case c : {Case{100, 10, 10}, Case{95, 10, 9}, Case{7, 7, 1}}) {
        s.AvCount = c.count;
        ASSERT_TRUE(CheckBeforeLoop(c.n, PassKind::Data, display));
        EXPECT_EQ(s.AvStep, c.step) << c.n << " / " << c.count;
    }
    s.AvCount = 7;
    s.AvTaken = 0;
    EXPECT_EQ(selected(7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(RulesTest, PartSelectsItsRecords)
{
    AppState& s = appState();
    s.PartOn = 1;
    s.PartStart = 3;
    s.PartStop = 5;
    EXPECT_EQ(selected(8), (std::vector<int>{3, 4, 5}));
}

TEST_F(RulesTest, DbasePassLetsThePartRuleDecideLast)
{
    AppState& s = appState();
    s.PartOn = 1;
    s.PartStart = 2;
    s.PartStop = 3;
    s.AvOn = 1;
    s.AvStep = 2;
    s.AvCount = 5;
    ASSERT_TRUE(SelectRecord(1, PassKind::Dbase));
    EXPECT_EQ(s.RecSelected, 0);  // the first record of the cross-section lies outside the part
    ASSERT_TRUE(SelectRecord(3, PassKind::Dbase));
    EXPECT_EQ(s.RecSelected, 1);  // not a multiple of the step, but inside the part
}

TEST_F(RulesTest, PartStopBeyondTheRecordsFailsEvenWithThePartOff)
{
    AppState& s = appState();
    s.PartStop = 11;
    dialogs.expectMessageBox("Start_Satz OR Stop_Satz > SatzZahl!", "Part_Of_File");
    EXPECT_FALSE(CheckBeforeLoop(10, PassKind::Data, display));
    dialogs.expectMessageBox("Start_Satz oder Stop_Satz > SatzZahl!", "Part_Of_File");
    EXPECT_FALSE(CheckBeforeLoop(10, PassKind::Dbase, display));
    EXPECT_EQ(display.resets, 2);
}

TEST_F(RulesTest, CrossSectionLargerThanTheFileFails)
{
    AppState& s = appState();
    s.AvOn = 1;
    s.AvCount = 11;
    dialogs.expectMessageBox("Querschnitt_Zahl > SatzZahl!", "Average_Of_File");
    EXPECT_FALSE(CheckBeforeLoop(10, PassKind::Data, display));
    EXPECT_EQ(display.resets, 1);
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{0x10}));
}

TEST_F(RulesTest, RunningNumbers)
{
    EXPECT_EQ(RunNoText(1, false), "0000001");
    EXPECT_EQ(RunNoText(4711, false), "0004711");
    EXPECT_EQ(RunNoText(4711, true), "\xF0\xF0\xF0\xF4\xF7\xF1\xF1");
    EXPECT_EQ(RunNoText(123456789, false), "1234567");
    EXPECT_EQ(RecNoText(12), "     12");
}

TEST_F(RulesTest, CounterStepCountsUp)
{
    appState().RunNoStart = 41;
    CounterStep();
    EXPECT_EQ(appState().RunNoStart, 42);
}

TEST_F(RulesTest, StopQuestionOnlyWhileEscapeIsDown)
{
    EXPECT_FALSE(StopRequested());
    dialogs.escape = true;
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::No);
    EXPECT_FALSE(StopRequested());
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
    EXPECT_TRUE(StopRequested());
}

TEST_F(RulesTest, PacerShowsTheCounterAndAsksBeforeTheRecord)
{
    appState().RunNoStart = 7;
    RunPacer pacer(display);
    EXPECT_FALSE(pacer.recordTop());
    EXPECT_EQ(display.counter, "      7");
    dialogs.escape = true;
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
    EXPECT_TRUE(pacer.recordTop());
}

TEST_F(RulesTest, OutSizeEstimateAndSplitFigures)
{
    EXPECT_EQ(EstimateOutSize(1000, 80), 92000);
    EXPECT_EQ(EstimateOutSize(10, 1), 12);  // 11.5 goes to the even 12
    AppState& s = appState();
    struct Case {
        int records;
        int split;
        int files;
        int last;
    };
    for (const Case c : {Case{10, 3, 4, 1}, Case{10, 2, 5, 2}, Case{7, 2, 4, 1}, Case{10, 10, 1, 10}}) {
        s.RecCount = c.records;
        s.SplitCount = c.split;
        PrepareSplitFigures();
        EXPECT_EQ(s.SplitFiles, c.files) << c.records << " by " << c.split;
        EXPECT_EQ(s.SplitLastCount, c.last) << c.records << " by " << c.split;
    }
    s.RecCount = 5;
    s.SplitCount = 10;
    dialogs.expectMessageDialog("SatzZahl < Split_Zahl!", MsgDlgType::Error);
    PrepareSplitFigures();
    EXPECT_EQ(s.SplitFiles, 1);
}

TEST_F(RulesTest, SplitNames)
{
    EXPECT_EQ(SplitFileName("KNDEN01c.dat", 1), "KDEN01c1.dat");
    EXPECT_EQ(SplitFileName("KNDEN01c.dat", 12), "KDEN01c12.dat");
    EXPECT_EQ(SplitFileName("Ac.dat", 2), "Ac2.dat");
}

// The control-code check of one record of RecLen 80 with CR LF.
class ControlCodeTest : public RulesTest {
protected:
    void check(const std::string& record, int counter)
    {
        const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(record.data()),
                                                   record.size());
        CheckControlCodes(bytes, 77, 80, 77, counter, display);
    }

    static std::string record80(std::size_t position, char code)
    {
        std::string record;
        for (int i = 0; i < 78; ++i)
            record.push_back(static_cast<char>('A' + i % 26));
        record += "\r\n";
        record[position] = code;
        return record;
    }
};

TEST_F(ControlCodeTest, RecordWithoutControlBytesChangesNothing)
{
    appState().HexLogOn = 1;
    check(std::string(78, 'x') + "\r\n", 1);
    EXPECT_EQ(appState().CtrlCount, 0);
    EXPECT_EQ(display.ctrlText, "");
    EXPECT_EQ(display.log, std::vector<std::string>(35));
}

TEST_F(ControlCodeTest, ContextStartAndEndClip)
{
    AppState& s = appState();
    s.HexLogOn = 1;
    struct Case {
        std::size_t position;
        std::size_t start;
        std::size_t end;  // inclusive
    };
    for (const Case c : {Case{5, 5, 27}, Case{30, 20, 52}, Case{50, 40, 72}, Case{70, 60, 77}}) {
        const std::string record = record80(c.position, '\x09');
        check(record, 3);
        const std::string& line = display.log[0x09 + 3];
        const std::string context = record.substr(c.start, c.end - c.start + 1);
        EXPECT_EQ(line.substr(line.find('[')), "[" + context + "]") << c.position;
    }
}

TEST_F(ControlCodeTest, LineOfTheLatestFindWithItsCount)
{
    AppState& s = appState();
    s.HexLogOn = 1;
    check(record80(2, '\x0D'), 4);
    check(std::string("ab\rcd"), 17);
    EXPECT_EQ(display.log[0x0D + 3], "        0D  :  2      :     17 : [\rcd]");
    EXPECT_EQ(s.CtrlCount, 2);
    EXPECT_EQ(display.ctrlText, "      2:     17");
}

TEST_F(ControlCodeTest, WithoutHexLogOnlyTheCountChanges)
{
    check(record80(10, '\x01'), 12);
    check(record80(11, '\x01'), 12);
    check(record80(12, '\x01'), 12);
    EXPECT_EQ(appState().CtrlCount, 3);
    EXPECT_EQ(display.ctrlText, "      3:     12");
    EXPECT_EQ(appState().CodeCounts[1], 0);
    EXPECT_EQ(display.log, std::vector<std::string>(35));
}

TEST_F(ControlCodeTest, LongLogLineLosesItsTail)
{
    const std::string line = HexLogLine(0x1F, 1, "      1", std::string(40, 'x'));
    EXPECT_EQ(line, "        1F  :  1      :      1 : [" + std::string(36, 'x'));
}

} // namespace
