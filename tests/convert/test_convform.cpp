// The run dialog and the main window's Convert command on real files.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "dbase/dbasetable.h"
#include "input/forms/tftbox.h"
#include "platform/filesys.h"
#include "presentation/forms/soundplayer.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "structure/forms/tstrucsform.h"
#include "support/onscreen.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "viewers/forms/tlogform.h"

#include "convertwindowtest.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

// Stands in for the real sound output and notes each path instead of playing it. It keeps only a
// reference, so the list must outlive the last play.
class RecordingOutput : public SoundOutput {
public:
    explicit RecordingOutput(std::vector<std::string>& played) : m_played(played) {}
    void play(const std::string& path) override { m_played.push_back(path); }

private:
    std::vector<std::string>& m_played;
};

// The Convert command on fixed files, through the real dialogs.
class ConvertCommandTest : public ConvertWindowTest {
protected:
    // A fixed data file as the open command leaves it.
    void openFixed(const std::string& bytes, int recLen)
    {
        // Sets the state by hand, without the dialogs of the open command. RecCount is a whole
        // division that drops a rest, so tests with variable records put in their own count
        // afterwards.
        AppState& s = appState();
        s.InFileName = work.write("KUNDEN.DAT", bytes);
        s.DataFile.open(s.InFileName.str());
        s.DataOpen = 1;
        s.FileSize = static_cast<std::int64_t>(bytes.size());
        s.RecLen = recLen;
        s.RecCount = static_cast<int>(bytes.size()) / recLen;
        s.RecEnd = RecordEnd::No;
        s.OutFileName = "KUNDENc.dat";
        s.DiskFree = 1 << 30;
    }

    [[nodiscard]] QString status() const { return form.findChild<QLabel*>("MainLab1")->text(); }
};

// A label can break its text only between words, so a single word wider than the label would be
// cut off. Each word is therefore measured alone, in the label's own font.
TEST_F(ConvertCommandTest, EveryWordOfTheLabelsFitsItsPlace)
{
    for (const char* name : {"ConLabel1", "ConLabel2", "ConLabel3"}) {
        const auto* label = toolkit::windows().ConvForm->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        const QFontMetrics metrics(label->font());
        for (const QString& word : label->text().split(' '))
            EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << name << ": " << word.toStdString();
    }
}

TEST_F(ConvertCommandTest, NoOpenFile)
{
    // Expected dialogs are queued before convert(), because they come up and are answered while it
    // runs.
    dialogs.expectMessageBox("Keine Datei geöffnet!", "ERROR");
    convert();
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{0x10}));
    // A refused command must not get as far as the reset that ends a run, so its log line may not
    // be the last one.
    EXPECT_NE(form.LogLines().last(), "Ini Alles!");
}

TEST_F(ConvertCommandTest, EstimateLargerThanTheFreeSpace)
{
    // 1000 records of 80 bytes. The expected estimate of 92000 is the data plus 15 percent: the
    // 80000 bytes alone would fit into the 90000 free, the estimate does not.
    openFixed(std::string(80000, 'a'), 80);
    appState().TransName = Translation::AnsToAsc;
    appState().DiskFree = 90000;
    dialogs.expectMessageBox("Nicht genügend Plattenplatz!!", "ERROR");
    convert();
    EXPECT_EQ(appState().OutSize, 92000);
}

TEST_F(ConvertCommandTest, ATableIsEstimatedFromItsOwnRecords)
{
    AppState& s = appState();
    s.DbfOpen = 1;
    s.DbfTable = std::make_shared<dbase::Table>();
    s.DbfTable->RecordCount = 1000;
    s.DbfTable->RecordLength = 101;
    // Taken by mistake, these figures would give 10,000,000 * 100 bytes, far more than the free
    // space, and the dialog would not open. The table's own give 1000 * 101 = 101000, and 15
    // percent more is 116150.
    s.RecCount = 10'000'000;  // left from a large data file opened before
    s.RecLen = 100;
    s.DiskFree = 200000;
    dialogs.expectModal("ConvForm");
    convert();
    EXPECT_EQ(s.OutSize, 116150);

    s.DbfOpen = 1;
    // Now below the 116150 estimated for the same table, so the command ends with the message
    // instead of the dialog.
    s.DiskFree = 100000;
    dialogs.expectMessageBox("Nicht genügend Plattenplatz!!", "ERROR");
    convert();
}

