/*
 * Runs the Convert dialog: it prepares a conversion when the window becomes active, starts the
 * passes on Start and shows how far they have come. The passes see the dialog as a RunDisplay and
 * call back into it. The counter and control-byte texts are stored until refresh() puts them on
 * the screen, while bar strokes are painted into an off-screen image that paintEvent copies.
 * FormActivate has to come before a Start, because it clears what the last run left and, for an
 * open data file, prepares the input. m_running keeps both from being entered again during a pass,
 * and m_started and m_finished let UnfinishedText tell afterwards how the run ended.
 */
#include "convert/forms/tconvform.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

#include "convert/convertrun.h"
#include "convert/forms/rundialogobserver.h"
#include "convert/forms/layoutpasswindow.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "structure/forms/tstrucsform.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/texts.h"
#include "viewers/forms/teditform.h"
#include "viewers/forms/tlogform.h"

namespace {

constexpr int ClientWidth = 228;
constexpr int ClientHeight = 355;
constexpr int CounterX = 85;
constexpr int CounterY = 75;
constexpr int BarTop = 110;
constexpr int BarBottom = 170;
constexpr int ReminderMs = 5000;
constexpr int PenWidth = 5;

const char* const HexLogFileName = "HEX.LOG";

// The labels have their places; where a face is wider than the one they were
// laid out for, their font gets smaller until every word fits the width.
void fitWords(QLabel* label, const QFont& font)
{
    // The wrapped label can break at spaces but not inside a word, so the widest single word
    // decides the size, not the whole caption.
    QFont fitted = font;
    const QStringList words = label->text().split(' ');
    const auto widest = [&] {
        const QFontMetrics metrics(fitted);
        int width = 0;
        for (const QString& word : words)
            width = std::max(width, metrics.horizontalAdvance(word));
        return width;
    };
    // Stops at 8 pixels even if a word is still too wide. From the dialog's 13 pixels that is at
    // most five steps down.
    while (widest() > label->width() && fitted.pixelSize() > 8)
        fitted.setPixelSize(fitted.pixelSize() - 1);
    label->setFont(fitted);
}

QLabel* label(QWidget* parent, const char* name, const char* caption, const QRect& place)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    // The place must be set before fitWords, which measures against the label's width.
    l->setGeometry(place);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitWords(l, parent->font());
    return l;
}

QLineEdit* textLine(QWidget* parent, const char* name, const char* hint, const QRect& place)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    line->setReadOnly(true);
    // Without focus the line is passed over by Tab, so the keyboard stays with the two buttons.
    line->setFocusPolicy(Qt::NoFocus);
    line->setToolTip(QString::fromUtf8(hint));
    line->setGeometry(place);
    return line;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint,
                    QStyle::StandardPixmap icon, const QRect& place)
{
    auto* b = new QPushButton(parent->style()->standardIcon(icon), QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    b->setGeometry(place);
    return b;
}

} // namespace

TConvForm::TConvForm(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("ConvForm");
    setWindowTitle("Convert");
    setFixedSize(ClientWidth, ClientHeight);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);
    // Has to come before the labels are made: label() takes the parent's font as the size it
    // starts shrinking from.
    setFont(toolkit::boldPixelFont("Courier New", 13, QFont::TypeWriter));

    // As wide as the name below it: "Erzeuge Datei:" is one line.
    ConLabel1 = label(this, "ConLabel1", "Erzeuge Datei:", QRect(8, 8, 201, 16));
    ConMemo2 = textLine(this, "ConMemo2", "filename from your converted file", QRect(8, 32, 201, 25));
    ConLabel2 = label(this, "ConLabel2", "Schreibe Satznummer:", QRect(8, 62, 73, 35));
    // The progress bar is painted on the form beneath this frame. The frame draws just its edge,
    // so the strokes between y 110 and 170 show through inside its 102 to 180.
    ConBevel1 = new QFrame(this);
    ConBevel1->setObjectName("ConBevel1");
    ConBevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ConBevel1->setGeometry(0, 102, 217, 78);
    ConLabel3 = label(this, "ConLabel3", "Falsche HexCodes:", QRect(8, 192, 73, 41));
    ConMemo1 = textLine(this, "ConMemo1", "Amount of HexValues less than $20 : RecNo", QRect(88, 200, 121, 17));
    ConMemo1->setAlignment(Qt::AlignRight);
    ConMemo1->setFrame(false);
    CPlayBtn = button(this, "CPlayBtn", "&Start", "Start your conversion", QStyle::SP_MediaPlay,
                      QRect(16, 272, 97, 49));
    CStopBtn = button(this, "CStopBtn", "&Abbruch", "Stop the Converion before starting", QStyle::SP_MediaStop,
                      QRect(128, 272, 89, 49));
    CStopBtn->setFocus();

    // The timer is set up here but not started; FormActivate does that.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(ReminderMs);

    // As large as the client area, so paintEvent can copy it to 0,0 without scaling. The format
    // needs an alpha channel, because the untouched parts stay transparent and let the silver
    // window colour through.
    m_surface = QImage(ClientWidth, ClientHeight, QImage::Format_ARGB32_Premultiplied);
    m_surface.fill(Qt::transparent);
    m_pen = QPen(Qt::blue, PenWidth);

    toolkit::onClick(CPlayBtn, [this] { CPlayBtnClick(); });
    toolkit::onClick(CStopBtn, [this] { CStopBtnClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { toolkit::dispatch([this] { Timer1Timer(); }); });

    m_sound.LoadSoundRoutine();
}

