// Whole runs through the main window as a person makes them: file type,
// open, the record-length window, options, Konvert and Start, with the real
// windows and the scripted dialog service.
#include <QCheckBox>
#include <QLabel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "delimiter/forms/tdeliform.h"
#include "input/forms/tftbox.h"
#include "input/forms/tocform.h"
#include "options/forms/toptionform.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "viewers/forms/tlogform.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

class WindowRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        AppState& s = appState();
        s.StartDir = ZANDOR_DATA_DIR;
        s.WorkDir = s.WinDir = work.path();
        platform::setCurrentDir(work.path());
        m_main = std::make_unique<TMainForm>();
        toolkit::windows().TransBox = new TTransBox(m_main.get());
        toolkit::windows().OptionForm = new TOptionForm(m_main.get());
        toolkit::windows().FTBox = new TFTBox(m_main.get());
        toolkit::windows().ConvForm = new TConvForm(m_main.get());
        toolkit::windows().LogForm = new TLogForm(m_main.get());
        toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        dialogs.verify();
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        appState().DataFile.close();
        platform::setCurrentDir(m_oldDir);
        resetToStartValues(appState());
    }

    void click(const char* button) { m_main->findChild<QPushButton*>(button)->click(); }

    // DateiTyp: variable records ending in the typed delimiter.
    void variableRecordsEndingIn(const char* delimiter)
    {
        dialogs.expectModal("FTBox", [delimiter](QDialog& box) {
            box.findChild<QRadioButton*>("FTVarBtn")->click();
            TDeliForm* delimiters = toolkit::windows().DeliForm;
            ASSERT_NE(delimiters, nullptr);
            QTest::keyClicks(delimiters->DMemo1, delimiter);
            delimiters->OKBtn->click();
            box.findChild<QPushButton*>("FTOkBtn")->click();
        });
        click("FileTBt");
    }
    // A short variable file: the viewer's first page comes to its end.
    void openShortVariableFile(const std::string& name)
    {
        dialogs.expectOpenFile("Zandor v1.5d", name)
            .expectMessageBox("Letzter Satz!", "ERROR")
            .expectMessageBox("Anzeige falsch bei var. Satzlg.", "ERROR");
        click("Openbt");
        dialogs.verify();
    }
    void translateAnsiToAscii()
    {
        dialogs.expectModal("TransBox", [](QDialog& box) { box.findChild<QRadioButton*>("ANS2ASC")->click(); });
        click("TransBt");
    }
    void runningNumbersFrom(const std::string& start)
    {
        dialogs.expectModal("OptionForm", [](QDialog& form) { form.findChild<QCheckBox*>("RuNoBox")->click(); })
            .expectMessageDialog("Start LaufNummer bei 1?", MsgDlgType::Information, MsgResult::No)
            .expectInputBox("InputBox", "Start bei SatzNo.:", start);
        click("OptBtn");
    }
    void runningNumbersFromOne()
    {
        dialogs.expectModal("OptionForm", [](QDialog& form) { form.findChild<QCheckBox*>("RuNoBox")->click(); })
            .expectMessageDialog("Start LaufNummer bei 1?", MsgDlgType::Information, MsgResult::Yes);
        click("OptBtn");
    }
    // Konvert, then Start in the run dialog; what is said during the run
    // and after it comes from expectAfter.
    void convertAndStart(const std::function<void()>& expectAfter)
    {
        dialogs.expectModal("ConvForm", [](QDialog& run) { run.findChild<QPushButton*>("CPlayBtn")->click(); });
        expectAfter();
        click("ConvertBtn");
        dialogs.verify();
    }

    TempDir work;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> m_main;

private:
    std::string m_oldDir;
};

// Records of at most 8 bytes ending in ";": the window shows 9, raised to 20
// the records are written 19 bytes wide (the raised length less the
// delimiter), each with its running number.
TEST_F(WindowRunTest, ARecordLengthRaisedInTheRecordLengthWindowIsTheLengthConverted)
{
    variableRecordsEndingIn(";");
    openShortVariableFile(work.write("VAR.DAT", "1;12345678;123;"));
    TOCForm* lengths = toolkit::windows().OCForm;
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(appState().RecLen, 9);
    dialogs.expectInputBox("Data_File", "Satzlänge:", "20");
    lengths->ChangeBtn->click();
    lengths->OKBtn->click();
    EXPECT_EQ(appState().RecLen, 20);

    runningNumbersFromOne();
    convertAndStart([this] { dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information); });
    EXPECT_EQ(work.read("VARc.dat"), "1" + std::string(18, ' ') + "0000001\r\n" +
                                         "12345678" + std::string(11, ' ') + "0000002\r\n" +
                                         "123" + std::string(16, ' ') + "0000003\r\n");
}

