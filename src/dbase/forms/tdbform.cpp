/*
 * Shows one record of the dBase table held in AppState as a two-column grid, field names on the
 * left and values on the right. The browse functions do the work on the table and leave names,
 * values and row count in AppState; ShowRecord only copies these into the grid, so each step is a
 * browse call followed by ShowRecord. The constructor opens the browse the same way once its
 * widgets exist. The table is closed before the window by the close button, or in closeEvent if it
 * is still marked open by then.
 */
#include "dbase/forms/tdbform.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <string_view>

#include "dbase/dbasefromstate.h"
#include "dbase/dbaseinfo.h"
#include "dbase/dbasetable.h"
#include "dbase/forms/tdbinfo.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "toolkit/childwindow.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/printing.h"
#include "toolkit/texts.h"

namespace {

constexpr int ClientWidth = 500;
constexpr int ClientHeight = 351;
// The horizontal header serves as the fixed row, so the widget itself gets 254 rows. ShowRecord
// needs far fewer: up to 70 fields and one row for the notice that there are more.
constexpr int GridRows = 255;  // with the fixed row
constexpr int ColumnWidth = 300;
const QColor ScrollBarColour(192, 192, 192);

QPushButton* bitmapButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon,
                          int x)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    button->setObjectName(name);
    button->setIconSize(QSize(12, 12));
    button->setGeometry(x, 312, 78, 30);
    return button;
}

QTableWidget* grid(QWidget* parent)
{
    auto* table = new QTableWidget(GridRows - 1, 2, parent);
    table->setObjectName("StringGrid1");
    table->setGeometry(8, 8, ClientWidth - 16, 294);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setSectionsClickable(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // Grid lines two pixels wide: each cell draws its right and lower edge.
    table->setShowGrid(false);
    table->setStyleSheet("QTableView::item { border-right: 2px solid gray; border-bottom: 2px solid gray; }");
    QPalette colours = table->palette();
    colours.setColor(QPalette::Base, ScrollBarColour);
    table->setPalette(colours);
    return table;
}

// An item is created the first time a cell is written and reused afterwards; the table widget
// takes ownership of it. Cells never written have no item, which is why readers of the grid test
// for null.
void setCell(QTableWidget* table, int column, int row, const QString& text)
{
    auto* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setText(text);
}

} // namespace

TdbForm::TdbForm(QWidget* parent) : toolkit::ChildForm(parent)
{
    setObjectName("dbForm");
    setWindowTitle("dBase-File");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));
    // Closing deletes the window, so the pointer in toolkit::windows() has to be cleared on the
    // way out; closeEvent and the destructor both see to it.
    setAttribute(Qt::WA_DeleteOnClose);

    StringGrid1 = grid(this);
    FwdBt = bitmapButton(this, "FwdBt", QString::fromUtf8("&Vorwärts"), QStyle::SP_ArrowRight, 8);
    BkwBt = bitmapButton(this, "BkwBt", QString::fromUtf8("&Rückwärts"), QStyle::SP_ArrowLeft, 89);
    GtoBt = bitmapButton(this, "GtoBt", "&Gehe zu", QStyle::SP_MediaSeekForward, 170);
    DBInfoBt = bitmapButton(this, "DBInfoBt", "&i", QStyle::SP_MessageBoxInformation, 251);
    DBInfoBt->setLayoutDirection(Qt::RightToLeft);  // the picture right of the text
    DBInfoBt->setGeometry(251, 312, 52, 30);
    PrintBt = bitmapButton(this, "PrintBt", "&Print", QStyle::SP_FileIcon, 0);
    DBCloseBtn = bitmapButton(this, "DBCloseBtn", QString::fromUtf8("&Schließen"), QStyle::SP_DialogCloseButton, 0);
    PrintBt->setGeometry(307, 312, 78, 30);
    DBCloseBtn->setGeometry(390, 312, 102, 30);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts while the focus is on this window or one of its children. It clicks the close
    // button, so key and mouse take the same path through DBCloseBtnClick.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, DBCloseBtn, &QPushButton::click);

    toolkit::onClick(FwdBt, [this] { FwdBtClick(); });
    toolkit::onClick(BkwBt, [this] { BkwBtClick(); });
    toolkit::onClick(GtoBt, [this] { GtoBtClick(); });
    toolkit::onClick(DBInfoBt, [this] { DBInfoBtClick(); });
    toolkit::onClick(PrintBt, [this] { PrintBtClick(); });
    toolkit::onClick(DBCloseBtn, [this] { DBCloseBtnClick(); });

    // These two come last because ShowRecord writes into StringGrid1 and reads what BrowseOpen has
    // left in AppState.
    BrowseOpen();
    ShowRecord();
}

TdbForm::~TdbForm()
{
    // The pointer may already be null or name another browser; only an entry for this window is
    // cleared.
    if (toolkit::windows().dbForm == this)
        toolkit::windows().dbForm = nullptr;
}

