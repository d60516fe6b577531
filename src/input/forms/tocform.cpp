/*
 * Shows the measured record length and record count, and lets the user raise the length before the
 * records are used further. The figures are read from AppState whenever the text is built, so a
 * change goes through RaiseRecordLength() first and ShowLengths() afterwards. One window at a time
 * is registered in toolkit::windows().OCForm; the constructor takes that place over and the
 * destructor gives it up.
 */
#include "input/forms/tocform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>

#include "state/appstate.h"
#include "input/scandatafile.h"
#include "platform/numbers.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/texts.h"

namespace {

constexpr int TypedDigits = 4;  // only the first four characters of the answer count

} // namespace

TOCForm::TOCForm(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("OCForm");
    setWindowTitle("OpenControl");

    OPMemo = new QPlainTextEdit(this);
    OPMemo->setObjectName("OPMemo");
    OPMemo->setReadOnly(true);
    OPMemo->setFrameShape(QFrame::NoFrame);
    OPMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    OPMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OPMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OPMemo->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    QPalette menuColour = OPMemo->palette();
    menuColour.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    OPMemo->setPalette(menuColour);
    OPMemo->setMinimumSize(320, 110);

    OKBtn = new QPushButton("&OK", this);
    OKBtn->setObjectName("OKBtn");
    ChangeBtn = new QPushButton(QString::fromUtf8("&Wechsel Satzlänge"), this);
    ChangeBtn->setObjectName("ChangeBtn");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(ChangeBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(OPMemo);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    toolkit::onClick(OKBtn, [this] { OKBtnClick(); });
    toolkit::onClick(ChangeBtn, [this] { ChangeBtnClick(); });

    // The old window is deleted later, after this one has taken its place. That is why the
    // destructor clears OCForm only if it still points to the window being destroyed.
    if (toolkit::windows().OCForm && toolkit::windows().OCForm != this)
        toolkit::windows().OCForm->deleteLater();
    toolkit::windows().OCForm = this;
    toolkit::dispatch([this] { FormCreate(); });
    show();
}

TOCForm::~TOCForm()
{
    if (toolkit::windows().OCForm == this)
        toolkit::windows().OCForm = nullptr;
}

void TOCForm::FormCreate()
{
    ShowLengths("Satz_Anzahl: ");
}

void TOCForm::ChangeBtnClick()
{
    AppState& s = appState();
    ui().beep(platform::beep::Default);
    const QString answer = toolkit::fromUtf8(ui().inputBox("Data_File", "Satzlänge:", ""));
    // An answer of "12345" counts as 1234. Text that is not a number makes strToInt throw, before
    // any length has changed.
    std::int32_t length = platform::strToInt(answer.left(TypedDigits).toStdString());
    if (length < s.RecLen) {
        // A smaller length becomes the current one and the method carries on: with RecLen 81 and
        // an answer of 60, RaiseRecordLength(81) adds 0 and the text is merely rebuilt.
        length = s.RecLen;
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Kleinere Satzlg. verboten!", "Error", platform::MsgIcon::Stop);
    }
    if (length > RecBufSize) {
        // A record must fit the record buffers.
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Satzlänge > 2010 nicht erlaubt!", "Error", platform::MsgIcon::Stop);
        return;
    }
    // Read window and fixed width grow by the same amount where they were measured: going from 81
    // to 100 adds 19 to each, the window stopping at RecBufSize.
    RaiseRecordLength(length);
    ShowLengths("Satzanzahl: ");
}

// The window is only hidden and stays registered in OCForm.
void TOCForm::OKBtnClick()
{
    hide();
}

void TOCForm::ShowLengths(const QString& countLabel)
{
    const AppState& s = appState();
    const QStringList lines{QString(), QString(),
                            QString::fromUtf8("max. Satzlänge + Satzbegrenzer: ") + QString::number(s.RecLen),
                            "--------------------------------", countLabel + QString::number(s.RecCount)};
    OPMemo->setPlainText(lines.join('\n'));
}
