/*
 * Builds the delimiter dialog and writes the choice straight into AppState. The kind given to the
 * constructor decides which group of fields the handlers write: the record, field or text
 * delimiter, each as the byte to search for and a text to display, with extra flags for records
 * and fields. The constructor creates the widgets from a table of buttons, connects them,
 * registers the dialog and then runs FormCreate, which puts the kind's starting value in place.
 * From then on the last click or typed character wins.
 */
#include "delimiter/forms/tdeliform.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <array>
#include <string>

#include "state/appstate.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/radiomnemonics.h"
#include "toolkit/texts.h"

namespace {

constexpr int ClientWidth = 439;
constexpr int ClientHeight = 306;
constexpr unsigned char LineFeed = 0x0A;

// One radio button: the member that holds it, its texts, the byte it stands for and its cell in
// the layout. The pointer to member lets one loop create the buttons and a second one find them
// again to connect them, so a further single-byte button needs a member and a row here.
struct DelimButton {
    QRadioButton* TDeliForm::*member;
    const char* name;
    const char* caption;  // UTF-8
    unsigned char byte;
    const char* displayText;
    int column;
    int row;
};

// The family of single-byte buttons and CR/LF, in three columns.
const std::array<DelimButton, 13> DelimButtons{{
    {&TDeliForm::O7Btn, "O7Btn", "BEL         (x07)", 0x07, "x07", 0, 0},
    {&TDeliForm::O8Btn, "O8Btn", "BS           (x08)", 0x08, "x08", 0, 1},
    {&TDeliForm::O9Btn, "O9Btn", "TAB         (x09)", 0x09, "x09", 0, 2},
    {&TDeliForm::OABtn, "OABtn", "LineFeed  (x0A)", 0x0A, "x0A", 0, 3},
    {&TDeliForm::OBBtn, "OBBtn", "VT           (x0B)", 0x0B, "x0B", 0, 4},
    {&TDeliForm::OCBtn, "OCBtn", "FormFeed    (x0C)", 0x0C, "x0C", 1, 0},
    {&TDeliForm::ODBtn, "ODBtn", "Car.Return   (x0D)", 0x0D, "x0D", 1, 1},
    {&TDeliForm::CRLFBtn, "CRLFBtn", "CR/ LF (x0D/x0A)", LineFeed, "x0A", 1, 2},
    {&TDeliForm::SOBtn, "SOBtn", "ShiftOut       (x0E)", 0x0E, "x0E", 1, 3},
    {&TDeliForm::SIBtn, "SIBtn", "ShiftIn         (x0F)", 0x0F, "x0F", 1, 4},
    {&TDeliForm::FDBtn, "FDBtn", " ý      (xFD)", 0xFD, "xFD", 2, 0},
    {&TDeliForm::FEBtn, "FEBtn", " þ      (xFE)", 0xFE, "xFE", 2, 1},
    {&TDeliForm::FFBtn, "FFBtn", " ÿ      (xFF)", 0xFF, "xFF", 2, 2},
}};

QFont face(const char* family, int pixels, bool italic)
{
    QFont font = toolkit::boldPixelFont(family, pixels);
    font.setItalic(italic);
    return font;
}

// A raised bevel across the dialog at height y.
void addBevel(QWidget* parent, int y)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    bevel->setGeometry(4, y, ClientWidth - 8, 4);
}

// Gives a string of exactly one byte without any character set conversion, so 0xFD stays the byte
// 0xFD.
std::string singleByte(unsigned char byte)
{
    return std::string(1, static_cast<char>(byte));
}

} // namespace

