// The structure scan dialog as a window: painting arms the timer, the tick
// runs the scan once, the width list the conversion reads, the text
// delimiter question, and OK or the close command hiding it.
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/scandatafile.h"
#include "delimiter/forms/tdeliform.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "structure/forms/tstrucsform.h"
#include "support/datafiletest.h"

namespace {

// Status lines of the dialog: a paint that arms the timer adds the first, a finished tick the
// second, so their sequence tells how often each happened.
const QString Searching = "Suche Feld Struktur!";
const QString Written = "Struktur (*.std) geschrieben!";

// Splitting an empty text would give one empty line, so an empty memo is turned into an empty
// list.
QStringList linesOf(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList{} : text.split('\n');
}

class StrucSFormTest : public DataFileTest {
protected:
    void TearDown() override
    {
        // The dialog goes before the base class closes the data file it scans. Deleting null is
        // harmless when a test made no dialog.
        delete toolkit::windows().StrucSForm;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFileTest::TearDown();
    }

    // Opens KUNDEN.DAT as a variable file with ";" between fields and makes the dialog.
    TStrucSForm& create(const std::string& bytes = "AB;CD;EF\r\nAB;CD;EF\r\n")
    {
        // The record form is set before the file is scanned, the field delimiter after it. Beeps
        // up to here are dropped, so tests see only those of the dialog. Handling the events
        // brings the first paint, which arms the timer. The reference returned is good until the
        // next call replaces the dialog.
        appState().RecForm = RecordForm::Variable;
        choose("KUNDEN.DAT", bytes);
        ScanDataFile();
        appState().FieldDelim = ";";
        dialogs.beeps.clear();
        CreateStrucSForm();
        QCoreApplication::processEvents();
        return *toolkit::windows().StrucSForm;
    }
    // The timer fires once (it must be running).
    static void tick(TStrucSForm& form)
    {
        // A failed assertion leaves only this function, not the test that called it.
        ASSERT_TRUE(form.STimer->isActive());
        EXPECT_EQ(form.STimer->interval(), 1000);
        // The timer's own event is sent to it directly, which saves waiting the 1000 ms. It must
        // carry the id of the running timer, because QTimer ignores other ids.
        QTimerEvent event(form.STimer->timerId());
        QCoreApplication::sendEvent(form.STimer, &event);
    }
    static QStringList status(const TStrucSForm& form) { return linesOf(form.SMemo1); }
};

TEST_F(StrucSFormTest, FirstPaintArmsTheTimerAndTheTickScans)
{
    // Switching the error log on gives the extra first status line and the file Error.log.
    appState().ErrLogOn = 1;
    TStrucSForm& form = create();
    EXPECT_EQ(form.windowTitle(), "Structure");
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(status(form), (QStringList{"Erzeuge Error.Log!", Searching}));
    EXPECT_EQ(form.SMemo4->toPlainText(), "max. Feld_Anzahl:");
    EXPECT_EQ(form.SMemo5->toPlainText(), "Lese SatzNo. :");
    EXPECT_TRUE(form.WidthLines().empty());

    tick(form);
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{platform::beep::Asterisk, platform::beep::Exclamation}));
    EXPECT_FALSE(form.STimer->isActive());
    EXPECT_EQ(status(form), (QStringList{"Erzeuge Error.Log!", Searching, Written}));
    // For AB;CD;EF the middle field is 3 wide with its delimiter. The first is 2 in record one,
    // but 3 in record two, where the line feed before it counts. The last is "EF" and the carriage
    // return.
    EXPECT_EQ(form.WidthLines(), (std::vector<std::string>{"3", "3", "3"}));
    EXPECT_EQ(form.SMemo2->toPlainText(), "       3");
    EXPECT_EQ(form.SMemo3->toPlainText(), "      2");
    EXPECT_TRUE(platform::fileExists("KUNDEN.std"));
    EXPECT_TRUE(platform::fileExists("Error.log"));
    // The record length is the sum of the widths, 3 + 3 + 3.
    EXPECT_EQ(appState().RecLen, 9);
}

TEST_F(StrucSFormTest, PaintingAgainReportsAgainWithoutScanningAgain)
{
    TStrucSForm& form = create();
    tick(form);
    // With the file gone, a second scan would betray itself by writing it anew.
    platform::deleteFile("KUNDEN.std");

    // A control redrawing itself is no paint of the dialog.
    form.update(form.SOKBtn->geometry());
    form.SMemo1->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.STimer->isActive());
    EXPECT_EQ(status(form), (QStringList{Searching, Written}));

    // repaint() paints at once, without the event loop, so the new status line and the armed timer
    // can be checked directly.
    form.repaint();
    EXPECT_EQ(status(form), (QStringList{Searching, Written, Searching}));
    tick(form);
    EXPECT_EQ(status(form), (QStringList{Searching, Written, Searching, Written}));
    // A repeated scan could have appended its widths, giving six lines in place of three.
    EXPECT_EQ(form.WidthLines(), (std::vector<std::string>{"3", "3", "3"}));
    EXPECT_FALSE(platform::fileExists("KUNDEN.std"));
}

