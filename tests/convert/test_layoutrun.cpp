// The run dialog converting the open data file through a chosen copybook,
// with the main window's Convert command and the scripted dialog service.
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "input/forms/tftbox.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "viewers/forms/tlogform.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

// A record is 10 bytes: KEYCODE takes 4, QTY 2 (three digits and a sign, half a byte each) and
// PRICE 4 (seven digits and a sign). So QTY starts at position 5 and PRICE at 7, the positions
// named in the expected messages.
const char* const Copybook = "       01  SALE.\n"
                             "           05  KEYCODE      PIC X(4).\n"
                             "           05  QTY          PIC S9(3) COMP-3.\n"
                             "           05  PRICE        PIC S9(5)V99 COMP-3.\n";

// Three EBCDIC records of 10 bytes; the third one's quantity is blanks.
const std::string Records = std::string("\xC1\xC2\xC3\xC4\x01\x2C\x00\x12\x34\x5D", 10) +
                            std::string("\xE6\xE7\xE8\xE9\x00\x5D\x00\x00\x05\x0C", 10) +
                            std::string("\xC2\xC1\xC4\x40\x40\x40\x00\x00\x00\x0F", 10);

// Ends before the reason, which the test appends. Positions count from 1, so 5 is the first byte
// after KEYCODE.
const std::string InvalidSaid = "1 ungültiges Feld\nSatz 3, Feld QTY, Position 5, Bytes 40 40: ";

// The temporary directory, the scripted dialogs and the main window are new for each test, but
// appState(), toolkit::windows() and the current directory belong to the whole process, so SetUp()
// has to set them again.
class LayoutRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        AppState& s = appState();
        s.StartDir = ZANDOR_DATA_DIR;
        s.WorkDir = s.WinDir = work.path();
        platform::setCurrentDir(work.path());
        toolkit::windows().TransBox = new TTransBox(&form);
        toolkit::windows().FTBox = new TFTBox(&form);
        toolkit::windows().ConvForm = new TConvForm(&form);
        toolkit::windows().LogForm = new TLogForm(&form);
        toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(0));
    }
    // The members are destroyed after this, the temporary directory among them, so the data file
    // is closed and the current directory moved back out of it here.
    void TearDown() override
    {
        dialogs.verify();
        appState().DataFile.close();
        platform::setCurrentDir(m_oldDir);
        resetToStartValues(appState());
    }

    // The EBCDIC data file as the open command leaves it, and the copybook chosen.
    void openWithLayout(const std::string& bytes, int recLen, std::int16_t output)
    {
        AppState& s = appState();
        s.InFileName = work.write("SALES.DAT", bytes);
        s.DataFile.open(s.InFileName.str());
        s.DataOpen = 1;
        s.RecType = CharacterSet::Ebcdic;
        s.FileSize = static_cast<std::int64_t>(bytes.size());
        s.RecLen = recLen;
        // Counts whole records: 30 bytes of length 10 give 3, but 18 bytes give 1, although the
        // run is still expected to decode the 8 bytes left over.
        s.RecCount = static_cast<int>(bytes.size()) / recLen;
        s.RecEnd = RecordEnd::No;
        s.BaseName = "SALES";
        // The run is expected to keep the stem and swap the ending for that of the chosen form, so
        // no file of this name may appear.
        s.OutFileName = "SALESc.dat";
        s.DiskFree = 1 << 30;
        s.CopybookFile = work.write("SALE.cpy", Copybook);
        s.CopybookOutput = output;
    }
    // Konvert and Start; what the run says comes from the caller's expectations.
    // After Start, the counter says counted and the bar has a step per record.
    void convertAndStart(const std::string& outputShown, const std::function<void()>& expectAfter,
                         const char* counted = nullptr)
    {
        // This just scripts the dialog; the handler runs when the click on ConvertBtn further down
        // opens it. The output name is checked before Start, so it must be shown without a run.
        dialogs.expectModal("ConvForm", [outputShown, counted](QDialog& dialog) {
            EXPECT_EQ(dialog.findChild<QLineEdit*>("ConMemo2")->text().toStdString(), outputShown);
            dialog.findChild<QPushButton*>("CPlayBtn")->click();
            if (!counted)
                return;
            auto& run = static_cast<TConvForm&>(dialog);
            EXPECT_EQ(run.CounterText(), counted);
            // Three records colour the bar at 7, 9 and 11, while 17 lies beyond the last step and
            // must stay unpainted. These places fit a run of three records, so pass counted for no
            // other number.
            for (const int x : {7, 9, 11})
                EXPECT_EQ(run.Surface().pixelColor(x, 140), QColor(Qt::blue)) << x;
            EXPECT_EQ(run.Surface().pixelColor(17, 140), QColor(Qt::transparent));
        });
        // Called before the click despite its name: the click leads through the dialog and the
        // whole run, so the messages must be scripted by then.
        expectAfter();
        form.findChild<QPushButton*>("ConvertBtn")->click();
        // Checked here as well as in TearDown(), so that in a loop a dialog that never came is
        // reported in the round that expected it.
        dialogs.verify();
    }

    // Members are destroyed in reverse order, so the window and the forms made for it go first,
    // while the scripted dialogs and the directory still exist.
    TempDir work;
    ScriptedDialogs dialogs;
    TMainForm form;

