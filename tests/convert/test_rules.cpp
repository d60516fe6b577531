// The per-record rules of the conversion passes: selection, numbering,
// progress, the control-code check and its hex log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/controlcodes.h"
#include "convert/convertrun.h"
#include "convert/passrules.h"
#include "convert/selection.h"
#include "convert/forms/rundialogobserver.h"
#include "recordingdisplay.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

// The application state is global to the test process, so it is set back both before and after
// each test. Members are built in the order declared: display must stay ahead of observer, which
// passes its calls on to it.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
    void TearDown() override { resetToStartValues(appState()); }

    // The records a loop over n records writes, with the data pass's order.
    std::vector<int> selected(int n)
    {
        std::vector<int> written;
        // Has to run before the loop, because it works out the cross-section step that
        // SelectRecord uses. EXPECT rather than ASSERT, since an ASSERT cannot leave a function
        // that returns a value.
        EXPECT_TRUE(CheckBeforeLoop(n, options, PassKind::Data, run, observer));
        for (int i = 1; i <= n; ++i) {
            // The return value only says whether the loop goes on; whether this record is written
            // stands in run.recSelected.
            if (!SelectRecord(i, options, PassKind::Data, run))
                break;
            if (run.recSelected)
                written.push_back(i);
        }
        return written;
    }

    ScriptedDialogs dialogs;
    RecordingDisplay display;
    RunDialogObserver observer{display, ui()};
    SelectionOptions options;
    RunState run;
};

TEST_F(RulesTest, ProgressStepRoundsHalvesToEven)
{
    struct Case {
        int records;
        int step;
    };
    // The step is a hundredth of the records, with halves going to the even number and 1 as the
    // least: 150 gives 1.5 and so 2, 250 gives 2.5 and also 2, 350 gives 3.5 and so 4. For 50 the
    // half would go to 0, which the lower limit raises to 1.
    for (const Case c : {Case{0, 1}, Case{50, 1}, Case{150, 2}, Case{250, 2}, Case{350, 4}, Case{1000, 10}})
        EXPECT_EQ(ProgressStepFor(c.records), c.step) << c.records;
}

TEST_F(RulesTest, ProgressBarMovesTwoPixelsEveryStep)
{
    // 350 records make a step of 4, so twelve records move the bar three times.
    StartProgress(350, run);
    std::vector<int> steps;
    for (int i = 1; i <= 12; ++i) {
        const int before = run.progressX;
        ProgressAdvance(i, run);
        if (run.progressX != before)
            steps.push_back(run.progressX);
    }
    EXPECT_EQ(steps, (std::vector<int>{7, 9, 11}));
    // The window draws every step it is told of.
    Progress progress;
    // Only the last position, 11, is reported, yet the display must also have drawn 7 and 9 on the
    // way there.
    progress.barX = run.progressX;
    (void)observer.progress(progress);
    EXPECT_EQ(display.progress, (std::vector<int>{7, 9, 11}));
}

TEST_F(RulesTest, CrossSectionOfThousandByThree)
{
    options.avOn = true;
    options.avCount = 3;
    // The step is 1000 / 3 = 333 without the remainder. Record 1 is taken as well as the multiples
    // of the step, so a count of 3 gives four records here.
    EXPECT_EQ(selected(1000), (std::vector<int>{1, 333, 666, 999}));
    EXPECT_EQ(run.avStep, 333);
}

