/*
 * Drives the translation dialog through its radio buttons and checks what each choice leaves in
 * the program's state: the translation's token, the loaded table, the TableLoaded flag, the open
 * table file and the current directory. The fixture writes small made-up table files into a
 * temporary start directory and works from a second one, so a load that moved the current
 * directory would show. Most tests show the dialog through scripted dialogs; the last two use a
 * real screen and move the keyboard away and back while the dialog is open. Every opening is
 * expected to start from no translation.
 */
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "state/appstate.h"
#include "codetables/forms/ttransbox.h"
#include "platform/filesys.h"
#include "support/onscreen.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "support/tokens.h"
#include "toolkit/form.h"

namespace {

// Table files of the start directory: entry i of the file with the given seed is i + seed.
std::string tableBytes(int seed)
{
    std::string bytes(256, '\0');
    // The cast wraps past 255: with seed 5, entry 255 is 260 and is stored as 4.
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i + seed);
    return bytes;
}

// The same rule as tableBytes, as a loaded table. The seeds differ for each file, so a table read
// from the wrong file or into the wrong member fails the comparison.
CodeTable expectedTable(int seed)
{
    CodeTable table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i + seed);
    return table;
}

long openFileCount()
{
    // Linux lists a process's open descriptors here. The listing itself holds one open while it is
    // counted, so only the difference between two calls means anything.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

// One radio button with the token it must set. Rows without a file name have no table either, and
// the member pointer must not be used for them.
struct TableRow {
    const char* button;
    const char* token;
    const char* fileName;  // null: no table
    CodeTable AppState::*table;
    int seed;
};

const TableRow TableRows[] = {
    {"EBC2ACS", "EBCTOASC", "ebctoasc.con", &AppState::EbcToAscTable, 1},
    {"EBC2ANS", "EBCTOANS", "ebctoans.con", &AppState::EbcToAnsTable, 2},
    {"ASC2EBC", "ASCTOEBC", "asctoebc.con", &AppState::AscToEbcTable, 3},
    {"ANS2EBC", "ANSTOEBC", "anstoebc.con", &AppState::AnsToEbcTable, 4},
    {"CUSTBox", "CUSTOMER", "customer.con", &AppState::CustomerTable, 5},
    {"ANS2ASC", "ANSTOASC", nullptr, nullptr, 0},
    {"ASC2ANS", "ASCTOANS", nullptr, nullptr, 0},
};

class TransBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the directory changes, because TearDown needs it to leave the temporary
        // directory before the TempDir members are destroyed.
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        for (const TableRow& row : TableRows)
            if (row.fileName)
                m_start.write(row.fileName, tableBytes(row.seed));
        appState().StartDir = m_start.path();
        appState().WorkDir = m_work.path();
        platform::setCurrentDir(m_work.path());
    }
    void TearDown() override
    {
        platform::setCurrentDir(m_oldDir);
        resetToStartValues(appState());
    }

    // Shows the dialog modally through the service and lets choose run in it.
    void showAndChoose(const std::function<void(TTransBox&)>& choose)
    {
        // The expectation is registered before the dialog is shown, since choose has to run while
        // showModal is still busy. The cast holds because m_box is the form shown.
        m_dialogs.expectModal("TransBox", [&](QDialog& form) { choose(static_cast<TTransBox&>(form)); });
        m_dialogs.showModal(m_box);
    }

    TempDir m_start;
    TempDir m_work;
    std::string m_oldDir;
    ScriptedDialogs m_dialogs;
    // One dialog serves a whole test, so a second showAndChoose reopens the same object. It is
    // constructed before SetUp resets the state.
    TTransBox m_box;
};

QRadioButton* button(TTransBox& box, const char* name)
{
    // Looks the button up by its object name; an unknown name gives a null pointer.
    return box.findChild<QRadioButton*>(name);
}

TEST_F(TransBoxTest, EachChoiceSetsItsTokenAndLoadsItsTable)
{
    for (const TableRow& row : TableRows) {
        SCOPED_TRACE(row.button);
        showAndChoose([&](TTransBox& box) { button(box, row.button)->click(); });
        const AppState& s = appState();
        EXPECT_EQ(s.TransName, token<Translation>(row.token));
        EXPECT_EQ(platform::currentDir(), m_work.path());
        // For the two choices without a file only the token and the directory are checked.
        if (row.fileName) {
            EXPECT_EQ(s.*row.table, expectedTable(row.seed));
            EXPECT_EQ(s.TableLoaded, 1);
        }
    }
}

TEST_F(TransBoxTest, MissingCustomerTableFallsBackToNoTranslation)
{
    // SetUp has just written this file, so it is removed to make the load fail.
    platform::deleteFile(m_start.file("customer.con"));
    // The message comes while the dialog is up.
    m_dialogs.expectModal("TransBox", [](QDialog& form) { static_cast<TTransBox&>(form).CUSTBox->click(); })
        .expectMessageBox("Conversion_Table nicht gefunden! ", "ERROR");
    m_dialogs.showModal(m_box);
    EXPECT_TRUE(m_box.TRNoBox->isChecked());
    EXPECT_FALSE(m_box.CUSTBox->isChecked());
    EXPECT_EQ(appState().TransName, Translation::None);
    // A load would have left entries starting at 5, so an empty table shows that nothing was
    // stored.
    EXPECT_EQ(appState().CustomerTable, CodeTable{});
    EXPECT_EQ(platform::currentDir(), m_work.path());
}

