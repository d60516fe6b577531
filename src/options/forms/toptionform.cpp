#include "options/forms/toptionform.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <string>

#include "state/appstate.h"
#include "codetables/codetables.h"
#include "delimiter/forms/tdeliform.h"
#include "options/inserttext.h"
#include "platform/charsets.h"
#include "platform/numbers.h"
#include "structure/forms/tstrucsform.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/radiomnemonics.h"

namespace {

constexpr int ClientWidth = 158;
constexpr int ClientHeight = 421;

using platform::MsgButtons;
using platform::MsgDlgType;
using platform::MsgIcon;
using platform::MsgResult;
namespace beep = platform::beep;

// OptionText is Windows-1252 like every text the program writes; the
// program's own texts here are UTF-8.
void setOptionText(const std::string& utf8)
{
    appState().OptionText = platform::utf8ToAnsi(utf8);
}

bool askYesNo(const char* question)
{
    return ui().messageDialog(question, MsgDlgType::Information, MsgButtons::YesNo) == MsgResult::Yes;
}

// The input boxes of this dialog: caption "InputBox", empty default.
std::string askText(const char* prompt)
{
    return ui().inputBox("InputBox", prompt, "");
}

std::int32_t askNumber(const char* prompt)
{
    return platform::strToInt(askText(prompt));
}

void refuse(const char* text, const char* caption)
{
    ui().beep(beep::CriticalStop);
    ui().messageBox(text, caption, MsgIcon::Stop);
}

QFrame* raisedBevel(QWidget* parent)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    return bevel;
}

template <class Box>
Box* addBox(QGroupBox* group, const char* name, const char* caption)
{
    auto* box = new Box(QString::fromUtf8(caption), group);
    box->setObjectName(name);
    auto* column = static_cast<QVBoxLayout*>(group->layout());
    if (column->count() > 0)
        column->addWidget(raisedBevel(group));
    column->addWidget(box);
    return box;
}

} // namespace

TOptionForm::TOptionForm(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("OptionForm");
    setWindowTitle("Options");
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));
    setFixedSize(ClientWidth, ClientHeight);

    // One parent for all five radio buttons, so that they exclude each other.
    OptGroup = new QGroupBox(this);
    OptGroup->setObjectName("OptGroup");
    auto* column = new QVBoxLayout(OptGroup);
    column->setContentsMargins(6, 4, 4, 4);
    column->setSpacing(1);
    NoBox = addBox<QRadioButton>(OptGroup, "NoBox", "&Keine Option");
    AvBox = addBox<QRadioButton>(OptGroup, "AvBox", "&Querschnitt Datei");
    PartBox = addBox<QRadioButton>(OptGroup, "PartBox", "&Teil   der    Datei");
    SplitBox = addBox<QRadioButton>(OptGroup, "SplitBox", "&Aufteilung   Datei");
    DelBox = addBox<QCheckBox>(OptGroup, "DelBox", "&Gel_Sätze (DBF)");
    InsPrefiBox = addBox<QCheckBox>(OptGroup, "InsPrefiBox", "Einfügen_Präfi&x");
    InsSuffiBox = addBox<QCheckBox>(OptGroup, "InsSuffiBox", "Einfgügen_&Suffix");
    RuNoBox = addBox<QCheckBox>(OptGroup, "RuNoBox", "Anhängen_Lauf&No");
    HexBox = addBox<QCheckBox>(OptGroup, "HexBox", "&Hex_Log [x00-x1F]");
    HexBox->setToolTip("Check your file on wrong HexCodes...");
    FixBox = addBox<QRadioButton>(OptGroup, "FixBox", "Erzeuge &Fixe Satzlg");
    LogBox = addBox<QCheckBox>(OptGroup, "LogBox", "Fehler_Lo&g");
    TRBox = addBox<QCheckBox>(OptGroup, "TRBox", "&Trans_Read");
    NoBox->setChecked(true);
    DelBox->setChecked(true);

    OptOKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "O&K", this);
    OptOKBtn->setObjectName("OptOKBtn");
    OptOKBtn->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 6);
    layout->addWidget(OptGroup, 1);
    layout->addWidget(OptOKBtn, 0, Qt::AlignHCenter);

    toolkit::onRadioClick(NoBox, [this] { NoBoxClick(); });
    toolkit::onRadioClick(AvBox, [this] { AvBoxClick(); });
    toolkit::onRadioClick(PartBox, [this] { PartBoxClick(); });
    toolkit::onRadioClick(SplitBox, [this] { SplitBoxClick(); });
    toolkit::onRadioClick(FixBox, [this] { FixBoxClick(); });
    toolkit::onCheckClick(DelBox, [this] { DelBoxClick(); });
    toolkit::onCheckClick(InsPrefiBox, [this] { InsPrefiBoxClick(); });
    toolkit::onCheckClick(InsSuffiBox, [this] { InsSuffiBoxClick(); });
    toolkit::onCheckClick(RuNoBox, [this] { RuNoBoxClick(); });
    toolkit::onCheckClick(HexBox, [this] { HexBoxClick(); });
    toolkit::onCheckClick(LogBox, [this] { LogBoxClick(); });
    toolkit::onCheckClick(TRBox, [this] { TRBoxClick(); });
    toolkit::onClick(OptOKBtn, [this] { OptOKBtnClick(); });
    toolkit::installRadioMnemonics(this);

    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { NoteFocusWindow(); });
}

