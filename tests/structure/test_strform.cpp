// The structure file window, opened through the open command: the backup copy,
// saving back, the refusal after another file was opened, printing, and one
// beep however the window closes.
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/tmainform.h"
#include "app/forms/openinputfile.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "structure/forms/tstrform.h"
#include "structure/structurefile.h"
#include "structure/structurefromstate.h"
#include "support/commandoutput.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/tlogform.h"

namespace {

using platform::beep::CriticalStop;

// The accent in "doesn´t" is an acute accent, not an apostrophe; the message box is matched
// against this text.
const std::string Refusal = "File doesn´t match with structure! Can´t save!";
// A structure file as an editor may leave it: LF line ends, a name with an umlaut.
const std::string StructureText =
    "   Dateiname        :  /daten/K\xC3\x9cNDEN.DAT\n"
    "   Satzl\xE4nge        :  9\n"
    "   Feld  #  1  :     1 -    3  ;  3\n";
// The same lines without their ends, byte for byte: the name keeps its UTF-8 umlaut and
// "Satzlänge" its single byte E4, so comparing a written file with them also proves that neither
// was recoded.
const std::vector<std::string> StructureLines{
    "   Dateiname        :  /daten/K\xC3\x9cNDEN.DAT",
    "   Satzl\xE4nge        :  9",
    "   Feld  #  1  :     1 -    3  ;  3",
};

// Each line gets its end, the last one too; no lines give an empty string.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\r\n";
    return all;
}

// The final "-" sends the text to standard output. The path stands in single quotes, so it must
// not contain one itself.
std::string pdfText(const std::string& pdf)
{
    return CommandOutput("pdftotext \'" + pdf + "\' -");
}

class StrFormTest : public ::testing::Test {
protected:
    // The state is reset before the main form is made, so the form starts from the start values.
    // The log form gets the main form as its parent, and no test deletes it.
    void SetUp() override
    {
        resetToStartValues(appState());
        m_previousDir = platform::currentDir();
        m_main = std::make_unique<TMainForm>();
        toolkit::windows().LogForm = new TLogForm(m_main.get());
    }
    void TearDown() override
    {
        // The forms go first, while the state is still there: closing a structure window changes
        // StructOpen. No event loop runs here, so deletions put off with deleteLater have to be
        // sent by hand before the state is reset.
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetToStartValues(appState());
        platform::setCurrentDir(m_previousDir);
    }

    // The file dialog's answer must be queued before the command runs, because the dialog is
    // answered during the dispatch. A test that expects a further dialog from the same command
    // queues both itself.
    void open(const std::string& fileName)
    {
        dialogs.expectOpenFile("Zandor v1.5d", fileName);
        toolkit::dispatch([] { OpenInputFile(); });
        dialogs.verify();
    }
    // Opens name, written with bytes, and returns its window.
    TStrForm* openStructure(const std::string& name, const std::string& bytes = StructureText)
    {
        // The window comes from the toolkit's list and is null when none was opened, so callers
        // assert it before use. The pointer is good only until that window closes or another
        // structure file replaces it.
        open(dir.write(name, bytes));
        return toolkit::windows().StrForm;
    }
    [[nodiscard]] int structureWindows() const
    {
        // A closed window may still wait for its deletion; without this it would be counted as
        // open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int count = 0;
        for (QMdiSubWindow* window : m_main->Frame()->subWindowList())
            count += window->widget()->objectName() == "StrForm" ? 1 : 0;
        return count;
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> m_main;

private:
    std::string m_previousDir;
};

// Only the last extension is exchanged, so "kunden.v2.std" keeps its ".v2". A dot in a folder name
// is no extension: "/data.d/KUNDEN" gets ".SBA" appended.
TEST_F(StrFormTest, BackupNames)
{
    EXPECT_EQ(StructureBackupName("/data/KUNDEN.STD"), "/data/KUNDEN.SBA");
    EXPECT_EQ(StructureBackupName("/data/kunden.v2.std"), "/data/kunden.v2.SBA");
    EXPECT_EQ(StructureBackupName("/data.d/KUNDEN"), "/data.d/KUNDEN.SBA");
    EXPECT_EQ(StructureBackupName("KUNDEN.STB"), "KUNDEN.SBA");
}

TEST_F(StrFormTest, OpeningShowsTheFileAndReplacesItsBackup)
{
    // A backup that already exists shows that opening overwrites it and does not merely create a
    // missing one.
    dir.write("KUNDEN.SBA", "older backup\r\n");
    TStrForm* window = openStructure("KUNDEN.STD");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Structure_File");
    EXPECT_EQ(appState().StructOpen, 1);
    EXPECT_EQ(structureWindows(), 1);
    // Two encodings meet in one text: the file name is read as UTF-8, the lone byte E4 as "ä".
    EXPECT_EQ(window->StrMemo->toPlainText(),
              QString::fromUtf8("   Dateiname        :  /daten/KÜNDEN.DAT\n"
                                "   Satzlänge        :  9\n"
                                "   Feld  #  1  :     1 -    3  ;  3"));
    // The backup is written from the lines, not copied: it has CR LF where the file has LF.
    EXPECT_EQ(dir.read("KUNDEN.SBA"), crlf(StructureLines));
    EXPECT_EQ(dir.read("KUNDEN.STD"), StructureText) << "opening changes nothing";
}

TEST_F(StrFormTest, SaveRewritesTheFileWithCrLfAndMakesItTheStructureFile)
{
    TStrForm* window = openStructure("kunden.std");
    ASSERT_NE(window, nullptr);
    // Opening beeps as well, so the list is emptied to leave only the beep of saving.
    dialogs.beeps.clear();
    window->SaveBt->click();
    EXPECT_EQ(dir.read("kunden.std"), crlf(StructureLines));
    EXPECT_EQ(appState().StructFileName, dir.file("kunden.std"));
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default});
    EXPECT_EQ(structureWindows(), 1);
}

