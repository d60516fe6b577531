/*
 * Shows the records of the open data file one page at a time in a read-only memo. The paging
 * buttons fetch a ViewPage and hand it to ShowPage, which fills the memo, keeps the positions of
 * the records and calls ShowFields. ShowFields reads the same records again as raw bytes, decodes
 * them with the chosen layout, colours the fields in the memo and passes the last record to the
 * field window. The data file and its open flag live in the shared AppState, so closing the viewer
 * also closes the file there.
 */
#include "viewers/forms/teditform.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QTextDocument>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTextBlock>

#include "layout/forms/tfieldform.h"
#include "layout/layoutchoice.h"
#include "platform/errors.h"
#include "sample/forms/tsplform.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "toolkit/buttonrow.h"
#include "toolkit/childwindow.h"
#include "toolkit/dialogservice.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/printing.h"
#include "toolkit/recordtext.h"
#include "viewers/forms/tfiform.h"
#include "viewers/forms/tposform.h"
#include "viewers/viewersfromstate.h"

namespace {

constexpr int ClientWidth = 507;
constexpr int ClientHeight = 351;
// The least height of the memo; the constructor takes more when PageRows lines of the actual font
// need it.
constexpr int MemoHeight = 263;
constexpr int PageRows = 15;  // the most records a page shows
const QColor Silver(192, 192, 192);
// The fields' bands over the records: two light colours in turn, and a light
// red where a field's bytes do not fit its type.
const QColor BandColours[2] = {QColor(255, 255, 200), QColor(205, 235, 255)};
const QColor InvalidBand(255, 200, 200);

QPushButton* bitmapButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    button->setObjectName(name);
    button->setFont(toolkit::boldPixelFont("Arial", 12, QFont::SansSerif));
    button->setIconSize(QSize(12, 12));
    return button;
}

QLineEdit* silverLine(QWidget* parent, const char* name)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    line->setReadOnly(true);
    line->setFont(toolkit::boldPixelFont("Courier", 13, QFont::TypeWriter));
    QPalette silver = line->palette();
    silver.setColor(QPalette::Base, Silver);
    line->setPalette(silver);
    return line;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* result = new QLabel(caption, parent);
    result->setObjectName(name);
    return result;
}

} // namespace

