/*
 * Turns clicks in a Qt dialog into settings in the shared AppState. A handler typically asks its
 * questions through ui(), writes the answers and a flag, and describes the choice in OptionText;
 * figures that can be wrong go to the check functions of optionrules, and a refusal switches the
 * option off again. Changing a control from code can run its handler too, so the order of control
 * changes, flag writes and OptionText writes matters throughout. FormActivate clears the choices
 * unless a field delimiter is set, and OptOKBtnClick closes the dialog and may start the structure
 * scan.
 */
#include "options/forms/toptionform.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "state/appstate.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "dbase/dbasetable.h"
#include "delimiter/forms/tdeliform.h"
#include "layout/forms/tlayoutform.h"
#include "options/inserttext.h"
#include "options/optionsfromstate.h"
#include "options/optionrules.h"
#include "platform/charsets.h"
#include "platform/numbers.h"
#include "structure/forms/tstrucsform.h"
#include "toolkit/windows.h"
#include "toolkit/dialogservice.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/radiomnemonics.h"

namespace {

// The constructor fixes the window to this size, so another box in OptGroup has to fit into this
// height or the height must grow with it.
constexpr int ClientWidth = 158;
constexpr int ClientHeight = 453;

using platform::MsgButtons;
using platform::MsgDlgType;
using platform::MsgIcon;
using platform::MsgResult;
namespace beep = platform::beep;

// OptionText is Windows-1252 like every text the program writes; the
// program's own texts here are UTF-8.
void setOptionText(const std::string& utf8)
{
    // Texts in plain ASCII such as "No" are the same bytes in both encodings, which is why
    // handlers may assign those to OptionText directly; a text with umlauts has to come through
    // here.
    appState().OptionText = platform::utf8ToAnsi(utf8);
}

bool askYesNo(const char* question)
{
    // Only Yes counts as consent; any other result takes the caller's no branch.
    return ui().messageDialog(question, MsgDlgType::Information, MsgButtons::YesNo) == MsgResult::Yes;
}

// The input boxes of this dialog: caption "InputBox", empty default.
std::string askText(const char* prompt)
{
    return ui().inputBox("InputBox", prompt, "");
}

std::int32_t askNumber(const char* prompt)
{
    // The result has 32 bits; the checks in optionrules widen it to 64 before they compare.
    return platform::strToInt(askText(prompt));
}

// The record counts of the open sources (the data file's, the dBase
// table's); with none open no count limits a choice.
std::vector<std::int64_t> openRecordCounts()
{
    const AppState& s = appState();
    std::vector<std::int64_t> counts;
    if (s.DataOpen == 1)
        counts.push_back(s.RecCount);
    if (s.DbfOpen == 1 && s.DbfTable)
        counts.push_back(s.DbfTable->RecordCount);
    // The largest 64-bit value stands in for a missing count, so callers can loop without a
    // special case and no 32-bit answer exceeds it. With both sources open the list holds two
    // counts, and a choice has to pass against each.
    if (counts.empty())
        counts.push_back(std::numeric_limits<std::int64_t>::max());
    return counts;
}

// Collects the refusals of several checks, each message once.
void addRefusal(std::vector<std::string>& messages, const std::optional<std::string>& message)
{
    // With a data file of 100 records and a dBase table of 50, a part from 200 to 300 fails the
    // range check twice with the same text, and the person sees it once.
    if (message && std::find(messages.begin(), messages.end(), *message) == messages.end())
        messages.push_back(*message);
}

// The dBase pass numbers its records from 1 whatever the start; the data pass
// from the chosen start.
std::optional<std::string> runningNumberRefused(const AppState& s)
{
    // The last number must fit 7 digits: a start of 9,999,900 passes with 100 records, since the
    // last gets 9,999,999, and is refused with 101.
    if (s.DataOpen == 1)
        if (auto message = RunningNumberCheck(s.RunNoStart, s.RecCount))
            return message;
    // Counting from 1, only a table of more than 9,999,999 records is refused here.
    if (s.DbfOpen == 1 && s.DbfTable)
        if (auto message = RunningNumberCheck(1, s.DbfTable->RecordCount))
            return message;
    // Checks the start by itself. This is the only check when nothing is open, and with just a
    // dBase table open it is the one that catches a negative or too large start, because the check
    // above used 1.
    return RunningNumberCheck(s.RunNoStart, 0);
}

// Only tells the person; the caller has to switch the option off itself.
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

// Appends a box to the group's column, with a bevel line before each box except the first. The
// group must already have a QVBoxLayout, as the cast does not check it. The group is the parent of
// both widgets and so deletes them.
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
    // These two start states are set before the handlers are connected below, so they run neither
    // NoBoxClick nor DelBoxClick.
    NoBox->setChecked(true);
    DelBox->setChecked(true);