private:
    std::string m_oldDir;
};

// One output form: the value for CopybookOutput, the file name expected from it and the exact
// content.
struct FormCase {
    std::int16_t output;
    const char* file;
    std::string bytes;
};

TEST_F(LayoutRunTest, ARunWritesTheRecordsDecodedInTheChosenForm)
{
    // The blanks in the third record's QTY show how each form writes an invalid field: nothing in
    // CSV, null in JSON lines and a question mark in the text table. Its PRICE ends in the
    // unsigned sign F and still reads as 0.00.
    const FormCase cases[] = {
        {1, "SALESc.csv", "KEYCODE,QTY,PRICE\nABCD,12,-123.45\nWXYZ,-5,0.50\nBAD,,0.00\n"},
        {2, "SALESc.jsonl",
         "{\"KEYCODE\":\"ABCD\",\"QTY\":12,\"PRICE\":-123.45}\n"
         "{\"KEYCODE\":\"WXYZ\",\"QTY\":-5,\"PRICE\":0.50}\n"
         "{\"KEYCODE\":\"BAD\",\"QTY\":null,\"PRICE\":0.00}\n"},
        {0, "SALESc.txt",
         "KEYCODE QTY  PRICE\n"
         "ABCD      12   -123.45\n"
         "WXYZ      -5      0.50\n"
         "BAD        ?      0.00\n"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Opened anew in each round, because a finished run leaves the data file closed, as the
        // DataOpen check below confirms.
        openWithLayout(Records, 10, c.output);
        convertAndStart(c.file, [this] {
            dialogs.expectMessageDialog("DATDATEI FERTIG!\n" + InvalidSaid + "Leerzeichen in gepacktem Feld",
                                        MsgDlgType::Information);
        }, "      3");
        EXPECT_EQ(work.read(c.file), c.bytes);
        EXPECT_FALSE(platform::fileExists(work.path() + "/SALESc.dat"));
        EXPECT_EQ(appState().DataOpen, 0);
    }
}

TEST_F(LayoutRunTest, ALastRecordCutShortIsSaidAndItsFieldsPastTheEndAreEmpty)
{
    // Of the second record 8 bytes remain: KEYCODE and QTY are whole, but PRICE has 2 of its 4
    // bytes. It counts as an invalid field and its CSV column stays empty.
    openWithLayout(Records.substr(0, 18), 10, 1);
    convertAndStart("SALESc.csv", [this] {
        dialogs.expectMessageDialog("DATDATEI FERTIG!\nLetzter Satz kürzer als die Satzlänge: 8 Bytes!\n"
                                    "1 ungültiges Feld\nSatz 2, Feld PRICE, Position 7, Bytes 00 00: Feld vom Satzende abgeschnitten",
                                    MsgDlgType::Information);
    });
    EXPECT_EQ(work.read("SALESc.csv"), "KEYCODE,QTY,PRICE\nABCD,12,-123.45\nWXYZ,-5,\n");
}

// A run that is stopped or declined leaves the older output as it was, and
// says that nothing was written.
TEST_F(LayoutRunTest, AStoppedOrDeclinedRunLeavesTheOlderOutput)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "declined");
        openWithLayout(Records, 10, 1);
        work.write("SALESc.csv", "old");
        convertAndStart("SALESc.csv", [this, stop] {
            dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning,
                                        stop ? MsgResult::Yes : MsgResult::No);
            // To be stopped, the run must first get past the overwrite question, so that is
            // answered Yes and Escape is held down before the stop question. The declined run ends
            // at the overwrite question.
            if (stop) {
                dialogs.escape = true;
                dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
            }
            dialogs.expectMessageBox("Konvertierung abgebrochen! Nichts geschrieben.", "CHECK");
        });
        // Escape would otherwise still be down in the next round and add a stop question that is
        // not scripted there.
        dialogs.escape = false;
        EXPECT_EQ(work.read("SALESc.csv"), "old");
        // Nothing beside it either: the data file, the copybook, the old output.
        const auto entries = std::filesystem::directory_iterator(work.path());
        // An unfinished output left under another name would make this four.
        EXPECT_EQ(std::distance(begin(entries), end(entries)), 3);
    }
}

TEST_F(LayoutRunTest, ACopybookThatNoLongerReadsIsSaidAndNothingIsWritten)
{
    openWithLayout(Records, 10, 1);
    work.write("SALE.cpy", "       01  SALE.\n           05  KEYCODE      X(4).\n");
    convertAndStart("SALESc.csv", [this] {
        dialogs.expectMessageBox("SALE.cpy: Zeile 2: PIC erwartet", "ERROR");
        dialogs.expectMessageBox("Konvertierung abgebrochen! Nichts geschrieben.", "CHECK");
    });
    EXPECT_FALSE(platform::fileExists(work.path() + "/SALESc.csv"));
}

} // namespace
