/*
 * Lets the person pick a copybook, a code page and an output form and stores the three in AppState
 * on O&K. FormActivate fills the dialog from AppState. From then on the chosen file lives in
 * m_book, while page and form live in their controls. The two copybook buttons change m_book and
 * have showBook redraw it. OKBtnClick alone writes to AppState, so a cancelled dialog has nothing
 * to undo.
 */
#include "layout/forms/tlayoutform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <array>
#include <exception>
#include <filesystem>

#include "layout/layoutchoice.h"
#include "platform/charsets.h"
#include "state/appstate.h"
#include "toolkit/dialogservice.h"
#include "toolkit/dispatch.h"
#include "toolkit/fonts.h"
#include "toolkit/radiomnemonics.h"
#include "toolkit/texts.h"

namespace {

constexpr int ClientWidth = 330;

const char* const BookFilter = "Copybooks|*.cpy;*.cbl;*.cob|Alle Dateien|*.*";

// The pages of the list: the name AppState keeps and what the list shows. The
// first, no name, is the page of the data file's own character set.
struct PageChoice {
    const char* name;
    const char* shown;
};
// The name goes into PageBox as item data: FormActivate finds the entry by it, OKBtnClick stores
// it and LoadLayout looks it up, so names must be unique and known there. The entry with the empty
// name must stay first, since FormActivate falls back to index 0.
constexpr std::array<PageChoice, 24> PageChoices{{
    {"", "wie die Datei (EBCDIC 037, ASCII, ANSI)"},
    {"037", "037 EBCDIC USA"},
    {"273", "273 EBCDIC Deutschland"},
    {"277", "277 EBCDIC Dänemark/Norwegen"},
    {"278", "278 EBCDIC Finnland/Schweden"},
    {"280", "280 EBCDIC Italien"},
    {"284", "284 EBCDIC Spanien"},
    {"285", "285 EBCDIC Großbritannien"},
    {"297", "297 EBCDIC Frankreich"},
    {"500", "500 EBCDIC International"},
    {"871", "871 EBCDIC Island"},
    {"1047", "1047 EBCDIC Latin-1"},
    {"1140", "1140 EBCDIC USA (Euro)"},
    {"1141", "1141 EBCDIC Deutschland (Euro)"},
    {"1142", "1142 EBCDIC Dänemark/Norwegen (Euro)"},
    {"1143", "1143 EBCDIC Finnland/Schweden (Euro)"},
    {"1144", "1144 EBCDIC Italien (Euro)"},
    {"1145", "1145 EBCDIC Spanien (Euro)"},
    {"1146", "1146 EBCDIC Großbritannien (Euro)"},
    {"1147", "1147 EBCDIC Frankreich (Euro)"},
    {"1148", "1148 EBCDIC International (Euro)"},
    {"1149", "1149 EBCDIC Island (Euro)"},
    {"ascii", "850 ASCII (DOS)"},
    {"ansi", "1252 ANSI (Windows)"},
}};

// Uses the numbers of AppState's CopybookOutput. A value other than 1 or 2 counts as text, as in
// OutputFormatOf.
const char* formName(std::int16_t output)
{
    return output == 1 ? "CSV" : output == 2 ? "JSON-Zeilen" : "Text";
}

// OptionText is kept in the ANSI page, so the text is converted on its way in.
void setOptionText(const std::string& utf8)
{
    appState().OptionText = platform::utf8ToAnsi(utf8);
}

} // namespace