TDeliForm::TDeliForm(DelimiterKind kind, std::string_view prompt, QWidget* parent)
    : toolkit::Form(parent), m_kind(kind), m_prompt(prompt)
{
    setObjectName("DeliForm");
    setWindowTitle("Delimiter");
    setFont(face("MS Sans Serif", 11, false));
    setFixedSize(ClientWidth, ClientHeight);

    DMemo2 = new QPlainTextEdit(this);
    DMemo2->setObjectName("DMemo2");
    DMemo2->setReadOnly(true);
    DMemo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    DMemo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DMemo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DMemo2->setFont(face("Arial", 15, true));
    DMemo2->setFocusPolicy(Qt::NoFocus);  // the prompt is read, not typed into
    QPalette scrollBarColour = DMemo2->palette();
    scrollBarColour.setColor(QPalette::Base, QColor(192, 192, 192));
    DMemo2->setPalette(scrollBarColour);
    DMemo2->setGeometry(8, 8, ClientWidth - 16, 30);
    addBevel(this, 44);

    // The frame only surrounds the buttons: they are siblings on the dialog,
    // so that at most one of all thirteen is checked.
    DeliBox = new QGroupBox("ClickBox", this);
    DeliBox->setObjectName("DeliBox");
    DeliBox->setGeometry(8, 52, ClientWidth - 16, 150);
    for (const DelimButton& b : DelimButtons) {
        auto* button = new QRadioButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(b.name);
        // CR/LF, for example, is in column 1 and row 2, which puts it at x = 18 + 140 = 158 and y
        // = 74 + 48 = 122.
        button->setGeometry(18 + b.column * 140, 74 + b.row * 24, 136, 22);
        this->*b.member = button;
    }
    // Checked before any handler is connected, so this writes nothing to AppState. FormCreate
    // keeps the check for records and removes it for the field and text kinds.
    CRLFBtn->setChecked(true);
    addBevel(this, 208);

    DLabel2 = new QLabel(QString::fromUtf8("Druckbare Zeichen bitte hier eingeben:"), this);
    DLabel2->setObjectName("DLabel2");
    DLabel2->setFont(face("Arial", 15, true));
    DLabel2->setGeometry(12, 218, 330, 28);
    DMemo1 = new QLineEdit(this);
    DMemo1->setObjectName("DMemo1");
    // With one character in place, another is accepted only after the first is deleted or
    // selected.
    DMemo1->setMaxLength(1);
    DMemo1->setFrame(false);
    DMemo1->setAlignment(Qt::AlignCenter);
    DMemo1->setFont(face("Arial", 19, false));
    QPalette buttonFace = DMemo1->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    DMemo1->setPalette(buttonFace);
    DMemo1->setGeometry(350, 216, 40, 32);
    addBevel(this, 256);

    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "&OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry((ClientWidth - 96) / 2, 266, 96, 32);

    for (const DelimButton& b : DelimButtons) {
        QRadioButton* button = this->*b.member;
        // CR/LF has a handler of its own because it sets RecEnd to Yes and FieldDelimOn to 2,
        // where DelimBtnClick sets No and 1. The other twelve share DelimBtnClick, each with its
        // own copy of byte and text.
        if (button == CRLFBtn)
            toolkit::onRadioClick(button, [this] { CRLFBtnClick(); });
        else
            toolkit::onRadioClick(button, [this, byte = b.byte, text = b.displayText] {
                DelimBtnClick(byte, text);
            });
    }
    connect(DMemo1, &QLineEdit::textChanged, this, [this] { toolkit::dispatch([this] { DMemo1Change(); }); });
    toolkit::onClick(OKBtn, [this] { OKBtnClick(); });
    toolkit::installRadioMnemonics(this);

    // The old dialog is deleted only when control is back in the event loop. By then the pointer
    // names this dialog, so the old one's destructor leaves it alone.
    if (toolkit::windows().DeliForm && toolkit::windows().DeliForm != this)
        toolkit::windows().DeliForm->deleteLater();
    toolkit::windows().DeliForm = this;
    // Needs the finished widgets, since it may uncheck CRLFBtn and fills DMemo2. It must also come
    // before the focus is set, which depends on whether CRLFBtn is still checked.
    toolkit::dispatch([this] { FormCreate(); });
    // The keyboard starts on the buttons, at the delimiter in force if any.
    (CRLFBtn->isChecked() ? CRLFBtn : O7Btn)->setFocus();
    show();
}

TDeliForm::~TDeliForm()
{
    if (toolkit::windows().DeliForm == this)
        toolkit::windows().DeliForm = nullptr;
}