TEST_F(StrFormTest, SaveAfterAnotherFileWasOpenedIsRefusedAndClosesTheWindow)
{
    TStrForm* window = openStructure("KUNDEN.STD");
    ASSERT_NE(window, nullptr);
    // Opening a data file leaves the structure window standing, but the program now works with
    // another file, which is what the Save button has to notice.
    std::string records;
    for (int n = 0; n < 30; ++n)
        records += "AB;CD;EF\r\n";
    open(dir.write("KUNDEN.DAT", records));
    dialogs.beeps.clear();
    dialogs.expectMessageBox(Refusal, "Error");
    window->SaveBt->click();
    dialogs.verify();
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{platform::beep::Exclamation, CriticalStop}))
        << "the refusal, then the one beep of closing";
    EXPECT_EQ(structureWindows(), 0);
    EXPECT_TRUE(toolkit::windows().StrForm.isNull());
    EXPECT_EQ(appState().StructOpen, 0);
    // The file still has its LF ends, so the refused save wrote nothing.
    EXPECT_EQ(dir.read("KUNDEN.STD"), StructureText);
}

TEST_F(StrFormTest, ClosingBeepsOnceHoweverItCloses)
{
    // The second way closes whichever sub-window is active, so it relies on the structure window
    // just opened being that one.
    const std::vector<std::pair<const char*, std::function<void(TStrForm&)>>> ways{
        {"Close button", [](TStrForm& w) { w.OKBt->click(); }},
        {"the frame's close command", [this](TStrForm&) { m_main->Frame()->activeSubWindow()->close(); }},
    };
    for (const auto& [what, close] : ways) {
        SCOPED_TRACE(what);
        TStrForm* window = openStructure("KUNDEN.STD");
        ASSERT_NE(window, nullptr);
        dialogs.beeps.clear();
        close(*window);
        EXPECT_EQ(dialogs.beeps, std::vector<int>{CriticalStop});
        EXPECT_EQ(appState().StructOpen, 0);
        // Counting also carries out the pending deletions, so the pointer is looked at after the
        // window is really gone.
        EXPECT_EQ(structureWindows(), 0);
        EXPECT_TRUE(toolkit::windows().StrForm.isNull());
    }
}

