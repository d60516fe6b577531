// The open command on real files: names, kinds, the log lines, the windows it
// opens, and input that must be refused without harm.
#include <QCoreApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "state/appstate.h"
#include "app/forms/tmainform.h"
#include "app/forms/openinputfile.h"
#include "input/openfile.h"
#include "platform/filesys.h"
#include "support/commandoutput.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"
#include "viewers/forms/tlogform.h"

#include "input/forms/tocform.h"

namespace {

using platform::MsgDlgType;

// The caption under which each open dialog is expected.
const char* const Title = "Zandor v1.5d";
// A dBase table without fields and records: version 3, header length 33,
// record length 1, the descriptors' end byte.
const std::string EmptyTable = std::string("\x03\x60\x0C\x16\0\0\0\0\x21\0\x01\0", 12) + std::string(20, '\0') + "\x0D";
// Appears when no line end is found in the data, just before the user is asked for a record
// length.
const std::string NoLineEnd = "Kein CR/LF ($0D$0A) oder Satzlänge>2010!";
// Appears between two input boxes, once for each number outside the range.
const std::string BadLength = "Satzlänge muss zwischen 1 und 2010 liegen!";

// What pdftotext reads from a printed file.
std::string printedText(const std::string& pdf)
{
    // The trailing dash makes pdftotext write to standard output, from which the text is
    // collected. The path stands between single quotes and so must not contain one itself.
    return CommandOutput("pdftotext \'" + pdf + "\' -");
}

// Builds count records of 22 bytes, 20 equal letters plus CR and LF. The letter moves on with each
// record and starts over after Z, so record 0 and record 26 both consist of A.
std::string records(int count)
{
    std::string bytes;
    for (int n = 0; n < count; ++n)
        bytes += std::string(20, static_cast<char>('A' + n % 26)) + "\r\n";
    return bytes;
}

// 3000 bytes of every value but the line feed, zero bytes among them.
std::string binaryBytes()
{
    std::string bytes;
    // The loop is bounded by the size, not by i, because a skipped line feed adds no byte. The
    // first byte is zero, which the check for a leading blank on the viewer page relies on.
    for (int i = 0; bytes.size() < 3000; ++i)
        if (i % 256 != 0x0A)
            bytes += static_cast<char>(i % 256);
    return bytes;
}

// Runs the open command against a real main window and real files in dir. The form is held by
// pointer so that TearDown can destroy it at a chosen moment, before the shared state is reset.
class OpenInputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, so that the form is built on start values and not on what an earlier test
        // left behind.
        resetToStartValues(appState());
        m_previousDir = platform::currentDir();
        m_main = std::make_unique<TMainForm>();
        toolkit::windows().LogForm = new TLogForm(m_main.get());
    }
    void TearDown() override
    {
        // The form goes first, then the deletions still posted are carried out, so that no window
        // of this test is left when the state is reset. The directory is changed back before the
        // member dir is destroyed.
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetToStartValues(appState());
        platform::setCurrentDir(m_previousDir);
    }

    // Chooses fileName in the open dialog, expects what follows it, and runs
    // the command as its button does.
    void open(const std::string& fileName, const std::function<void()>& expectAfterChoice = {})
    {
        // The file choice is queued ahead of expectAfterChoice, because the dialogs are expected
        // in the order in which they come up.
        dialogs.expectOpenFile(Title, fileName);
        if (expectAfterChoice)
            expectAfterChoice();
        toolkit::dispatch([this] { OpenInputFile(); });
        // Checked after each single open, so a test with several opens fails at the one whose
        // dialogs did not match.
        dialogs.verify();
    }
    [[nodiscard]] QStringList logLines() const { return m_main->LogLines(); }
    // Counts the record viewers in the frame; subwindows with other contents are left out by
    // object name. Although const, the call carries out pending deletions, so a raw pointer to a
    // window that was closed before must not be used afterwards.
    [[nodiscard]] int viewers() const
    {
        // Without this a viewer that is closed but not yet deleted could still be in the list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int count = 0;
        for (QMdiSubWindow* window : m_main->Frame()->subWindowList())
            count += window->widget()->objectName() == "EditForm" ? 1 : 0;
        return count;
    }
    [[nodiscard]] QString status() const { return m_main->findChild<QLabel*>("MainLab1")->text(); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> m_main;

private:
    std::string m_previousDir;
};