TEST_F(ConvertCommandTest, TranslateOnReadAloneIsNothingToDo)
{
    openFixed("abcdef", 3);
    // TransRead only says when to translate. No TransName is chosen here, and the delimiter alone
    // is no work either, so the command refuses.
    appState().TransRead = 1;
    appState().RecForm = RecordForm::Variable;
    appState().FieldDelim = ";";
    dialogs.expectMessageBox("Nix zu tun!", "ERROR");
    convert();
}

TEST_F(ConvertCommandTest, DbaseTableOpensTheDialogWithoutOptionsAndResetsAfterIt)
{
    AppState& s = appState();
    s.DbfOpen = 1;
    s.RecType = CharacterSet::Ebcdic;
    s.RecForm = RecordForm::Variable;
    s.RecEnd = RecordEnd::No;
    s.TransName = Translation::AnsToEbc;
    s.FieldDelim = ";";
    s.TextDelim = "\"";
    s.KeepDeleted = 0;
    // Every option starts away from its reset value, otherwise the checks below could pass without
    // any reset. The 1 put into SplitCount is replaced by 3 on the next line.
    s.RunNoOn = s.SplitCount = s.MakeFix = s.ErrLogOn = s.PartOn = s.AvOn = s.InsOn = s.HexLogOn = 1;
    s.SplitCount = 3;
    s.InsMode = InsertMode::Prefix;
    s.InsText = {'P'};
    s.PartStart = 2;
    s.AvCount = 4;
    dialogs.expectModal("ConvForm");
    convert();
    EXPECT_EQ(form.LogLines().last(), "Ini Alles!");
    EXPECT_EQ(status(), "Ini Alles! Außer DateiTyp!!!");
    EXPECT_EQ(s.TransName, Translation::None);
    // Both delimiters go back to a blank, not to an empty text.
    EXPECT_EQ(s.FieldDelim, " ");
    EXPECT_EQ(s.TextDelim, " ");
    // The reset value here is 1, which is why the test sets 0 beforehand.
    EXPECT_EQ(s.KeepDeleted, 1);
    for (int flag : std::initializer_list<int>{s.RunNoOn, s.SplitCount, s.MakeFix, s.ErrLogOn, s.PartOn, s.AvOn,
                                               s.InsOn, s.HexLogOn, s.PartStart, s.AvCount, s.InsPos})
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(s.InsMode, InsertMode::None);
    EXPECT_EQ(s.InsText[0], 0);
    // The file type, made up of RecType, RecForm and RecEnd, outlives the reset, as the status
    // text says, so the next file can be opened without choosing it again.
    EXPECT_EQ(s.RecType, CharacterSet::Ebcdic);
    EXPECT_EQ(s.RecForm, RecordForm::Variable);
    EXPECT_EQ(s.RecEnd, RecordEnd::No);
    EXPECT_EQ(s.DbfOpen, 1);
    EXPECT_EQ(dialogs.beeps.back(), 0x30);
}

