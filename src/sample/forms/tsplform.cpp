/*
 * Shows the current record in a one-row grid, one byte per cell, takes edits and a typed count,
 * and starts the writing of the sample file. FormActivate loads the shared state into the widgets,
 * and the change handlers put edits back into RecBuf2 and SampleCountText, so WriteSampleFile
 * reads the state and not the widgets. While it writes, it reports through addMark, showCount and
 * finish; these note what is to be drawn and leave the timing to refresh, and paintEvent draws it
 * all anew each time.
 */
#include "sample/forms/tsplform.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "platform/numbers.h"
#include "sample/samplefromstate.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/recordtext.h"
#include "toolkit/texts.h"

namespace {

constexpr int ClientWidth = 635;
constexpr int ClientHeight = 241;
// One column per byte of RecBuf2, so a cell's column is also the index of its byte.
constexpr int GridColumns = RecBufSize;
constexpr int ColumnWidth = 11;
constexpr int CounterX = 140;
constexpr int CounterY = 140;
constexpr int CounterWidth = 9;
// Limits progress drawing to about 40 repaints a second, so that many short records are not held
// up by a repaint for each one.
constexpr auto RefreshInterval = std::chrono::milliseconds(25);
const QColor Silver(192, 192, 192);
const QColor MarkBlue(0, 0, 255);
const QRect MarkArea(0, 25, 1, 15);  // one mark: (x, 25) to (x + 1, 40)

constexpr char16_t ControlPictures = 0x2400;  // U+2400 + code shows a control byte

// A cell shows its byte as the viewer does: control bytes as their pictures.
QString cellText(unsigned char byte)
{
    // A zero byte becomes an empty cell. The view is given its length of 1 because a single byte
    // has no terminator.
    return byte == 0 ? QString() : RecordText(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

// The byte a cell's text stands for: its first character, a control picture
// as its control byte, an empty cell as a blank.
unsigned char cellByte(const QString& text)
{
    if (text.isEmpty())
        return ' ';
    const char16_t first = text.front().unicode();
    // U+241B, for example, lies 0x1B above the base and gives byte 27. Only codes 0 to 31 are
    // taken back this way; other characters go through toAnsi.
    if (first >= ControlPictures && first < ControlPictures + 0x20)
        return static_cast<unsigned char>(first - ControlPictures);
    const std::string bytes = toolkit::toAnsi(text.left(1));
    return bytes.empty() ? ' ' : static_cast<unsigned char>(bytes.front());
}

} // namespace

// Each widget gets the form as its parent, so Qt deletes it together with the form and the raw
// pointers own nothing. The shared state is not read here but in FormActivate.
TSPLForm::TSPLForm(QWidget* owner) : toolkit::Form(owner)
{
    setObjectName("SPLForm");
    setWindowTitle("Sample_Form");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Sans Serif", 18, QFont::SansSerif));
    QPalette silver = palette();
    silver.setColor(QPalette::Window, Silver);
    setPalette(silver);
    setAutoFillBackground(true);

    SPMemo1 = new QPlainTextEdit(this);
    SPMemo1->setObjectName("SPMemo1");
    SPMemo1->setReadOnly(true);
    SPMemo1->setGeometry(10, 15, 282, 34);
    SPMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SPMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memo = SPMemo1->palette();
    memo.setColor(QPalette::Base, Silver);
    SPMemo1->setPalette(memo);

    SPLBevel = new QFrame(this);
    SPLBevel->setObjectName("SPLBevel");
    SPLBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SPLBevel->setGeometry(304, 15, 321, 34);

    SStringGrid = new QTableWidget(1, GridColumns, this);
    SStringGrid->setObjectName("SStringGrid");
    SStringGrid->setGeometry(9, 60, 617, 56);
    SStringGrid->horizontalHeader()->hide();
    SStringGrid->verticalHeader()->hide();
    // The minimum is lowered as well, because the style's own minimum section size can be wider
    // than 11 pixels.
    SStringGrid->horizontalHeader()->setMinimumSectionSize(ColumnWidth);
    SStringGrid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    SStringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    SStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SStringGrid->setFont(toolkit::boldPixelFont("Courier", 17, QFont::Monospace));
    SStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are only 11 pixels wide: the character gets all of it.
    SStringGrid->setStyleSheet("QTableView::item { padding: 0px; }");
    QPalette yellow = SStringGrid->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    SStringGrid->setPalette(yellow);

    SPLabel1 = new QLabel("Anzahl:", this);
    SPLabel1->setObjectName("SPLabel1");
    SPLabel1->setGeometry(10, 140, 120, 24);

    SPEdit1 = new QLineEdit("200", this);
    SPEdit1->setObjectName("SPEdit1");
    SPEdit1->setToolTip("Capture here the record amount");
    SPEdit1->setFont(toolkit::boldPixelFont("MS Sans Serif", 24, QFont::SansSerif));
    // The count keeps 9 characters; the edit takes no more, so it shows what is used.
    SPEdit1->setMaxLength(9);
    SPEdit1->setGeometry(10, 186, 244, 37);
    QPalette white = SPEdit1->palette();
    white.setColor(QPalette::Base, Qt::white);
    SPEdit1->setPalette(white);

    SPGoBtn = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), "&Start", this);
    SPGoBtn->setObjectName("SPGoBtn");
    SPGoBtn->setFont(toolkit::boldPixelFont("MS Sans Serif", 24, QFont::SansSerif));
    SPGoBtn->setGeometry(300, 184, 150, 42);
    SPStopBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "&Abbruch", this);
    SPStopBtn->setObjectName("SPStopBtn");
    SPStopBtn->setFont(toolkit::boldPixelFont("MS Sans Serif", 19, QFont::SansSerif));
    SPStopBtn->setGeometry(470, 184, 150, 42);

    // Connected only after the edit has its "200", so building the form sets off no change
    // handler; FormActivate brings that first count into the state.
    connect(SStringGrid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { toolkit::dispatch([this, item] { SStringGridSetEditText(item); }); });
    connect(SPEdit1, &QLineEdit::textChanged, this, [this] { toolkit::dispatch([this] { SPEdit1Change(); }); });
    toolkit::onClick(SPGoBtn, [this] { SPGoBtnClick(); });
    toolkit::onClick(SPStopBtn, [this] { SPStopBtnClick(); });

    // Centres the form by its middle point: with an available area of 1920 x 1040 at (0, 0) the
    // centres are (959, 519) and (317, 120), which puts the form at (642, 399).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    SStringGrid->setFocus();
}