TEST_F(OpenInputFileTest, DataFileIsMeasuredShownAndLogged)
{
    const std::string name = dir.write("KUNDEN.DAT", records(30));
    // An impossible value, so that a positive one afterwards proves that the command has read the
    // free space.
    appState().DiskFree = -1;
    open(name);
    const AppState& s = appState();
    EXPECT_EQ(s.InFileName, name);
    EXPECT_EQ(s.FileTitle, "KUNDEN.DAT");
    EXPECT_EQ(platform::currentDir(), dir.path());
    EXPECT_EQ(s.WorkDir, dir.path());
    EXPECT_GT(s.DiskFree, 0);
    // 20 letters plus CR and LF.
    EXPECT_EQ(s.RecLen, 22);
    // The extension is removed from KUNDEN.DAT and "c.dat" is put behind the rest.
    EXPECT_EQ(s.OutFileName, "KUNDENc.dat");
    EXPECT_EQ(logLines(), (QStringList{"", "Öffne_DAT_Datei", QString::fromStdString(name)}));
    EXPECT_EQ(status(), QString::fromStdString(name));
    EXPECT_EQ(m_main->LogMemo()->palette().color(QPalette::Text), QColor(128, 128, 128));
    EXPECT_EQ(dialogs.beeps.front(), platform::beep::Default);
    ASSERT_NE(toolkit::windows().EditForm, nullptr);
    EXPECT_EQ(viewers(), 1);
    // The file has 30 records, but one page shows only 15 of them.
    EXPECT_EQ(toolkit::windows().EditForm->findChild<QPlainTextEdit*>("Memo1")->blockCount(), 15);
}