TEST_F(ConvertCommandTest, StartConvertsShowsTheRunAndClosesTheFile)
{
    std::vector<std::string> played;
    // The recorder has to be in place before convert(), as the sound is played during the run. The
    // form takes over the recorder, while the list stays with the test.
    toolkit::windows().ConvForm->Sound().LoadSoundRoutine(std::make_unique<RecordingOutput>(played));
    appState().SoundOn = 1;
    openFixed("abcdef", 3);
    appState().TransName = Translation::AscToAns;
    dialogs.expectModal("ConvForm", [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("ConMemo2")->text(), "KUNDENc.dat");
        start(dialog);
        // The counter and the drawing surface belong to TConvForm, not to QDialog. The cast holds
        // because the dialog expected here is ConvForm.
        auto& run = static_cast<TConvForm&>(dialog);
        EXPECT_EQ(run.CounterText(), "      2");
        EXPECT_EQ(run.Surface().pixelColor(7, 140), QColor(Qt::blue));  // two progress steps
        EXPECT_EQ(run.Surface().pixelColor(9, 140), QColor(Qt::blue));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("ConMemo1")->text(), "0");
    });
    dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
    convert();
    // These letters are the same in both character sets, so only the line ends are new: two
    // records of 3 bytes become 10 bytes.
    EXPECT_EQ(work.read("KUNDENc.dat"), "abc\r\ndef\r\n");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(platform::fileNamePart(played[0]), "echolot.wav");
    EXPECT_EQ(appState().DataOpen, 0);
    EXPECT_EQ(form.LogLines().last(), "Ini Alles!");
}

TEST_F(ConvertCommandTest, WaitingDialogBeepsUntilTheFirstRecord)
{
    openFixed("abcdef", 3);
    appState().TransName = Translation::AnsToAsc;
    dialogs.expectModal("ConvForm", [this](QDialog& dialog) {
        auto* timer = dialog.findChild<QTimer*>("Timer1");
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 5000);
        // Drops beeps from opening the dialog, so that the next check sees only the one from the
        // timer.
        dialogs.beeps.clear();
        // Fires the timer by hand instead of waiting five seconds. The direct connection runs its
        // slots before the call returns, so the beep is already noted.
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        EXPECT_EQ(dialogs.beeps, (std::vector<int>{0x20}));
        start(dialog);
        EXPECT_FALSE(timer->isActive());
    });
    dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
    convert();
}

TEST_F(ConvertCommandTest, FieldWidthsComeFromTheStructureScanDialog)
{
    openFixed("ab;cde;f\r\nx;y\r\n", 11);
    AppState& s = appState();
    s.RecForm = RecordForm::Variable;
    s.RecEnd = RecordEnd::Yes;
    // openFixed() worked out 15 / 11 = 1 record, but the data holds two lines.
    s.RecCount = 2;
    s.FieldDelim = ";";
    s.MakeFix = 1;
    // The main form owns the scan dialog as its parent. It must also be entered in windows(), as
    // that is where the conversion finds the widths.
    auto* scan = new TStrucSForm(&form);
    toolkit::windows().StrucSForm = scan;
    scan->SMemo6->setPlainText("3\n4\n5");
    dialogs.expectModal("ConvForm", start);
    dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
    convert();
    // The first two fields take 3 and 4 characters, blanks included, and each record is 11 long
    // without its line end. The second record has no third field and is filled with blanks to the
    // same length.
    EXPECT_EQ(work.read("KUNDENc.dat"), "ab cde f   \r\nx  y       \r\n");
}

TEST_F(ConvertCommandTest, WidthLineThatIsNotANumberEndsTheStartBeforeAnythingIsWritten)
{
    openFixed("ab;c\r\n", 6);
    AppState& s = appState();
    s.RecForm = RecordForm::Variable;
    s.RecEnd = RecordEnd::Yes;
    s.RecCount = 1;
    s.FieldDelim = ";";
    s.MakeFix = 1;
    auto* scan = new TStrucSForm(&form);
    toolkit::windows().StrucSForm = scan;
    // The first width is valid, so the error comes only at the second line, when reading has
    // already begun.
    scan->SMemo6->setPlainText("3\nvier");
    dialogs.expectModal("ConvForm", start);
    dialogs.expectMessageDialog("'vier' ist kein gültiger Integerwert", MsgDlgType::Error)
        .expectMessageBox("Konvertierung abgebrochen! Nichts geschrieben.", "CHECK");
    convert();
    // The widths are read before any output is made, so a bad one leaves no file behind, not even
    // an empty one.
    EXPECT_FALSE(platform::fileExists(work.file("KUNDENc.dat")));
    EXPECT_EQ(work.read("KUNDEN.DAT"), "ab;c\r\n");
}

