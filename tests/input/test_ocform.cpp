/*
 * Checks the window that shows the measured record length and lets the user raise it. Each test
 * puts the global AppState into a known state, builds a TOCForm on it, clicks a button and
 * compares the text area, the state and the recorded beeps. ScriptedDialogs stands between the
 * form and the user: answers and expected messages are queued before the click and checked by
 * verify() after it.
 */
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/appstate.h"
#include "toolkit/windows.h"
#include "input/forms/tocform.h"
#include "support/scripteddialogs.h"

namespace {

using platform::MsgDlgType;
using platform::beep::CriticalStop;
using platform::beep::Default;

// The text area's five lines for a record count of 640.
std::string lengthLines(int recLen, const char* countLabel)
{
    // The 640 is fixed text and has to match the RecCount that SetUp stores.
    return "\n\nmax. Satzlänge + Satzbegrenzer: " + std::to_string(recLen) + "\n--------------------------------\n" +
           countLabel + "640";
}

std::string shown(const TOCForm& form)
{
    return form.OPMemo->toPlainText().toStdString();
}

class OCFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        appState().RecLen = 81;
        appState().RecCount = 640;
    }
    void TearDown() override { resetToStartValues(appState()); }

    ScriptedDialogs m_dialogs;
};

TEST_F(OCFormTest, ShowsTheMeasuredLengthAndCountOnCreation)
{
    TOCForm form;
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.windowTitle(), "OpenControl");
    EXPECT_EQ(shown(form), lengthLines(81, "Satz_Anzahl: "));
    EXPECT_EQ(toolkit::windows().OCForm, &form);

    form.OKBtn->click();
    EXPECT_FALSE(form.isVisible());
}

struct ChangeCase {
    const char* answer;
    std::function<void(ScriptedDialogs&)> complaint;  // what is said after the input box
    std::int32_t recLen;
    const char* countLabel;  // the last line's label afterwards
    std::vector<int> beeps;
};

// Only the first four characters typed count, so "12345" becomes 1234. "50" is refused for being
// below 81, yet the label still changes to "Satzanzahl: "; after "abc" and "5000" it stays as it
// was on creation.
const ChangeCase ChangeCases[] = {
    {"120", {}, 120, "Satzanzahl: ", {Default}},
    {"2010", {}, 2010, "Satzanzahl: ", {Default}},
    {"12345", {}, 1234, "Satzanzahl: ", {Default}},
    {"50", [](ScriptedDialogs& d) { d.expectMessageBox("Kleinere Satzlg. verboten!", "Error"); }, 81,
     "Satzanzahl: ", {Default, CriticalStop}},
    {"abc", [](ScriptedDialogs& d) { d.expectMessageDialog("'abc' ist kein gültiger Integerwert", MsgDlgType::Error); },
     81, "Satz_Anzahl: ", {Default}},
    {"5000", [](ScriptedDialogs& d) { d.expectMessageBox("Satzlänge > 2010 nicht erlaubt!", "Error"); }, 81,
     "Satz_Anzahl: ", {Default, CriticalStop}},
};

TEST_F(OCFormTest, ChangingTheRecordLengthRaisesItButNeverLowersItOrPassesTheBuffers)
{
    for (const ChangeCase& c : ChangeCases) {
        SCOPED_TRACE(c.answer);
        // An accepted case leaves its higher length in the state, so 81 is put back before the
        // next form reads it.
        appState().RecLen = 81;
        TOCForm form;
        m_dialogs.beeps.clear();
        m_dialogs.expectInputBox("Data_File", "Satzlänge:", c.answer);
        if (c.complaint)
            c.complaint(m_dialogs);
        form.ChangeBtn->click();
        m_dialogs.verify();
        EXPECT_EQ(appState().RecLen, c.recLen);
        EXPECT_EQ(shown(form), lengthLines(c.recLen, c.countLabel));
        EXPECT_EQ(m_dialogs.beeps, c.beeps);
    }
}

TEST_F(OCFormTest, TheNextVariableFileGetsANewWindow)
{
    QWidget owner;
    QPointer<TOCForm> first = new TOCForm(&owner);
    auto* second = new TOCForm(&owner);
    // No event loop runs here, so a deletion posted by deleteLater happens only when such events
    // are sent by hand; the QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(toolkit::windows().OCForm, second);
}

} // namespace