TEST_F(RulesTest, CrossSectionStepExamples)
{
    options.avOn = true;
    struct Case {
        int n;
        int count;
        int step;
    };
    // The division drops its remainder: 95 / 10 gives 9.
    for (const Case c : {Case{100, 10, 10}, Case{95, 10, 9}, Case{7, 7, 1}}) {
        options.avCount = c.count;
        ASSERT_TRUE(CheckBeforeLoop(c.n, options, PassKind::Data, run, observer));
        EXPECT_EQ(run.avStep, c.step) << c.n << " / " << c.count;
    }
    options.avCount = 7;
    // run still carries the state of the checks above, so the number taken starts again at 0. With
    // step 1 the first record is also a multiple of the step and must appear only once.
    run.avTaken = 0;
    EXPECT_EQ(selected(7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(RulesTest, PartSelectsItsRecords)
{
    options.partOn = true;
    options.partStart = 3;
    options.partStop = 5;
    // Both ends of the part belong to it.
    EXPECT_EQ(selected(8), (std::vector<int>{3, 4, 5}));
}

TEST_F(RulesTest, DbasePassLetsThePartRuleDecideLast)
{
    options.partOn = true;
    options.partStart = 2;
    options.partStop = 3;
    options.avOn = true;
    // Set by hand because this test calls SelectRecord without CheckBeforeLoop, which would
    // otherwise work out the step.
    run.avStep = 2;
    options.avCount = 5;
    ASSERT_TRUE(SelectRecord(1, options, PassKind::Dbase, run));
    EXPECT_FALSE(run.recSelected);  // the first record of the cross-section lies outside the part
    ASSERT_TRUE(SelectRecord(3, options, PassKind::Dbase, run));
    EXPECT_TRUE(run.recSelected);  // not a multiple of the step, but inside the part
}

TEST_F(RulesTest, PartStopBeyondTheRecordsFailsEvenWithThePartOff)
{
    options.partStop = 11;
    // Each expected box is announced before the call that opens it. The wording depends on the
    // pass: "OR" in the data pass, "oder" in the dBASE pass.
    dialogs.expectMessageBox("Start_Satz OR Stop_Satz > SatzZahl!", "Part_Of_File");
    EXPECT_FALSE(CheckBeforeLoop(10, options, PassKind::Data, run, observer));
    dialogs.expectMessageBox("Start_Satz oder Stop_Satz > SatzZahl!", "Part_Of_File");
    EXPECT_FALSE(CheckBeforeLoop(10, options, PassKind::Dbase, run, observer));
    // Each refused check resets the display once.
    EXPECT_EQ(display.resets, 2);
}

TEST_F(RulesTest, CrossSectionLargerThanTheFileFails)
{
    options.avOn = true;
    options.avCount = 11;
    dialogs.expectMessageBox("Querschnitt_Zahl > SatzZahl!", "Average_Of_File");
    EXPECT_FALSE(CheckBeforeLoop(10, options, PassKind::Data, run, observer));
    EXPECT_EQ(display.resets, 1);
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{0x10}));
}

TEST_F(RulesTest, RunningNumbers)
{
    EXPECT_EQ(RunNoText(1, false), "0000001");
    EXPECT_EQ(RunNoText(4711, false), "0004711");
    // With the second argument true the digits come as EBCDIC bytes, F0 for 0 up to F9 for 9,
    // still seven of them.
    EXPECT_EQ(RunNoText(4711, true), "\xF0\xF0\xF0\xF4\xF7\xF1\xF1");
    // A number with more than seven digits keeps its leading ones, so different long numbers can
    // give the same text.
    EXPECT_EQ(RunNoText(123456789, false), "1234567");
    // Past the 32-bit range the number keeps its first seven digits.
    EXPECT_EQ(RunNoText(std::int64_t{2147483647} + 1, false), "2147483");
}

// The counter keeps every digit: 60,000,000 records are not shown as 6000000.
TEST_F(RulesTest, RecordCounterShowsTheWholeCount)
{
    struct Case {
        std::int64_t count;
        const char* shown;
    };
    // Short counts are filled with blanks on the left to seven places; longer ones make the text
    // wider instead of losing digits.
    for (const Case c : {Case{0, "      0"}, Case{12, "     12"}, Case{9999999, "9999999"},
                         Case{60000000, "60000000"}, Case{std::int64_t{1} << 40, "1099511627776"}})
        EXPECT_EQ(RecNoText(c.count), c.shown) << c.count;
}

TEST_F(RulesTest, StopQuestionOnlyWhileEscapeIsDown)
{
    Progress progress;
    RunPacer pacer(observer, run, progress);  // the display's interval 0: a look before every record
    EXPECT_FALSE(pacer.recordTop());
    // Escape stays down from here on, so each further recordTop asks again: No lets the run go on,
    // and Yes returns true to stop it. Each question beeps once.
    dialogs.escape = true;
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::No);
    EXPECT_FALSE(pacer.recordTop());
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
    EXPECT_TRUE(pacer.recordTop());
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{0x10, 0x10}));
}

TEST_F(RulesTest, PacerShowsTheCounterAndAsksBeforeTheRecord)
{
    run.recordNo = 7;
    run.runNo = 4711;  // the running number is not the count
    Progress progress;
    RunPacer pacer(observer, run, progress);
    // The counter is shown although no question is asked, since Escape is still up.
    EXPECT_FALSE(pacer.recordTop());
    EXPECT_EQ(display.counter, "      7");
    dialogs.escape = true;
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
    EXPECT_TRUE(pacer.recordTop());
}