TEST_F(ConvertCommandTest, FixedRecordsCannotTranslateOnRead)
{
    openFixed("abcdef", 3);
    appState().TransRead = 1;
    // With a translation chosen there is work to do, so the command gets past "Nix zu tun!" and
    // reaches the check on fixed records.
    appState().TransName = Translation::AnsToAsc;
    dialogs.expectModal("ConvForm");
    dialogs.expectMessageDialog("Übersetzen beim Lesen nur für var. Satzlg.!", MsgDlgType::Information);
    convert();
    EXPECT_EQ(appState().TransRead, 0);
}

TEST_F(ConvertCommandTest, AbbruchWithoutARunSavesTheHexLog)
{
    // These lines become the head of the hex log, which is saved with the input file's name above
    // them.
    work.write("hexlog.ini", "Kopf\r\nZeile 2\r\n");
    openFixed("abcdef", 3);
    appState().HexLogOn = 1;
    dialogs.expectModal("ConvForm", [](QDialog& dialog) {
        dialog.show();  // shows the log window, which prepares its text
        dialog.findChild<QPushButton*>("CStopBtn")->click();
    });
    convert();
    EXPECT_EQ(work.read("HEX.LOG"), appState().InFileName.str() + "\r\nKopf\r\nZeile 2\r\n");
}

TEST_F(ConvertCommandTest, SplitFiguresMessageWhenTheFileIsShorterThanTheSplit)
{
    // Five records against a split of 10: not even one part would be full, so the message comes
    // and the number of files is 1.
    openFixed("aabbccddee", 2);
    appState().SplitCount = 10;
    dialogs.expectModal("ConvForm");
    dialogs.expectMessageDialog("SatzZahl < Split_Zahl!", MsgDlgType::Error);
    convert();
    EXPECT_EQ(appState().SplitFiles, 1);
}

// The typical conversion: file type EBCDIC, fixed, no line ends; open; translate
// EBCDIC to ANSI; a running number from 1; convert.
TEST_F(ConvertCommandTest, TypicalConversionThroughTheMainWindow)
{
    // The length must be given because byte 15 is zero; a plain literal would end there and lose
    // the last record.
    const std::string records("\xD2\xE4\xD5\xC4\xC5\x40\xF1\xF2"
                              "\xD4\x81\x89\x85\x99\x40\xF3\x00"
                              "\xC2\x81\x95\x92\x40\x4B\xF4\xF5",
                              24);
    const std::string file = work.write("KUNDEN.DAT", records);
    const std::string table = platform::readFile(std::string(ZANDOR_DATA_DIR) + "/ebctoans.con");

    dialogs.expectModal("FTBox", [](QDialog& box) {
        box.findChild<QRadioButton*>("FTEbcBtn")->click();
        box.findChild<QRadioButton*>("FTFixBtn")->click();
        box.findChild<QRadioButton*>("CRNoBtn")->click();
        box.findChild<QPushButton*>("FTOkBtn")->click();
    });
    form.findChild<QPushButton*>("FileTBt")->click();

    // The data has no line ends, so opening asks for the record length. The answer 8 divides the
    // 24 bytes into the 3 records asserted below.
    dialogs.expectOpenFile("Zandor v1.5d", file)
        .expectMessageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR")
        .expectInputBox("InputBox", "Satz_Länge:", "8")
        .expectMessageBox("Letzter Satz!", "ERROR");
    form.findChild<QPushButton*>("Openbt")->click();
    ASSERT_EQ(appState().RecCount, 3);
    EXPECT_EQ(appState().OutFileName, "KUNDENc.dat");

    dialogs.expectModal("TransBox", [](QDialog& box) { box.findChild<QRadioButton*>("EBC2ANS")->click(); });
    form.findChild<QPushButton*>("TransBt")->click();
    EXPECT_EQ(form.LogLines().last(), "Translate=EBCTOANS");

    appState().RunNoOn = 1;
    appState().RunNoStart = 1;

    dialogs.expectModal("ConvForm", start);
    dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
    convert();

    std::string expected;
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 8; ++i) {
            auto byte = static_cast<unsigned char>(records[static_cast<std::size_t>(r * 8 + i)]);
            if (byte == 0)
                byte = 0x40;  // a zero byte is the EBCDIC blank
            expected.push_back(table[byte]);
        }
        // The running number has seven digits. Six fixed zeros and one digit are enough for these
        // three records but would be too long from record 10 on.
        expected += "000000" + std::to_string(r + 1) + "\r\n";
    }
    EXPECT_EQ(work.read("KUNDENc.dat"), expected);
    // Spells out the first record: 8 characters, 7 digits and the line end make 17. The expected
    // text comes from the same table file as the output, so a wrong table would otherwise go
    // unnoticed.
    EXPECT_EQ(expected.substr(0, 17), "KUNDE 120000001\r\n");
    EXPECT_EQ(work.read("KUNDEN.DAT"), records);
    EXPECT_EQ(form.LogLines().last(), "Ini Alles!");
    EXPECT_EQ(status(), "Ini Alles! Außer DateiTyp!!!");
    EXPECT_TRUE(toolkit::windows().EditForm.isNull());
    EXPECT_EQ(appState().DataOpen, 0);
    EXPECT_EQ(appState().RecType, CharacterSet::Ebcdic);
    EXPECT_EQ(appState().TransName, Translation::None);
}

} // namespace

