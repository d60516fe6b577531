/*
 * Runs the options dialog with scripted answers and compares the shared application state, the
 * boxes and the description text afterwards. A test queues the showing with its clicks, then the
 * questions and messages those clicks bring up in their order, and then shows the dialog. Showing
 * it resets most options unless a field delimiter has been chosen, so a second showing tells what
 * survives. The later tests use real keyboard focus to separate a person's return from the
 * delimiter dialog from a closing box or a window manager. The last ones go through the main
 * window and read its log.
 */
#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/forms/tmainform.h"
#include "dbase/dbasetable.h"
#include "delimiter/forms/tdeliform.h"
#include "options/forms/toptionform.h"
#include "options/inserttext.h"
#include "options/optionsfromstate.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "structure/forms/tstrucsform.h"
#include "support/captions.h"
#include "support/onscreen.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "support/tokens.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

// OptionText and InsText hold Windows-1252; the tests speak UTF-8.
std::string optionText()
{
    return platform::ansiToUtf8(appState().OptionText.view());
}

std::string insText()
{
    // The bytes come back unconverted up to the first zero, because their character set follows
    // RecType. A comparison therefore needs the stored bytes, not the UTF-8 text.
    return std::string(appState().InsText.data());
}

std::string ansi(const char* utf8)
{
    return platform::utf8ToAnsi(utf8);
}

// The dialog with a start directory for the code tables and a working directory.
class OptionFormTest : public ::testing::Test {
protected:
    // The old directory is noted before anything changes. The working directory becomes the
    // current one and differs from the start directory, so the tests can tell where a table was
    // read from and that the current directory is unchanged afterwards.
    void SetUp() override
    {
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        appState().StartDir = m_start.path();
        appState().WorkDir = m_work.path();
        platform::setCurrentDir(m_work.path());
    }
    void TearDown() override
    {
        // Announced dialogs that did not come are reported first. The current directory then
        // leaves the temporary one, which is removed when the members are destroyed after this
        // method.
        m_dialogs.verify();
        platform::setCurrentDir(m_oldDir);
        resetToStartValues(appState());
    }

    // Expects the dialog to be shown modally (its activation runs) and act to
    // click in it; the dialogs that come while it is up are added after this.
    ScriptedDialogs& willShow(std::function<void(TOptionForm&)> act = {})
    {
        // The returned script is what the tests chain their further expectations on. Those dialogs
        // come up inside act's clicks, so they must be queued before showNow and in the order in
        // which the handlers ask.
        return m_dialogs.expectModal("OptionForm", [act = std::move(act)](QDialog& form) {
            if (act)
                act(static_cast<TOptionForm&>(form));
        });
    }
    void showNow() { m_dialogs.showModal(m_form); }
    // For showings whose clicks bring up no other dialog. Without an act it just opens and closes
    // the dialog, which is enough to run the reset.
    void show(std::function<void(TOptionForm&)> act = {})
    {
        willShow(std::move(act));
        showNow();
    }

    // A variable file is open.
    static void openVariableFile(int recCount)
    {
        // The state alone stands for the open file, and no data file is needed: the option
        // handlers checked here look at the form, the open flag, the count and the length.
        AppState& s = appState();
        s.RecForm = RecordForm::Variable;
        s.DataOpen = 1;
        s.RecCount = recCount;
        s.RecLen = 81;
    }

    // The order matters at the end: the form goes first, then the script it talks to, and the
    // directories last. All of them are constructed before SetUp runs.
    TempDir m_start;
    TempDir m_work;
    std::string m_oldDir;
    ScriptedDialogs m_dialogs;
    TOptionForm m_form;
};