// After a run that did not finish, one box says what was written, the log
// does not say "Ini Alles!" as after a finished run, the reset is done all
// the same and an older output stays as it was.
struct UnfinishedCase {
    const char* what;
    bool split;
    std::function<void(ScriptedDialogs&)> during;  // what the run asks
    const char* said;
    std::vector<std::pair<std::string, std::string>> files;  // afterwards
};

const std::string Question = "Datei existent! Überschreiben?";

const UnfinishedCase UnfinishedCases[] = {
    {"stopped", false,
     [](ScriptedDialogs& d) {
         d.escape = true;
         d.expectMessageDialog(Question, MsgDlgType::Warning, MsgResult::Yes)
             .expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
     },
     "Konvertierung abgebrochen! Nichts geschrieben.", {{"KUNDENc.dat", "old"}}},
    {"declined", false,
     [](ScriptedDialogs& d) { d.expectMessageDialog(Question, MsgDlgType::Warning, MsgResult::No); },
     "Konvertierung abgebrochen! Nichts geschrieben.", {{"KUNDENc.dat", "old"}}},
    {"split file declined", true,
     [](ScriptedDialogs& d) {
         d.expectMessageDialog(Question + "\n`KNDENc2.dat´", MsgDlgType::Warning, MsgResult::No);
     },
     "Konvertierung abgebrochen! Geschrieben: `KNDENc1.dat´, `KNDENc3.dat´.",
     {{"KNDENc1.dat", "abc\r\n"}, {"KNDENc2.dat", "old"}, {"KNDENc3.dat", "ghi\r\n"}}},
};

TEST_F(WindowRunTest, ARunThatDidNotFinishSaysWhatWasWritten)
{
    for (const UnfinishedCase& c : UnfinishedCases) {
        SCOPED_TRACE(c.what);
        work.write(c.split ? "KNDENc2.dat" : "KUNDENc.dat", "old");
        dialogs.expectOpenFile("Zandor v1.5d", work.write("KUNDEN.DAT", "abc\r\ndef\r\nghi\r\n"))
            .expectMessageBox("Letzter Satz!", "ERROR");
        click("Openbt");
        translateAnsiToAscii();
        appState().SplitCount = c.split ? 1 : 0;
        convertAndStart([&] {
            c.during(dialogs);
            dialogs.expectMessageBox(c.said, "CHECK");
        });
        dialogs.escape = false;
        EXPECT_EQ(m_main->LogLines().last().toStdString(), c.said);
        EXPECT_EQ(m_main->findChild<QLabel*>("MainLab1")->text(), QString::fromUtf8("Ini Alles! Außer DateiTyp!!!"));
        EXPECT_EQ(appState().DataOpen, 0);
        EXPECT_EQ(appState().TransName, Translation::None);
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(work.read(name), bytes) << name;
    }
}

// The counter ends at the number of records, whatever the record counter
// started from: 0 at program start, 1 after any run, the running number's start.
TEST_F(WindowRunTest, TheRunCounterEndsAtTheNumberOfRecords)
{
    std::string records;
    for (int r = 0; r < 30; ++r)
        records += "abc\r\n";
    const std::string name = work.write("FIX30.DAT", records);
    bool again = false;
    const auto finished = [&] {
        if (again)
            dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
        dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
        again = true;
    };
    for (const char* run : {"first run", "second run", "numbers from 4711"}) {
        SCOPED_TRACE(run);
        dialogs.expectOpenFile("Zandor v1.5d", name);
        click("Openbt");
        if (std::string(run) == "numbers from 4711")
            runningNumbersFrom("4711");
        else
            translateAnsiToAscii();
        convertAndStart(finished);
        EXPECT_EQ(toolkit::windows().ConvForm->CounterText(), "     30");
    }
    EXPECT_EQ(work.read("FIX30c.dat").substr(0, 22), "abc0004711\r\nabc0004712");
}

} // namespace