    LayoutBtn = new QPushButton(QString::fromUtf8("Satz&beschreibung…"), this);
    LayoutBtn->setObjectName("LayoutBtn");
    LayoutBtn->setToolTip("Sätze durch ein COBOL-Copybook lesen: Text, CSV oder JSON");
    // Built once and kept as a child of this dialog; LayoutBtnClick shows the same object each
    // time.
    LayoutForm = new TLayoutForm(this);

    OptOKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "O&K", this);
    OptOKBtn->setObjectName("OptOKBtn");
    OptOKBtn->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 6);
    layout->addWidget(OptGroup, 1);
    layout->addWidget(LayoutBtn);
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
    toolkit::onClick(LayoutBtn, [this] { LayoutBtnClick(); });
    toolkit::onClick(OptOKBtn, [this] { OptOKBtnClick(); });
    toolkit::installRadioMnemonics(this);
}

// Brings boxes and AppState back to the state without options. The flags are written outright next
// to the controls, because a control that already has the wanted state reports no change and its
// handler would not run.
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
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so radio buttons
    // go through toolkit::uncheck while the check boxes are set directly.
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

// The order matters: checking NoBox can run NoBoxClick, which writes "NO" to OptionText, so the
// caller's text has to be set last to remain.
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

// Switches the cross-section on first and then asks for the count; a refused count or a 0 takes it
// back through ResetOption.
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
    std::vector<std::string> refusals;
    // The answer must pass for every open source: 150 is refused when the data file has 200
    // records but the dBase table only 100.
    for (const std::int64_t records : openRecordCounts())
        addRefusal(refusals, CrossSectionCheck(s.AvCount, records));
    for (const std::string& message : refusals) {
        refuse(message.c_str(), "ERROR");
        ResetOption(AvBox, s.AvOn, "No");
    }
    // CrossSectionCheck lets 0 pass, so it is caught here. After a refusal AvOn is already 0 and
    // the reset merely runs once more with the same result.
    if (s.AvCount == 0 || s.AvOn == 0)
        ResetOption(AvBox, s.AvOn, "No");  // an answer of 0 switches it off without a word
}

// Works like AvBoxClick with two numbers. A refusal clears PartOn but leaves PartStart and
// PartStop as typed, so PartOn has to be tested before they are used.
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
    // Each failed check says so in its own box.
    std::vector<std::string> messages;
    // The checks are independent, so one answer can bring several boxes: start 20 and stop 10 in a
    // file of 15 records fails both the order and the range check. A start of 0 passes.
    addRefusal(messages, PartStartCheck(s.PartStart));
    addRefusal(messages, PartOrderCheck(s.PartStart, s.PartStop));
    for (const std::int64_t records : openRecordCounts())
        addRefusal(messages, PartRangeCheck(s.PartStart, s.PartStop, records));
    for (const std::string& message : messages) {
        refuse(message.c_str(), "ERROR");
        ResetOption(PartBox, s.PartOn, "No");
    }
}

// SplitCount is number and switch in one, with 0 meaning no split, so there is no separate flag to
// keep in step.
void TOptionForm::SplitBoxClick()
{
    AppState& s = appState();
    ui().beep(beep::Default4);
    if (askYesNo("Aufteilen DATFile?")) {
        SplitBox->setChecked(true);
        s.SplitCount = askNumber("Wieviel Sätze pro Datei?:");
        setOptionText("Split_Datei mit " + std::to_string(s.SplitCount) + " Sätze per Datei!");
        const auto message = SplitCheck(s.SplitCount);
        if (!message)
            return;
        refuse(message->c_str(), "ERROR");
    }
    // Reached both after a no and after a negative count. OptionText comes after NoBox, whose
    // handler would otherwise overwrite it.
    toolkit::uncheck(SplitBox);
    s.SplitCount = 0;
    NoBox->setChecked(true);
    s.OptionText = "No";
}