namespace {

// On screen with the real dialogs: 5 records split by 10. The run dialog says
// "SatzZahl < Split_Zahl!" once when it opens (each box closing gives it the
// keyboard back), then Start writes one file with every record; so too with
// the hex log, whose window opens beside the run dialog.
TEST_F(ConvertCommandTest, OnScreenTheSplitMessageComesOnceThenStartWritesEveryRecord)
{
    work.write("hexlog.ini", "Kopf\r\n");
    for (const int hexLog : {0, 1}) {
        SCOPED_TRACE(hexLog == 1 ? "with the hex log" : "without the hex log");
        // Opened and set up anew in each round, because a finished run closes the data file and
        // resets the options.
        openFixed("aabbccddee", 2);
        appState().SplitCount = 10;
        appState().HexLogOn = static_cast<std::int16_t>(hexLog);
        OnScreen screen(dialogs);
        std::vector<std::string> said;
        BoxAnswerer person(QMessageBox::Ok, [&](QMessageBox& box) { said.push_back(box.text().toStdString()); });
        auto* dialog = toolkit::windows().ConvForm.data();
        bool started = false;
        QTimer starter;
        // convert() does not return while the dialog is open, so a timer started beforehand has to
        // press Start from inside its event loop.
        starter.setInterval(10);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            // A good run shows two boxes. Without this way out, a message that returned after each
            // answer would keep the test running for ever.
            if (said.size() > 5) {
                dialog->reject();  // the box keeps coming back: give up
                return;
            }
            // Start may be pressed only once, after the split message has come and when no box
            // lies over the run dialog any more.
            if (started || said.empty() || QApplication::activeModalWidget() != dialog)
                return;
            // Set before the call, since the run shows a box of its own and the timer can tick
            // again while that is open.
            started = true;
            start(*dialog);
        });
        starter.start();
        convert();
        EXPECT_TRUE(started);
        EXPECT_EQ(said, (std::vector<std::string>{"SatzZahl < Split_Zahl!", "DATDATEI FERTIG!"}));
        // The split of 10 is never reached, so all five records stand in the one file under its
        // plain name.
        EXPECT_EQ(work.read("KUNDENc.dat"), "aa\r\nbb\r\ncc\r\ndd\r\nee\r\n");
        EXPECT_EQ(form.LogLines().last(), "Ini Alles!");
        toolkit::windows().LogForm->hide();
        // A file left here would make the second round ask about overwriting, and that question
        // would spoil the list of messages.
        platform::deleteFile(work.file("KUNDENc.dat"));
    }
}

} // namespace