TEST_F(OpenInputFileTest, NamesWithoutDot)
{
    struct Case {
        const char* what;
        const char* chosen;       // relative to the directory
        const char* existing;     // the file that is there
        const char* opened;       // InFileName, relative
        const char* fileTitle;
        const char* kindLine;
        bool opens;
    };
    // The kind in the log is made of the last three characters of the name in capitals, with or
    // without a dot: README gives DME and KUNDEN gives DEN. In the third case the dot of MY.DIR
    // already counts as a dot in the name, so .DAT is not added and the KUNDEN.DAT lying there is
    // not found.
    const Case cases[] = {
        {"missing: .DAT is added", "KUNDEN", "KUNDEN.DAT", "KUNDEN.DAT", "KUNDEN.DAT", "Öffne_DAT_Datei", true},
        {"existing: opened as it is", "README", "README", "README", "README", "Öffne_DME_Datei", true},
        {"dot in a directory name", "MY.DIR/KUNDEN", "MY.DIR/KUNDEN.DAT", "MY.DIR/KUNDEN", "KUNDEN",
         "Öffne_DEN_Datei", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(dir.file("MY.DIR"));
        dir.write(c.existing, records(20));
        const std::string opened = dir.file(c.opened);
        open(dir.file(c.chosen), [&] {
            if (!c.opens)
                dialogs.expectMessageDialog("E/A-Fehler: " + opened + ": Datei oder Verzeichnis nicht gefunden",
                                            MsgDlgType::Error);
        });
        // Holds for the failing case as well: name, title and log lines are set even though the
        // file cannot be opened.
        EXPECT_EQ(appState().InFileName, opened);
        EXPECT_EQ(appState().FileTitle, c.fileTitle);
        // All cases share one form and its log grows, so only the last two lines belong to this
        // case.
        EXPECT_EQ(logLines().mid(logLines().size() - 2), (QStringList{c.kindLine, QString::fromStdString(opened)}));
        // The viewer for README is still open when the third case begins, so zero there also shows
        // that a failed open takes the previous viewer away.
        EXPECT_EQ(viewers(), c.opens ? 1 : 0);
        std::filesystem::remove(dir.file(c.existing));
    }
}

TEST_F(OpenInputFileTest, OtherKindsInAnyLetterCaseGoToTheirOwnWindows)
{
    struct Case {
        const char* name;
        const char* kindLine;
        bool logWindow;
    };
    for (const Case c : {Case{"notes.log", "Öffne_LOG_Datei", true}, Case{"ADRESSEN.DBF", "Öffne_DBF_Datei", false},
                         Case{"adressen.dbf", "Öffne_DBF_Datei", false}, Case{"kunden.Std", "Öffne_STD_Datei", false},
                         Case{"KUNDEN.STB", "Öffne_STB_Datei", false}}) {
        SCOPED_TRACE(c.name);
        resetToStartValues(appState());
        // The registered window is looked up in the form once more after the reset and then
        // hidden. The first case leaves it visible, and without hiding it the visibility check of
        // the later cases would see that old result.
        toolkit::windows().LogForm = m_main->findChild<TLogForm*>("LogForm");
        toolkit::windows().LogForm->hide();
        // A table needs a valid header to be opened, so it gets EmptyTable; for the other kinds a
        // single text line is enough.
        const bool table = std::string_view(c.kindLine) == "Öffne_DBF_Datei";
        const std::string name = dir.write(c.name, table ? EmptyTable : "eine Zeile\r\n");
        // Moves away from the file's directory, so the open has to succeed by the full path alone.
        platform::setCurrentDir("/");
        open(name, [&] {
            if (table)
                dialogs.expectMessageBox("Letzter Satz!", "ERROR");
        });
        EXPECT_EQ(logLines().mid(logLines().size() - 2), (QStringList{c.kindLine, QString::fromStdString(name)}));
        EXPECT_EQ(toolkit::windows().LogForm->isVisible(), c.logWindow);
        EXPECT_EQ(appState().LogOpen, c.logWindow ? 1 : 0);
        EXPECT_EQ(appState().DataOpen, 0);
        EXPECT_EQ(viewers(), 0);
    }
    // The state is reset in each round, so this looks only at the last case, the .STB file.
    EXPECT_EQ(appState().WorkDir, "") << "a structure file leaves the working directory";
}

TEST_F(OpenInputFileTest, ALogWindowLeftOpenKeepsTheLogWhenADataFileIsOpened)
{
    open(dir.write("RUN.LOG", "erste Zeile\r\n"));
    // Kept to check that the same window still has its lines after the next open.
    TLogForm* log = toolkit::windows().LogForm;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    QCoreApplication::processEvents();
    ASSERT_EQ(log->Lines(), std::vector<std::string>{"erste Zeile"});

    open(dir.write("KUNDEN.DAT", records(30)));
    EXPECT_EQ(appState().LogOpen, 0);
    // Forces a paint while LogOpen is 0. Neither painting nor the events after it may clear or
    // reload the lines that were read.
    log->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(log->Lines(), std::vector<std::string>{"erste Zeile"});
}

TEST_F(OpenInputFileTest, DbaseTableTakesTheWorkingDirectory)
{
    open(dir.write("ADRESSEN.DBF", EmptyTable), [this] { dialogs.expectMessageBox("Letzter Satz!", "ERROR"); });
    // A table sets the working directory as a data file does, unlike the structure file in the
    // test before.
    EXPECT_EQ(appState().WorkDir, dir.path());
}

TEST_F(OpenInputFileTest, CancelledDialogOnlyTakesTheFreeSpace)
{
    appState().DiskFree = -1;
    // A known text in the status line, so the check below can tell that it was left alone.
    m_main->SetStatus("vorher");
    open("");
    EXPECT_GT(appState().DiskFree, 0);
    EXPECT_EQ(logLines(), QStringList{""});
    EXPECT_EQ(status(), "vorher");
    EXPECT_TRUE(appState().InFileName.empty());
    EXPECT_TRUE(dialogs.beeps.empty());
    EXPECT_EQ(viewers(), 0);
}

TEST_F(OpenInputFileTest, ANameLongerThanTheStateKeepsIsRefusedAsAWhole)
{
    // The directory name alone has 100 characters, so the full path is over the limit wherever the
    // temporary directory lies.
    const std::string deep = dir.path() + "/" + std::string(100, 'v');
    std::filesystem::create_directories(deep);
    const std::string name = deep + "/KUNDEN.DAT";
    TempDir::writeTo(name, "0123456789\r\n");
    open(name, [this] { dialogs.expectMessageBox("Der Dateiname ist länger als 100 Zeichen!", "ERROR"); });
    // The name must stay empty and not be cut to fit, since a shortened path could denote a
    // different file.
    EXPECT_TRUE(appState().InFileName.empty());
    EXPECT_EQ(appState().DataOpen, 0);
    EXPECT_EQ(logLines(), QStringList{""});
    EXPECT_EQ(viewers(), 0);
}

TEST_F(OpenInputFileTest, VariableFileSearchesTheLongestRecordAndShowsItsLength)
{
    AppState& s = appState();
    s.RecForm = RecordForm::Variable;
    const std::string name = dir.write("VAR.DAT", "kurz\nein langer Satz\nmittel\n");
    open(name, [this] {
        // The order matters: first the notice that the last record was reached, then the warning
        // about the display.
        dialogs.expectMessageBox("Letzter Satz!", "ERROR");
        dialogs.expectMessageBox("Anzeige falsch bei var. Satzlg.", "ERROR");
    });
    EXPECT_EQ(logLines(), (QStringList{"", "Öffne_DAT_Datei", QString::fromStdString(name), "Suche längsten Satz!"}));
    // The longest record is "ein langer Satz" with 15 characters, and its line feed counts too,
    // which makes 16.
    EXPECT_EQ(s.RecLen, 16);
    EXPECT_EQ(viewers(), 1);
    ASSERT_NE(toolkit::windows().OCForm, nullptr);
    EXPECT_TRUE(toolkit::windows().OCForm->isVisible());
}

TEST_F(OpenInputFileTest, SecondDataFileReplacesTheFirstAndItsViewer)
{
    const std::string first = dir.write("EINS.DAT", records(20));
    const std::string second = dir.write("ZWEI.DAT", records(40));
    open(first);
    // Used only for comparing addresses; the object may be gone after the second open and must not
    // be accessed.
    TEditForm* firstViewer = toolkit::windows().EditForm;
    // Drops the sounds of the first open, so the list compared below belongs to the second one
    // alone.
    dialogs.beeps.clear();
    open(second);
    EXPECT_NE(toolkit::windows().EditForm, firstViewer);
    EXPECT_EQ(viewers(), 1);
    EXPECT_EQ(appState().DataFileName, second);
    EXPECT_EQ(appState().RecCount, 40);
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default}) << "the old file closes without a sound";
}