// Sets the option first and takes it back through ResetOption if a dBase file is open or the
// records are already fixed. Otherwise the answer about the field delimiter decides whether
// OptOKBtnClick later starts the structure scan.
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
    // A delimiter left from an earlier choice would make OptOKBtnClick start the scan even if the
    // next question is answered with no.
    s.FieldDelim.clear();
    if (!askYesNo("Feldbegrenzer vorhanden?"))
        return;  // fixed records without fields: nothing for the structure scan
    ui().beep(beep::Default4);
    s.DelimKind = DelimiterKind::Field;
    // OptOKBtnClick starts the scan only for variable records, so the form is set here along with
    // the delimiter kind.
    s.RecForm = RecordForm::Variable;
    s.DelimPrompt = "Wählen Sie hier den Feldbegrenzer:";
    new TDeliForm(s.DelimKind, s.DelimPrompt.view(), this);  // owned by this dialog, kept in toolkit::windows().DeliForm
}

// Writes the values for the checked box first and replaces both when the box turns out to be
// unchecked.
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
    if (const auto message = runningNumberRefused(s)) {
        refuse(message->c_str(), "ERROR");
        s.RunNoStart = 1;  // the record counter starts from it even without numbers
        // Unchecking runs this method again, now through its first branch, which clears RunNoOn
        // and sets OptionText to "= No !". That is why neither is written here.
        RuNoBox->setChecked(false);  // its handler switches the option off
    }
}

// Only switching on is described in OptionText; switching off leaves the text of the previous
// choice.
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
    // The error log is refused for fixed records. The flag and text are written after the box is
    // unchecked, so they hold whatever its handler did.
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
    // An open table is closed and the translation switched off before anything else, so TransRead
    // becomes 1 again only after tranread.con has been loaded.
    if (s.TableLoaded == 1)
        CloseTableFile();
    s.OptionText = "No";
    s.TransRead = 0;
    // Only the token of this box is withdrawn here; another translation in TransName stays chosen.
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
    // The handler runs again for the unchecked box. TransName is already None by then, so it finds
    // nothing to withdraw.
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

// Prefix and suffix share InsOn, InsMode and InsText, so only one of them can be active, and
// checking one box takes the fields over from the other.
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
    // Without the blocker the other box's handler would take its unchecked branch and clear InsOn
    // and InsText, wiping out what was just entered for this box.
    other->setChecked(false);
    if (!fits) {
        // Too long for the record buffers: no text is inserted at all.
        s.InsOn = 0;
        s.InsMode = InsertMode::None;
        // Blocked so that the handler does not beep a second time; the fields it would reset are
        // dealt with here.
        const QSignalBlocker quietBox(box);
        box->setChecked(false);
        s.OptionText = "No";
        return;
    }
    // Only the description is converted from UTF-8. The typed text is appended as it is, since
    // converting it as well would treat it as UTF-8.
    s.OptionText = platform::utf8ToAnsi(description) + s.InsInput.str();
}

void TOptionForm::LayoutBtnClick()
{
    ui().beep(beep::Default4);
    toolkit::dialogs().showModal(*LayoutForm);
}

void TOptionForm::OptOKBtnClick()
{
    AppState& s = appState();
    // The dialog is accepted before the scan form is created; the handler still runs on to its
    // end. The scan needs all three conditions below: FixBoxClick provides the variable form and
    // MakeFix, and a non-empty FieldDelim shows that there are fields to measure.
    accept();
    ui().beep(beep::Default);
    // Fields to fit: the scan finds their widths before the conversion runs.
    if (s.RecForm == RecordForm::Variable && !s.FieldDelim.empty() && s.MakeFix == 1)
        CreateStrucSForm();
}