// Closing a window by hand beeps CriticalStop and sets StructOpen to 0. Replacement must do
// neither: the flag has to be 1 at the end, as the second window is open.
TEST_F(StrFormTest, AnotherStructureFileReplacesTheWindowWithoutBeep)
{
    openStructure("KUNDEN.STD");
    dialogs.beeps.clear();
    TStrForm* second = openStructure("ADRESSEN.STB", "   dBase\r\n");
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default}) << "only the open command's own beep";
    EXPECT_EQ(structureWindows(), 1);
    EXPECT_EQ(toolkit::windows().StrForm, second);
    EXPECT_EQ(second->Lines(), std::vector<std::string>{"   dBase"});
    EXPECT_EQ(appState().StructOpen, 1);
}

TEST_F(StrFormTest, UnreadableFileOpensNoWindow)
{
    const std::string missing = dir.file("FEHLT.STD");
    // Both dialogs are queued before the dispatch, since the error follows the file choice within
    // the same command.
    dialogs.expectOpenFile("Zandor v1.5d", missing)
        .expectMessageDialog("E/A-Fehler: " + missing + ": Datei oder Verzeichnis nicht gefunden",
                             platform::MsgDlgType::Error);
    toolkit::dispatch([] { OpenInputFile(); });
    dialogs.verify();
    EXPECT_EQ(structureWindows(), 0);
    EXPECT_EQ(appState().StructOpen, 0);
    // The backup name derived from a missing file must not appear on disk either.
    EXPECT_FALSE(platform::fileExists(dir.file("FEHLT.SBA")));
}

TEST_F(StrFormTest, PrintPrintsTheLines)
{
    TStrForm* window = openStructure("KUNDEN.STD");
    ASSERT_NE(window, nullptr);
    const std::string pdf = dir.file("struktur.pdf");
    // The print dialog is answered with a PDF file, which can then be read back as text.
    dialogs.expectPrint(pdf);
    window->PrnBt->click();
    dialogs.verify();
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Feld"), std::string::npos) << text;
    // The byte E4 of the file comes out of the PDF as the UTF-8 pair C3 A4, so it was printed as
    // "ä".
    EXPECT_NE(text.find("Satzl\xC3\xA4nge"), std::string::npos) << text;
}

// The dBase report names its table with the file system's bytes; a folder
// "Jörg" reads as such in the window and in print, beside the report's own
// Windows-1252 texts.
TEST_F(StrFormTest, TheNameLineOfAReportShowsThePathAsTheFileSystemSpellsIt)
{
    const std::string folder = dir.file("J\xC3\xB6rg");
    std::filesystem::create_directories(folder);
    // A version 3 table without fields and records.
    const std::string table = std::string("\x03\x60\x0C\x16\0\0\0\0\x21\0\x01\0", 12) + std::string(20, '\0') + "\x0D";
    const std::string tableName = folder + "/ADRESSEN.DBF";
    TempDir::writeTo(tableName, table);
    // Opening the table writes the report ADRESSEN.stb beside it; that report is the structure
    // file opened afterwards.
    dialogs.expectOpenFile("Zandor v1.5d", tableName);
    dialogs.expectMessageBox("Letzter Satz!", "ERROR");
    toolkit::dispatch([] { OpenInputFile(); });
    dialogs.verify();
    ASSERT_TRUE(platform::fileExists(folder + "/ADRESSEN.stb"));

    open(folder + "/ADRESSEN.stb");
    TStrForm* window = toolkit::windows().StrForm;
    ASSERT_NE(window, nullptr);
    const QStringList shown = window->findChild<QPlainTextEdit*>("StrMemo")->toPlainText().split('\n');
    EXPECT_EQ(shown[0], QString::fromUtf8("   Datei Name    :  ") + QString::fromStdString(tableName));
    EXPECT_TRUE(shown[0].contains(QString::fromUtf8("Jörg"))) << shown[0].toStdString();
    // The label takes 20 characters: 3 blanks, 10 letters, 4 blanks, the colon and 2 blanks. The
    // size behind it is left out of the comparison.
    EXPECT_EQ(shown[2].left(20), QString::fromUtf8("   Dateigröße    :  "));

    const std::string pdf = dir.file("bericht.pdf");
    dialogs.expectPrint(pdf);
    window->PrnBt->click();
    dialogs.verify();
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("J\xC3\xB6rg/ADRESSEN.DBF"), std::string::npos) << text;
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "e" would become part of \x9F.
    EXPECT_NE(text.find("Dateigr\xC3\xB6\xC3\x9F" "e"), std::string::npos) << text;
}

} // namespace