TEST_F(OpenInputFileTest, BadInputIsRefusedWithoutHarm)
{
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        std::function<void()> expect;
        bool opens;
    };
    const std::string loop = dir.file("LOOP.DAT");
    // A link that points to itself can never be resolved, so opening it fails in the file system.
    std::filesystem::create_symlink(loop, loop);
    std::filesystem::create_directories(dir.file("ORDNER"));
    // Queues the dialogs for a file without line ends. The answers "0", "5000", "abc" give this
    // order: NoLineEnd, input, BadLength, input, BadLength, input. What follows the last answer
    // depends on the case and is queued by the caller.
    auto noLineEnd = [this](std::vector<std::string> answers) {
        dialogs.expectMessageBox(NoLineEnd, "ERROR");
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (i > 0)
                dialogs.expectMessageBox(BadLength, "ERROR");
            dialogs.expectInputBox("InputBox", "Satz_Länge:", answers[i]);
        }
    };
    // A vector, because one more case may be appended below. Cases without bytes use something
    // that already exists on disk, and nothing is written for them.
    std::vector<Case> cases = {
        {"link to itself", loop, "",
         [&] { dialogs.expectMessageDialog("E/A-Fehler: " + loop + ": Zu viele Ebenen aus symbolischen Links",
                                           MsgDlgType::Error); },
         false},
        {"a directory", dir.file("ORDNER"), "",
         [&] { dialogs.expectMessageDialog("E/A-Fehler: " + dir.file("ORDNER") + ": Ist ein Verzeichnis",
                                           MsgDlgType::Error); },
         false},
        {"binary, typed abc", dir.file("BIN.DAT"), binaryBytes(),
         [&] {
             // Text that is no number ends the command with an error, whereas a number out of
             // range leads to another question.
             noLineEnd({"abc"});
             dialogs.expectMessageDialog("'abc' ist kein gültiger Integerwert", MsgDlgType::Error);
         },
         false},
        {"binary, typed 0 and 5000 are asked again", dir.file("BIN.DAT"), binaryBytes(),
         [&] {
             noLineEnd({"0", "5000", "abc"});
             dialogs.expectMessageDialog("'abc' ist kein gültiger Integerwert", MsgDlgType::Error);
         },
         false},
        {"binary, typed 100", dir.file("BIN.DAT"), binaryBytes(), [&] { noLineEnd({"100"}); }, true},
    };
    // Root can read a file regardless of its permission bits, so the case would not fail as
    // expected under that account.
    if (geteuid() != 0) {
        const std::string locked = dir.write("GESPERRT.DAT", records(3));
        // Takes away all permissions of the file. It can still be removed later, because deleting
        // depends on the rights of the directory.
        chmod(locked.c_str(), 0);
        cases.push_back({"no read permission", locked, "",
                         [&] { dialogs.expectMessageDialog("E/A-Fehler: " + locked + ": Keine Berechtigung",
                                                           MsgDlgType::Error); },
                         false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.empty())
            TempDir::writeTo(c.name, c.bytes);
        open(c.name, c.expect);
        EXPECT_EQ(viewers(), c.opens ? 1 : 0);
        // Besides the window count, the registered pointer must be empty after a refused file.
        EXPECT_EQ(toolkit::windows().EditForm != nullptr, c.opens);
        if (!c.bytes.empty()) {
            EXPECT_EQ(dir.read(c.name), c.bytes) << "the input file is never changed";
        }
        if (c.opens) {
            const QString page = toolkit::windows().EditForm->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
            // 3000 bytes at the typed length of 100 make 30 records, of which a page shows 15.
            EXPECT_EQ(page.split('\n').size(), 15);
            EXPECT_TRUE(page.startsWith(" ")) << "a zero byte shows as a blank";
        }
        // The case with 100 leaves a viewer behind; it is closed so that the next case starts
        // without one.
        CloseRecordViewer();
    }
}