// The reset runs when the dialog is shown and when it gets the keyboard back
// from a window of its own that is not modal (the delimiter dialog), not when
// one of its question or input boxes closes.
void TOptionForm::NoteFocusWindow()
{
    const QWindow* focus = QGuiApplication::focusWindow();
    if (!focus || focus == windowHandle())
        return;
    m_lastOther = focus->modality() == Qt::NonModal ? LastOther::NonModal : LastOther::Modal;
}

void TOptionForm::showEvent(QShowEvent* event)
{
    m_freshlyShown = true;
    m_lastOther = LastOther::None;
    toolkit::Form::showEvent(event);
}

bool TOptionForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        const bool reset = m_freshlyShown || m_lastOther == LastOther::NonModal;
        m_freshlyShown = false;
        m_lastOther = LastOther::None;
        if (!reset)
            return QDialog::event(event);
    }
    return toolkit::Form::event(event);
}

void TOptionForm::FormActivate()
{
    AppState& s = appState();
    if (s.TransRead == 0 && TRBox->isChecked()) {
        // The run dialog switches translate-on-read off for fixed records; the check mark follows.
        const QSignalBlocker quiet(TRBox);
        TRBox->setChecked(false);
    }
    if (s.FieldDelimOn != 0)
        return;  // a field delimiter was chosen: every choice stays
    // The control changes run their handlers, which set OptionText on the way.
    s.OptionText = "NO";
    NoBox->setChecked(true);
    toolkit::uncheck(AvBox);
    s.AvOn = 0;
    toolkit::uncheck(PartBox);
    s.PartOn = 0;
    DelBox->setChecked(true);
    s.KeepDeleted = 1;
    RuNoBox->setChecked(false);
    s.RunNoOn = 0;
    toolkit::uncheck(SplitBox);
    s.SplitCount = 0;
    toolkit::uncheck(FixBox);
    s.MakeFix = 0;
    LogBox->setChecked(false);
    s.ErrLogOn = 0;
    InsPrefiBox->setChecked(false);
    s.InsOn = 0;
    InsSuffiBox->setChecked(false);
    s.InsOn = 0;
    HexBox->setChecked(false);
    s.HexLogOn = 0;
}

void TOptionForm::ResetOption(QRadioButton* box, std::int16_t& flag, const char* text)
{
    toolkit::uncheck(box);
    flag = 0;
    NoBox->setChecked(true);
    setOptionText(text);
}

void TOptionForm::NoBoxClick()
{
    appState().OptionText = "NO";
}

void TOptionForm::AvBoxClick()
{
    AppState& s = appState();
    ui().beep(beep::Default4);
    if (!askYesNo("Erzeuge Querschnitt der Datei?")) {
        ResetOption(AvBox, s.AvOn, "No");
        return;
    }
    AvBox->setChecked(true);
    s.AvOn = 1;
    s.AvCount = 0;
    s.PartOn = 0;
    toolkit::uncheck(PartBox);

    const std::string answer = askText("Wieviel Sätze? :");
    s.AvCount = platform::strToInt(answer);
    setOptionText("Querschnitt_of_File; schreibe " + answer + " Sätze!");
    if (s.AvCount < 0) {
        // A count below zero would make the conversion's step between records negative.
        refuse("Querschnitt_Zahl < 0!", "ERROR");
        ResetOption(AvBox, s.AvOn, "No");
    }
    if (s.DataOpen == 1 && s.AvCount > s.RecCount) {
        refuse("Querschnitt_Zahl > Satzanzahl!", "ERROR");
        ResetOption(AvBox, s.AvOn, "No");
    }
    if (s.DbfOpen == 1 && s.AvCount > s.DbfRecCount) {
        refuse("Querschnitt_Zahl > Satzanzahl!", "ERROR");
        ResetOption(AvBox, s.AvOn, "No");
    }
    if (s.AvCount == 0 || s.AvOn == 0)
        ResetOption(AvBox, s.AvOn, "No");  // an answer of 0 switches it off without a word
}

