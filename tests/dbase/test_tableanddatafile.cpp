// A dBase table and a data file open together, converted by one Start through
// the main window: each pass writes its own source's output, and a question
// about an existing output says which file it means.
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "viewers/forms/tlogform.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

// Both passes end with this same text, so the order of the scripted boxes in convertBoth, not
// their wording, tells the two passes apart.
const std::string Finished = "DATDATEI FERTIG!";
const std::string Overwrite = "Datei existent! Überschreiben?";

// 25 records of 40 bytes and CR LF: 1050 bytes.
std::string fix40()
{
    std::string bytes;
    for (int n = 1; n <= 25; ++n) {
        std::string record = "Datensatz " + std::to_string(n);
        // The padding absorbs the growing number: "Datensatz 1" has 11 characters and gets 29
        // dots, "Datensatz 25" has 12 and gets 28, so each record is 42 bytes with its line end.
        record.resize(40, '.');
        bytes += record + "\r\n";
    }
    return bytes;
}

std::string kunden()
{
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 8}, {"ORT", 'C', 6}};
    for (const char* name : {"Meier", "Huber", "Wagner", "Berger"})
        spec.records.push_back(DbfRecord(spec.fields, {name, "Linz"}));
    return BuildDbf(spec);
}

// NAME filled to 8 and ORT filled to 6 make 14 characters, and CR LF brings each line to 16 bytes.
// Letters and blanks have the same codes in ANSI and ASCII, so the translation chosen in
// convertBoth leaves them as they are.
const std::string KundenLines = "Meier   Linz  \r\nHuber   Linz  \r\nWagner  Linz  \r\nBerger  Linz  \r\n";

class TableAndDataFileTest : public DbaseTest {
protected:
    void SetUp() override
    {
        DbaseTest::SetUp();
        AppState& s = appState();
        s.StartDir = ZANDOR_DATA_DIR;
        m_main = std::make_unique<TMainForm>();
        // Each form gets the main window as its parent, which is why TearDown frees m_main alone.
        toolkit::windows().TransBox = new TTransBox(m_main.get());
        toolkit::windows().LogForm = new TLogForm(m_main.get());
        toolkit::windows().ConvForm = new TConvForm(m_main.get());
        toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        dialogs.verify();
        m_main.reset();
        // No event loop runs between tests, so deletions Qt has put off are carried out here
        // instead of leaking into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The shared state outlives the fixture; without this the file opened by a test would
        // still be open in the next one.
        appState().DataFile.close();
        DbaseTest::TearDown();
    }

    void click(const char* button) { m_main->findChild<QPushButton*>(button)->click(); }
    void open(const std::string& name, const std::string& bytes)
    {
        // The answer has to be queued before the click, because the click itself brings up the
        // file dialog.
        dialogs.expectOpenFile("Zandor v1.5d", dir.write(name, bytes));
        click("Openbt");
        dialogs.verify();
    }
    // ANSZUASC, Konvert, Start; the questions are answered Yes.
    void convertBoth(const std::string& dataQuestion, const std::string& tableQuestion)
    {
        dialogs.expectModal("TransBox", [](QDialog& box) { box.findChild<QRadioButton*>("ANS2ASC")->click(); });
        click("TransBt");
        dialogs.expectModal("ConvForm", [](QDialog& run) { run.findChild<QPushButton*>("CPlayBtn")->click(); });
        // An empty string means that the output does not exist yet and no question may come up.
        if (!dataQuestion.empty())
            dialogs.expectMessageDialog(dataQuestion, MsgDlgType::Warning, MsgResult::Yes);
        // The data file's pass runs first and the table's second, whichever was opened first. Each
        // pass has its own question, if any, followed by its own finished box.
        dialogs.expectMessageDialog(Finished, MsgDlgType::Information);
        if (!tableQuestion.empty())
            dialogs.expectMessageDialog(tableQuestion, MsgDlgType::Warning, MsgResult::Yes);
        dialogs.expectMessageDialog(Finished, MsgDlgType::Information);
        click("ConvertBtn");
        dialogs.verify();
    }

    std::unique_ptr<TMainForm> m_main;
};

TEST_F(TableAndDataFileTest, TheTableIsWrittenToItsOwnNameNotOverTheDataFilesOutput)
{
    open("KUNDEN.DBF", kunden());
    open("fix40.dat", fix40());
    convertBoth("", "");
    EXPECT_EQ(dir.read("fix40c.dat"), fix40());
    EXPECT_EQ(dir.read("KUNDEN.dat"), KundenLines);
    // The data file already ends in .dat, so its output goes to fix40c.dat and the input must stay
    // untouched.
    EXPECT_EQ(dir.read("fix40.dat"), fix40());
}

// Opened the other way round, and with both outputs there from before: each
// question names its file on a second line.
TEST_F(TableAndDataFileTest, EachQuestionNamesTheFileItAsksAbout)
{
    dir.write("fix40c.dat", "old data output");
    dir.write("KUNDEN.dat", "old table output");
    open("fix40.dat", fix40());
    open("KUNDEN.DBF", kunden());
    // Both questions are answered Yes, so nothing of the old contents may remain: the 15 bytes of
    // "old data output" give way to the full 1050.
    convertBoth(Overwrite + "\n`fix40c.dat´", Overwrite + "\n`KUNDEN.dat´");
    EXPECT_EQ(dir.read("fix40c.dat"), fix40());
    EXPECT_EQ(dir.read("KUNDEN.dat"), KundenLines);
}

} // namespace
