/*
 * Shows a stretch of record text above a scroll bar whose thumb points at a column, with the
 * column number in a large label. Scroll requests go through RulerScroll, which supplies both the
 * label and the corrected thumb position. The two arrow buttons instead fetch another stretch of
 * text from the ruler functions and blank the label. The offset used for scrolling lives in the
 * shared application state, not in the window.
 */
#include "viewers/forms/tposform.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include "state/appstate.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/recordtext.h"
#include "viewers/ruler.h"
#include "viewers/viewersfromstate.h"

namespace {

constexpr int ClientWidth = 509;
constexpr int ClientHeight = 156;

// Arrow steps and dragging fall under Other; only the two page requests are told apart.
RulerRequest requestOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderPageStepSub: return RulerRequest::PageBack;
    case QAbstractSlider::SliderPageStepAdd: return RulerRequest::PageForward;
    default: return RulerRequest::Other;
    }
}

QToolButton* speedButton(QWidget* parent, const char* name, Qt::ArrowType arrow, int x)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    // Both buttons share one row with the label: the left one ends at 150 + 40 = 190, the label
    // spans 194 to 314 and the right one starts at 318, leaving gaps of 4 pixels.
    button->setGeometry(x, 78, 40, 40);
    return button;
}

} // namespace

TPosForm::TPosForm(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("PosForm");
    setWindowTitle("Position");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Serif", 9, QFont::Serif));
    setAttribute(Qt::WA_DeleteOnClose);

    PBevel1 = new QFrame(this);
    PBevel1->setObjectName("PBevel1");
    PBevel1->setFrameShape(QFrame::Panel);
    PBevel1->setFrameShadow(QFrame::Raised);
    PBevel1->setGeometry(0, 0, ClientWidth, 6);

    PEdit1 = new QLineEdit(this);
    PEdit1->setObjectName("PEdit1");
    PEdit1->setReadOnly(true);
    PEdit1->setFont(toolkit::boldPixelFont("Courier", 13, QFont::TypeWriter));
    QPalette white = PEdit1->palette();
    white.setColor(QPalette::Base, Qt::white);
    PEdit1->setPalette(white);
    PEdit1->setGeometry(18, 14, 473, 26);

    PScrollBar = new QScrollBar(Qt::Horizontal, this);
    PScrollBar->setObjectName("PScrollBar");
    PScrollBar->setRange(RulerFirst, RulerLast);
    PScrollBar->setValue(RulerFirst);
    PScrollBar->setSingleStep(1);
    // A page request moves the thumb no further than an arrow step: from 10 both lead to 11. The
    // position alone cannot tell them apart, so the action is handed on as well.
    PScrollBar->setPageStep(1);
    PScrollBar->setGeometry(6, 40, 497, 18);
    // The ruler is read with the thumb: the arrow keys move it the way they
    // point (Qt's scroll bars invert them for the wheel's sake), and the
    // keyboard starts there.
    PScrollBar->setInvertedControls(false);
    PScrollBar->setFocusPolicy(Qt::StrongFocus);
    PScrollBar->setFocus();

    PSpeedBtnl = speedButton(this, "PSpeedBtnl", Qt::LeftArrow, 150);
    PLabel2 = new QLabel(this);
    PLabel2->setObjectName("PLabel2");
    PLabel2->setFont(toolkit::boldPixelFont("MS Sans Serif", 24, QFont::SansSerif));
    PLabel2->setAlignment(Qt::AlignCenter);
    PLabel2->setGeometry(194, 78, 120, 40);
    PSpeedBtnr = speedButton(this, "PSpeedBtnr", Qt::RightArrow, 318);

    POKPtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "&OK", this);
    POKPtn->setObjectName("POKPtn");
    POKPtn->setDefault(true);
    POKPtn->setGeometry(416, 122, 80, 28);

    // The ruler adjusts each scroll request before the scroll bar takes it.
    connect(PScrollBar, &QAbstractSlider::actionTriggered, this,
            [this](int action) { toolkit::dispatch([this, action] { PScrollBarScroll(action); }); });
    toolkit::onClick(PSpeedBtnr, [this] { PSpeedBtnrClick(); });
    toolkit::onClick(PSpeedBtnl, [this] { PSpeedBtnlClick(); });
    toolkit::onClick(POKPtn, [this] { POKPtnClick(); });

    // Comes last because child widgets created after their parent is shown would stay hidden.
    show();
}

void TPosForm::FormActivate()
{
    ShowFromColumnOne(RecordText(RulerStart()));
}

void TPosForm::ShowFromColumnOne(const QString& text)
{
    PEdit1->setText(text);
    // Setting a text leaves the cursor, and so the view, at its end; the
    // thumb at position p means column p only when the field starts at column 1.
    PEdit1->setCursorPosition(0);
}

void TPosForm::PScrollBarScroll(int action)
{
    // During this signal sliderPosition() is already the requested place while value() is still
    // the old one: on a step from 10 to 11 they read 11 and 10. The correction below must be made
    // before the signal returns, since Qt then takes the slider position as the new value.
    const RulerThumb thumb = RulerScroll(requestOf(action), PScrollBar->sliderPosition(), appState().RulerOffset);
    PLabel2->setText(QString::number(thumb.label));
    PScrollBar->setSliderPosition(thumb.position);
}

void TPosForm::ShowWindowText(const std::string& text)
{
    // The number belonged to the previous text, so the label stays empty until the next scroll
    // request. The thumb is not moved here.
    PLabel2->clear();
    PEdit1->clear();
    ShowFromColumnOne(RecordText(text));
    ui().beep(platform::beep::Default);
}

void TPosForm::PSpeedBtnrClick()
{
    ShowWindowText(RulerMoveRight());
}

void TPosForm::PSpeedBtnlClick()
{
    ShowWindowText(RulerMoveLeft());
}

void TPosForm::POKPtnClick()
{
    // Closing only schedules the deletion for the event loop, so this handler can still finish.
    close();
    ui().beep(platform::beep::CriticalStop);
}
