/*
 * Runs the field-structure scan from a dialog and shows its progress. Painting the dialog's own
 * surface starts a one-second timer; its timeout calls ScanFieldStructure with the dialog itself
 * as the display, and the scan reports back through the overridden methods. Status texts and
 * widths go straight into their memos, while the record number is only kept and put on the screen
 * after the scan. ScanDone in the shared state decides whether a timeout really scans, so hiding,
 * closing or replacing the dialog resets it to 0. The widths can still be read from the memo after
 * OK, since the dialog is only hidden.
 */
#include "structure/forms/tstrucsform.h"
#include "structure/structurefromstate.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include "delimiter/forms/tdeliform.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/mdiframe.h"
#include "toolkit/radiomnemonics.h"
#include "toolkit/texts.h"

namespace {

constexpr int ClientWidth = 229;
constexpr int ClientHeight = 282;
constexpr int TimerInterval = 1000;
const QColor Silver(192, 192, 192);

void setBase(QPlainTextEdit* memo, const QColor& colour)
{
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, colour);
    memo->setPalette(palette);
}

QPlainTextEdit* memo(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setGeometry(geometry);
    return m;
}

// A one-line display or label: no border, optionally right-aligned and silver.
QPlainTextEdit* lineMemo(QWidget* parent, const char* name, const QRect& geometry, bool label)
{
    QPlainTextEdit* m = memo(parent, name, geometry);
    m->setFrameShape(QFrame::NoFrame);
    if (label) {
        m->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
        setBase(m, Silver);
    }
    return m;
}

// Makes text the memo's single line; an unchanged line is left alone, so
// that showing it again does not redraw the control.
void showLine(QPlainTextEdit* memo, const QString& text)
{
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
}

} // namespace