TEditForm::TEditForm(QWidget* parent) : toolkit::ChildForm(parent)
{
    setObjectName("EditForm");
    setWindowTitle("Data_Show");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));
    setAttribute(Qt::WA_DeleteOnClose);  // closing by any means frees the viewer

    auto* bar = new QWidget(this);
    bar->setGeometry(4, 4, ClientWidth - 8, 28);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    BitBtn1 = bitmapButton(bar, "BitBtn1", "&Kopie", QStyle::SP_FileDialogNewFolder);
    BitBtn2 = bitmapButton(bar, "BitBtn2", QString::fromUtf8("&Vwärts"), QStyle::SP_ArrowRight);
    BitBtn3 = bitmapButton(bar, "BitBtn3", QString::fromUtf8("&Rwärts"), QStyle::SP_ArrowLeft);
    BitBtn4 = bitmapButton(bar, "BitBtn4", "&Muster", QStyle::SP_FileDialogDetailedView);
    BitBtn5 = bitmapButton(bar, "BitBtn5", "Posi&tion", QStyle::SP_ToolBarHorizontalExtensionButton);
    BitBtn6 = bitmapButton(bar, "BitBtn6", "&Gehe zu", QStyle::SP_MediaSeekForward);
    TPrintBt = bitmapButton(bar, "TPrintBt", "&Print", QStyle::SP_FileIcon);
    InfoBt = bitmapButton(bar, "InfoBt", "&i", QStyle::SP_MessageBoxInformation);
    InfoBt->setLayoutDirection(Qt::RightToLeft);  // the picture right of the text
    CloseBt = bitmapButton(bar, "CloseBt", "&Close", QStyle::SP_DialogCloseButton);
    CloseBt->setFont(toolkit::boldPixelFont("Arial Narrow", 12, QFont::SansSerif));
    toolkit::addButtonRow(*row, {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, TPrintBt, InfoBt, CloseBt});

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(toolkit::boldPixelFont("Courier", 15, QFont::TypeWriter));
    QPalette scrollBarColour = Memo1->palette();
    scrollBarColour.setColor(QPalette::Base, Silver);
    Memo1->setPalette(scrollBarColour);
    // A page of short records has no scroll bars: the memo holds all its rows.
    const int memoHeight = std::max(MemoHeight, PageRows * QFontMetrics(Memo1->font()).lineSpacing() +
                                                    2 * static_cast<int>(Memo1->document()->documentMargin()) +
                                                    2 * Memo1->frameWidth() + 1);
    Memo1->setGeometry(9, 38, 489, memoHeight);
    // With the least memo height of 263 this line sits at 304. A taller memo pushes it down to 316
    // at most, where fields 26 high end at 342, still inside the window's 351.
    const int lineTop = std::min(38 + memoHeight + 3, ClientHeight - 35);

    EFLabel1 = label(this, "EFLabel1", "Satz Nummer:");
    EFLabel1->setGeometry(6, lineTop + 3, 90, 20);
    Rmemo = silverLine(this, "Rmemo");
    Rmemo->setGeometry(98, lineTop, 86, 26);
    EFLabel2 = label(this, "EFLabel2", "StartPosition letzter Satz:");
    EFLabel2->setGeometry(190, lineTop + 3, 160, 20);
    Pmemo = silverLine(this, "Pmemo");
    Pmemo->setGeometry(352, lineTop, 88, 26);
    // The button bar has no room left: the field window's button ends this line.
    FieldBt = bitmapButton(this, "FieldBt", "&Felder", QStyle::SP_FileDialogListView);
    FieldBt->setFont(toolkit::boldPixelFont("Arial Narrow", 12, QFont::SansSerif));
    FieldBt->setGeometry(443, lineTop, 55, 26);

    toolkit::onClick(BitBtn1, [this] { BitBtn1Click(); });
    toolkit::onClick(BitBtn2, [this] { BitBtn2Click(); });
    toolkit::onClick(BitBtn3, [this] { BitBtn3Click(); });
    toolkit::onClick(BitBtn4, [this] { BitBtn4Click(); });
    toolkit::onClick(BitBtn5, [this] { BitBtn5Click(); });
    toolkit::onClick(BitBtn6, [this] { BitBtn6Click(); });
    toolkit::onClick(TPrintBt, [this] { TPrintBtClick(); });
    toolkit::onClick(InfoBt, [this] { InfoBtClick(); });
    toolkit::onClick(CloseBt, [this] { CloseBtClick(); });
    toolkit::onClick(FieldBt, [this] { FieldBtClick(); });

    // Comes last because ShowPage writes to the memo and to both number fields, which must exist
    // by then.
    ShowPage(ViewFirstPage());
}

TEditForm::~TEditForm()
{
    // Clears the entry only while it still names this viewer, so that another viewer registered in
    // the meantime keeps its place.
    if (toolkit::windows().EditForm == this)
        toolkit::windows().EditForm = nullptr;
}

void TEditForm::ShowPage(const ViewPage& page)
{
    // The scroll bars are only ever switched on here: once a page has asked for them they stay for
    // the pages after it.
    if (page.scrollBars) {
        Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(page.lines.size()));
    for (const std::string& line : page.lines)
        lines << RecordText(line);
    // RecordText has replaced any line feed inside a record, so each page line becomes exactly one
    // text block. ShowFields relies on this when it finds blocks by line number.
    Memo1->setPlainText(lines.join('\n'));
    // An empty page leaves the last record's number and start as they were.
    if (!page.lastRecNo.empty()) {
        Rmemo->setText(QString::fromStdString(page.lastRecNo));
        Pmemo->setText(QString::fromStdString(page.lastStart));
    }
    // Must be set before ShowFields, which works from these members and not from the page. They
    // are kept because FieldBtClick runs ShowFields again without a new page.
    m_records = page.records;
    m_linesPerRecord = page.linesPerRecord;
    ShowFields();
}