void TOptionForm::PartBoxClick()
{
    AppState& s = appState();
    ui().beep(beep::Default4);
    if (!askYesNo("Erzeuge Teil vom File?")) {
        ResetOption(PartBox, s.PartOn, "No");
        return;
    }
    ui().beep(beep::Default1);
    PartBox->setChecked(true);
    s.PartOn = 1;
    s.PartStart = 0;
    s.PartStop = 0;
    s.AvOn = 0;
    toolkit::uncheck(AvBox);

    s.PartStart = askNumber("Start bei Satz_No.:");
    s.PartStop = askNumber("Stop  bei Satz_No.:");
    setOptionText("Teil_vom_File; Schreibe von " + std::to_string(s.PartStart) + " bis " +
                  std::to_string(s.PartStop) + "!");
    if (s.PartStart > s.PartStop) {
        refuse("Start_Satz > Stop_Satz!", "ERROR");
        ResetOption(PartBox, s.PartOn, "No");
    }
    if (s.DataOpen == 1 && (s.PartStart > s.RecCount || s.PartStop > s.RecCount)) {
        refuse("Start_Satz oder Stop_Satz > SatzZahl!", "ERROR");
        toolkit::uncheck(PartBox);
        s.PartOn = 0;
        s.OptionText = "No";
    }
    if (s.DbfOpen == 1 && (s.PartStart > s.DbfRecCount || s.PartStop > s.DbfRecCount)) {
        refuse("Start_Satz oder Stop_Satz > SatzZahl!", "ERROR");
        ResetOption(PartBox, s.PartOn, "No");
    }
    if (s.PartOn == 0)
        ResetOption(PartBox, s.PartOn, "No");
}

void TOptionForm::SplitBoxClick()
{
    AppState& s = appState();
    ui().beep(beep::Default4);
    if (askYesNo("Aufteilen DATFile?")) {
        SplitBox->setChecked(true);
        s.SplitCount = askNumber("Wieviel Sätze pro Datei?:");
        setOptionText("Split_Datei mit " + std::to_string(s.SplitCount) + " Sätze per Datei!");
        if (s.SplitCount >= 0)
            return;
        // Below zero there is no sensible number of files to write.
        refuse("Split_Zahl < 0!", "ERROR");
    }
    toolkit::uncheck(SplitBox);
    s.SplitCount = 0;
    NoBox->setChecked(true);
    s.OptionText = "No";
}

void TOptionForm::FixBoxClick()
{
    AppState& s = appState();
    FixBox->setChecked(true);
    s.MakeFix = 1;
    s.OptionText = "Mache Fix";
    if (s.DbfOpen == 1) {
        ui().messageBox("dbase-files sind fix!", "Error", MsgIcon::Stop);
        ResetOption(FixBox, s.MakeFix, "No!");
        return;
    }
    if (s.RecForm == RecordForm::Fix) {
        ui().beep(beep::CriticalStop);
        ui().messageDialog("Zuerst Datei mit var. Satzlänge öffnen!", MsgDlgType::Error, MsgButtons::Ok);
        ResetOption(FixBox, s.MakeFix, "No!");
        return;
    }
    ui().beep(beep::Default4);
    s.FieldDelim.clear();
    if (!askYesNo("Feldbegrenzer vorhanden?"))
        return;  // fixed records without fields: nothing for the structure scan
    ui().beep(beep::Default4);
    s.DelimKind = DelimiterKind::Field;
    s.RecForm = RecordForm::Variable;
    s.DelimPrompt = "Wählen Sie hier den Feldbegrenzer:";
    new TDeliForm(s.DelimKind, s.DelimPrompt.view(), this);  // owned by this dialog, kept in appState().DeliForm
}

