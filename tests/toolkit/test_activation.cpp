// When a form's activation handler runs: on each opening, and when the
// keyboard comes back from another of the program's own windows; not when it
// comes back from another program or from a modal box over the form. A form
// shown beside its owner keeps the keyboard a window manager hands back to
// the owner, until the person takes one of them up.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

#include "state/appstate.h"
#include "support/onscreen.h"
#include "support/scripteddialogs.h"
#include "toolkit/form.h"

namespace {

class CountingForm : public toolkit::Form {
public:
    using toolkit::Form::Form;
    int activations = 0;

protected:
    void FormActivate() override { ++activations; }
};

// Gives window the keyboard as a window manager does on its own, and waits
// until the keyboard has been to it (it may not stay there).
bool handKeyboardTo(QWidget& window)
{
    bool arrived = false;
    const auto watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
                                        [&](QWindow* now) { arrived = arrived || now == window.windowHandle(); });
    window.activateWindow();
    const bool ok = QTest::qWaitFor([&] { return arrived; }, 2000);
    QObject::disconnect(watch);
    return ok;
}

class ActivationTest : public ::testing::Test {
protected:
    ScriptedDialogs m_scripted;
    OnScreen m_screen{m_scripted};
    OtherProgram m_other;
    CountingForm m_form;
};

TEST_F(ActivationTest, OpeningAndReturnsFromTheProgramsOwnWindowsOnly)
{
    m_other.show();
    ASSERT_TRUE(giveKeyboard(m_other));
    m_form.show();
    ASSERT_TRUE(becomesActive(m_form));
    EXPECT_EQ(m_form.activations, 1) << "opening";

    ASSERT_TRUE(giveKeyboard(m_other));
    ASSERT_TRUE(giveKeyboard(m_form));
    EXPECT_EQ(m_form.activations, 1) << "back from another program";

    {
        BoxAnswerer person(QMessageBox::Ok);
        m_screen.service().messageBox("Letzter Satz!", "ERROR", platform::MsgIcon::Stop);
    }
    ASSERT_TRUE(becomesActive(m_form));
    EXPECT_EQ(m_form.activations, 1) << "back from a box over it";

    CountingForm beside;
    beside.show();
    ASSERT_TRUE(becomesActive(beside));
    ASSERT_TRUE(giveKeyboard(m_form));
    EXPECT_EQ(m_form.activations, 2) << "back from a window of the program beside it";
    beside.hide();

    m_form.hide();
    ASSERT_TRUE(giveKeyboard(m_other));
    m_form.show();
    ASSERT_TRUE(becomesActive(m_form));
    EXPECT_EQ(m_form.activations, 3) << "opening again";
    m_form.hide();
}

// Under X the keyboard goes to no window of the program while another process
// has it, and the form hears of its return before the keyboard's new window is
// announced.
TEST_F(ActivationTest, NotBackFromAnotherProcessThatHadTheKeyboard)
{
    CountingForm before;  // a window of the program that had the keyboard before the form
    before.show();
    ASSERT_TRUE(giveKeyboard(before));
    m_form.show();
    ASSERT_TRUE(becomesActive(m_form));
    ASSERT_EQ(m_form.activations, 1);

    for (int visit = 1; visit <= 2; ++visit) {
        keyboardToAnotherProcess(m_form);
        keyboardBackFromAnotherProcess(m_form);
        EXPECT_EQ(m_form.activations, 1) << "visit " << visit;
    }

    ASSERT_TRUE(giveKeyboard(before));
    ASSERT_TRUE(giveKeyboard(m_form));
    EXPECT_EQ(m_form.activations, 2) << "back from a window of the program";
    m_form.hide();
    before.hide();
}

TEST_F(ActivationTest, AFormShownBesideItsOwnerKeepsTheKeyboardUntilThePersonTakesItUp)
{
    m_form.show();
    ASSERT_TRUE(giveKeyboard(m_form));
    ASSERT_EQ(m_form.activations, 1);
    auto* own = new CountingForm(&m_form);  // a window of the form's own, as the delimiter dialog
    auto* ok = new QPushButton("OK", own);
    QObject::connect(ok, &QPushButton::clicked, own, &QDialog::hide);
    own->show();
    ASSERT_TRUE(becomesActive(*own));

    ASSERT_TRUE(handKeyboardTo(m_form));  // a window manager on its own
    ASSERT_TRUE(becomesActive(*own));
    ASSERT_TRUE(handKeyboardTo(m_form));  // and once more
    ASSERT_TRUE(becomesActive(*own));
    EXPECT_EQ(m_form.activations, 1);

    // The person uses the new form and closes it: back in its owner.
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(becomesActive(m_form));
    EXPECT_EQ(m_form.activations, 2);

    // Shown again, then the person clicks the owner without touching it.
    own->show();
    ASSERT_TRUE(becomesActive(*own));
    QTest::mouseClick(&m_form, Qt::LeftButton);
    ASSERT_TRUE(becomesActive(m_form));
    EXPECT_EQ(m_form.activations, 3);
    m_form.hide();
}

} // namespace
