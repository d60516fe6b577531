/*
 * Shows the open table's figures as read-only text, built once in the constructor from the table
 * in AppState. The constructor first renews the table's stored file size, then turns the info
 * lines into screen text and puts them into the memo. Printing takes its lines back from the memo
 * and not from the table, so paper and screen agree even if the table has changed or been closed
 * since.
 */
#include "dbase/forms/tdbinfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "dbase/dbaseinfo.h"
#include "dbase/dbasetable.h"
#include "dbase/forms/tdbform.h"
#include "state/appstate.h"
#include "toolkit/childwindow.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/printing.h"

namespace {

constexpr int ClientWidth = 396;
constexpr int ClientHeight = 340;
const QColor ScrollBarColour(192, 192, 192);

QFrame* panel(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName("DBIPanel");
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setLineWidth(3);
    // A plain frame does not paint its own background; without this the Window colour set below
    // would not show.
    frame->setAutoFillBackground(true);
    QPalette colours = frame->palette();
    colours.setColor(QPalette::Window, ScrollBarColour);
    frame->setPalette(colours);
    frame->setGeometry(8, 8, ClientWidth - 16, 48);
    return frame;
}

QPlainTextEdit* memo(QWidget* parent)
{
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName("DBIMemo");
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    // Each info line stays on one screen line, and long ones are reached with the horizontal
    // scroll bar.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setFont(toolkit::boldPixelFont("Courier", 13, QFont::TypeWriter));
    QPalette menuColour = text->palette();
    // Base is the colour behind the text; taking the application's Window colour makes the memo
    // look like part of the dialog.
    menuColour.setColor(QPalette::Base, QApplication::palette().color(QPalette::Window));
    text->setPalette(menuColour);
    text->setGeometry(8, 64, ClientWidth - 16, 226);
    return text;
}

} // namespace

TDBInfo::TDBInfo(QWidget* parent) : toolkit::ChildForm(parent)
{
    setObjectName("DBInfo");
    setWindowTitle("Dbase-Info");
    setFixedSize(ClientWidth, ClientHeight);
    setAttribute(Qt::WA_DeleteOnClose);

    DBIPanel = panel(this);
    DBInfoRight = new QLabel("Zandor Dbase-FileInfo", DBIPanel);
    DBInfoRight->setObjectName("DBInfoRight");
    // The label and the picture are children of the panel, so their positions count from the
    // panel's corner, not the window's.
    DBInfoRight->setGeometry(56, 12, 200, 24);
    ZdImage = new QLabel(DBIPanel);
    ZdImage->setObjectName("ZdImage");
    ZdImage->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(33, 33));
    ZdImage->setGeometry(8, 7, 33, 33);
    DBIMemo = memo(this);

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "&OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(80, 300, 100, 30);
    DBIPrint = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), "&Print", this);
    DBIPrint->setObjectName("DBIPrint");
    DBIPrint->setFont(toolkit::boldPixelFont("Arial", 12, QFont::SansSerif));
    DBIPrint->setGeometry(216, 300, 100, 30);

    QStringList lines;
    // Without an open table the list stays empty, and so does the memo.
    if (const auto& table = appState().DbfTable) {
        // The new size is stored in the table, not just shown: the browser's print button uses the
        // same field, so its later printouts carry this size too.
        table->FileSize = dbase::CurrentFileSize(*table);
        for (const std::string& line : dbase::InfoLines(*table, table->FileSize))
            lines << DbaseLineText(line, table->Name);
    }
    DBIMemo->setPlainText(lines.join('\n'));

    toolkit::onClick(OKButton, [this] { OKButtonClick(); });
    toolkit::onClick(DBIPrint, [this] { DBIPrintClick(); });
}

void TDBInfo::OKButtonClick()
{
    ui().beep(platform::beep::CriticalStop);
    CloseChildWindow(this);
}

// Splitting at the line feed undoes the join in the constructor, giving one entry per info line.
// An empty memo gives a single empty line.
void TDBInfo::DBIPrintClick()
{
    toolkit::PrintTextLines(DBIMemo->font(), DBIMemo->toPlainText().split('\n'));
}

void TDBInfo::closeEvent(QCloseEvent* event)
{
    ui().beep(platform::beep::CriticalStop);
    // Accepting lets the close go on, after which WA_DeleteOnClose deletes the window.
    event->accept();
}