TConvForm::~TConvForm()
{
    // Clears the global pointer only while it still names this dialog; another one registered
    // since then keeps its entry.
    if (toolkit::windows().ConvForm == this)
        toolkit::windows().ConvForm = nullptr;
}

void TConvForm::showEvent(QShowEvent* event)
{
    toolkit::Form::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not move the focus or bring up the log window again.
    if (event->spontaneous())
        return;
    CStopBtn->setFocus();
    toolkit::dispatch([this] { FormShow(); });
}

void TConvForm::FormShow()
{
    AppState& s = appState();
    if (s.HexLogOn == 1 && toolkit::windows().LogForm)
        toolkit::windows().LogForm->show();
}

void TConvForm::FormActivate()
{
    // Message boxes of a running pass give the activation back to the dialog;
    // preparing again would move the input and clear the counters mid-run.
    if (m_running)
        return;
    AppState& s = appState();
    // From here on everything the last run left is cleared: both texts, the pen colour, the bar
    // image, the list of written files and the control-byte count.
    ConMemo1->clear();
    m_ctrlText.clear();
    m_ctrlTextChanged = false;
    m_pen = QPen(Qt::blue, PenWidth);
    m_surface.fill(Qt::transparent);
    m_counterText.clear();
    update();
    Timer1->start();
    // Until the next Start, UnfinishedText has nothing to say.
    m_started = false;
    m_written.clear();
    s.CtrlCount = 0;
    if (s.DataOpen == 1)
        PrepareDataRunInWindow(*this);
    s.WorkDir = platform::currentDir();
    // A data file's pass runs first; a table alone shows its own output.
    const std::string output = s.DataOpen != 1          ? s.DbfOutFileName.str()
                               : s.CopybookFile.empty() ? s.OutFileName.str()
                                                        : LayoutOutputName(s);
    // Shows the expected name before Start; a pass can replace it through setOutputName.
    ConMemo2->setText(toolkit::fromFileName(output));
}

void TConvForm::CPlayBtnClick()
{
    // A second Start while a pass is on its way would run another pass over the same open input.
    if (m_running)
        return;
    m_sound.PlaySoundFile("echolot.wav");
    CStopBtn->setFocus();
    // Resets m_running when the function is left, also by an exception; otherwise Start and
    // FormActivate would stay blocked for good.
    struct RunningFlag {
        bool& running;
        explicit RunningFlag(bool& flag) : running(flag) { running = true; }
        ~RunningFlag() { running = false; }
    } runningFlag(m_running);
    AppState& s = appState();
    // A pass that ends by an error message of its own has not finished either.
    m_started = true;
    // Cleared before the passes, so that an exception leaves the run as started but not finished.
    m_finished = false;
    PassEnd end = PassEnd::Finished;
    if (s.DataOpen == 1 && !s.CopybookFile.empty()) {
        // A chosen copybook: the records go out decoded through it.
        end = RunLayoutPass(*this);
    } else if (s.DataOpen == 1) {
        // The field widths come from the latest structure scan dialog's width list.
        std::vector<std::string> widths;
        if (toolkit::windows().StrucSForm)
            widths = toolkit::windows().StrucSForm->WidthLines();
        // A null pointer says there is no structure scan dialog at all, which differs from a
        // dialog whose width list is empty.
        end = RunDataPassInWindow(*this, toolkit::windows().StrucSForm ? &widths : nullptr);
    }
    // Not an else branch: with both a data file and a table open, the dBase pass follows the data
    // pass, even if that one was stopped or declined. Worse() joins the two ends, and the run
    // counts as finished only when the joined end is Finished.
    if (s.DbfOpen == 1 && s.DbfTable)
        end = Worse(end, RunDbasePass(*s.DbfTable));
    m_finished = end == PassEnd::Finished;
}

