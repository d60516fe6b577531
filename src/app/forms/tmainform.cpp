/*
 * Lays out the main window and connects its buttons to the command methods. Several commands open
 * a modal dialog and then log what AppState holds, because the dialogs and this window share their
 * choices through that state. The window also registers itself there as Shell, so other code can
 * reach the log and the status line. Start-up is spread over Qt events: the first showEvent has
 * the settings loaded, the first paint that finds SplashPending set queues the splash screen, and
 * an accepted close ends the event loop.
 */
#include "app/forms/tmainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>
#include <string>

#include "state/appstate.h"
#include "app/forms/openinputfile.h"
#include "app/forms/thelpform.h"
#include "app/startup.h"
#include "codetables/forms/ttransbox.h"
#include "convert/convertrun.h"
#include "convert/forms/rundialogobserver.h"
#include "convert/forms/tconvform.h"
#include "input/forms/tftbox.h"
#include "options/forms/toptionform.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "presentation/forms/tsplashscreen.h"
#include "presentation/forms/tzdaboutbox.h"
#include "toolkit/windows.h"
#include "toolkit/dialogservice.h"
#include "toolkit/dispatch.h"
#include "toolkit/buttonrow.h"
#include "toolkit/fonts.h"
#include "toolkit/mdiframe.h"
#include "toolkit/printing.h"
#include "toolkit/texts.h"

namespace {

constexpr int ClientWidth = 641;
constexpr int ClientHeight = 434;
// The largest document window's client area: the structure file window's
// width, the record viewer's height. The frame shows it whole.
constexpr QSize LargestDocument(514, 351);
const QColor LogGray(128, 128, 128);

// Qt::TabFocus lets the Tab key reach the button, while a mouse click leaves the keyboard focus
// where it was.
QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                           QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("Zandor v1.5d - TextMode ");
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(background);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(buildButtonBar());

    auto* middle = new QHBoxLayout;
    m_frame = new toolkit::MdiFrame(client);
    m_frame->setObjectName("ClientFrame");
    // The frame line takes frameWidth() on both sides, so twice that is added to keep the inner
    // area large enough for the largest document window.
    const int border = 2 * m_frame->frameWidth();
    m_frame->setMinimumSize(toolkit::MdiFrame::windowSizeFor(LargestDocument) + QSize(border, border));
    middle->addWidget(m_frame, 1);
    middle->addWidget(buildLogPanel());
    layout->addLayout(middle, 1);

    MainLab1 = new QLabel(client);
    MainLab1->setObjectName("MainLab1");
    QFont bold = MainLab1->font();
    bold.setBold(true);
    MainLab1->setFont(bold);
    layout->addWidget(MainLab1);
    setCentralWidget(client);
    // As large as it was drawn, or as the faces here and the frame need.
    setFixedSize(QSize(ClientWidth, ClientHeight).expandedTo(minimumSizeHint()));

    toolkit::settleMnemonics(this, nullptr);
    // From here on the window can be reached through the shared state; the destructor withdraws
    // the pointer.
    appState().Shell = this;
}

TMainForm::~TMainForm()
{
    // Clears the entry only if it still names this window, so another shell registered in the
    // meantime stays in place.
    if (appState().Shell == this)
        appState().Shell = nullptr;
}