TSPLForm::~TSPLForm() = default;

// May run many times. Reloading the cells loses no edits, since SStringGridSetEditText has already
// stored them in RecBuf2.
void TSPLForm::FormActivate()
{
    AppState& s = appState();
    // The count is what the edit shows, 200 at first; a later activation
    // keeps what the person typed.
    s.SampleCountText = toolkit::toAnsi(SPEdit1->text());
    SPMemo1->setPlainText(toolkit::fromFileName(s.SampleFileName.view()));
    SStringGrid->setShowGrid(true);
    SStringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);

    // One cell more than the record is long, as far as the grid reaches.
    const int cells = std::clamp(s.RecLen + 1, 0, GridColumns);
    // Setting a cell's text raises itemChanged just as typing does. Without this flag a zero byte,
    // shown as an empty cell, would come back through cellByte as a blank and change the record.
    m_filling = true;
    // RecLen 80 fills the 81 cells 0 to 80; from RecLen 2009 on all 2010 are filled, so the index
    // stays inside RecBuf2.
    for (int i = 0; i < cells; ++i) {
        auto* item = SStringGrid->item(0, i);
        // A cell has no item until it is first filled or edited; later activations reuse the item
        // and only renew its text.
        if (!item) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            SStringGrid->setItem(0, i, item);
        }
        item->setText(cellText(s.RecBuf2[static_cast<std::size_t>(i)]));
    }
    m_filling = false;
}

// The editor starts from the cell, which holds the byte of RecBuf2; a changed
// cell gives RecBuf2 its first character, an emptied one a blank.
void TSPLForm::SStringGridSetEditText(QTableWidgetItem* item)
{
    if (m_filling || !item)
        return;
    appState().RecBuf2[static_cast<std::size_t>(item->column())] = cellByte(item->text());
}

void TSPLForm::SPEdit1Change()
{
    appState().SampleCountText = toolkit::toAnsi(SPEdit1->text());
}

// Runs the whole writing before it returns. A refusal inside WriteSampleFile returns normally, so
// the form closes then too; an IoError skips the closing click and leaves the form open.
void TSPLForm::SPGoBtnClick()
{
    m_marks.clear();
    m_count = 0;
    m_counting = true;
    // The clock's zero point lies far enough back that the first mark or count is drawn without
    // waiting for the interval.
    m_lastPaint = {};
    WriteSampleFile(*this);
    SPStopBtn->click();
}

void TSPLForm::SPStopBtnClick()
{
    // With WA_DeleteOnClose, Qt deletes the form later from the event loop, so the handler can
    // still finish after close().
    close();
    ui().beep(platform::beep::CriticalStop);
}

void TSPLForm::keyPressEvent(QKeyEvent* event)
{
    // Goes through the button, so that Escape and a mouse click take the same path. The key is
    // used up here and does not reach the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        SPStopBtn->click();
        return;
    }
    toolkit::Form::keyPressEvent(event);
}

void TSPLForm::addMark(int x)
{
    // The mark is stored even when refresh skips the repaint; the next paint shows it with the
    // others.
    m_marks.push_back(x);
    refresh(false);
}

void TSPLForm::showCount(std::int32_t count)
{
    m_count = count;
    refresh(false);
}

void TSPLForm::finish()
{
    refresh(true);
}

void TSPLForm::refresh(bool now)
{
    const auto time = std::chrono::steady_clock::now();
    // A skipped repaint is not made up for by a timer; the next report draws the newer state, and
    // finish forces the last one.
    if (!now && time - m_lastPaint < RefreshInterval)
        return;
    m_lastPaint = time;
    // repaint() draws at once. The copy loop does not return to the event loop between records, so
    // an update() would stay pending until the writing is over.
    if (isVisible())
        repaint();
}

void TSPLForm::paintEvent(QPaintEvent* event)
{
    toolkit::Form::paintEvent(event);
    // Before the first Start there is no progress, so no counter of 0 appears.
    if (!m_counting)
        return;
    QPainter painter(this);
    // All marks are drawn each time, as a paint begins with a fresh background. A count of 200
    // gives 100 marks from x 313 to 610, within the 304 to 624 that SPLBevel spans.
    for (int x : m_marks)
        painter.fillRect(MarkArea.translated(x, 0), MarkBlue);
    const QString number = QString::fromStdString(platform::rightAligned(m_count, CounterWidth));
    const QFontMetrics metrics(font());
    // Measured with nine zeros and not with the number itself, so the field keeps its width while
    // the count grows.
    const QRect place(CounterX, CounterY, metrics.horizontalAdvance(QString(CounterWidth, '0')) + 4,
                      metrics.height());
    painter.fillRect(place, Silver);
    painter.setPen(Qt::black);
    painter.drawText(place, Qt::AlignLeft | Qt::AlignTop, number);
}