TEST_F(RulesTest, OutSizeEstimateAndSplitFigures)
{
    // The estimate is records times length plus 15 percent: 1000 * 80 * 1.15 = 92000.
    EXPECT_EQ(EstimateOutSize(1000, 80), 92000);
    EXPECT_EQ(EstimateOutSize(10, 1), 12);  // 11.5 goes to the even 12
    struct Case {
        std::int64_t records;
        std::int64_t split;
        std::int64_t files;
        std::int64_t last;
        bool tooFew;
    };
    // The number of files is records / split rounded up, and the last file takes the remainder, or
    // a full split if there is none: 10 by 3 gives 4 files with 1 in the last, 10 by 2 gives 5
    // with 2. Fewer records than the split give one file, a last count of 0 and the flag. The
    // final case needs exact integers, because as doubles both numbers are equal and would give
    // one file.
    for (const Case c : {Case{10, 3, 4, 1, false}, Case{10, 2, 5, 2, false}, Case{7, 2, 4, 1, false},
                         Case{10, 10, 1, 10, false}, Case{5, 10, 1, 0, true},
                         // Far past the 32-bit range of records plus split count.
                         Case{2000000000, 1500000000, 2, 500000000, false},
                         Case{std::int64_t{1} << 62, (std::int64_t{1} << 62) - 1, 2, 1, false}}) {
        const SplitFigures figures = PrepareSplitFigures(c.records, c.split);
        EXPECT_EQ(figures.files, c.files) << c.records << " by " << c.split;
        EXPECT_EQ(figures.lastCount, c.last) << c.records << " by " << c.split;
        EXPECT_EQ(figures.tooFewRecords, c.tooFew) << c.records << " by " << c.split;
    }
}

TEST_F(RulesTest, SplitNames)
{
    // The number goes in front of the extension, and in longer names the second character gives
    // way: KNDEN01c becomes KDEN01c. The names of two and three characters below stay whole.
    EXPECT_EQ(SplitFileName("KNDEN01c.dat", 1), "KDEN01c1.dat");
    EXPECT_EQ(SplitFileName("KNDEN01c.dat", 12), "KDEN01c12.dat");
    EXPECT_EQ(SplitFileName("Ac.dat", 2), "Ac2.dat");
    // Characters are counted, not bytes, and none is cut.
    EXPECT_EQ(SplitFileName("Müllerc.dat", 1), "Mllerc1.dat");
    EXPECT_EQ(SplitFileName("Müllerc.dat", 2), "Mllerc2.dat");
    // Three characters but four bytes in UTF-8, so a rule that measured bytes would see a longer
    // name.
    EXPECT_EQ(SplitFileName("Aüc.dat", 3), "Aüc3.dat");
    EXPECT_EQ(SplitFileName("ÄÖÜäöüßéèêc.dat", 1), "ÄÜäöüßéèêc1.dat");
}

TEST_F(RulesTest, HowAPassEnded)
{
    struct Case {
        FileEnd file;
        PassEnd pass;
        bool complete;
    };
    // A file may end by running out of records or by filling its section; both count as complete
    // and finish the pass. The other ends keep their own kind.
    for (const Case c : {Case{FileEnd::LoopDone, PassEnd::Finished, true},
                         Case{FileEnd::SectionDone, PassEnd::Finished, true},
                         Case{FileEnd::Stopped, PassEnd::Stopped, false},
                         Case{FileEnd::Declined, PassEnd::Declined, false},
                         Case{FileEnd::Refused, PassEnd::Refused, false},
                         Case{FileEnd::Failed, PassEnd::Failed, false}}) {
        EXPECT_EQ(PassEndOf(c.file), c.pass);
        EXPECT_EQ(IsComplete(c.file), c.complete);
        // A split run that ended worse somewhere is not finished.
        EXPECT_EQ(Worse(PassEnd::Finished, c.pass), c.pass);
        // Tried both ways round, so the order of the arguments must not matter.
        EXPECT_EQ(Worse(c.pass, PassEnd::Finished), c.pass);
    }
    EXPECT_EQ(Worse(PassEnd::Stopped, PassEnd::Failed), PassEnd::Failed);
}