TLayoutForm::TLayoutForm(QWidget* parent) : toolkit::Form(parent)
{
    setObjectName("LayoutForm");
    setWindowTitle("Satzbeschreibung");
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));
    // The width alone is fixed; the height is left to the layout.
    setFixedWidth(ClientWidth);

    auto* bookLabel = new QLabel("Copybook:", this);
    BookMemo = new QLineEdit(this);
    BookMemo->setObjectName("BookMemo");
    // The line just displays m_book. A path cannot be typed here, so a new one comes in through
    // BookBtnClick, which reads the file first.
    BookMemo->setReadOnly(true);
    BookMemo->setFocusPolicy(Qt::NoFocus);
    BookBtn = new QPushButton(QString::fromUtf8("&Datei…"), this);
    BookBtn->setObjectName("BookBtn");
    NoBookBtn = new QPushButton("&Entfernen", this);
    NoBookBtn->setObjectName("NoBookBtn");
    NoBookBtn->setToolTip("Keine Satzbeschreibung: die Konvertierung schreibt die Sätze wie bisher");

    auto* pageLabel = new QLabel("Code&page:", this);
    PageBox = new QComboBox(this);
    PageBox->setObjectName("PageBox");
    for (const PageChoice& page : PageChoices)
        PageBox->addItem(QString::fromUtf8(page.shown), QString::fromLatin1(page.name));
    pageLabel->setBuddy(PageBox);

    auto* formGroup = new QGroupBox("Ausgabe", this);
    formGroup->setObjectName("FormGroup");
    auto* formRow = new QHBoxLayout(formGroup);
    // The three buttons share formGroup as their parent, and that is what makes Qt treat them as
    // one exclusive set.
    TextBox = new QRadioButton("&Text", formGroup);
    TextBox->setObjectName("TextBox");
    CsvBox = new QRadioButton("&CSV", formGroup);
    CsvBox->setObjectName("CsvBox");
    JsonBox = new QRadioButton("&JSON-Zeilen", formGroup);
    JsonBox->setObjectName("JsonBox");
    for (QRadioButton* box : {TextBox, CsvBox, JsonBox})
        formRow->addWidget(box);
    TextBox->setChecked(true);

    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "O&K", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "&Abbruch", this);
    CancelBtn->setObjectName("CancelBtn");

    // Made without a parent; addLayout below hands it to the outer layout, which then owns it.
    auto* grid = new QGridLayout;
    grid->addWidget(bookLabel, 0, 0);
    grid->addWidget(BookMemo, 0, 1, 1, 2);
    grid->addWidget(BookBtn, 1, 1);
    grid->addWidget(NoBookBtn, 1, 2);
    grid->addWidget(pageLabel, 2, 0);
    grid->addWidget(PageBox, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(grid);
    layout->addWidget(formGroup);
    layout->addLayout(buttons);

    toolkit::onClick(BookBtn, [this] { BookBtnClick(); });
    toolkit::onClick(NoBookBtn, [this] { NoBookBtnClick(); });
    toolkit::onClick(OKBtn, [this] { OKBtnClick(); });
    toolkit::onClick(CancelBtn, [this] { reject(); });
    toolkit::installRadioMnemonics(this);
}

// Reloads m_book and the controls from AppState, so changes made earlier without O&K are dropped.
void TLayoutForm::FormActivate()
{
    const AppState& s = appState();
    m_book = s.CopybookFile;
    showBook();
    // findData gives -1 for a name that is not in the list. The data file's own page then takes
    // its place, and O&K would store the empty name.
    const int page = PageBox->findData(QString::fromStdString(s.CopybookCodePage));
    PageBox->setCurrentIndex(page < 0 ? 0 : page);
    (s.CopybookOutput == 1 ? CsvBox : s.CopybookOutput == 2 ? JsonBox : TextBox)->setChecked(true);
}

void TLayoutForm::showBook()
{
    BookMemo->setText(toolkit::fromFileName(m_book));
    NoBookBtn->setEnabled(!m_book.empty());
}

void TLayoutForm::BookBtnClick()
{
    const std::string chosen = toolkit::dialogs().openFileDialog("Satzbeschreibung", BookFilter, m_book);
    // An empty name means that no file was picked, and the present choice stays.
    if (chosen.empty())
        return;
    try {
        // Read now, so that the person learns at once what the copybook lacks.
        (void)layout::LoadLayout(chosen, "", appState().RecType);
        // Reached when LoadLayout did not throw; assigning any earlier would lose the old choice
        // on a failure. The empty page name above keeps the page picked in PageBox out of this
        // test.
        m_book = chosen;
    } catch (const std::exception& error) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox(error.what(), "ERROR", platform::MsgIcon::Stop);
    }
    showBook();
}

void TLayoutForm::NoBookBtnClick()
{
    // AppState still holds its copybook at this point; the removal takes effect with O&K.
    m_book.clear();
    showBook();
}

void TLayoutForm::OKBtnClick()
{
    AppState& s = appState();
    s.CopybookFile = m_book;
    s.CopybookCodePage = PageBox->currentData().toString().toStdString();
    // These codes must agree with FormActivate, formName and OutputFormatOf. With JsonBox checked,
    // 2 is stored, and the option text for a file kunden.cpy becomes "Satzbeschreibung kunden.cpy,
    // Ausgabe JSON-Zeilen!".
    s.CopybookOutput = static_cast<std::int16_t>(CsvBox->isChecked() ? 1 : JsonBox->isChecked() ? 2 : 0);
    // Page and output form are stored even without a copybook; just the message differs.
    if (m_book.empty())
        setOptionText("Keine Satzbeschreibung!");
    else
        setOptionText("Satzbeschreibung " + std::filesystem::path(m_book).filename().string() + ", Ausgabe " +
                      formName(s.CopybookOutput) + "!");
    accept();
}
