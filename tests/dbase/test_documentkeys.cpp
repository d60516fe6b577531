// On screen with the real dialogs: after a run the dBase browser stays open
// but no document window is active. The keyboard alone reaches it again, and
// then its letters are its own.
#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/forms/openinputfile.h"
#include "app/forms/tmainform.h"
#include "convert/forms/tconvform.h"
#include "dbase/forms/tdbform.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/onscreen.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/tlogform.h"

namespace {

std::string table(int records)
{
    DbfSpec spec;
    spec.fields = SampleFields();
    for (int n = 1; n <= records; ++n)
        spec.records.push_back(DbfRecord(spec.fields, {"Satz" + std::to_string(n), "1.00", "T"}));
    return BuildDbf(spec);
}

QMdiSubWindow* subWindowOf(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

void press(const QKeySequence& keys)
{
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination key = keys[i];
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }
}

class DocumentKeysTest : public DbaseTest {
protected:
    void SetUp() override
    {
        DbaseTest::SetUp();
        AppState& s = appState();
        s.StartDir = ZANDOR_DATA_DIR;
        s.WorkDir = s.WinDir = dir.path();
        s.SettingsPath = dir.file("workset.ini");
        m_main = std::make_unique<TMainForm>();
        toolkit::windows().LogForm = new TLogForm(m_main.get());
        toolkit::windows().ConvForm = new TConvForm(m_main.get());
        toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(0));
        m_main->show();
        ASSERT_TRUE(giveKeyboard(*m_main));
        dialogs.expectOpenFile("Zandor v1.5d", dir.write("KUNDEN.DBF", table(5)));
        toolkit::dispatch([] { OpenInputFile(); });
        dialogs.verify();
        ASSERT_NE(toolkit::windows().dbForm, nullptr);
    }
    void TearDown() override
    {
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DbaseTest::TearDown();
    }

    // Konvert, Start, and the box that says it is done, as a person does them.
    void run()
    {
        OnScreen screen(dialogs);
        BoxAnswerer person(QMessageBox::Ok);
        TConvForm* dialog = toolkit::windows().ConvForm;
        QTimer starter;
        starter.setInterval(10);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == dialog && dialog->isActiveWindow()) {
                starter.stop();
                dialog->findChild<QPushButton*>("CPlayBtn")->click();
            }
        });
        starter.start();
        m_main->findChild<QPushButton*>("ConvertBtn")->click();
        ASSERT_EQ(m_main->LogLines().last(), "Ini Alles!");
        ASSERT_TRUE(becomesActive(*m_main));
        platform::deleteFile(dir.file("KUNDEN.dat"));
        // Under a window manager the keyboard comes back to the main window
        // with no document window active; the offscreen screen would give it
        // back to the browser.
        m_main->Frame()->setActiveSubWindow(nullptr);
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    }

    [[nodiscard]] bool keyboardIn(const QWidget* child) const
    {
        return QApplication::focusWidget() && subWindowOf(QApplication::focusWidget()) == subWindowOf(child) &&
               m_main->Frame()->activeSubWindow() == subWindowOf(child);
    }

    std::unique_ptr<TMainForm> m_main;
};

TEST_F(DocumentKeysTest, AfterARunTheBrowserIsReachedByKeyboardAndItsLettersWork)
{
    const QKeySequence ways[] = {QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_F6),
                                 QKeySequence(Qt::CTRL | Qt::Key_Tab)};
    for (const QKeySequence& keys : ways) {
        SCOPED_TRACE(keys.toString().toStdString());
        run();
        TdbForm* browser = toolkit::windows().dbForm;
        ASSERT_NE(browser, nullptr);
        ASSERT_FALSE(keyboardIn(browser));
        press(keys);
        EXPECT_TRUE(keyboardIn(browser));
        const QString before = browser->Cell(1, 0);
        press(QKeySequence(Qt::ALT | Qt::Key_V));
        QTest::qWait(250);  // a mnemonic clicks its button after a short animation
        EXPECT_NE(browser->Cell(1, 0), before) << "Alt+V pages the browser, not Konvert";
        EXPECT_EQ(m_main->LogLines().last(), "Ini Alles!");
    }
}

// F6 leaves the document window for the main window's buttons, where the
// frame's letters are back, and comes back to it.
TEST_F(DocumentKeysTest, F6GoesToTheButtonsAndBack)
{
    run();
    TdbForm* browser = toolkit::windows().dbForm;
    press(QKeySequence(Qt::Key_F6));
    ASSERT_TRUE(keyboardIn(browser));
    press(QKeySequence(Qt::Key_F6));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(subWindowOf(focus), nullptr);
    EXPECT_NE(qobject_cast<QPushButton*>(focus), nullptr) << focus->objectName().toStdString();
    EXPECT_EQ(m_main->findChild<QPushButton*>("ConvertBtn")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
    press(QKeySequence(Qt::Key_F6));
    EXPECT_TRUE(keyboardIn(browser));
}

// Ctrl+F6 and Ctrl+Tab step through every open document window and round
// again; with Shift they step back.
TEST_F(DocumentKeysTest, CtrlF6AndCtrlTabStepThroughTheDocumentWindows)
{
    run();
    TdbForm* browser = toolkit::windows().dbForm;
    browser->findChild<QPushButton*>("DBInfoBt")->click();
    QWidget* info = m_main->Frame()->activeSubWindow()->widget();
    ASSERT_EQ(info->objectName(), "DBInfo");
    struct Step {
        QKeySequence keys;
        const QWidget* reached;
    };
    const std::vector<Step> steps = {
        {QKeySequence(Qt::CTRL | Qt::Key_F6), browser},  {QKeySequence(Qt::CTRL | Qt::Key_F6), info},
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), browser}, {QKeySequence(Qt::CTRL | Qt::Key_Tab), info},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), browser},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), info},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys.toString().toStdString());
        press(step.keys);
        EXPECT_TRUE(keyboardIn(step.reached));
    }
}

} // namespace
