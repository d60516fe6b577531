/*
 * Builds the dialog's eight radio buttons from one array and turns a click on one into the
 * program's current translation. The choice takes effect at the click: TransName is set at once
 * and, for a row with a file name, LoadCodeTable fills the AppState table named in that row. OK
 * only closes the dialog. A failed load goes back to no translation, in the state and on the
 * screen together.
 */
#include "codetables/forms/ttransbox.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "toolkit/dispatch.h"
#include "toolkit/radiomnemonics.h"

namespace {

// One row of the dialog. The member pointers let the constructor store the button it creates and
// let the click handler reach the right table. fileName and table belong together: the constructor
// tests only fileName, so a row that has one must name a table too.
struct TransButton {
    QRadioButton* TTransBox::*member;
    const char* name;
    const char* caption;  // UTF-8
    Translation token;
    const char* fileName;  // null: no table file
    CodeTable AppState::*table;
};

// The order here is the order on the screen. ANS2ASC and ASC2ANS need no file because tableOf in
// the convert code takes their maps from the platform.
const std::array<TransButton, 8> TransButtons{{
    {&TTransBox::TRNoBox, "TRNoBox", "&Keine_Übers.", Translation::None, nullptr, nullptr},
    {&TTransBox::EBC2ACS, "EBC2ACS", "&EBCZUASC", Translation::EbcToAsc, "ebctoasc.con", &AppState::EbcToAscTable},
    {&TTransBox::EBC2ANS, "EBC2ANS", "E&BCZUANS", Translation::EbcToAns, "ebctoans.con", &AppState::EbcToAnsTable},
    {&TTransBox::ASC2EBC, "ASC2EBC", "&ASCZUEBC", Translation::AscToEbc, "asctoebc.con", &AppState::AscToEbcTable},
    {&TTransBox::ANS2EBC, "ANS2EBC", "A&NSZUEBC", Translation::AnsToEbc, "anstoebc.con", &AppState::AnsToEbcTable},
    {&TTransBox::ANS2ASC, "ANS2ASC", "ANS&ZUASC", Translation::AnsToAsc, nullptr, nullptr},
    {&TTransBox::ASC2ANS, "ASC2ANS", "ASCZ&UANS", Translation::AscToAns, nullptr, nullptr},
    {&TTransBox::CUSTBox, "CUSTBox", "C&USTOMER", Translation::Customer, "customer.con", &AppState::CustomerTable},
}};

} // namespace

TTransBox::TTransBox(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("TransBox");
    setWindowTitle("Translate");
    QFont bold("Arial");
    bold.setStyleHint(QFont::SansSerif);
    bold.setBold(true);
    setFont(bold);

    auto* group = new QGroupBox(this);
    group->setObjectName("TransGroup");
    auto* column = new QVBoxLayout(group);
    for (const TransButton& b : TransButtons) {
        // The common parent makes Qt treat the buttons as one exclusive set, so checking one
        // clears the others.
        auto* button = new QRadioButton(QString::fromUtf8(b.caption), group);
        button->setObjectName(b.name);
        column->addWidget(button);
        this->*b.member = button;
    }
    TRNoBox->setChecked(true);

    OKBtn = new QPushButton("O&K", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs after the first loop has filled the button members. The handlers copy what they need
    // from the row.
    for (const TransButton& b : TransButtons) {
        if (b.fileName)
            toolkit::onRadioClick(this->*b.member, [this, b] { TableBtnClick(b.token, b.fileName, b.table); });
        else
            toolkit::onRadioClick(this->*b.member, [this, token = b.token] { PlainBtnClick(token); });
    }
    toolkit::onClick(OKBtn, [this] { accept(); });
    toolkit::installRadioMnemonics(this);
}

void TTransBox::FormActivate()
{
    CloseTableFile();
    appState().TransName = Translation::None;
    TRNoBox->setChecked(true);
}

// Only the token changes; a table file opened by an earlier click is not closed here.
void TTransBox::PlainBtnClick(Translation token)
{
    appState().TransName = token;
}

// When LoadCodeTable returns false, TransName and the checked button both go back to none, so the
// dialog does not show a translation that has no table behind it.
void TTransBox::TableBtnClick(Translation token, const char* fileName, CodeTable AppState::*table)
{
    AppState& s = appState();
    s.TransName = token;
    if (!LoadCodeTable(fileName, s.*table)) {
        ui().messageBox("Conversion_Table nicht gefunden! ", "ERROR", platform::MsgIcon::Stop);
        s.TransName = Translation::None;
        TRNoBox->setChecked(true);
    }
}