TEST_F(OptionFormTest, ControlsCaptionsAndStartState)
{
    EXPECT_EQ(m_form.windowTitle(), "Options");
    // The original's 421 pixels, and a row for "Satzbeschreibung…".
    EXPECT_EQ(m_form.size(), QSize(158, 453));
    struct Row {
        QAbstractButton* box;
        const char* name;
        const char* caption;
        bool checked;
    };
    // The start state: "Keine Option" and the box for deleted records are on, the rest off. The
    // captions are compared with their ampersands, so a moved mnemonic shows up here as well.
    const Row rows[] = {
        {m_form.NoBox, "NoBox", "&Keine Option", true},
        {m_form.AvBox, "AvBox", "&Querschnitt Datei", false},
        {m_form.PartBox, "PartBox", "&Teil   der    Datei", false},
        {m_form.SplitBox, "SplitBox", "&Aufteilung   Datei", false},
        {m_form.DelBox, "DelBox", "&Gel_Sätze (DBF)", true},
        {m_form.InsPrefiBox, "InsPrefiBox", "Einfügen_Präfi&x", false},
        {m_form.InsSuffiBox, "InsSuffiBox", "Einfgügen_&Suffix", false},
        {m_form.RuNoBox, "RuNoBox", "Anhängen_Lauf&No", false},
        {m_form.HexBox, "HexBox", "&Hex_Log [x00-x1F]", false},
        {m_form.FixBox, "FixBox", "Erzeuge &Fixe Satzlg", false},
        {m_form.LogBox, "LogBox", "Fehler_Lo&g", false},
        {m_form.TRBox, "TRBox", "&Trans_Read", false},
        {m_form.LayoutBtn, "LayoutBtn", "Satz&beschreibung…", false},
        {m_form.OptOKBtn, "OptOKBtn", "O&K", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The object name must lead to the same widget as the member, since the tests look up
        // controls by name in other dialogs. The assertion stops before a row that does not match
        // is used.
        ASSERT_EQ(m_form.findChild<QAbstractButton*>(row.name), row.box);
        EXPECT_EQ(row.box->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(row.box->isChecked(), row.checked);
    }
    EXPECT_EQ(m_form.HexBox->toolTip(), "Check your file on wrong HexCodes...");
    EXPECT_EQ(cutCaptions(m_form), std::vector<std::string>{});
    // The five radio buttons share one parent, so checking one unchecks the others.
    for (QRadioButton* radio : {m_form.AvBox, m_form.PartBox, m_form.SplitBox, m_form.FixBox})
        EXPECT_EQ(radio->parentWidget(), m_form.NoBox->parentWidget());
}

TEST_F(OptionFormTest, EachShowingResetsTheOptionsUnlessAFieldDelimiterWasChosen)
{
    // Splitting asks twice, first whether and then how many records per file, so both answers have
    // to be queued behind the showing.
    willShow([](TOptionForm& f) { f.SplitBox->click(); })
        .expectMessageDialog("Aufteilen DATFile?", MsgDlgType::Information, MsgResult::Yes)
        .expectInputBox("InputBox", "Wieviel Sätze pro Datei?:", "100");
    showNow();
    EXPECT_EQ(appState().SplitCount, 100);
    EXPECT_EQ(optionText(), "Split_Datei mit 100 Sätze per Datei!");

    // A plain second showing, with no field delimiter chosen, takes the split back and returns to
    // "Keine Option".
    show();
    EXPECT_EQ(appState().SplitCount, 0);
    EXPECT_TRUE(m_form.NoBox->isChecked());
    EXPECT_FALSE(m_form.SplitBox->isChecked());
    // The reset writes "NO" in capitals, while a handler that refuses or switches off writes "No"
    // or "No!". The spelling thus tells which of them wrote last.
    EXPECT_EQ(optionText(), "NO");

    // A field delimiter chosen in the delimiter dialog keeps every choice.
    openVariableFile(10);
    // The order of the clicks counts. The Yes to the question about fields creates the delimiter
    // dialog within the click on FixBox, so its button can be looked up in the next statement, and
    // that button turns the delimiter on.
    willShow([](TOptionForm& f) {
        f.SplitBox->click();
        f.FixBox->click();
        toolkit::windows().DeliForm->findChild<QRadioButton*>("O9Btn")->click();
    })
        .expectMessageDialog("Aufteilen DATFile?", MsgDlgType::Information, MsgResult::Yes)
        .expectInputBox("InputBox", "Wieviel Sätze pro Datei?:", "100")
        .expectMessageDialog("Feldbegrenzer vorhanden?", MsgDlgType::Information, MsgResult::Yes);
    showNow();
    // With the delimiter chosen this showing resets nothing: the split of 100 and the fixed
    // records both stay, and the text is still that of the last box clicked.
    show();
    EXPECT_EQ(appState().SplitCount, 100);
    EXPECT_EQ(appState().MakeFix, 1);
    EXPECT_TRUE(m_form.FixBox->isChecked());
    EXPECT_EQ(optionText(), "Mache Fix");
}

TEST_F(OptionFormTest, TheResetLeavesTheTextOfTheLastBoxItChanges)
{
    struct Case {
        const char* title;
        std::function<void(TOptionForm&)> before;  // with its handlers quiet
        const char* optionText;
    };
    // The reset changes boxes whose handlers write their own text. With nothing to change "NO"
    // stays; with DelBox off, turning it on writes its text over that; with RuNoBox on too, that
    // box is changed after DelBox and its "= No !" is what remains.
    const Case cases[] = {
        {"nothing changed", [](TOptionForm&) {}, "NO"},
        {"deleted records excluded", [](TOptionForm& f) { f.DelBox->setChecked(false); },
         "Einschliessen gelöschter Sätze! (dBase)"},
        {"running number and deleted records", [](TOptionForm& f) {
             f.DelBox->setChecked(false);
             f.RuNoBox->setChecked(true);
         }, "= No !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // With signals blocked, setting a box changes the box but does not run its handler, so the
        // state and the text are not touched before the showing.
        for (QObject* box : m_form.OptGroup->children())
            box->blockSignals(true);
        c.before(m_form);
        for (QObject* box : m_form.OptGroup->children())
            box->blockSignals(false);
        // Both values are set to the opposite of what the reset leaves. In the first case no box
        // changes, so the handlers cannot be what puts them right.
        appState().KeepDeleted = 0;
        appState().RunNoOn = 1;
        show();
        EXPECT_EQ(optionText(), c.optionText);
        EXPECT_EQ(appState().KeepDeleted, 1);
        EXPECT_EQ(appState().RunNoOn, 0);
        EXPECT_TRUE(m_form.DelBox->isChecked());
    }
}

TEST_F(OptionFormTest, TheResetClearsAnInsertedTextAndKeepsTranslateOnRead)
{
    // TRBox reads this table when it is clicked, so the file must exist before the dialog is
    // shown.
    m_start.write("tranread.con", std::string(256, 'x'));
    appState().RecLen = 10;
    willShow([](TOptionForm& f) {
        f.InsPrefiBox->click();
        f.TRBox->click();
    })
        .expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", "P-")
        .expectMessageDialog("Position: 1 bis 2", MsgDlgType::Information);
    showNow();
    EXPECT_EQ(insText(), "P-");
    EXPECT_EQ(appState().InsOn, 1);

    show();
    EXPECT_EQ(insText(), "");
    EXPECT_EQ(appState().InsOn, 0);
    EXPECT_FALSE(m_form.InsPrefiBox->isChecked());
    // Translation on read is the exception to the reset: its box, flag and table name outlive a
    // showing that clears the inserted text.
    EXPECT_TRUE(m_form.TRBox->isChecked());
    EXPECT_EQ(appState().TransRead, 1);
    EXPECT_EQ(appState().TransName, Translation::TranRead);
}

TEST_F(OptionFormTest, SuffixOverPrefixAndWhereTheTextGoes)
{
    AppState& s = appState();
    s.RecLen = 100;
    s.RecEnd = RecordEnd::Yes;
    // The second click replaces the first text without a question about it. The prefix of 2
    // characters goes to 1 to 2. The suffix of 4 starts at 100 - 1 = 99, before the record end,
    // and reaches 99 + 4 - 1 = 102.
    willShow([](TOptionForm& f) {
        f.InsPrefiBox->click();
        f.InsSuffiBox->click();
    })
        .expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", "P-")
        .expectMessageDialog("Position: 1 bis 2", MsgDlgType::Information)
        .expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", "ABCD")
        .expectMessageDialog("Position: 99 bis 102", MsgDlgType::Information);
    showNow();
    EXPECT_FALSE(m_form.InsPrefiBox->isChecked());
    EXPECT_TRUE(m_form.InsSuffiBox->isChecked());
    EXPECT_EQ(s.InsOn, 1);
    EXPECT_EQ(s.InsMode, InsertMode::Suffix);
    EXPECT_EQ(insText(), "ABCD");
    EXPECT_EQ(s.InsPos, 4);
    EXPECT_EQ(optionText(), "Einfügen Suffix!: ABCD");
    // Prefix and suffix sound the same pair of beeps, so the pair appears twice, in the order of
    // the dialogs.
    EXPECT_EQ(m_dialogs.beeps, (std::vector<int>{4, 0x30, 4, 0x30}));
}

TEST_F(OptionFormTest, PositionTexts)
{
    // With a record end of its own the text begins one place earlier than without: 99 instead of
    // 100 for a length of 100. A prefix begins at 1 whatever the record length.
    EXPECT_EQ(InsertPositionText(InsertMode::Suffix, RecordEnd::Yes, 100, 4), "Position: 99 bis 102");
    EXPECT_EQ(InsertPositionText(InsertMode::Suffix, RecordEnd::No, 100, 4), "Position: 100 bis 104");
    EXPECT_EQ(InsertPositionText(InsertMode::Prefix, RecordEnd::Yes, 100, 4), "Position: 1 bis 4");
    EXPECT_EQ(InsertPositionText(InsertMode::None, RecordEnd::Yes, 100, 4), "");
}

TEST_F(OptionFormTest, ATextTooLongForTheRecordBuffersIsRefused)
{
    AppState& s = appState();
    s.RecLen = 2000;
    s.RecEnd = RecordEnd::No;
    // 2000 + 7 + 3 fills the 2010 bytes exactly; one more does not fit.
    willShow([](TOptionForm& f) { f.InsSuffiBox->click(); })
        .expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", "1234567")
        .expectMessageDialog("Position: 2000 bis 2007", MsgDlgType::Information);
    showNow();
    EXPECT_EQ(insText(), "1234567");

    // 2000 + 8 + 3 is 2011, one byte over the limit. The position message does not come in this
    // case; the error takes its place.
    willShow([](TOptionForm& f) { f.InsPrefiBox->click(); })
        .expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", "12345678")
        .expectMessageBox("Einfügetext zu lang! Satzlänge 2000 + Text 8 + 3 > 2010 Bytes.", "ERROR");
    showNow();
    // A refusal leaves nothing half set: switch, mode, text and length are all back, and neither
    // box stays checked.
    EXPECT_EQ(s.InsOn, 0);
    EXPECT_EQ(s.InsMode, InsertMode::None);
    EXPECT_EQ(insText(), "");
    EXPECT_EQ(s.InsPos, 0);
    EXPECT_FALSE(m_form.InsPrefiBox->isChecked());
    EXPECT_FALSE(m_form.InsSuffiBox->isChecked());
    EXPECT_EQ(optionText(), "No");
}

TEST_F(OptionFormTest, TheTextGoesIntoTheFilesCharacterSet)
{
    // The table turns any byte into 0x5A, so the EBCDIC case shows both characters going through
    // it, while the other two cases show it is not applied to them.
    m_start.write("anstoebc.con", std::string(256, '\x5A'));
    struct Case {
        const char* recType;
        const char* typed;
        std::string stored;
    };
    // "Äx" is three bytes in UTF-8 but two in each of the file's sets. That is why the message
    // says 1 to 2 in all three cases: the converted text is measured, not the typed one.
    const Case cases[] = {
        {"ANSI", "Äx", ansi("Äx")},
        {"ASCII", "Äx", "\x8E" "x"},
        {"EBCDIC", "Äx", "\x5A\x5A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recType);
        appState().RecType = token<CharacterSet>(c.recType);
        appState().RecLen = 10;
        willShow([](TOptionForm& f) { f.InsPrefiBox->click(); })
            .expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", c.typed)
            .expectMessageDialog("Position: 1 bis 2", MsgDlgType::Information);
        showNow();
        EXPECT_EQ(insText(), c.stored);
        // The description shows what was typed, not the stored bytes, which in the EBCDIC case
        // would be unreadable.
        EXPECT_EQ(optionText(), std::string("Einfügen Präfix!: ") + c.typed);
        // The table is used for this one conversion and not left marked as loaded. Reading it from
        // the start directory must not move the current directory either.
        EXPECT_EQ(appState().TableLoaded, 0);
        EXPECT_EQ(platform::currentDir(), m_work.path());
    }
}

TEST_F(OptionFormTest, ALongPrefixTextIsCutInTheDescription)
{
    appState().RecLen = 10;
    const std::string typed(100, 'a');
    willShow([](TOptionForm& f) { f.InsPrefiBox->click(); })
        .expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", typed)
        .expectMessageDialog("Position: 1 bis 100", MsgDlgType::Information);
    showNow();
    EXPECT_EQ(insText(), typed);
    // The description holds 70 characters. The words before the text take 18 of them in the
    // one-byte set, so 52 of the 100 letters fit, while InsText keeps the full text.
    EXPECT_EQ(optionText(), "Einfügen Präfix!: " + std::string(70 - 18, 'a'));
}

TEST_F(OptionFormTest, TranslateOnReadLoadsItsTableFromTheStartDirectory)
{
    std::string table(256, '\0');
    // A mirrored table, with 255 at entry 0 and 0 at entry 255, shows at both ends that the bytes
    // were read and kept in order.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<char>(255 - i);
    m_start.write("tranread.con", table);
    show([](TOptionForm& f) { f.TRBox->click(); });
    AppState& s = appState();
    EXPECT_EQ(s.TransName, Translation::TranRead);
    EXPECT_EQ(s.TransRead, 1);
    EXPECT_EQ(s.TranReadTable[0], 255);
    EXPECT_EQ(s.TranReadTable[255], 0);
    EXPECT_EQ(optionText(), "Übersetzen während Lesen_Datei!");
    EXPECT_EQ(platform::currentDir(), m_work.path());

    // The showing leaves TRBox checked, so the same click now switches it off. The flag, the
    // loaded mark and the table name all have to go back.
    show([](TOptionForm& f) { f.TRBox->click(); });
    EXPECT_EQ(s.TransRead, 0);
    EXPECT_EQ(s.TableLoaded, 0);
    EXPECT_EQ(s.TransName, Translation::None);
    EXPECT_EQ(optionText(), "No");
}

TEST_F(OptionFormTest, TranslateOnReadSwitchedOffByTheRunIsShownOff)
{
    m_start.write("tranread.con", std::string(256, 'x'));
    show([](TOptionForm& f) { f.TRBox->click(); });
    appState().TransRead = 0;  // what the run dialog does for a fixed file
    // A chosen field delimiter suppresses the reset, so what remains to be seen is the box
    // following the state.
    appState().FieldDelimOn = 1;
    show();
    EXPECT_FALSE(m_form.TRBox->isChecked());
    // The text is still the one from switching on: bringing the box into line with the state must
    // not run the handler, which would write "No".
    EXPECT_EQ(optionText(), "Übersetzen während Lesen_Datei!");
}

TEST_F(OptionFormTest, TranslateOnReadWithoutItsTableSaysSo)
{
    // No table was written to the start directory, so the click ends in the message and the box
    // goes back to unchecked.
    willShow([](TOptionForm& f) { f.TRBox->click(); })
        .expectMessageBox("Conversion_Table nicht gefunden! ", "ERROR");
    showNow();
    AppState& s = appState();
    EXPECT_FALSE(m_form.TRBox->isChecked());
    EXPECT_EQ(s.TransName, Translation::None);
    EXPECT_EQ(s.TransRead, 0);
    EXPECT_EQ(optionText(), "No");
    EXPECT_EQ(platform::currentDir(), m_work.path());
}

TEST_F(OptionFormTest, CrossSectionAnswers)
{
    AppState& s = appState();
    openVariableFile(10);
    struct Case {
        const char* answer;
        const char* refusal;  // null: none
        int avOn;
        const char* optionText;
    };
    // The file has 10 records: 3 is taken, 11 is more than there are and -2 is negative. The
    // answer 0 is no error but switches the option off without a message.
    const Case cases[] = {
        {"3", nullptr, 1, "Querschnitt_of_File; schreibe 3 Sätze!"},
        {"0", nullptr, 0, "No"},
        {"11", "Querschnitt_Zahl > Satzanzahl!", 0, "No"},
        {"-2", "Querschnitt_Zahl < 0!", 0, "No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        willShow([](TOptionForm& f) { f.AvBox->click(); })
            .expectMessageDialog("Erzeuge Querschnitt der Datei?", MsgDlgType::Information, MsgResult::Yes)
            .expectInputBox("InputBox", "Wieviel Sätze? :", c.answer);
        // The refusal comes after the number is entered, so it is queued last. Where it is null,
        // none is queued.
        if (c.refusal)
            m_dialogs.expectMessageBox(c.refusal, "ERROR");
        showNow();
        EXPECT_EQ(s.AvOn, c.avOn);
        EXPECT_EQ(m_form.AvBox->isChecked(), c.avOn == 1);
        EXPECT_EQ(m_form.NoBox->isChecked(), c.avOn == 0);
        EXPECT_EQ(optionText(), c.optionText);
    }

    // A dBase table counts its own records.
    s.DataOpen = 0;
    s.DbfOpen = 1;
    s.DbfTable = std::make_shared<dbase::Table>();
    // RecCount still says 10 from the variable file, so an answer of 3 is refused just because the
    // table's own count of 2 is used.
    s.DbfTable->RecordCount = 2;
    willShow([](TOptionForm& f) { f.AvBox->click(); })
        .expectMessageDialog("Erzeuge Querschnitt der Datei?", MsgDlgType::Information, MsgResult::Yes)
        .expectInputBox("InputBox", "Wieviel Sätze? :", "3")
        .expectMessageBox("Querschnitt_Zahl > Satzanzahl!", "ERROR");
    showNow();
    EXPECT_EQ(s.AvOn, 0);
}

TEST_F(OptionFormTest, AnAnswerThatIsNoNumberEndsTheHandler)
{
    willShow([](TOptionForm& f) { f.AvBox->click(); })
        .expectMessageDialog("Erzeuge Querschnitt der Datei?", MsgDlgType::Information, MsgResult::Yes)
        .expectInputBox("InputBox", "Wieviel Sätze? :", "drei")
        .expectMessageDialog("'drei' ist kein gültiger Integerwert", MsgDlgType::Error);
    showNow();
    // The answer is read after the option is switched on, so the failed conversion leaves the flag
    // at 1 and the count at 0.
    EXPECT_EQ(appState().AvOn, 1);
    EXPECT_EQ(appState().AvCount, 0);
}

TEST_F(OptionFormTest, PartOfTheFileChecksBothEnds)
{
    AppState& s = appState();
    openVariableFile(2);
    // Both checks run, one not stopping the other: 5 is greater than the stop at 3, and it is also
    // beyond the 2 records. Two messages therefore come for one pair of answers.
    willShow([](TOptionForm& f) { f.PartBox->click(); })
        .expectMessageDialog("Erzeuge Teil vom File?", MsgDlgType::Information, MsgResult::Yes)
        .expectInputBox("InputBox", "Start bei Satz_No.:", "5")
        .expectInputBox("InputBox", "Stop  bei Satz_No.:", "3")
        .expectMessageBox("Start_Satz > Stop_Satz!", "ERROR")
        .expectMessageBox("Start_Satz oder Stop_Satz > SatzZahl!", "ERROR");
    showNow();
    EXPECT_EQ(s.PartOn, 0);
    EXPECT_TRUE(m_form.NoBox->isChecked());
    EXPECT_EQ(optionText(), "No");

    // Start and stop may be the same, and both may be the last record: this part is record 2
    // alone.
    willShow([](TOptionForm& f) { f.PartBox->click(); })
        .expectMessageDialog("Erzeuge Teil vom File?", MsgDlgType::Information, MsgResult::Yes)
        .expectInputBox("InputBox", "Start bei Satz_No.:", "2")
        .expectInputBox("InputBox", "Stop  bei Satz_No.:", "2");
    showNow();
    EXPECT_EQ(s.PartOn, 1);
    EXPECT_EQ(s.PartStart, 2);
    EXPECT_EQ(s.PartStop, 2);
    EXPECT_EQ(optionText(), "Teil_vom_File; Schreibe von 2 bis 2!");
}

// A part from record 0 stands (the passes take it as record 1); a negative
// start is refused.
TEST_F(OptionFormTest, PartOfTheFileFromRecordZeroStandsANegativeStartDoesNot)
{
    AppState& s = appState();
    openVariableFile(10);
    struct Case {
        const char* start;
        const char* stop;
        std::vector<const char*> refusals;
    };
    // With 10 records, 1 to 10 is the whole file and 11 is one too far. The pair -1 and -1 is in
    // order and not beyond the end, so the sign alone refuses it, with one message.
    const Case cases[] = {
        {"0", "2", {}},
        {"-1", "-1", {"Start_Satz < 0!"}},
        {"0", "11", {"Start_Satz oder Stop_Satz > SatzZahl!"}},
        {"1", "10", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.stop);
        willShow([](TOptionForm& f) { f.PartBox->click(); })
            .expectMessageDialog("Erzeuge Teil vom File?", MsgDlgType::Information, MsgResult::Yes)
            .expectInputBox("InputBox", "Start bei Satz_No.:", c.start)
            .expectInputBox("InputBox", "Stop  bei Satz_No.:", c.stop);
        for (const char* refusal : c.refusals)
            m_dialogs.expectMessageBox(refusal, "ERROR");
        showNow();
        EXPECT_EQ(s.PartOn, c.refusals.empty() ? 1 : 0);
        EXPECT_EQ(m_form.NoBox->isChecked(), !c.refusals.empty());
    }
}

// Every record gets a number of its own in the 7 digits, or the start is refused.
TEST_F(OptionFormTest, ARunningNumberStartThatCannotNumberEveryRecordIsRefused)
{
    AppState& s = appState();
    struct Case {
        int records;
        const char* start;
        const char* refusal;  // null: accepted
    };
    // The last number is start + records - 1. Ten records from 9999990 end at 9999999, the largest
    // with 7 digits; from 9999991 they would end at 10000000. The largest 32-bit value must be
    // refused as well, not wrap round to a negative sum. With no records the start itself has to
    // fit.
    const Case cases[] = {
        {10, "9999990", nullptr},
        {10, "9999991", "Startnummer zu groß!"},
        {10, "2147483647", "Startnummer zu groß!"},
        {10, "-4", "Startnummer < 0!"},
        {0, "9999999", nullptr},
        {0, "10000000", "Startnummer zu groß!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        openVariableFile(c.records);
        willShow([](TOptionForm& f) { f.RuNoBox->click(); })
            .expectMessageDialog("Start LaufNummer bei 1?", MsgDlgType::Information, MsgResult::No)
            .expectInputBox("InputBox", "Start bei SatzNo.:", c.start);
        if (c.refusal)
            m_dialogs.expectMessageBox(c.refusal, "ERROR");
        showNow();
        EXPECT_EQ(s.RunNoOn, c.refusal ? 0 : 1);
        EXPECT_EQ(m_form.RuNoBox->isChecked(), c.refusal == nullptr);
        if (c.refusal) {
            // A refused start is replaced by 1, so a later run cannot pick up the bad number.
            EXPECT_EQ(s.RunNoStart, 1);
            EXPECT_EQ(optionText(), "= No !");
        }
    }

    // A dBase table is numbered from 1 whatever the start: its own count decides.
    s.DataOpen = 0;
    s.DbfOpen = 1;
    s.DbfTable = std::make_shared<dbase::Table>();
    // Ten million records from 1 end at 10000000, one digit too many. RecCount is 0 after the last
    // case, so the refusal can come from the table's count alone.
    s.DbfTable->RecordCount = 10'000'000;
    willShow([](TOptionForm& f) { f.RuNoBox->click(); })
        .expectMessageDialog("Start LaufNummer bei 1?", MsgDlgType::Information, MsgResult::Yes)
        .expectMessageBox("Startnummer zu groß!", "ERROR");
    showNow();
    EXPECT_EQ(s.RunNoOn, 0);
}

TEST_F(OptionFormTest, FixedRecordsOnlyFromAVariableFile)
{
    AppState& s = appState();
    // With nothing open the handler stops at its first check. Once a dBase table is open it gives
    // another message, since such records have one length already.
    willShow([](TOptionForm& f) { f.FixBox->click(); })
        .expectMessageDialog("Zuerst Datei mit var. Satzlänge öffnen!", MsgDlgType::Error);
    showNow();
    EXPECT_EQ(s.MakeFix, 0);
    EXPECT_TRUE(m_form.NoBox->isChecked());
    EXPECT_EQ(optionText(), "No!");

    s.DbfOpen = 1;
    willShow([](TOptionForm& f) { f.FixBox->click(); })
        .expectMessageBox("dbase-files sind fix!", "Error");
    showNow();
    EXPECT_EQ(s.MakeFix, 0);
    s.DbfOpen = 0;

    // Without fields the records are made fixed, and OK starts no structure scan.
    openVariableFile(10);
    // A delimiter left from before is set here, so that answering No has to clear it.
    s.FieldDelim = ";";
    willShow([](TOptionForm& f) {
        f.FixBox->click();
        f.OptOKBtn->click();
    })
        .expectMessageDialog("Feldbegrenzer vorhanden?", MsgDlgType::Information, MsgResult::No);
    showNow();
    EXPECT_EQ(s.MakeFix, 1);
    EXPECT_TRUE(s.FieldDelim.empty());
    // Neither dialog has been created. The window pointers are shared between tests, which is why
    // the tests that open the structure form delete it again.
    EXPECT_TRUE(toolkit::windows().DeliForm.isNull());
    EXPECT_TRUE(toolkit::windows().StrucSForm.isNull());
}

TEST_F(OptionFormTest, FixedRecordsWithFieldsAskForTheFieldDelimiter)
{
    AppState& s = appState();
    openVariableFile(10);
    willShow([](TOptionForm& f) { f.FixBox->click(); })
        .expectMessageDialog("Feldbegrenzer vorhanden?", MsgDlgType::Information, MsgResult::Yes);
    showNow();
    // The dialog must exist before the next line uses it. As a child of the options form it is
    // destroyed along with that form.
    ASSERT_NE(toolkit::windows().DeliForm, nullptr);
    EXPECT_EQ(toolkit::windows().DeliForm->parentWidget(), &m_form);
    EXPECT_EQ(s.DelimKind, DelimiterKind::Field);
    EXPECT_EQ(s.DelimPrompt, "Wählen Sie hier den Feldbegrenzer:");
    EXPECT_EQ(s.RecForm, RecordForm::Variable);
    // Asking for a delimiter does not count as having one. The flag stays 0 until a button is
    // chosen, and so the next showing resets.
    EXPECT_EQ(s.FieldDelimOn, 0);

    // Back in the options dialog without a choice: everything is reset.
    show();
    EXPECT_EQ(s.MakeFix, 0);
    EXPECT_TRUE(m_form.NoBox->isChecked());
}

// OK without fields to fit starts no scan: see FixedRecordsOnlyFromAVariableFile.
TEST_F(OptionFormTest, OkStartsTheStructureScanForFieldsToFit)
{
    openVariableFile(10);
    // The three clicks need this order: FixBox creates the delimiter dialog, its button sets the
    // delimiter, and OK then finds both fixed records and fields to measure.
    willShow([](TOptionForm& f) {
        f.FixBox->click();
        toolkit::windows().DeliForm->findChild<QRadioButton*>("O9Btn")->click();
        f.OptOKBtn->click();
    })
        .expectMessageDialog("Feldbegrenzer vorhanden?", MsgDlgType::Information, MsgResult::Yes);
    showNow();
    ASSERT_NE(toolkit::windows().StrucSForm, nullptr);
    EXPECT_TRUE(toolkit::windows().StrucSForm->isVisible());
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_dialogs.beeps.back(), 0);
    // The scan's form is not a member of this fixture, so it is deleted here. The shared pointer
    // is null again after that, as other tests need it.
    delete toolkit::windows().StrucSForm;
}

TEST_F(OptionFormTest, ErrorLogOnlyForAVariableFile)
{
    AppState& s = appState();
    willShow([](TOptionForm& f) { f.LogBox->click(); })
        .expectMessageBox("Zuerst Datei mit var. Satzlänge öffnen!!", "Error");
    showNow();
    EXPECT_FALSE(m_form.LogBox->isChecked());
    EXPECT_EQ(s.ErrLogOn, 0);
    // The capitals of the reset are still there: the refusal unchecks the box and leaves the text
    // alone.
    EXPECT_EQ(optionText(), "NO");

    openVariableFile(10);
    show([](TOptionForm& f) { f.LogBox->click(); });
    EXPECT_EQ(s.ErrLogOn, 1);
    EXPECT_EQ(optionText(), "Error.Log während Dateiprüfung!");
}

TEST_F(OptionFormTest, RunningNumberHexLogAndDeletedRecords)
{
    AppState& s = appState();
    willShow([](TOptionForm& f) { f.RuNoBox->click(); })
        .expectMessageDialog("Start LaufNummer bei 1?", MsgDlgType::Information, MsgResult::No)
        .expectInputBox("InputBox", "Start bei SatzNo.:", "4711");
    showNow();
    EXPECT_EQ(s.RunNoOn, 1);
    EXPECT_EQ(s.RunNoStart, 4711);
    EXPECT_EQ(optionText(), "Anhängen_LaufNo/ Start bei 4711!");

    // The new showing has cleared the running number. Both clicks take effect, but the text is
    // that of the second one. DelBox starts checked, so a click on it switches KeepDeleted to 0.
    show([](TOptionForm& f) {
        f.HexBox->click();
        f.DelBox->click();
    });
    EXPECT_EQ(s.HexLogOn, 1);
    EXPECT_EQ(s.KeepDeleted, 0);
    EXPECT_EQ(optionText(), "Ausschließen gel. Sätze! (dBase)");
    EXPECT_EQ(s.RunNoStart, 4711);  // the reset leaves the start number alone
}

// Gives window the keyboard and waits until it has it.
bool focus(QWidget& window)
{
    // Activation is a request to the window system and takes effect later, so the function waits
    // for the focus window to change. The window must have been shown, or it has no handle to
    // compare with.
    window.activateWindow();
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); });
}

// The reset runs when the dialog gets the keyboard back from the delimiter
// dialog, not when a question box of its own closes.
TEST_F(OptionFormTest, ActivationAfterAModalBoxKeepsTheChoices)
{
    AppState& s = appState();
    // The value is put in by hand, to be seen vanishing at the first activation. The 7 set after
    // that is the one the modal box must leave alone.
    s.SplitCount = 5;
    m_form.show();
    ASSERT_TRUE(focus(m_form));
    EXPECT_EQ(s.SplitCount, 0);
    s.SplitCount = 7;

    // The two dialogs differ in being modal. Coming back from this one keeps the 7, coming back
    // from the one without it below resets to 0.
    QDialog box(&m_form);
    box.setModal(true);
    box.show();
    ASSERT_TRUE(focus(box));
    box.hide();
    ASSERT_TRUE(focus(m_form));
    EXPECT_EQ(s.SplitCount, 7);

    QDialog delimiters(&m_form);
    delimiters.show();
    ASSERT_TRUE(focus(delimiters));
    ASSERT_TRUE(focus(m_form));
    EXPECT_EQ(s.SplitCount, 0);
    m_form.hide();
}

// Chooses "Erzeuge &Fixe Satzlg" on screen and answers Ja to
// "Feldbegrenzer vorhanden?"; then a window manager hands the keyboard back to
// the options dialog, the owner of the box that just closed. Returns the
// delimiter dialog, which must have the keyboard again, nothing reset.
QWidget* chooseFieldsUnderAWindowManager(TOptionForm& form)
{
    {
        // The answerer has to exist before the click, which does not return until the question is
        // answered. The block ends its life before the focus changes that follow.
        BoxAnswerer yes(QMessageBox::Yes);
        form.FixBox->click();
        EXPECT_EQ(yes.answered(), 1);
    }
    QWidget* delimiters = toolkit::windows().DeliForm;
    if (!delimiters)
        return nullptr;
    EXPECT_TRUE(becomesActive(*delimiters));
    // The delimiter dialog is active already, so waiting for that alone would succeed at once.
    // This flag makes the wait include the moment when the options dialog had the keyboard.
    bool handedBack = false;
    // Connected before the activation, so that even a short stay of the focus in the options
    // dialog is noticed.
    const auto watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow* now) {
        handedBack = handedBack || now == form.windowHandle();
    });
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return handedBack && QApplication::activeWindow() == delimiters; }, 2000));
    // The handler refers to local variables of this function and must not outlive it.
    QObject::disconnect(watch);
    return delimiters;
}