QWidget* TMainForm::buildButtonBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName("ButtonBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    FileTBt = commandButton(bar, "FileTBt", "&DateiTyp", QString::fromUtf8("besagt, welchen Dateityp Sie öffnen"),
                            QStyle::SP_FileDialogDetailedView);
    Openbt = commandButton(bar, "Openbt", QString::fromUtf8("&Öffnen"), QString::fromUtf8("öffnet eine Datei"),
                           QStyle::SP_DialogOpenButton);
    TransBt = commandButton(bar, "TransBt", QString::fromUtf8("&Übersetze"),
                            "wenn Sie Code konvertieren ...", QStyle::SP_BrowserReload);
    OptBtn = commandButton(bar, "OptBtn", "Optio&nen", "hilfreiche Optionen", QStyle::SP_FileDialogContentsView);
    ConvertBtn = commandButton(bar, "ConvertBtn", "Kon&vert", "start Konvertierung", QStyle::SP_MediaPlay);
    TileBt = commandButton(bar, "TileBt", "T&eile", "Fenster in Position", QStyle::SP_TitleBarNormalButton);
    // Made without commandButton, so it has no icon and keeps the default focus policy of a push
    // button.
    ZdAbout = new QPushButton("&About", bar);
    ZdAbout->setObjectName("ZdAbout");
    ZdAbout->setToolTip("der Autor");
    HelpBtn = commandButton(bar, "HelpBtn", "&Hilfe", QString::fromUtf8("etwas Hilfe muß sein..."),
                            QStyle::SP_DialogHelpButton);
    ExitBt = commandButton(bar, "ExitBt", "E&xit", "Bye Bye", QStyle::SP_DialogCloseButton);

    // The five largest captions get the decorative face, the rest the bold sans face.
    QFont decorative("URW Chancery L");
    // The style hint guides Qt to a similar face where the named font is not installed.
    decorative.setStyleHint(QFont::Fantasy);
    decorative.setPointSize(9);
    decorative.setBold(true);
    QFont plain = font();
    plain.setBold(true);
    for (QPushButton* b : {FileTBt, Openbt, TransBt, OptBtn, ConvertBtn})
        b->setFont(decorative);
    for (QPushButton* b : {TileBt, ZdAbout, HelpBtn, ExitBt})
        b->setFont(plain);
    for (QPushButton* b : {FileTBt, Openbt, TransBt, OptBtn, ConvertBtn, TileBt, ZdAbout, HelpBtn, ExitBt})
        b->setIconSize(QSize(12, 12));
    toolkit::addButtonRow(*row, {FileTBt, Openbt, TransBt, OptBtn, ConvertBtn, TileBt, ZdAbout, HelpBtn, ExitBt});

    // The handlers only forward to the public command methods, so a command runs the same way when
    // it is called without its button.
    toolkit::onClick(FileTBt, [this] { FileTypeCommand(); });
    toolkit::onClick(Openbt, [this] { OpenCommand(); });
    toolkit::onClick(TransBt, [this] { TranslateCommand(); });
    toolkit::onClick(OptBtn, [this] { OptionsCommand(); });
    toolkit::onClick(ConvertBtn, [this] { ConvertCommand(); });
    toolkit::onClick(TileBt, [this] { TileCommand(); });
    toolkit::onClick(ZdAbout, [this] { AboutCommand(); });
    toolkit::onClick(HelpBtn, [this] { HelpCommand(); });
    toolkit::onClick(ExitBt, [this] { ExitCommand(); });
    return bar;
}

QWidget* TMainForm::buildLogPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("LogPanel");
    panel->setFixedWidth(118);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    Memo1 = new QPlainTextEdit(panel);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // Without wrapping, one log entry stays one visible line, however narrow the panel is.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(toolkit::fixedPointFont(8));  // the log is narrow; most lines should fit it
    QPalette gray = Memo1->palette();
    gray.setColor(QPalette::Base, QColor(192, 192, 192));
    Memo1->setPalette(gray);
    // An empty document still has one empty block. Log starts a new block before it writes, so
    // this first line stays empty.
    Memo1->setPlainText(QString());
    column->addWidget(Memo1, 1);

    PrintBt = commandButton(panel, "PrintBt", "Print&Log", QString(), QStyle::SP_FileIcon);
    column->addWidget(PrintBt);
    MFBox1 = new QCheckBox("&SOUND ON/OFF", panel);
    MFBox1->setObjectName("MFBox1");
    MFBox1->setChecked(true);
    column->addWidget(MFBox1);

    toolkit::onClick(PrintBt, [this] { PrintLogCommand(); });
    toolkit::onCheckClick(MFBox1, [this] { ToggleSound(MFBox1->isChecked()); });
    return panel;
}

// Writes through a cursor on the document, which works although the widget is read-only for the
// person.
void TMainForm::Log(const QString& line)
{
    // Every line goes below the last one, also below the empty line the log starts with.
    QTextCursor end(Memo1->document());
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    end.insertText(line);
    // Show the new line from its start: names are longer than the log is wide.
    end.movePosition(QTextCursor::StartOfBlock);
    Memo1->setTextCursor(end);
    Memo1->ensureCursorVisible();
}

void TMainForm::SetStatus(const QString& text)
{
    MainLab1->setText(text);
}

// The MainShell side of the log: the text is taken as UTF-8, which is what QString::fromStdString
// expects.
void TMainForm::addLogLine(const std::string& line)
{
    Log(QString::fromStdString(line));
}

void TMainForm::setStatusLine(const std::string& text)
{
    SetStatus(QString::fromStdString(text));
}

// Recolours the whole log, lines already written as well as later ones, because the colour belongs
// to the widget's palette and not to single lines.
void TMainForm::grayLog()
{
    QPalette gray = Memo1->palette();
    gray.setColor(QPalette::Text, LogGray);
    Memo1->setPalette(gray);
}

// The empty first line is part of the result: after Log("a") and Log("b") the list is "", "a",
// "b". PrintLogCommand hands on the same list.
QStringList TMainForm::LogLines() const
{
    return Memo1->toPlainText().split('\n');
}

// showModal returns when the dialog is done. Its result is not looked at, so the log shows the
// values now in force, however the dialog was left.
void TMainForm::FileTypeCommand()
{
    AppState& s = appState();
    toolkit::dialogs().showModal(*toolkit::windows().FTBox);
    Log("DateiTyp  =" + toolkit::fromAnsi(tokenText(s.RecType)));
    Log(QString::fromUtf8("Satzlänge =") + toolkit::fromAnsi(tokenText(s.RecForm)));
    // A delimiter is logged for variable records only.
    if (s.RecForm == RecordForm::Variable)
        Log("SatzBegrenzer=" + toolkit::fromAnsi(s.RecDelimText.view()));
    Log(s.RecEnd == RecordEnd::Yes ? "CRLF = JA !" : "CRLF = NEIN  !");
}

