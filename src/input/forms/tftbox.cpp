/*
 * Lets the user say how input records are to be read, and writes each choice into the shared
 * AppState at the moment of the click. The next ScanDataFile() picks up the record form and the
 * record end from there, so a click by itself measures nothing. The constructor builds three
 * exclusive button groups, sets their first state and only then attaches the handlers. Choosing
 * variable records does the most: it opens the delimiter dialog and closes a data file that is
 * already open, together with its viewer.
 */
#include "input/forms/tftbox.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "state/appstate.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "delimiter/forms/tdeliform.h"
#include "toolkit/windows.h"
#include "toolkit/dialogservice.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "toolkit/radiomnemonics.h"

#include "viewers/forms/teditform.h"

namespace {

QFrame* raisedBevel(QWidget* parent, QFrame::Shape shape)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Raised);
    return bevel;
}

// The button is a child of its group box, and Qt makes radio buttons with the same parent
// exclusive, so the three groups switch independently. The group must come from groupBox(), which
// installs the layout used here.
QRadioButton* radioButton(QGroupBox* group, const char* name, const QString& caption)
{
    auto* button = new QRadioButton(caption, group);
    button->setObjectName(name);
    group->layout()->addWidget(button);
    return button;
}

QGroupBox* groupBox(QWidget* parent, const char* name, const char* caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    new QVBoxLayout(group);
    return group;
}

// The viewer of the data file goes with the file: the next open measures it anew.
void destroyRecordViewer()
{
    CloseRecordViewer();
    toolkit::windows().EditForm = nullptr;
}

} // namespace

