/*
 * Keeps a list of text lines and mirrors it in a read-only field. The list is filled either from
 * the template, headed by the input file name, when the window is shown with a data file open, or
 * from a chosen log file while LogOpen is 1. Other code edits the list through ReplaceLine and
 * AppendLine, whose screen updates are gathered into one. A log file is reloaded when its stamp
 * differs from the last one taken; paints, the file watcher and printing all lead to that same
 * check. Hiding the window ends the following.
 */
#include "viewers/forms/tlogform.h"

#include <QFileSystemWatcher>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <system_error>

#include "state/appstate.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/printing.h"
#include "toolkit/reporttext.h"
#include "toolkit/texts.h"
#include "toolkit/recordtext.h"
#include "viewers/hexlogtemplate.h"

namespace {

constexpr int ClientWidth = 315;
constexpr int ClientHeight = 450;


} // namespace

TLogForm::TLogForm(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("LogForm");
    setWindowTitle("LogForm");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("Courier New", 11, QFont::TypeWriter));

    LMemo1 = new QPlainTextEdit(this);
    LMemo1->setObjectName("LMemo1");
    LMemo1->setReadOnly(true);
    LMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    LMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LMemo1->setFont(toolkit::boldPixelFont("Courier New", 16, QFont::TypeWriter));
    LMemo1->setGeometry(6, 6, ClientWidth - 12, ClientHeight - 52);

    LOKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "&OK", this);
    LOKBtn->setObjectName("LOKBtn");
    LOKBtn->setDefault(true);
    LOKBtn->setGeometry(40, ClientHeight - 38, 100, 30);
    LPrintBtn = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), "&Print", this);
    LPrintBtn->setObjectName("LPrintBtn");
    LPrintBtn->setGeometry(175, ClientHeight - 38, 100, 30);

    toolkit::onClick(LOKBtn, [this] { LOKBtnClick(); });
    toolkit::onClick(LPrintBtn, [this] { LPrintBtnClick(); });

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this] { toolkit::dispatch([this] { followLogFile(); }); });

    setLines({}, false);
}

TLogForm::~TLogForm()
{
    // The shared pointer is cleared only if it still names this window, so a different one
    // registered there is left alone.
    if (toolkit::windows().LogForm == this)
        toolkit::windows().LogForm = nullptr;
}

bool TLogForm::ReplaceLine(std::size_t index, std::string line)
{
    // Indexes count from 0: with 12 lines, index 11 is the last that can be replaced and 12
    // returns false.
    if (index >= m_lines.size())
        return false;
    m_lines[index] = std::move(line);
    refreshLater();
    return true;
}

void TLogForm::AppendLine(std::string line)
{
    m_lines.push_back(std::move(line));
    refreshLater();
}

QStringList TLogForm::ShownLines() const
{
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(m_lines.size()));
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        shown << (i == 0 && m_firstIsFileName ? toolkit::fromFileName(m_lines[i])
                                              : toolkit::FromReportLine(m_lines[i], RecordText));
    return shown;
}

void TLogForm::setLines(std::vector<std::string> lines, bool firstIsFileName)
{
    m_lines = std::move(lines);
    m_firstIsFileName = firstIsFileName;
    refreshNow();
}

void TLogForm::refreshNow()
{
    // Clearing the flag first turns a timer that is still waiting into a no-op, because the text
    // is up to date after this call.
    m_refreshPending = false;
    LMemo1->setPlainText(ShownLines().join('\n'));
}

void TLogForm::refreshLater()
{
    // Many changes in one pass cost one redraw: after 500 ReplaceLine calls in a row, the first
    // has started the timer and the other 499 return here.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refreshNow();
    });
}

void TLogForm::showEvent(QShowEvent* event)
{
    toolkit::Form::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; they must not replace the current lines with a fresh template.
    if (event->spontaneous())
        return;
    LOKBtn->setFocus();
    m_logShown = {};  // a log file is read afresh each time the window is shown
    toolkit::dispatch([this] { FormShow(); });
}

