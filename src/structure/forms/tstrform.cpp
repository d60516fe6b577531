/*
 * Shows a structure file as read-only text in a child window that can print it, save it back or
 * close. OpenStructureFileWindow retires the previous window, builds the new one and registers it;
 * the constructor reads the file and writes the backup before the window is shown. The bytes as
 * loaded stay in m_lines, which backup and save use, while the memo holds the converted text,
 * which printing uses. StructOpen and the registered window pointer are shared with the rest of
 * the program and tell whether such a window is open.
 */
#include "structure/forms/tstrform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <memory>
#include <string_view>

#include "state/appstate.h"
#include "structure/structurefromstate.h"
#include "toolkit/windows.h"
#include "toolkit/childwindow.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/mdiframe.h"
#include "toolkit/printing.h"
#include "toolkit/reporttext.h"
#include "toolkit/texts.h"

namespace {

constexpr int ClientWidth = 514;
constexpr int ClientHeight = 350;

QPushButton* bitmapButton(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap icon,
                          int y)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    button->setObjectName(name);
    button->setFont(toolkit::boldPixelFont("Arial", 13, QFont::SansSerif));
    button->setGeometry(372, y, 120, 36);
    return button;
}

// A line of the file as the window shows it: the report's own texts are
// Windows-1252, the name of the file it describes is the file system's.
QString shownLine(std::string_view line)
{
    return toolkit::FromReportLine(line, toolkit::fromAnsi);
}

} // namespace

TStrForm::TStrForm(QWidget* parent) : toolkit::ChildForm(parent)
{
    setObjectName("StrForm");
    setWindowTitle("Structure_File");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));

    StrMemo = new QPlainTextEdit(this);
    StrMemo->setObjectName("StrMemo");
    StrMemo->setReadOnly(true);
    StrMemo->setFrameShape(QFrame::NoFrame);
    StrMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    StrMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StrMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StrMemo->setFont(toolkit::boldPixelFont("Courier", 16, QFont::TypeWriter));
    QPalette menuColour = StrMemo->palette();
    menuColour.setColor(QPalette::Base, QApplication::palette().color(QPalette::Window));
    StrMemo->setPalette(menuColour);
    StrMemo->setGeometry(8, 8, 337, 305);

    OKBt = bitmapButton(this, "OKBt", "&Close", QStyle::SP_DialogCancelButton, 40);
    PrnBt = bitmapButton(this, "PrnBt", "&Print", QStyle::SP_FileIcon, 100);
    SaveBt = bitmapButton(this, "SaveBt", "&Save", QStyle::SP_DialogSaveButton, 160);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Raised);
    Bevel1->setGeometry(4, ClientHeight - 28, ClientWidth - 8, 4);

    toolkit::onClick(OKBt, [this] { OKBtClick(); });
    toolkit::onClick(PrnBt, [this] { PrnBtClick(); });
    toolkit::onClick(SaveBt, [this] { SaveBtClick(); });

    FormCreate();
}

TStrForm::~TStrForm()
{
    AppState& s = appState();
    // A window that has been replaced is no longer the registered one, so its destruction leaves
    // the new window's pointer and StructOpen alone.
    if (toolkit::windows().StrForm == this) {
        toolkit::windows().StrForm = nullptr;
        s.StructOpen = 0;
    }
}

void TStrForm::FormCreate()
{
    // A read error leaves through the constructor, so no window comes up; the backup is tried only
    // after the lines are loaded and in the memo.
    m_lines = ReadStructureFile();
    for (const std::string& line : m_lines)
        StrMemo->appendPlainText(shownLine(line));
    StrMemo->moveCursor(QTextCursor::Start);
    // The text is there to see and print even when its copy cannot be written.
    toolkit::dispatch([this] { WriteStructureBackup(m_lines); });
}

void TStrForm::OKBtClick()
{
    // Cleared before closing, because closeEvent beeps only while StructOpen is 1: the person
    // hears one beep, not two.
    appState().StructOpen = 0;
    ui().beep(platform::beep::CriticalStop);
    CloseChildWindow(this);
}

void TStrForm::PrnBtClick()
{
    toolkit::PrintTextLines(StrMemo->font(), StrMemo->toPlainText().split('\n'));
}

void TStrForm::SaveBtClick()
{
    // A refused save closes the window; after a successful one it stays open.
    if (!SaveStructureFile(m_lines))
        CloseChildWindow(this);
}

void TStrForm::closeEvent(QCloseEvent* event)
{
    AppState& s = appState();
    if (s.StructOpen == 1) {
        s.StructOpen = 0;
        ui().beep(platform::beep::CriticalStop);
    }
    event->accept();
}

void OpenStructureFileWindow()
{
    AppState& s = appState();
    if (toolkit::windows().StrForm) {
        // Gone without a beep: it is replaced, not closed by the person.
        s.StructOpen = 0;
        TStrForm* previous = toolkit::windows().StrForm;
        toolkit::windows().StrForm = nullptr;
        CloseChildWindow(previous);
    }
    // Built before StructOpen is set to 1: if the file cannot be read, the exception leaves here
    // with no window registered and the previous one already gone.
    auto window = std::make_unique<TStrForm>();
    s.StructOpen = 1;
    toolkit::MdiFrame* frame = toolkit::mainFrame();
    if (frame) {
        frame->addChild(window.get());
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    // Ends the unique_ptr's ownership; without the release the window would be destroyed at the
    // end of this function.
    toolkit::windows().StrForm = window.release();
}