TEST_F(TransBoxTest, TwoTablesOneAfterTheOtherLeaveExactlyOneTableFileOpen)
{
    const long before = openFileCount();
    showAndChoose([](TTransBox& box) {
        box.EBC2ANS->click();
        box.ANS2EBC->click();
    });
    // The second load has to close the first table's file; if both stayed open the count would be
    // before + 2.
    EXPECT_EQ(openFileCount(), before + 1);
    EXPECT_EQ(appState().TableLoaded, 1);
    EXPECT_EQ(appState().TransName, Translation::AnsToEbc);
    EXPECT_EQ(platform::currentDir(), m_work.path());
}

TEST_F(TransBoxTest, ReopeningStartsFromNoTranslationWhileTheLoadedTableStays)
{
    const long before = openFileCount();
    showAndChoose([](TTransBox& box) { box.EBC2ACS->click(); });
    ASSERT_EQ(appState().TransName, Translation::EbcToAsc);
    // Nothing is clicked this time, so whatever changes comes from the opening alone.
    showAndChoose([](TTransBox&) {});
    EXPECT_TRUE(m_box.TRNoBox->isChecked());
    EXPECT_EQ(appState().TransName, Translation::None);
    EXPECT_EQ(appState().EbcToAscTable, expectedTable(1));
    EXPECT_EQ(appState().TableLoaded, 0);
    // Reopening also closes the file the first choice left open, while the table's contents
    // checked above remain.
    EXPECT_EQ(openFileCount(), before);
}

TEST_F(TransBoxTest, TheSharedLetterUMovesBetweenItsTwoButtonsAndSelectsTheOneReached)
{
    m_box.show();
    m_box.activateWindow();
    // Keyboard shortcuts reach only the active window, so the test cannot go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_box));
    QRadioButton* const pair[] = {m_box.ASC2ANS, m_box.CUSTBox};
    QTest::keyClick(&m_box, Qt::Key_U, Qt::AltModifier);
    // The wait runs the event loop, so a click that the shortcut triggers with a delay has arrived
    // before the checks.
    QTest::qWait(250);
    // Which of the two buttons is reached first is left open; the test only demands that they
    // alternate. If ASC2ANS comes first, first is 0 and the loop expects 1 and then 0.
    const int first = m_box.ASC2ANS->isChecked() ? 0 : 1;
    ASSERT_TRUE(pair[first]->isChecked());
    EXPECT_TRUE(pair[first]->hasFocus());
    for (const int expected : {1 - first, first}) {
        QTest::keyClick(&m_box, Qt::Key_U, Qt::AltModifier);
        QTest::qWait(250);
        EXPECT_TRUE(pair[expected]->isChecked());
        EXPECT_EQ(appState().TransName, expected == 0 ? Translation::AscToAns : Translation::Customer);
    }
    EXPECT_FALSE(m_box.TRNoBox->isChecked());
}

TEST_F(TransBoxTest, OkClosesWithTheOkResult)
{
    m_box.show();
    m_box.OKBtn->click();
    EXPECT_EQ(m_box.result(), QDialog::Accepted);
    EXPECT_FALSE(m_box.isVisible());
}

} // namespace

namespace {

// On screen with the real dialogs: the person chooses a translation, clicks
// another program's window and comes back. The choice is still there, and OK
// leaves it in force: the reset belongs to the opening of the dialog.
TEST_F(TransBoxTest, TheChoiceSurvivesAVisitToAnotherProgram)
{
    OnScreen screen(m_dialogs);
    OtherProgram other;
    other.show();
    ASSERT_TRUE(giveKeyboard(other));
    bool visited = false;
    // showModal does not return until the dialog closes, so the steps are queued beforehand and
    // run inside its event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(becomesActive(m_box));
        QTest::mouseClick(m_box.EBC2ANS, Qt::LeftButton);
        ASSERT_TRUE(giveKeyboard(other));
        ASSERT_TRUE(giveKeyboard(m_box));
        // A failing ASSERT leaves only the lambda, not the test. The flag is therefore checked
        // after showModal to prove that the visit took place.
        visited = true;
        EXPECT_TRUE(m_box.EBC2ANS->isChecked());
        EXPECT_FALSE(m_box.TRNoBox->isChecked());
        QTest::mouseClick(m_box.OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(screen.service().showModal(m_box), QDialog::Accepted);
    EXPECT_TRUE(visited);
    EXPECT_EQ(appState().TransName, Translation::EbcToAns);
    EXPECT_EQ(appState().EbcToAnsTable, expectedTable(2));

    // The next opening starts again from no translation.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(becomesActive(m_box));
        EXPECT_TRUE(m_box.TRNoBox->isChecked());
        m_box.OKBtn->click();
    });
    screen.service().showModal(m_box);
    EXPECT_EQ(appState().TransName, Translation::None);
}

// The same under X, where another process takes the keyboard from every
// window of the program and the dialog hears of its return first.
TEST_F(TransBoxTest, TheChoiceSurvivesTheKeyboardGoingToAnotherProcess)
{
    OnScreen screen(m_dialogs);
    toolkit::Form opener;  // the window the dialog is opened from, as the main window
    opener.show();
    ASSERT_TRUE(giveKeyboard(opener));
    bool visited = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(becomesActive(m_box));
        QTest::mouseClick(m_box.EBC2ANS, Qt::LeftButton);
        // The keyboard must leave and return while the dialog is still open, before the button
        // states are read; a reset on activation would show up there as TRNoBox checked.
        keyboardToAnotherProcess(m_box);
        keyboardBackFromAnotherProcess(m_box);
        visited = true;
        EXPECT_TRUE(m_box.EBC2ANS->isChecked());
        EXPECT_FALSE(m_box.TRNoBox->isChecked());
        QTest::mouseClick(m_box.OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(screen.service().showModal(m_box), QDialog::Accepted);
    EXPECT_TRUE(visited);
    EXPECT_EQ(appState().TransName, Translation::EbcToAns);
}

} // namespace