TEST(OutputBaseName, RemovesOnlyAnExtensionThatIsThere)
{
    struct Case {
        const char* title;
        const char* base;
    };
    // The length is counted in characters and with the extension, before that is removed.
    // ABCDEFGH.DAT has 12, loses its B and then .DAT, which leaves ACDEFGH. The ü of
    // Müllerstraße.dat goes as one character although it takes two bytes. In .abc nothing would
    // remain in front of the dot, so it stays whole.
    const Case cases[] = {
        {"TEST.DAT", "TEST"},
        {"ABCDEFGH.DAT", "ACDEFGH"},      // 12 characters lose the second
        {"ABCDEFG.DAT", "ABCDEFG"},       // 11 keep all
        {"DATA01", "DATA01"},
        {"DATA02", "DATA02"},
        {"README", "README"},
        {"ABCDEFGHIJKL", "ACDEFGHIJKL"},  // no extension, still 12 characters
        {"data.gz", "data"},
        {"x.json", "x.json"},             // an extension of four is no three-letter one
        {"Müller.dat", "Müller"},
        {"Müllerstraße.dat", "Mllerstraße"},
        {"A.BCD", "A"},
        {"ABC", "ABC"},
        {".abc", ".abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputBaseName(c.title), c.base) << c.title;
}

// Titles from a small alphabet with dots and a two-byte character: the rule
// never cuts a character, never takes more than the second character and an
// extension of one to three characters, and names without a dot keep their end.
TEST(OutputBaseName, PropertiesOverRandomTitles)
{
    // A fixed seed gives the same titles in each run; seed and title are added to the trace so
    // that a failure can be repeated.
    const unsigned seed = 20261224;
    std::mt19937 random(seed);
    const std::vector<std::string> alphabet = {"A", "b", "7", ".", "ü", "_"};
    // Splits UTF-8 text into characters. It knows only lengths of one and two bytes, which is
    // enough for the alphabet above; a longer character added there would need more cases here.
    auto characters = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = (static_cast<unsigned char>(text[i]) & 0x80) ? 2 : 1;
            out.push_back(text.substr(i, n));
            i += n;
        }
        return out;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string title;
        // Lengths from 0 to 15 cover the empty title as well as both sides of the limit at 11
        // characters.
        const int length = static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i)
            title += alphabet[random() % alphabet.size()];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", title " + title);
        const std::string base = OutputBaseName(title);
        std::vector<std::string> chars = characters(title);
        // Repeats the shortening step independently: from 12 characters on, the second one is
        // dropped. What follows compares the result with this shortened title.
        if (chars.size() > 11)
            chars.erase(chars.begin() + 1);
        std::string shortened;
        for (const std::string& c : chars)
            shortened += c;
        // Nothing but the end may be missing, so the base has to be the beginning of the shortened
        // title.
        ASSERT_TRUE(shortened.starts_with(base));
        const std::string removed = shortened.substr(base.size());
        if (!removed.empty()) {
            ASSERT_EQ(removed.front(), '.');
            // The dot and at most three characters after it.
            ASSERT_LE(characters(removed).size(), 4u);
            // Only the last extension may go: of "A.b.7" the part ".7" is removed and "A.b" stays.
            ASSERT_EQ(removed.find('.', 1), std::string::npos);
            ASSERT_FALSE(base.empty());
        }
        if (title.find('.') == std::string::npos) {
            ASSERT_EQ(base, shortened);
        }
        // If a two-byte character were cut apart, its halves would be counted on both sides and
        // the sum would no longer match.
        ASSERT_EQ(characters(base).size() + characters(removed).size(), chars.size());
    }
}

