// The position ruler: its arithmetic on RecBuf2, and the ruler window.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "viewers/forms/tposform.h"
#include "viewers/ruler.h"
#include "viewers/viewersfromstate.h"

namespace {

using platform::beep::CriticalStop;

// The record the viewer showed last: "0123456789" repeated to length characters.
void showRecord(int length)
{
    // Clearing the whole buffer first removes the rest of a longer record and leaves zeros behind
    // the new one. A record of RecBufSize characters fills it and leaves no such zero.
    AppState& s = appState();
    s.RecBuf2.fill(0);
    for (int i = 0; i < length; ++i)
        s.RecBuf2[static_cast<std::size_t>(i)] = static_cast<unsigned char>('0' + i % 10);
    s.RecLen = length;
}

// Expected text for the columns from (counted from 0, included) to to (excluded). recordPart(50,
// 101) is thus 51 characters, one for each position of the scroll bar from 1 to 51.
std::string recordPart(int from, int to)
{
    std::string part;
    for (int i = from; i < to; ++i)
        part += static_cast<char>('0' + i % 10);
    return part;
}

// The ruler keeps its record, offset and window text in the global AppState, so it is reset on
// both sides of a test; otherwise an offset left by one test would shift the next.
class RulerTest : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
    void TearDown() override { resetToStartValues(appState()); }
    ScriptedDialogs dialogs;
};

TEST_F(RulerTest, ScrollLabelCountsFromTheWindowStartAndPageStepsReachFurther)
{
    struct Case {
        RulerRequest request;
        int p;  // as the scroll bar computed it
        int offset;
        int label;
        int thumb;
    };
    // p already includes the bar's own step of 1. A page forward adds 10 more and a page back
    // takes off 1 more, then the offset is added for the label. Only the thumb is held within 1 to
    // 51: 46 + 10 gives label 56 but thumb 51, and 1 - 1 + 50 gives label 50 with the thumb still
    // at 1.
    const Case cases[] = {
        {RulerRequest::Other, 10, 50, 60, 10},
        {RulerRequest::Other, 1, 0, 1, 1},
        {RulerRequest::PageForward, 46, 0, 56, 51},  // thumb at 45: held at 51, label beyond
        {RulerRequest::PageForward, 11, 100, 121, 21},
        {RulerRequest::PageBack, 9, 0, 8, 8},        // thumb at 10 moves back by 2
        {RulerRequest::PageBack, 1, 50, 50, 1},      // thumb at 1 stays, label one below
    };
    for (const Case& c : cases) {
        const RulerThumb thumb = RulerScroll(c.request, c.p, c.offset);
        EXPECT_EQ(thumb.label, c.label) << c.p << "+" << c.offset;
        EXPECT_EQ(thumb.position, c.thumb) << c.p << "+" << c.offset;
    }
}

TEST_F(RulerTest, SpeedButtonsMoveTheWindowInFifties)
{
    showRecord(120);
    // The start shows the whole record of 120 characters, while each move shows at most 51 from
    // the new offset. Coming back to offset 0 by a button therefore gives recordPart(0, 51) and
    // not the full text.
    EXPECT_EQ(RulerStart(), recordPart(0, 120));
    EXPECT_EQ(RulerMoveRight(), recordPart(50, 101));
    EXPECT_EQ(appState().RulerOffset, 50);
    EXPECT_EQ(RulerMoveRight(), recordPart(100, 120));  // beyond the record nothing
    EXPECT_EQ(RulerMoveRight(), recordPart(0, 51));     // 150 > 120 starts over
    EXPECT_EQ(appState().RulerOffset, 0);
    EXPECT_EQ(RulerMoveLeft(), recordPart(0, 51));      // -50 starts over as well
    EXPECT_EQ(appState().RulerOffset, 0);
}

TEST_F(RulerTest, WindowStopsAtTheEndOfTheRecordBuffer)
{
    showRecord(RecBufSize);
    // Set directly instead of pressing the button 39 times. The next move reaches 2000, where only
    // ten characters of the buffer are left.
    appState().RulerOffset = 1950;
    EXPECT_EQ(RulerMoveRight(), recordPart(2000, 2010));
    // The window text must end with a zero after those ten characters, although the record itself
    // has none behind it.
    EXPECT_EQ(appState().RulerWindow[10], 0);
}