TEST_F(RulesTest, InsertionAndLineEnds)
{
    struct Case {
        InsertMode mode;
        std::string record;  // for a prefix, its room in front
        bool lineEnd;
        std::string result;
    };
    for (const Case& c : {Case{InsertMode::Prefix, "..ab\r\n", true, "P-ab\r\n"},
                          Case{InsertMode::Suffix, "ab\r\n", true, "abP-\r\n"},
                          Case{InsertMode::Suffix, "abcd", false, "abcdP-"},
                          Case{InsertMode::None, "abcd", false, "abcd"}}) {
        Insertion insertion{c.mode, "P-"};
        // Insert works in place, and the eight spare bytes give a suffix room to push the line end
        // back.
        std::string buffer = c.record + std::string(8, '\0');
        auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
        // A prefix record comes with its room already in front, which is not data: "..ab" and CR
        // LF are 6 bytes, less 2 of room gives 4. The length returned by Insert covers the whole
        // record again.
        const std::size_t dataLength = c.record.size() - insertion.room();
        const std::size_t length = Insert(bytes, dataLength, c.lineEnd, insertion);
        EXPECT_EQ(buffer.substr(0, length), c.result) << c.record;
    }
    unsigned char out[16] = {};
    // Seven digits and two bytes of line end make 9. The CR LF stays 0D 0A even when the digits
    // are EBCDIC.
    EXPECT_EQ(PutRunNoAndLineEnd(out, 4711, true), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 9), "\xF0\xF0\xF0\xF4\xF7\xF1\xF1\r\n");
}

// The control-code check of one record of RecLen 80 with CR LF.
class ControlCodeTest : public RulesTest {
protected:
    // The hex log switch is read at each call, so a test must set it first. The result is dropped
    // because the tests look at the effects in run and on the display.
    void check(const std::string& record, int counter)
    {
        const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(record.data()),
                                                   record.size());
        (void)CheckControlCodes(bytes, 77, 80, 77, counter, appState().HexLogOn == 1, run, observer);
    }

    // Builds 78 letters and CR LF, then puts the code over one byte. The changing letters show
    // exactly where a context was cut. Positions below 78 leave the line end intact.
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
    EXPECT_EQ(run.ctrlCount, 0);
    EXPECT_EQ(run.ctrlText, "");
    // The log has 35 lines, and code c goes to line c + 3, so 1F lands in the last one. The
    // record's own CR LF must not show up as finds.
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
    // The context runs from ten bytes before the find to 22 after it: position 30 gives 20 to 52.
    // With fewer than ten bytes in front it starts at the find itself, as for 5, and it stops at
    // 77, the last byte before the CR LF, as for 70.
    for (const Case c : {Case{5, 5, 27}, Case{30, 20, 52}, Case{50, 40, 72}, Case{70, 60, 77}}) {
        const std::string record = record80(c.position, '\x09');
        check(record, 3);
        const std::string& line = display.log[0x09 + 3];
        const std::string context = record.substr(c.start, c.end - c.start + 1);
        // Compared only from the bracket on, because the count in front grows with each find of
        // the same code.
        EXPECT_EQ(line.substr(line.find('[')), "[" + context + "]") << c.position;
    }
}

TEST_F(ControlCodeTest, LineOfTheLatestFindWithItsCount)
{
    AppState& s = appState();
    s.HexLogOn = 1;
    check(record80(2, '\x0D'), 4);
    // A second find of the same code replaces the log line of the first. The context ends with the
    // short record, and there is no line end to leave out.
    check(std::string("ab\rcd"), 17);
    EXPECT_EQ(display.log[0x0D + 3], "        0D  :  2      :     17 : [\rcd]");
    EXPECT_EQ(run.ctrlCount, 2);
    EXPECT_EQ(run.ctrlText, "      2:     17");
}

TEST_F(ControlCodeTest, WithoutHexLogOnlyTheCountChanges)
{
    check(record80(10, '\x01'), 12);
    check(record80(11, '\x01'), 12);
    check(record80(12, '\x01'), 12);
    // All three finds carry the record number 12, so finds are counted and not records.
    EXPECT_EQ(run.ctrlCount, 3);
    EXPECT_EQ(run.ctrlText, "      3:     12");
    // The count for a single code is kept only while the hex log is on.
    EXPECT_EQ(run.codeCounts[1], 0);
    EXPECT_EQ(display.log, std::vector<std::string>(35));
}

TEST_F(ControlCodeTest, LongLogLineLosesItsTail)
{
    const std::string line = HexLogLine(0x1F, 1, "      1", std::string(40, 'x'));
    // The line is cut at 70 characters: 34 up to and including the bracket, then 36 of the 40 x,
    // and the closing bracket is lost.
    EXPECT_EQ(line, "        1F  :  1      :      1 : [" + std::string(36, 'x'));
}

} // namespace