TEST_F(StrucSFormTest, TextDelimiterQuestion)
{
    TStrucSForm& form = create();
    form.YesBtn->click();
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default4});
    AppState& s = appState();
    EXPECT_EQ(s.DelimKind, DelimiterKind::Text);
    EXPECT_EQ(s.RecForm, RecordForm::Variable);
    EXPECT_EQ(s.DelimPrompt, "Wählen Sie hier den Text-Begrenzer:");
    ASSERT_NE(toolkit::windows().DeliForm, nullptr);
    EXPECT_EQ(toolkit::windows().DeliForm->parent(), &form);
    EXPECT_TRUE(toolkit::windows().DeliForm->isVisible());
    EXPECT_TRUE(s.TextDelim.empty());
    // The delimiter is typed into the child dialog, and the state must follow without any button
    // being pressed; answering No then has to empty it again.
    QTest::keyClicks(toolkit::windows().DeliForm->DMemo1, "\"");
    EXPECT_EQ(s.TextDelim, "\"");

    form.NoBtn->click();
    EXPECT_TRUE(form.NoBtn->isChecked());
    EXPECT_FALSE(form.YesBtn->isChecked());
    EXPECT_TRUE(s.TextDelim.empty());
    EXPECT_EQ(s.OptionText, "Keinen Text_Begrenzer");
}

TEST_F(StrucSFormTest, OkAndTheCloseCommandHideTheDialogAndAllowTheNextScan)
{
    for (const bool byOk : {true, false}) {
        SCOPED_TRACE(byOk);
        TStrucSForm& form = create();
        tick(form);
        // Painting once more leaves a tick pending, so hiding the dialog has to stop a running
        // timer.
        form.repaint();
        ASSERT_TRUE(form.STimer->isActive());
        if (byOk)
            form.SOKBtn->click();
        else
            form.close();
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.STimer->isActive());
        // Cleared on hiding, so that the next dialog scans again; the second round of this loop
        // depends on it.
        EXPECT_EQ(appState().ScanDone, 0);
        EXPECT_EQ(toolkit::windows().StrucSForm, &form) << "the width list stays for the conversion";
        EXPECT_EQ(form.WidthLines(), (std::vector<std::string>{"3", "3", "3"}));
    }
}

TEST_F(StrucSFormTest, EachCreationReplacesTheDialog)
{
    TStrucSForm& first = create();
    tick(first);
    // The guarded pointer turns null when the dialog is destroyed; the reference "first" must not
    // be used after the second creation.
    QPointer<TStrucSForm> previous(&first);
    TStrucSForm& second = create("AB;CD\r\n");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(previous.isNull());
    EXPECT_EQ(toolkit::windows().StrucSForm, &second);
    tick(second);
    // With a single record no line feed precedes "AB", so it stays 2 wide; "CD" and the carriage
    // return make 3.
    EXPECT_EQ(second.WidthLines(), (std::vector<std::string>{"2", "3"}));
}

TEST_F(StrucSFormTest, ScanThatCannotRunIsNotRetriedAtEveryPaint)
{
    // spoil breaks the state between creation and tick, since create() itself needs a good data
    // file; expect queues the dialog that the failing scan will show.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> expect;
    };
    const Case cases[] = {
        {"no data file",
         [] {
             appState().DataFile.close();
             appState().DataOpen = 0;
         },
         [this] {
             dialogs.expectMessageBox("Keine Datendatei geöffnet! Die Feldstruktur kann nicht gesucht werden.",
                                      "ERROR");
         }},
        {"structure file cannot be written", [] { appState().StructFileName = "fehlt/KUNDEN.std"; },
         [this] {
             dialogs.expectMessageDialog("E/A-Fehler: fehlt/KUNDEN.std: Datei oder Verzeichnis nicht gefunden",
                                         platform::MsgDlgType::Error);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStrucSForm& form = create();
        c.spoil();
        c.expect();
        tick(form);
        dialogs.verify();
        // This second paint must neither arm the timer nor add a status line, or the error dialog
        // would come back with every paint.
        form.repaint();
        EXPECT_FALSE(form.STimer->isActive());
        EXPECT_EQ(status(form), QStringList{Searching});
        EXPECT_TRUE(form.WidthLines().empty());
        EXPECT_EQ(appState().ScanDone, 0);
    }
}

} // namespace