void TLogForm::FormShow()
{
    AppState& s = appState();
    // With neither kind of data file open, the lines already in the window stay as they are.
    if (s.DataOpen != 1 && s.DbfOpen != 1)
        return;
    setLines({}, false);
    // The template is read by its bare name, so the current directory has to be WinDir for the
    // read and is set to WorkDir afterwards, also when the read fails with an IoError.
    platform::setCurrentDir(s.WinDir);
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(HexLogTemplateName);
    } catch (const platform::IoError&) {
        lines.clear();
        ui().messageDialog("Laden von `hexlog.ini´ gescheitert!!!", platform::MsgDlgType::Error,
                           platform::MsgButtons::Ok);
    }
    platform::setCurrentDir(s.WorkDir);
    // The file name pushes the template down by one: its first line becomes index 1, and
    // ReplaceLine callers must count that way. After a failed read the file name is the only line.
    lines.insert(lines.begin(), s.InFileName.str());
    setLines(std::move(lines), true);
}

void TLogForm::paintEvent(QPaintEvent* event)
{
    toolkit::Form::paintEvent(event);
    // Loading (and perhaps reporting) from inside a paint would open dialogs
    // while the window draws itself: it happens right after the paint.
    if (appState().LogOpen != 1 || m_loadPending)
        return;
    m_loadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_loadPending = false;
        toolkit::dispatch([this] { FormPaint(); });
    });
}

void TLogForm::ShowLogFile()
{
    show();
    raise();
    appState().LogOpen = 1;
    // If the window is already visible, show() brings no show event, so the stamp has to be reset
    // here as well.
    m_logShown = {};  // chosen again, the file is read again
    toolkit::dispatch([this] { followLogFile(); });
}

TLogForm::FileStamp TLogForm::stampOf(const std::string& name)
{
    FileStamp stamp;
    stamp.name = name;
    std::error_code error;
    stamp.time = std::filesystem::last_write_time(name, error);
    stamp.exists = !error;
    stamp.size = std::filesystem::file_size(name, error);
    // A failed size query yields the largest possible number, not 0. Setting 0 gives a missing
    // file the same stamp each time, so it compares equal on the next check.
    if (error)
        stamp.size = 0;
    return stamp;
}

void TLogForm::FormPaint()
{
    followLogFile();
}

void TLogForm::followLogFile()
{
    AppState& s = appState();
    if (s.LogOpen != 1)
        return;
    // The open log file is shown fresh whenever it has changed; one that
    // cannot be read is reported once, not again with every repaint.
    const FileStamp stamp = stampOf(s.InFileName.str());
    if (stamp == m_logShown)
        return;
    // The stamp is stored before reading. If readLines throws, the next check finds an equal stamp
    // and stays quiet; if the file grows during the read, the next stamp differs and the file is
    // loaded again.
    m_logShown = stamp;
    watch(stamp.exists ? stamp.name : std::string());
    setLines(platform::readLines(s.InFileName.str()), false);
}

// A file replaced by another of the same name (as editors save) drops out
// of the watch, so the name is taken up again after each change.
void TLogForm::watch(const std::string& name)
{
    // At most one file is watched. Both tests keep Qt from warning about an empty list or an empty
    // path.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!name.empty())
        m_watcher->addPath(toolkit::fromFileName(name));
}

void TLogForm::hideEvent(QHideEvent* event)
{
    toolkit::Form::hideEvent(event);
    appState().LogOpen = 0;
    watch({});
}

void TLogForm::LOKBtnClick()
{
    hide();
    ui().beep(platform::beep::CriticalStop);
    appState().LogOpen = 0;
}

void TLogForm::LPrintBtnClick()
{
    // Picks up the latest file changes first, then prints from the line list and not from the
    // field, which may still be waiting for a delayed refresh.
    followLogFile();
    toolkit::PrintTextLines(LMemo1->font(), ShownLines());
}