PassEnd TConvForm::RunDbasePass(dbase::Table& table)
{
    return RunDbasePassInWindow(table, *this);
}

std::optional<std::string> TConvForm::UnfinishedText() const
{
    if (!m_started || m_finished)
        return std::nullopt;
    return UnfinishedRunText(m_written);
}

void TConvForm::CStopBtnClick()
{
    // Calls the base class on purpose. The dialog's own reject() leads back to this method, so
    // calling it here would go round in circles.
    toolkit::Form::reject();
    ui().beep(platform::beep::CriticalStop);
    Timer1->stop();
    AppState& s = appState();
    if (s.HexLogOn == 1 && toolkit::windows().LogForm) {
        // The log is saved on every way of closing that comes through here: the button, Escape and
        // pressStop() at the end of a pass.
        platform::replaceFileWithLines(HexLogFileName, toolkit::windows().LogForm->Lines());
        toolkit::windows().LogForm->raise();
    }
}

void TConvForm::reject()
{
    toolkit::dispatch([this] { CStopBtnClick(); });
}

void TConvForm::Timer1Timer()
{
    ui().beep(platform::beep::Question);
}

void TConvForm::setOutputName(const std::string& name)
{
    ConMemo2->setText(toolkit::fromFileName(name));
}

void TConvForm::setCtrlText(const std::string& text)
{
    // A file full of control bytes changes this for every byte: the line
    // follows with the next refresh.
    m_ctrlText = text;
    m_ctrlTextChanged = true;
}

void TConvForm::drawCounter(const std::string& recNoText)
{
    // Only stored; paintEvent draws it at the next refresh, so calling this for each record costs
    // little.
    m_counterText = recNoText;
}

void TConvForm::setPenColor(PenColor color)
{
    // Affects later strokes only. Those already in the image keep their colour, so a bar can be
    // blue at first and red further on.
    m_pen.setColor(color == PenColor::Red ? Qt::red : Qt::blue);
}

void TConvForm::drawProgress(int x)
{
    // Paints into the image and not on the window, so the strokes survive when the window is
    // covered and painted again.
    QPainter painter(&m_surface);
    painter.setPen(m_pen);
    // The rectangle is two pixels wide, but the five-pixel pen widens it on both sides, so strokes
    // two pixels apart overlap into a solid bar.
    painter.drawRect(QRect(QPoint(x, BarTop), QPoint(x + 1, BarBottom)));
}

void TConvForm::refresh()
{
    if (m_ctrlTextChanged) {
        ConMemo1->setText(toolkit::fromAnsi(m_ctrlText));
        m_ctrlTextChanged = false;
    }
    // repaint() paints at once. update() would wait for the event loop, which may not get its turn
    // while a pass is working.
    if (isVisible())
        repaint();
}

void TConvForm::stopTimer()
{
    Timer1->stop();
}

void TConvForm::pressStop()
{
    // Brings the last counter and control-byte text onto the screen before the dialog closes.
    refresh();
    CStopBtnClick();
}

void TConvForm::fileWritten(const std::string& name)
{
    m_written.push_back(name);
}

void TConvForm::resetAfterRun()
{
    ResetAfterConversion();
}

bool TConvForm::replaceLogLine(std::size_t index, const std::string& line)
{
    TLogForm* log = toolkit::windows().LogForm;
    // Without a log window the answer is false, the same as for a line that could not be replaced.
    return log && log->ReplaceLine(index, line);
}

void TConvForm::appendLogLine(const std::string& line)
{
    if (TLogForm* log = toolkit::windows().LogForm)
        log->AppendLine(line);
}

void TConvForm::paintEvent(QPaintEvent* event)
{
    toolkit::Form::paintEvent(event);
    QPainter painter(this);
    // The order counts: background first, then the bar image, then the counter on top.
    painter.drawImage(0, 0, m_surface);
    painter.setPen(Qt::black);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // drawText takes the baseline, not the top edge, so the ascent is added: with an ascent of 10
    // the text sits on y 85 and its top is at 75.
    painter.drawText(QPoint(CounterX, CounterY + metrics.ascent()), QString::fromLatin1(m_counterText.c_str()));
}

void ResetAfterConversion()
{
    CloseRecordViewer();
    ResetRunOptions();
}