// Sets the starting value for the kind, which replaces an earlier choice as soon as the dialog
// opens. Records start with CR/LF: the byte 0x0A, with RecEnd Yes. Field and text delimiters start
// as empty strings with no button checked, and stay so if the dialog is left without a choice.
void TDeliForm::FormCreate()
{
    AppState& s = appState();
    if (m_kind == DelimiterKind::Record) {
        s.RecDelimText = "x0Dx0A";
        s.RecEnd = RecordEnd::Yes;
        s.RecDelim = singleByte(LineFeed);
    } else if (m_kind == DelimiterKind::Field) {
        s.FieldDelimText = "x20";
        // Qt ignores setChecked(false) on the checked button of an auto-exclusive group, so the
        // check is taken away through toolkit::uncheck.
        toolkit::uncheck(CRLFBtn);
        s.FieldDelim.clear();
    } else if (m_kind == DelimiterKind::Text) {
        s.TextDelimText = "x20";
        toolkit::uncheck(CRLFBtn);
        s.TextDelim.clear();
    }
    DMemo2->clear();
    s.FieldDelimOn = 0;
    DMemo2->appendPlainText(toolkit::fromUtf8(m_prompt));
}

// Stores the button's byte and display text for the current kind. TAB as field delimiter gives the
// one-byte string 0x09, the text "x09" and FieldDelimOn 1.
void TDeliForm::DelimBtnClick(unsigned char byte, std::string_view displayText)
{
    AppState& s = appState();
    if (m_kind == DelimiterKind::Record) {
        s.RecDelim = singleByte(byte);
        s.RecDelimText = displayText;
        // Tells the LineFeed button from CR/LF: both store the byte 0x0A, but only CR/LF counts
        // the CR before it as part of the record's end.
        s.RecEnd = RecordEnd::No;
    } else if (m_kind == DelimiterKind::Field) {
        s.FieldDelim = singleByte(byte);
        s.FieldDelimText = displayText;
        s.FieldDelimOn = 1;
    } else if (m_kind == DelimiterKind::Text) {
        s.TextDelim = singleByte(byte);
        s.TextDelimText = displayText;
    }
}

void TDeliForm::CRLFBtnClick()
{
    // LF is the byte searched for; for records the CR before it is part of the end.
    AppState& s = appState();
    if (m_kind == DelimiterKind::Record) {
        s.RecDelim = singleByte(LineFeed);
        s.RecDelimText = "x0Dx0A";
        s.RecEnd = RecordEnd::Yes;
    } else if (m_kind == DelimiterKind::Field) {
        s.FieldDelim = singleByte(LineFeed);
        s.FieldDelimText = "x0A";
        // The stored byte is the same 0x0A that the LineFeed button gives; the 2 in place of 1
        // keeps the two choices apart.
        s.FieldDelimOn = 2;
    } else if (m_kind == DelimiterKind::Text) {
        s.TextDelim = singleByte(LineFeed);
        s.TextDelimText = "x0A";
    }
}

// Runs at every change of the input, deletion included, which then stores an empty delimiter. A
// typed ";" is stored as it is both as delimiter and as display text, not as a hex code like those
// of the buttons. The CR/LF check is removed because the typed character replaces that choice.
void TDeliForm::DMemo1Change()
{
    // The typed character is the delimiter byte itself, in the program's character set.
    const std::string typed = toolkit::toAnsi(DMemo1->text().left(1));
    AppState& s = appState();
    if (m_kind == DelimiterKind::Record) {
        s.RecDelim.clear();
        toolkit::uncheck(CRLFBtn);
        // A typed character ends the record by itself, with no CR before it counted in.
        s.RecEnd = RecordEnd::No;
        s.RecDelim = typed;
        s.RecDelimText = typed;
    } else if (m_kind == DelimiterKind::Field) {
        s.FieldDelim.clear();
        toolkit::uncheck(CRLFBtn);
        s.FieldDelim = typed;
        s.FieldDelimText = typed;
        // Only an actual character sets the flag; emptying the input leaves it as it was.
        if (!s.FieldDelim.empty())
            s.FieldDelimOn = 1;
    } else if (m_kind == DelimiterKind::Text) {
        s.TextDelim.clear();
        toolkit::uncheck(CRLFBtn);
        s.TextDelim = typed;
        s.TextDelimText = typed;
    }
}

// There is nothing left to store, as every handler has already written to AppState. The hidden
// dialog stays registered in toolkit::windows() until the next one replaces it or it is destroyed.
void TDeliForm::OKBtnClick()
{
    hide();
}