std::vector<unsigned char> TEditForm::RawRecord(const ShownRecord& record) const
{
    // The viewer's own buffers hold the record translated for the screen; the
    // layout reads the bytes as they are in the file.
    std::vector<unsigned char> bytes(record.length);
    // Cuts the buffer to the count readAt returns, so a short read leaves no zero bytes that would
    // be decoded as data. ShowFields skips a record that comes back empty.
    bytes.resize(appState().DataFile.readAt(record.start, bytes.data(), bytes.size()));
    return bytes;
}

void TEditForm::ShowFields()
{
    // The bands are built anew on each call. Without a layout or an open file the list stays
    // empty, and setting it at the end removes the old bands.
    QList<QTextEdit::ExtraSelection> bands;
    // A copybook or code page chosen since (in the options' Satzbeschreibung) is the one shown.
    if (m_layout && !appState().CopybookFile.empty() && !layout::IsChosenLayout(*m_layout, appState()) &&
        !LoadLayout())
        m_layout.reset();
    if (m_layout && appState().DataOpen == 1) {
        const bool variable = ViewRecordsDelimited();
        // Ends up at the last record of the page that gave any bytes; that one goes to the field
        // window.
        const ShownRecord* last = nullptr;
        std::vector<unsigned char> lastBytes;
        for (const ShownRecord& record : m_records) {
            std::vector<unsigned char> bytes = RawRecord(record);
            if (bytes.empty())
                continue;
            // Starting at 0 for each record gives its first field the same colour on every record.
            // An invalid field flips the colour too, so its neighbours on both sides keep the
            // alternation.
            int colour = 0;
            for (const layout::FieldRow& field : layout::DecodeRecordFields(*m_layout, bytes, variable)) {
                const QColor& band = field.invalid ? InvalidBand : BandColours[colour];
                colour ^= 1;
                // A field may run over several of the record's lines.
                for (std::int64_t at = field.offset; at < field.offset + field.length;) {
                    const std::size_t line = static_cast<std::size_t>(at) / RecordLineBytes();
                    const std::int64_t lineEnd = static_cast<std::int64_t>((line + 1) * RecordLineBytes());
                    const std::int64_t end = std::min(field.offset + field.length, lineEnd);
                    const QTextBlock block = Memo1->document()->findBlockByNumber(static_cast<int>(record.firstLine + line));
                    const int column = static_cast<int>(at - static_cast<std::int64_t>(line * RecordLineBytes()));
                    // The length of a block counts its closing separator, hence the - 1. The band
                    // ends with the text when the line is shorter than the field.
                    const int width = std::min(static_cast<int>(end - at), block.length() - 1 - column);
                    // The check against m_linesPerRecord keeps a long field from colouring lines
                    // that belong to the next record.
                    if (block.isValid() && line < m_linesPerRecord && width > 0) {
                        QTextEdit::ExtraSelection selection;
                        selection.cursor = QTextCursor(block);
                        selection.cursor.setPosition(block.position() + column);
                        selection.cursor.setPosition(block.position() + column + width, QTextCursor::KeepAnchor);
                        selection.format.setBackground(band);
                        bands.append(selection);
                    }
                    // Moves on even when nothing was drawn, otherwise the loop would not end for a
                    // field outside the shown text.
                    at = end;
                }
            }
            last = &record;
            // Moved only after the fields are decoded and drawn; bytes is not used again in this
            // round.
            lastBytes = std::move(bytes);
        }
        if (m_fieldForm && last)
            m_fieldForm->ShowRecord(last->recNo, lastBytes, variable);
    }
    Memo1->setExtraSelections(bands);
}

// Makes m_layout match the copybook chosen in AppState and asks for a file when none is chosen.
// Returns false when the user cancels or the copybook cannot be loaded; a cancel leaves m_layout
// untouched.
bool TEditForm::LoadLayout()
{
    AppState& s = appState();
    if (s.CopybookFile.empty()) {
        s.CopybookFile = toolkit::dialogs().openFileDialog("Satzbeschreibung", "Copybooks|*.cpy;*.cbl;*.cob|Alle Dateien|*.*", "");
        if (s.CopybookFile.empty())
            return false;
    }
    // An unchanged choice keeps the layout already loaded, so the copybook is not read again on
    // each press of the button.
    if (m_layout && layout::IsChosenLayout(*m_layout, s))
        return true;
    try {
        m_layout = layout::LoadChosenLayout(s);
        // A field window that is already open would otherwise go on showing the fields of the
        // previous layout.
        if (m_fieldForm)
            m_fieldForm->SetLayout(m_layout);
        return true;
    } catch (const std::exception& error) {
        // With both the layout and the choice dropped, the next press of the button asks for a
        // file again.
        m_layout.reset();
        // A copybook that does not read is not kept as the choice.
        s.CopybookFile.clear();
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox(error.what(), "ERROR", platform::MsgIcon::Stop);
        return false;
    }
}