TStrucSForm::TStrucSForm(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("StrucSForm");
    setWindowTitle("Structure");
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, Silver);
    setPalette(silver);

    SMemo1 = memo(this, "SMemo1", QRect(8, 8, 153, 65));
    setBase(SMemo1, Silver);
    SMemo6 = memo(this, "SMemo6", QRect(170, 8, 49, 65));
    SMemo6->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SMemo6->setFont(toolkit::boldPixelFont("Arial", 13, QFont::SansSerif));
    setBase(SMemo6, Silver);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    bevel->setGeometry(4, 80, ClientWidth - 8, 4);

    SMemo4 = lineMemo(this, "SMemo4", QRect(8, 92, 124, 20), true);
    SMemo2 = lineMemo(this, "SMemo2", QRect(136, 92, 84, 20), false);
    SMemo5 = lineMemo(this, "SMemo5", QRect(8, 118, 124, 20), true);
    SMemo3 = lineMemo(this, "SMemo3", QRect(136, 118, 84, 20), false);

    TextDBox = new QGroupBox("Text-Begrenzer", this);
    TextDBox->setObjectName("TextDBox");
    TextDBox->setGeometry(8, 150, 116, 122);
    NoBtn = new QRadioButton(" &NEIN", TextDBox);
    NoBtn->setObjectName("NoBtn");
    NoBtn->setGeometry(12, 30, 96, 24);
    NoBtn->setChecked(true);
    YesBtn = new QRadioButton(" &JA", TextDBox);
    YesBtn->setObjectName("YesBtn");
    YesBtn->setGeometry(12, 70, 96, 24);

    SOKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "&OK", this);
    SOKBtn->setObjectName("SOKBtn");
    SOKBtn->setGeometry(134, 236, 86, 34);

    STimer = new QTimer(this);
    STimer->setObjectName("STimer");
    STimer->setInterval(TimerInterval);

    toolkit::onRadioClick(NoBtn, [this] { NoBtnClick(); });
    toolkit::onRadioClick(YesBtn, [this] { YesBtnClick(); });
    toolkit::onClick(SOKBtn, [this] { SOKBtnClick(); });
    // The dispatch wrapper stands between Qt and the exception that STimerTimer passes on, which
    // must not travel out of a Qt slot.
    connect(STimer, &QTimer::timeout, this, [this] { toolkit::dispatch([this] { STimerTimer(); }); });
    toolkit::installRadioMnemonics(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TStrucSForm::~TStrucSForm()
{
    if (toolkit::windows().StrucSForm == this)
        toolkit::windows().StrucSForm = nullptr;
}

std::vector<std::string> TStrucSForm::WidthLines() const
{
    std::vector<std::string> lines;
    const QString text = SMemo6->toPlainText();
    // Splitting an empty string gives one empty entry, so without this check an empty list would
    // come back as one blank width. With "12" and "5" in the memo the result is those two lines.
    if (text.isEmpty())
        return lines;
    for (const QString& line : text.split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

void TStrucSForm::ShowMaxFieldCount(std::string_view line)
{
    showLine(SMemo2, toolkit::fromUtf8(line));
}

// Called as the scan goes (for a run of records, with the last one's number): the
// number is kept and shown once the scan lets the screen be drawn again.
void TStrucSForm::ShowRecordNo(std::int32_t recordNo)
{
    m_recordNo = recordNo;
    m_recordNoPending = true;
}

void TStrucSForm::AddStatusLine(std::string_view line)
{
    SMemo1->appendPlainText(toolkit::fromUtf8(line));
}

void TStrucSForm::AddWidthLine(std::string_view line)
{
    SMemo6->appendPlainText(toolkit::fromUtf8(line));
}

void TStrucSForm::StopTimer()
{
    STimer->stop();
}

void TStrucSForm::reject()
{
    toolkit::Form::reject();
    // With ScanDone back at 0 the next scan reads the data file again instead of keeping the
    // stored result.
    appState().ScanDone = 0;
    STimer->stop();
}

void TStrucSForm::paintEvent(QPaintEvent* event)
{
    toolkit::Form::paintEvent(event);
    // FormPaint adds lines to the memos, which repaints them. Counting those repaints would call
    // it again, adding more lines and restarting the timer each time.
    if (paintsOwnSurface(*event))
        toolkit::dispatch([this] { FormPaint(); });
}

// A control that redraws itself (a memo taking a line, the button under the
// mouse) also has the dialog paint the bit behind it; that is no paint of the
// dialog itself.
bool TStrucSForm::paintsOwnSurface(const QPaintEvent& event) const
{
    // One rectangle that no single control contains is enough to count as the dialog's own paint.
    // SMemo1 covers x 8 to 160 and SMemo6 starts at 170: a rectangle from x 175 to 200 and y 10 to
    // 30 lies within SMemo6 and is ignored, while one from x 150 to 180 fits in neither and makes
    // the result true.
    for (const QRect& area : event.region()) {
        bool insideControl = false;
        for (const QObject* object : children()) {
            const auto* control = qobject_cast<const QWidget*>(object);
            // The cast gives null for children that are no widgets, such as STimer. A child that
            // is a window of its own has its geometry in screen coordinates, which cannot be
            // compared with area.
            if (control && control->isVisible() && !control->isWindow() && control->geometry().contains(area)) {
                insideControl = true;
                break;
            }
        }
        if (!insideControl)
            return true;
    }
    return false;
}

void TStrucSForm::showRecordLine()
{
    if (m_recordNoPending)
        showLine(SMemo3, toolkit::fromUtf8(RecordNoText(m_recordNo)));
    m_recordNoPending = false;
}

void TStrucSForm::FormPaint()
{
    if (m_scanFailed)
        return;
    // Starting a running timer restarts it, so the scan comes one second after the last such
    // paint. Once ScanDone is 1, a timeout only adds the closing status line and stops the timer.
    STimer->start(TimerInterval);
    if (appState().ErrLogOn == 1)
        AddStatusLine("Erzeuge Error.Log!");
    AddStatusLine("Suche Feld Struktur!");
    showLine(SMemo4, "max. Feld_Anzahl:");
    showLine(SMemo5, "Lese SatzNo. :");
}

void TStrucSForm::STimerTimer()
{
    ui().beep(platform::beep::Asterisk);
    try {
        // False means the scan was refused; the flag then keeps FormPaint from starting the timer
        // again.
        m_scanFailed = !ScanFieldStructure(*this);
    } catch (...) {
        // The exception skips both the assignment above and the StopTimer call that ends a
        // successful scan, so the flag and the timer are dealt with here before it goes on to
        // dispatch.
        m_scanFailed = true;
        STimer->stop();
        showRecordLine();
        throw;
    }
    showRecordLine();
}

void TStrucSForm::NoBtnClick()
{
    NoBtn->setChecked(true);
    AppState& s = appState();
    s.TextDelim.clear();
    s.OptionText = "Keinen Text_Begrenzer";
}

void TStrucSForm::YesBtnClick()
{
    ui().beep(platform::beep::Default4);
    AppState& s = appState();
    s.DelimKind = DelimiterKind::Text;
    s.RecForm = RecordForm::Variable;
    s.DelimPrompt = "Wählen Sie hier den Text-Begrenzer:";
    new TDeliForm(s.DelimKind, s.DelimPrompt.view(), this);  // owned by this dialog; stores itself in DeliForm and shows itself
}

void TStrucSForm::SOKBtnClick()
{
    hide();
    appState().ScanDone = 0;
    STimer->stop();
}

void CreateStrucSForm()
{
    AppState& s = appState();
    if (toolkit::windows().StrucSForm) {
        // The previous dialog goes as if closed: the new one scans again.
        toolkit::windows().StrucSForm->hide();
        // deleteLater leaves the old dialog alive until the event loop runs again, and its timer
        // could still start a scan; hide does not go through reject, which would have stopped it.
        toolkit::windows().StrucSForm->STimer->stop();
        toolkit::windows().StrucSForm->deleteLater();
        toolkit::windows().StrucSForm = nullptr;
        s.ScanDone = 0;
    }
    toolkit::MdiFrame* frame = toolkit::mainFrame();
    auto* form = new TStrucSForm(frame ? frame->window() : nullptr);
    toolkit::windows().StrucSForm = form;
    form->show();
}