TFTBox::TFTBox(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("FTBox");
    setWindowTitle("FileTyp");

    QGroupBox* typeBox = groupBox(this, "TypeBox", "SatzTyp");
    FTAnsiBtn = radioButton(typeBox, "FTAnsiBtn", "&A&NSI");
    FTAsciiBtn = radioButton(typeBox, "FTAsciiBtn", "&ASCII");
    FTEbcBtn = radioButton(typeBox, "FTEbcBtn", "&EBCDIC");
    // Alt+A belongs to "&ASCII".
    toolkit::setMnemonic(FTAnsiBtn, QKeySequence(Qt::ALT | Qt::Key_N));

    QGroupBox* formBox = groupBox(this, "FormBox", "SatzForm");
    FTFixBtn = radioButton(formBox, "FTFixBtn", "&FIX");
    FTVarBtn = radioButton(formBox, "FTVarBtn", "&VARIABEL");

    QGroupBox* endBox = groupBox(this, "EndBox", "SatzEnde CR/LF");
    CRYesBtn = radioButton(endBox, "CRYesBtn", " &JA");
    CRNoBtn = radioButton(endBox, "CRNoBtn", "NE&IN");

    FTOkBtn = new QPushButton("OK", this);
    FTOkBtn->setObjectName("FTOkBtn");
    FTOkBtn->setDefault(true);

    auto* groups = new QHBoxLayout;
    groups->addWidget(typeBox);
    groups->addWidget(raisedBevel(this, QFrame::VLine));
    groups->addWidget(formBox);
    groups->addWidget(raisedBevel(this, QFrame::VLine));
    groups->addWidget(endBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(raisedBevel(this, QFrame::HLine));
    layout->addWidget(FTOkBtn, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Checked before the handlers are attached below, so building the dialog changes nothing in
    // AppState.
    FTAnsiBtn->setChecked(true);
    FTFixBtn->setChecked(true);
    CRYesBtn->setChecked(true);

    toolkit::onRadioClick(FTAnsiBtn, [this] { FTAnsiBtnClick(); });
    toolkit::onRadioClick(FTAsciiBtn, [this] { FTAsciiBtnClick(); });
    toolkit::onRadioClick(FTEbcBtn, [this] { FTEbcBtnClick(); });
    toolkit::onRadioClick(FTFixBtn, [this] { FTFixBtnClick(); });
    toolkit::onRadioClick(FTVarBtn, [this] { FTVarBtnClick(); });
    toolkit::onRadioClick(CRYesBtn, [this] { CRYesBtnClick(); });
    toolkit::onRadioClick(CRNoBtn, [this] { CRNoBtnClick(); });
    toolkit::onClick(FTOkBtn, [this] { FTOkBtnClick(); });
    toolkit::installRadioMnemonics(this);
}

// Any other value of RecEnd leaves the buttons as they are.
void TFTBox::FormActivate()
{
    const AppState& s = appState();
    if (s.RecEnd == RecordEnd::Yes)
        CRYesBtn->setChecked(true);
    else if (s.RecEnd == RecordEnd::No)
        CRNoBtn->setChecked(true);
}

void TFTBox::FTAnsiBtnClick()
{
    CloseTableFile();
    appState().RecType = CharacterSet::Ansi;
}

void TFTBox::FTAsciiBtnClick()
{
    CloseTableFile();
    appState().RecType = CharacterSet::Ascii;
}

void TFTBox::FTEbcBtnClick()
{
    // EBCDIC records are shown through this table before any translation is chosen.
    AppState& s = appState();
    s.RecType = CharacterSet::Ebcdic;
    // When the table cannot be loaded, both RecType and the checked button go to ANSI, whatever
    // was chosen before, so the dialog and the state agree.
    if (!LoadCodeTable("ebctoans.con", s.EbcToAnsTable)) {
        ui().messageBox("Conversion_Table nicht gefunden! ", "ERROR", platform::MsgIcon::Stop);
        s.RecType = CharacterSet::Ansi;
        FTAnsiBtn->setChecked(true);
    }
}

// Changes the form alone: RecEnd and the delimiter fields keep what an earlier VARIABEL click gave
// them.
void TFTBox::FTFixBtnClick()
{
    appState().RecForm = RecordForm::Fix;
}

void TFTBox::FTVarBtnClick()
{
    AppState& s = appState();
    s.RecForm = RecordForm::Variable;
    // An open dBase table refuses variable records. Returning here leaves the delimiter fields and
    // RecEnd untouched and opens no delimiter dialog.
    if (s.DbfOpen == 1) {
        ui().messageBox("dbase-files sind fix!", "Error", platform::MsgIcon::Stop);
        s.RecForm = RecordForm::Fix;
        FTFixBtn->setChecked(true);
        return;
    }
    ui().beep(platform::beep::Default);
    s.DelimKind = DelimiterKind::Record;
    s.DelimPrompt = "Wählen Sie hier den Satzbegrenzer:";
    // Variable records end at the chosen delimiter, not at CR/LF. The JA/NEIN buttons catch up in
    // FormActivate().
    s.RecEnd = RecordEnd::No;
    new TDeliForm(s.DelimKind, s.DelimPrompt.view(), this);  // owned by this dialog, kept in toolkit::windows().DeliForm

    if (s.DataOpen == 1) {
        // The open file was measured as fixed; it has to be opened again.
        ui().messageDialog("Öffne Datei mit var. Satzlänge!", platform::MsgDlgType::Warning,
                           platform::MsgButtons::Ok);
        // The delimiter is chosen next: the keyboard goes back to its dialog,
        // which the warning came over before it had the keyboard.
        if (TDeliForm* delimiters = toolkit::windows().DeliForm; delimiters && delimiters->isVisible())
            delimiters->activateWindow();
        // DataOpen drops to 0 along with the close, so the next ScanDataFile() does not close the
        // file again.
        s.DataFile.close();
        s.DataOpen = 0;
        destroyRecordViewer();
    }
}

// For fixed records, JA lets the scan take the length from the first line feed, counting it: 80
// characters plus CR and LF give 82. With NEIN the scan asks for the length.
void TFTBox::CRYesBtnClick()
{
    appState().RecEnd = RecordEnd::Yes;
    ui().beep(platform::beep::Default);
}

void TFTBox::CRNoBtnClick()
{
    appState().RecEnd = RecordEnd::No;
    ui().beep(platform::beep::Default);
}

// Nothing is saved here, since each click has already stored its choice; leaving the dialog
// another way undoes none of them.
void TFTBox::FTOkBtnClick()
{
    accept();
    ui().beep(platform::beep::Default);
}