void TMainForm::OpenCommand()
{
    OpenInputFile();
}

void TMainForm::TranslateCommand()
{
    AppState& s = appState();
    toolkit::dialogs().showModal(*toolkit::windows().TransBox);
    Log("Translate=" + toolkit::fromAnsi(tokenText(s.TransName)));
}

void TMainForm::OptionsCommand()
{
    AppState& s = appState();
    toolkit::dialogs().showModal(*toolkit::windows().OptionForm);
    Log("Option=" + toolkit::fromAnsi(s.OptionText.view()));
    // The field delimiter is logged only while it is switched on.
    if (s.FieldDelimOn == 1)
        Log("Feld_Begrenzer=" + toolkit::fromAnsi(s.FieldDelimText.view()));
}

// Runs a conversion in its modal dialog, then resets the choices and reports how the run ended.
// The reset happens after every run that was started, finished or not.
void TMainForm::ConvertCommand()
{
    TConvForm* runDialog = toolkit::windows().ConvForm;
    // A missing dialog or a refused start leaves the choices, the log and the status line as they
    // are here.
    if (!runDialog || !ConversionMayStartInWindow())
        return;
    toolkit::dialogs().showModal(*runDialog);
    ui().beep(platform::beep::Exclamation);
    ResetAfterConversion();
    SetStatus(QString::fromUtf8("Ini Alles! Außer DateiTyp!!!"));
    // After a run that did not finish, the log says so instead of what
    // follows a finished one; the reset above is the same either way.
    if (const std::optional<std::string> unfinished = runDialog->UnfinishedText()) {
        // An unfinished run is reported twice, in a message box and in the log, and the return
        // skips the closing line of a finished run.
        ui().messageBox(*unfinished, "CHECK", platform::MsgIcon::Exclamation);
        Log(toolkit::fromUtf8(*unfinished));
        return;
    }
    Log("Ini Alles!");
}

void TMainForm::TileCommand()
{
    m_frame->tileChildren();
}

void TMainForm::AboutCommand()
{
    if (TZdAboutBox* about = toolkit::windows().ZdAboutBox)
        toolkit::dialogs().showModal(*about);
}

// The help file is named without a path, so the start directory is made current for the read. Both
// ways out return to WorkDir, the directory LoadSettings made current.
void TMainForm::HelpCommand()
{
    AppState& s = appState();
    platform::setCurrentDir(s.StartDir);
    QString html;
    try {
        html = toolkit::fromUtf8(platform::readFile(HelpFileName));
    } catch (const platform::IoError&) {
        // Must come before the rethrow, or relative file names would be resolved against the start
        // directory from then on.
        platform::setCurrentDir(s.WorkDir);
        throw;
    }
    // Created at the first request and then reused. The file itself is read again on each call, so
    // a changed help text shows without a restart.
    if (!m_help)
        m_help = new THelpForm(this);
    m_help->ShowIndex(html);
    platform::setCurrentDir(s.WorkDir);
}

void TMainForm::PrintLogCommand()
{
    toolkit::PrintTextLines(Memo1->font(), LogLines());
}

// Saves before it closes: if ExitProgram throws, close() is not reached and the window stays open.
void TMainForm::ExitCommand()
{
    ExitProgram(m_settings);
    close();
    ui().beep(platform::beep::CriticalStop);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again; centring and loading the settings
    // belong to the first one only.
    if (m_shown)
        return;
    m_shown = true;
    // Centre minus half the window size gives the top left corner. On a 1920 by 1080 area at 0,0
    // with a window of 641 by 434 this is (959,539) - (320,216) = (639,323).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    activateWindow();  // also on a bare X server, where no window manager gives the keyboard
    toolkit::dispatch([this] { FormShow(); });
}

// Loads the settings, then brings SoundOn and the box in line with SoundText. Only the exact text
// "SOUND ON" switches the sound on; a file without that marker gives an empty text and so means
// off.
void TMainForm::FormShow()
{
    LoadSettings(m_settings);
    AppState& s = appState();
    const bool soundOn = s.SoundText == "SOUND ON";
    s.SoundOn = soundOn ? 1 : 0;
    MFBox1->setChecked(soundOn);
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    AppState& s = appState();
    if (s.SplashPending != 1)
        return;
    // Cleared before the splash screen is queued, so later paints return above and it is shown
    // once. InitState sets the flag to 1.
    s.SplashPending = 0;
    // Shown after this paint has ended; the main window does not wait for it.
    if (TSplashScreen* splash = toolkit::windows().SplashScreen)
        QMetaObject::invokeMethod(splash, &QWidget::show, Qt::QueuedConnection);
}

// StartProgram has switched off quitting on the last closed window, so this call is what ends the
// loop. An ignored close event leaves the program running.
void TMainForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QApplication::quit();
}