TEST_F(OpenInputFileTest, NamesWithoutExtensionGiveOutputsOfTheirOwn)
{
    // Cutting off four characters without looking for a dot would turn both names into DA, and the
    // two files would share their outputs.
    for (const char* name : {"DATA01", "DATA02"}) {
        SCOPED_TRACE(name);
        open(dir.write(name, records(20)));
        const AppState& s = appState();
        EXPECT_EQ(s.OutFileName, std::string(name) + "c.dat");
        EXPECT_EQ(s.StructFileName, std::string(name) + ".std");
        EXPECT_EQ(s.SampleFileName, std::string(name) + ".exp");
    }
}

TEST_F(OpenInputFileTest, ATitleLongerThan79CharactersIsKeptWhole)
{
    // The log file is chosen by its bare name. With 85 characters it stays below the limit of 100
    // that applies to the whole name, while the title is longer than 79.
    platform::setCurrentDir(dir.path());
    const std::string logName = std::string(81, 'L') + ".log";
    dir.write(logName, "lange Zeile\r\n");
    toolkit::windows().LogForm->hide();
    open(logName);
    EXPECT_EQ(appState().FileTitle, logName);
    EXPECT_EQ(logLines().mid(logLines().size() - 2),
              (QStringList{"Öffne_LOG_Datei", QString::fromStdString(logName)}));
    EXPECT_TRUE(toolkit::windows().LogForm->isVisible()) << "a log file goes to the log window";
    EXPECT_EQ(viewers(), 0);

    const std::string dataName = std::string(81, 'B') + ".DAT";
    dir.write(dataName, records(20));
    open(dataName);
    EXPECT_EQ(appState().FileTitle, dataName);
    EXPECT_EQ(logLines().mid(logLines().size() - 2),
              (QStringList{"Öffne_DAT_Datei", QString::fromStdString(dataName)}));
    // The title has 85 characters, so the second B is dropped and 80 of the 81 remain in front of
    // the new ending.
    EXPECT_EQ(appState().OutFileName, std::string(80, 'B') + "c.dat");
    EXPECT_EQ(appState().StructFileName, std::string(80, 'B') + ".std");
    EXPECT_EQ(viewers(), 1);
}