TEST_F(OptionFormTest, TheDelimiterDialogKeepsTheKeyboardAWindowManagerHandsBack)
{
    AppState& s = appState();
    openVariableFile(10);
    OnScreen screen(m_dialogs);
    m_form.show();
    ASSERT_TRUE(giveKeyboard(m_form));
    QWidget* delimiters = chooseFieldsUnderAWindowManager(m_form);
    ASSERT_NE(delimiters, nullptr);
    // The options dialog had the keyboard for a moment, yet that did not count as a return: the
    // choice and its box are as before.
    EXPECT_EQ(s.MakeFix, 1);
    EXPECT_TRUE(m_form.FixBox->isChecked());

    // TAB, then OK: back in the options dialog every choice stays, and its OK
    // starts the structure scan.
    QTest::mouseClick(delimiters->findChild<QRadioButton*>("O9Btn"), Qt::LeftButton);
    QTest::mouseClick(delimiters->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
    ASSERT_TRUE(becomesActive(m_form));
    EXPECT_EQ(s.FieldDelimOn, 1);
    EXPECT_EQ(s.MakeFix, 1);
    EXPECT_TRUE(m_form.FixBox->isChecked());
    m_form.OptOKBtn->click();
    ASSERT_NE(toolkit::windows().StrucSForm, nullptr);
    delete toolkit::windows().StrucSForm;
}

// Without a field delimiter chosen, the person's way back to the options
// dialog resets it, whichever way it is.
TEST_F(OptionFormTest, ComingBackFromTheDelimiterDialogWithoutAChoiceResets)
{
    AppState& s = appState();
    openVariableFile(10);
    OnScreen screen(m_dialogs);
    // One way closes the delimiter dialog with its OK and no choice made, the other leaves it open
    // and goes to the options dialog directly.
    const std::function<void(QWidget&)> waysBack[] = {
        [](QWidget& delimiters) { QTest::mouseClick(delimiters.findChild<QPushButton*>("OKBtn"), Qt::LeftButton); },
        [this](QWidget& delimiters) {
            // Without this click the activation below would look like the window manager's, and
            // the delimiter dialog would take the keyboard back.
            QTest::mouseClick(&delimiters, Qt::LeftButton);  // the person has been there
            m_form.activateWindow();                         // and clicks the options dialog
        },
    };
    OtherProgram elsewhere;  // where the keyboard is between the two tries
    elsewhere.show();
    for (const auto& back : waysBack) {
        // The keyboard goes elsewhere first, so that the options dialog is activated anew in both
        // rounds and starts them with its reset.
        ASSERT_TRUE(giveKeyboard(elsewhere));
        m_form.show();
        ASSERT_TRUE(giveKeyboard(m_form));
        QWidget* delimiters = chooseFieldsUnderAWindowManager(m_form);
        ASSERT_NE(delimiters, nullptr);
        ASSERT_EQ(s.MakeFix, 1);
        back(*delimiters);
        ASSERT_TRUE(becomesActive(m_form));
        EXPECT_EQ(s.MakeFix, 0);
        EXPECT_TRUE(m_form.NoBox->isChecked());
        EXPECT_FALSE(m_form.FixBox->isChecked());
        // Both dialogs are hidden, so the second way starts with neither on the screen.
        m_form.hide();
        delimiters->hide();
    }
}

// The main window with the options dialog, as start-up creates them.
class OptionsCommandTest : public OptionFormTest {
protected:
    void SetUp() override
    {
        OptionFormTest::SetUp();
        // The main window is the parent and owns the dialog. This is a different form from the
        // fixture's m_form, which these tests do not show.
        toolkit::windows().OptionForm = new TOptionForm(&m_main);
    }
    void TearDown() override
    {
        // The shared pointer is cleared first. The dialog itself is destroyed with m_main, after
        // this method.
        toolkit::windows().OptionForm = nullptr;
        OptionFormTest::TearDown();
    }
    // Leaves out the first line, which is in the log before any command has run.
    [[nodiscard]] QStringList newLogLines() const { return m_main.LogLines().mid(1); }

    TMainForm m_main;
};

TEST_F(OptionsCommandTest, LogsTheOptionAndAChosenFieldDelimiter)
{
    m_dialogs.expectModal("OptionForm");
    m_main.OptionsCommand();
    EXPECT_EQ(newLogLines(), QStringList{"Option=NO"});

    openVariableFile(10);
    // The command shows the dialog itself, so the test queues the showing and does not call
    // showNow.
    m_dialogs.expectModal("OptionForm", [](QDialog& form) {
        static_cast<TOptionForm&>(form).FixBox->click();
        toolkit::windows().DeliForm->findChild<QRadioButton*>("O9Btn")->click();
    });
    m_dialogs.expectMessageDialog("Feldbegrenzer vorhanden?", MsgDlgType::Information, MsgResult::Yes);
    m_main.OptionsCommand();
    // The log grows from command to command, so the line of the first showing is still there. The
    // delimiter gets a line of its own after the option.
    EXPECT_EQ(newLogLines(), (QStringList{"Option=NO", "Option=Mache Fix", "Feld_Begrenzer=x09"}));

    // Chosen with the CR/LF button, the field delimiter is not logged.
    m_dialogs.expectModal("OptionForm", [](QDialog& form) {
        // The delimiter of the showing before is still on, so nothing is reset and the delimiter
        // dialog still exists, which lets its other button be clicked at once.
        static_cast<TOptionForm&>(form).HexBox->click();
        toolkit::windows().DeliForm->findChild<QRadioButton*>("CRLFBtn")->click();
    });
    m_main.OptionsCommand();
    EXPECT_EQ(newLogLines().last(), "Option=Log HexCodes zwischen x00 - x1F");
    // Three lines were there, and the third command added the option line and no more.
    EXPECT_EQ(newLogLines().size(), 4);
}

} // namespace