void TOptionForm::DelBoxClick()
{
    AppState& s = appState();
    ui().beep(beep::Default4);
    s.KeepDeleted = 1;
    setOptionText("Einschliessen gelöschter Sätze! (dBase)");
    if (!DelBox->isChecked()) {
        s.KeepDeleted = 0;
        setOptionText("Ausschließen gel. Sätze! (dBase)");
    }
}

void TOptionForm::RuNoBoxClick()
{
    AppState& s = appState();
    if (!RuNoBox->isChecked()) {
        s.RunNoOn = 0;
        s.OptionText = "= No !";
        return;
    }
    s.RunNoOn = 1;
    ui().beep(beep::Default4);
    if (askYesNo("Start LaufNummer bei 1?"))
        s.RunNoStart = 1;
    else
        s.RunNoStart = askNumber("Start bei SatzNo.:");
    setOptionText("Anhängen_LaufNo/ Start bei " + std::to_string(s.RunNoStart) + "!");
}

void TOptionForm::HexBoxClick()
{
    AppState& s = appState();
    ui().beep(beep::Default4);
    if (HexBox->isChecked()) {
        s.OptionText = "Log HexCodes zwischen x00 - x1F";
        s.HexLogOn = 1;
    } else {
        s.HexLogOn = 0;
    }
}

void TOptionForm::LogBoxClick()
{
    AppState& s = appState();
    if (!LogBox->isChecked()) {
        s.ErrLogOn = 0;  // an unchecked box writes no error log, however it was unchecked
        return;
    }
    s.ErrLogOn = 1;
    ui().beep(beep::Default);
    setOptionText("Error.Log während Dateiprüfung!");
    if (s.RecForm == RecordForm::Fix) {
        ui().beep(beep::CriticalStop);
        ui().messageBox("Zuerst Datei mit var. Satzlänge öffnen!!", "Error", MsgIcon::Stop);
        LogBox->setChecked(false);
        s.ErrLogOn = 0;
        s.OptionText = "NO";
    }
}

void TOptionForm::TRBoxClick()
{
    AppState& s = appState();
    if (s.TableLoaded == 1)
        CloseTableFile();
    s.OptionText = "No";
    s.TransRead = 0;
    if (!TRBox->isChecked()) {
        // Without the box nothing is translated while reading, nor afterwards by its token.
        if (s.TransName == Translation::TranRead)
            s.TransName = Translation::None;
        return;
    }
    if (LoadCodeTable("tranread.con", s.TranReadTable)) {
        s.TransName = Translation::TranRead;
        s.TransRead = 1;
        setOptionText("Übersetzen während Lesen_Datei!");
        return;
    }
    ui().messageBox("Conversion_Table nicht gefunden! ", "ERROR", MsgIcon::Stop);
    s.TransName = Translation::None;
    TRBox->setChecked(false);
    s.OptionText = "No";
    s.TransRead = 0;
}

void TOptionForm::InsPrefiBoxClick()
{
    InsBoxClick(InsPrefiBox, InsertMode::Prefix, "Einfügen Präfix!: ", InsSuffiBox);
}

void TOptionForm::InsSuffiBoxClick()
{
    InsBoxClick(InsSuffiBox, InsertMode::Suffix, "Einfügen Suffix!: ", InsPrefiBox);
}

void TOptionForm::InsBoxClick(QCheckBox* box, InsertMode mode, const char* description, QCheckBox* other)
{
    AppState& s = appState();
    ui().beep(beep::Default4);
    if (!box->isChecked()) {
        s.InsOn = 0;
        s.InsText.fill(0);
        return;
    }
    s.InsText.fill(0);
    s.InsMode = mode;
    s.InsOn = 1;
    const bool fits = AskInsText();
    // Only the other box's check mark goes: the fields are this box's now.
    const QSignalBlocker quietOther(other);
    other->setChecked(false);
    if (!fits) {
        // Too long for the record buffers: no text is inserted at all.
        s.InsOn = 0;
        s.InsMode = InsertMode::None;
        const QSignalBlocker quietBox(box);
        box->setChecked(false);
        s.OptionText = "No";
        return;
    }
    s.OptionText = platform::utf8ToAnsi(description) + s.InsInput.str();
}

void TOptionForm::OptOKBtnClick()
{
    AppState& s = appState();
    accept();
    ui().beep(beep::Default);
    // Fields to fit: the scan finds their widths before the conversion runs.
    if (s.RecForm == RecordForm::Variable && !s.FieldDelim.empty() && s.MakeFix == 1)
        CreateStrucSForm();
}