void TEditForm::FieldBtClick()
{
    if (!LoadLayout())
        return;
    // There is at most one field window for each viewer; a further press only moves the focus to
    // it.
    if (m_fieldForm) {
        m_fieldForm->setFocus();
    } else {
        m_fieldForm = new TFieldForm(m_layout);
        OpenChildWindow(this, m_fieldForm);
    }
    // Runs once the field window exists, so that it receives the last record at once and not only
    // after the next paging.
    ShowFields();
}

void TEditForm::BitBtn1Click()
{
    // Copies the selected text as shown, control pictures included; without a selection the
    // clipboard stays as it is.
    Memo1->copy();
}

void TEditForm::BitBtn2Click()
{
    ShowPage(ViewNextPage());
}

void TEditForm::BitBtn3Click()
{
    ShowPage(ViewPreviousPage());
}

void TEditForm::BitBtn4Click()
{
    // Any result other than Yes counts as a refusal, including a box closed without an answer.
    if (ui().messageDialog("Sie brauchen Mustersätze?", platform::MsgDlgType::Information,
                           platform::MsgButtons::YesNo) != platform::MsgResult::Yes) {
        ui().beep(platform::beep::CriticalStop);
        return;
    }
    ui().beep(platform::beep::Default4);
    new TSPLForm(this);  // shows itself and is freed when closed
}

void TEditForm::BitBtn5Click()
{
    new TPosForm(window());  // shows itself and is freed when closed
}

void TEditForm::BitBtn6Click()
{
    // Without a page the memo and the number fields stay as they are.
    if (const auto page = ViewGoTo())
        ShowPage(*page);
}

void TEditForm::TPrintBtClick()
{
    // Prints the page now in the memo, not the whole file. Splitting at the line feed undoes the
    // join in ShowPage, so each memo line becomes one printed line.
    toolkit::PrintTextLines(Memo1->font(), Memo1->toPlainText().split('\n'));
}

void TEditForm::InfoBtClick()
{
    OpenChildWindow(this, new TFIForm);
}

void TEditForm::CloseBtClick()
{
    AppState& s = appState();
    // The file is closed and DataOpen reset before the window closes, so closeEvent finds nothing
    // open and neither closes nor beeps a second time. With no file open the error is shown, and
    // the window still closes.
    if (s.DataOpen == 1) {
        s.DataFile.close();
        ui().beep(platform::beep::Default1);
        s.DataOpen = 0;
    } else {
        ui().beep(platform::beep::CriticalStop);
        ui().messageDialog("Keine Datei geöffnet!", platform::MsgDlgType::Error, platform::MsgButtons::Ok);
    }
    CloseWindow();
    ui().beep(platform::beep::CriticalStop);
}

void TEditForm::CloseWindow()
{
    CloseChildWindow(this);
}

void TEditForm::closeEvent(QCloseEvent* event)
{
    // An exception must not escape into Qt's event handling, so the file is closed inside
    // dispatch. Clearing the entry and accepting the event stay outside it.
    toolkit::dispatch([] {
        AppState& s = appState();
        if (s.DataOpen == 1) {
            s.DataFile.close();
            s.DataOpen = 0;
            ui().beep(platform::beep::CriticalStop);
        }
    });
    if (toolkit::windows().EditForm == this)
        toolkit::windows().EditForm = nullptr;
    event->accept();
}

void CloseRecordViewer()
{
    TEditForm* viewer = toolkit::windows().EditForm;
    if (!viewer)
        return;
    // Emptied before the close, so that code running meanwhile cannot reach the closing viewer
    // through the registry; the local pointer is used from here on.
    toolkit::windows().EditForm = nullptr;
    viewer->CloseWindow();
}
