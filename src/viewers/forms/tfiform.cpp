/*
 * Builds a small fixed-size window that lists four facts about the data file and can print them.
 * The constructor creates the widgets, then copies name, size, record length and record count out
 * of the shared application state into the read-only text field. Nothing refreshes that text
 * later, so printing takes the window's own copy and not the current state. Closing the window
 * also frees it.
 */
#include "viewers/forms/tfiform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "state/appstate.h"
#include "toolkit/childwindow.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/printing.h"
#include "toolkit/texts.h"
#include "viewers/viewersfromstate.h"

namespace {

constexpr int ClientWidth = 398;
constexpr int ClientHeight = 243;

} // namespace

TFIForm::TFIForm(QWidget* parent) : toolkit::ChildForm(parent)
{
    setObjectName("InfoForm");
    setWindowTitle("InfoForm");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));
    // Closing deletes the object, so a pointer kept elsewhere must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    FPanel = new QFrame(this);
    FPanel->setObjectName("FPanel");
    FPanel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    FPanel->setLineWidth(3);
    // A plain child widget does not paint its Window colour by itself; without the automatic fill
    // the grey set below would not show.
    FPanel->setAutoFillBackground(true);
    QPalette scrollBarColour = FPanel->palette();
    scrollBarColour.setColor(QPalette::Window, QColor(192, 192, 192));
    FPanel->setPalette(scrollBarColour);
    FPanel->setGeometry(8, 8, ClientWidth - 16, 48);

    InfoRight = new QLabel("Zandor File_Info", FPanel);
    InfoRight->setObjectName("InfoRight");
    InfoRight->setGeometry(56, 12, 200, 24);
    ZdImage = new QLabel(FPanel);
    ZdImage->setObjectName("ZdImage");
    ZdImage->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(33, 33));
    ZdImage->setGeometry(8, 7, 33, 33);

    FIMemo = new QPlainTextEdit(this);
    FIMemo->setObjectName("FIMemo");
    FIMemo->setReadOnly(true);
    FIMemo->setFrameShape(QFrame::NoFrame);
    FIMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FIMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FIMemo->setFont(toolkit::boldPixelFont("Courier", 13, QFont::TypeWriter));
    QPalette menuColour = FIMemo->palette();
    menuColour.setColor(QPalette::Base, QApplication::palette().color(QPalette::Window));
    FIMemo->setPalette(menuColour);
    // The width of 398 - 16 = 382 leaves 8 pixels on either side, and the field ends at 64 + 130 =
    // 194, ten pixels above the buttons.
    FIMemo->setGeometry(8, 64, ClientWidth - 16, 130);

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "&OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(80, 204, 100, 30);
    FIPrint = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), "&Print", this);
    FIPrint->setObjectName("FIPrint");
    FIPrint->setFont(toolkit::boldPixelFont("Arial", 12, QFont::SansSerif));
    FIPrint->setGeometry(218, 204, 100, 30);

    const AppState& s = appState();
    FIMemo->clear();
    // Each label is padded to 18 characters before its colon, which lines the values up in the
    // typewriter font; a changed label has to keep that width.
    FIMemo->appendPlainText("Datei_Name        : " + toolkit::fromFileName(s.DataFileName.view()));
    FIMemo->appendPlainText(QString::fromUtf8("Datei_Größe/ Bytes: ") + QString::number(s.FileSize));
    FIMemo->appendPlainText(QString::fromUtf8("Satz_Länge        : ") + QString::number(InfoRecordLength()));
    FIMemo->appendPlainText("Satz_Anzahl       : " + QString::number(s.RecCount));

    toolkit::onClick(OKButton, [this] { OKButtonClick(); });
    toolkit::onClick(FIPrint, [this] { FIPrintClick(); });
}

void TFIForm::OKButtonClick()
{
    ui().beep(platform::beep::CriticalStop);
    CloseChildWindow(this);
}

void TFIForm::FIPrintClick()
{
    // The lines come from the text field, one printed line for each line break, in the field's own
    // font so that the padded columns still line up.
    toolkit::PrintTextLines(FIMemo->font(), FIMemo->toPlainText().split('\n'));
}

void TFIForm::closeEvent(QCloseEvent* event)
{
    ui().beep(platform::beep::CriticalStop);
    event->accept();
}