// Row 0 is read from the header, and row n from widget row n - 1, so row 1 is the first field. A
// cell without an item gives an empty string.
QString TdbForm::Cell(int column, int row) const
{
    if (row == 0) {
        const QTableWidgetItem* header = StringGrid1->horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* item = StringGrid1->item(row - 1, column);
    return item ? item->text() : QString();
}

// Redraws the whole grid from AppState without reading the file. When BrowseHasRecord is false,
// the header shows no number, no field row is written and all cells are blanked. DbfTable is
// dereferenced only after that test has succeeded.
void TdbForm::ShowRecord()
{
    const AppState& s = appState();
    const bool shown = BrowseHasRecord();
    StringGrid1->setHorizontalHeaderLabels(
        {"SatzNummer:", shown ? QString::fromStdString(BrowseRecordNumberText()) : QString()});
    const int rows = shown ? s.DbfRowCount : 0;
    // DbfNames and DbfValues are used from index 1, while widget rows count from 0: field 1 goes
    // to row 0.
    for (int i = 1; i <= rows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        setCell(StringGrid1, 0, i - 1, toolkit::fromAnsi(s.DbfNames[at].view()));
        setCell(StringGrid1, 1, i - 1, toolkit::fromAnsi(s.DbfValues[at].view()));
    }
    // The first widget row below the fields. With 70 of 100 fields shown in rows 0 to 69, the
    // notice "70 von 100 Feldern gezeigt" goes to row 70 and blanking starts at 71.
    int next = rows;
    // The columns hold 70 fields; the rest are in the info window and the conversion.
    if (shown && s.DbfTable->FieldCount > DbfRowCapacity) {
        setCell(StringGrid1, 0, next, "...");
        setCell(StringGrid1, 1, next++,
                QString::fromUtf8("%1 von %2 Feldern gezeigt").arg(DbfRowCapacity).arg(s.DbfTable->FieldCount));
    }
    // Blanks what an earlier call left further down, for example when there is no longer a record
    // to show. Items are kept for reuse.
    for (int row = next; row < StringGrid1->rowCount(); ++row)
        for (int column = 0; column < 2; ++column)
            if (QTableWidgetItem* item = StringGrid1->item(row, column))
                item->setText(QString());
}

void TdbForm::FwdBtClick()
{
    BrowseForward();
    ShowRecord();
}

void TdbForm::BkwBtClick()
{
    BrowseBack();
    ShowRecord();
}

void TdbForm::GtoBtClick()
{
    BrowseGoTo();
    ShowRecord();
}

void TdbForm::DBInfoBtClick()
{
    // TDBInfo reads the table in its constructor, so its text is complete before the window is
    // opened.
    OpenChildWindow(this, new TDBInfo);
}

// Prints the record's lines in the grid's font, or nothing without a table. If the table has no
// current record, the row count passed on is 0. The size printed is the stored FileSize; the file
// is not asked again here.
void TdbForm::PrintBtClick()
{
    const AppState& s = appState();
    if (!s.DbfTable)
        return;
    const dbase::Table& table = *s.DbfTable;
    QStringList lines;
    const int rows = BrowseHasRecord() ? s.DbfRowCount : 0;
    for (const std::string& line : dbase::RecordPrintLines(table, table.FileSize, s.DbfNames, s.DbfValues, rows))
        lines << DbaseLineText(line, table.Name);
    toolkit::PrintTextLines(StringGrid1->font(), lines);
}

// The table is closed first; closeEvent then tests DbfOpen, so a table already marked closed is
// not closed again. The beep after CloseChildWindow uses no member of this window, which is
// deleted on close.
void TdbForm::DBCloseBtnClick()
{
    BrowseClose();
    CloseChildWindow(this);
    ui().beep(platform::beep::CriticalStop);
}

void TdbForm::closeEvent(QCloseEvent* event)
{
    toolkit::dispatch([] {
        if (appState().DbfOpen == 1) {
            BrowseClose();
            ui().beep(platform::beep::CriticalStop);
        }
    });
    // Deletion on close is deferred to the event loop, so the pointer is cleared here already;
    // otherwise it would name a closed window until the destructor runs.
    if (toolkit::windows().dbForm == this)
        toolkit::windows().dbForm = nullptr;
    event->accept();
}

// Splits the line only if it ends with the table name. For the line "Name: kunden.dbf" and the
// table "kunden.dbf", the first 6 bytes are converted by fromAnsi and the last 10 by fromFileName.
// The length is compared first because the unsigned subtraction would wrap on a line shorter than
// the name. An empty name leaves the whole line to fromAnsi.
QString DbaseLineText(const std::string& line, const std::string& tableName)
{
    if (!tableName.empty() && line.size() >= tableName.size() &&
        line.compare(line.size() - tableName.size(), tableName.size(), tableName) == 0)
        return toolkit::fromAnsi(std::string_view(line).substr(0, line.size() - tableName.size())) +
               toolkit::fromFileName(tableName);
    return toolkit::fromAnsi(line);
}

void CloseDbaseBrowser()
{
    TdbForm* browser = toolkit::windows().dbForm;
    if (!browser)
        return;
    // Cleared before closing, so that code running during the close finds no browser, and
    // closeEvent and the destructor leave the entry alone.
    toolkit::windows().dbForm = nullptr;
    CloseChildWindow(browser);
}