TEST_F(RulerTest, RulerWindowShowsTheRecordAndFollowsTheScrollBar)
{
    showRecord(120);
    // The form deletes itself after closing. QPointer turns null at that moment, which the last
    // check uses; a plain pointer would dangle.
    QPointer<TPosForm> form = new TPosForm;
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Position");
    EXPECT_EQ(form->size(), QSize(509, 156));
    // Runs the activation step directly, so this test need not wait for the window system to make
    // the form active.
    form->runActivation();
    auto* edit = form->findChild<QLineEdit*>("PEdit1");
    auto* bar = form->findChild<QScrollBar*>("PScrollBar");
    auto* label = form->findChild<QLabel*>("PLabel2");
    ASSERT_TRUE(edit && bar && label);
    EXPECT_EQ(edit->text().toStdString(), recordPart(0, 120));
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 51);
    EXPECT_TRUE(label->text().isEmpty());

    bar->setValue(45);
    // triggerAction() reports a user action, which setValue() does not. From 45 the bar steps to
    // 46, and the ruler makes that label 56 with the thumb held at 51.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(label->text(), "56");
    EXPECT_EQ(bar->value(), 51);

    bar->setValue(10);
    form->findChild<QToolButton*>("PSpeedBtnr")->click();
    EXPECT_EQ(edit->text().toStdString(), recordPart(50, 101));
    // A move changes what the thumb stands for, so the old label is cleared while the thumb stays
    // at 10.
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(bar->value(), 10);
    // SliderMove leaves the value alone and just reports it, so the label becomes 10 + 50 = 60.
    // The page back below goes from 10 to 8 and gives 58.
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(label->text(), "60");
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(label->text(), "58");
    EXPECT_EQ(bar->value(), 8);

    // Every activation starts over at column 0.
    form->runActivation();
    EXPECT_EQ(appState().RulerOffset, 0);
    EXPECT_EQ(edit->text().toStdString(), recordPart(0, 120));

    dialogs.beeps.clear();
    form->findChild<QPushButton*>("POKPtn")->click();
    EXPECT_EQ(dialogs.beeps, std::vector<int>{CriticalStop});
    // Closing only schedules the deletion; without delivering it here the pointer would not be
    // null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(RulerTest, TheKeyboardStartsOnTheScrollBarAndTabReachesTheButtons)
{
    showRecord(120);
    QPointer<TPosForm> form = new TPosForm;
    // Qt reports no focus widget while the application has no active window, so the checks below
    // have to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.data()));
    auto* bar = form->findChild<QScrollBar*>("PScrollBar");
    auto* label = form->findChild<QLabel*>("PLabel2");
    auto* edit = form->findChild<QLineEdit*>("PEdit1");
    ASSERT_EQ(QApplication::focusWidget(), bar);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(label->text().toStdString(), "2");
    EXPECT_EQ(bar->value(), 2);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->value(), 1);
    QTest::keyClick(bar, Qt::Key_Tab);
    // The first Tab lands on a widget in between. The key goes to whichever widget has the focus,
    // so this test depends on the tab order and not on that widget's name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<QToolButton*>("PSpeedBtnr"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(edit->text().toStdString(), recordPart(50, 101));
    form->close();
}

TEST_F(RulerTest, TheRulerOpensAtColumnOneSoTheThumbMeansItsColumn)
{
    showRecord(300);
    QPointer<TPosForm> form = new TPosForm;
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.data()));
    auto* edit = form->findChild<QLineEdit*>("PEdit1");
    auto* bar = form->findChild<QScrollBar*>("PScrollBar");
    auto* label = form->findChild<QLabel*>("PLabel2");
    ASSERT_EQ(edit->text().toStdString(), recordPart(0, 300));
    // QLineEdit puts the cursor at the end of new text and scrolls to it. With 300 characters the
    // field would then show the tail, and thumb position 7 would no longer stand for column 7.
    EXPECT_EQ(edit->cursorPosition(), 0);
    // The first character stands at the field's left edge: the view is not scrolled.
    const int column = edit->fontMetrics().horizontalAdvance('0');
    // The cursor at position 0 must be drawn within two character widths of the left edge, which
    // leaves room for frame and margin.
    EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), column * 2);

    bar->setValue(7);
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(label->text(), "7");
    form->findChild<QToolButton*>("PSpeedBtnr")->click();
    // A move sets new text as well, so the cursor has to be brought back again and not just on
    // opening.
    EXPECT_EQ(edit->cursorPosition(), 0);
    form->close();
}

// After a structure scan RecLen is the fitted width, shorter than the record
// the viewer read through its read window; the ruler still reaches its end.
TEST_F(RulerTest, TheWindowMovesAlongTheRecordAsTheViewerReadIt)
{
    showRecord(180);
    AppState& s = appState();
    s.RecForm = RecordForm::Variable;
    s.RecLen = 40;
    // 180 characters and one delimiter. If the ruler went by RecLen, the first move to 50 would
    // already lie beyond 40 and start over; as it is, only the fourth move, to 200, does.
    s.ReadWindow = 181;
    EXPECT_EQ(RulerMoveRight(), recordPart(50, 101));
    EXPECT_EQ(RulerMoveRight(), recordPart(100, 151));
    EXPECT_EQ(RulerMoveRight(), recordPart(150, 180));
    EXPECT_EQ(RulerMoveRight(), recordPart(0, 51));
}

} // namespace