// The log window stays shown while the next log file is opened: it shows
// that file at once, follows lines another program appends to it, and
// prints what it shows, all without being activated or painted.
TEST_F(OpenInputFileTest, TheShownLogWindowFollowsTheLogFileJustOpened)
{
    open(dir.write("A.log", "Zeile aus A\r\n"));
    TLogForm* log = toolkit::windows().LogForm;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    QCoreApplication::processEvents();
    ASSERT_EQ(log->Lines(), std::vector<std::string>{"Zeile aus A"});

    const std::string second = dir.write("B.log", "Zeile aus B\r\n");
    open(second);
    EXPECT_EQ(status(), QString::fromStdString(second));
    // Checked straight after the open with no events processed in between, so the lines must have
    // been replaced by the command itself.
    EXPECT_EQ(log->Lines(), std::vector<std::string>{"Zeile aus B"});
    EXPECT_EQ(log->findChild<QPlainTextEdit*>("LMemo1")->toPlainText(), "Zeile aus B");

    {
        // The inner block closes the stream, which writes its buffer to the file before the
        // waiting starts.
        std::ofstream out(second, std::ios::binary | std::ios::app);
        out << "angeh\xE4ngt\r\n";  // Windows-1252, as the program writes its logs
    }
    // Lines() is compared as Windows-1252 bytes, while the text field below is compared as decoded
    // text.
    const std::vector<std::string> both = {"Zeile aus B", "angeh\xE4ngt"};
    // Events keep being processed while waiting, so the window can notice the change; the wait
    // ends as soon as both lines are there, at the latest after ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->Lines() == both; }, 10000)) << "the appended line never came";
    EXPECT_EQ(log->findChild<QPlainTextEdit*>("LMemo1")->toPlainText(), QString::fromUtf8("Zeile aus B\nangehängt"));

    const std::string pdf = dir.file("log.pdf");
    dialogs.expectPrint(pdf);
    toolkit::dispatch([log] { log->findChild<QPushButton*>("LPrintBtn")->click(); });
    dialogs.verify();
    const std::string printed = printedText(pdf);
    EXPECT_NE(printed.find("Zeile aus B"), std::string::npos) << printed;
    EXPECT_NE(printed.find("angehängt"), std::string::npos) << printed;
    // Text from the log opened earlier must not reach the printout.
    EXPECT_EQ(printed.find("Zeile aus A"), std::string::npos) << printed;
}

} // namespace
