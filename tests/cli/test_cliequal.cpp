// zandor-convert against the window: every option run through the real
// executable gives the same files, byte for byte, as the window's pass on
// the same file with the same settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../dbase/dbfbuilder.h"
#include "clirun.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "options/inserttext.h"
#include "options/optionsfromstate.h"
#include "state/appstate.h"
#include "support/tempdir.h"

namespace {

using Setup = std::function<void(AnsweringScreen&)>;

// The arguments and the two setups describe the same settings twice, once for the executable and
// once for the window. A change to one side needs the matching change on the other, or the row
// compares two different conversions.
struct EqualCase {
    const char* what;
    // Name of the input in both directories. The part before the dot also becomes the name of the
    // test, so it has to be unique among the rows and made of letters and digits.
    const char* name;
    std::string bytes;
    std::vector<std::string> arguments;
    // Stands for what is chosen in the file type dialog; the setup below stands for the choices in
    // the options that follow.
    Setup fileType;
    Setup options;
};

// GoogleTest finds this function by the type of its argument and uses it to show the parameter of
// a failed row; otherwise it would dump the raw bytes of the struct.
void PrintTo(const EqualCase& c, std::ostream* os)
{
    *os << c.what;
}

// Five records of nine characters plus CR LF, 11 bytes each, so the first line end gives the
// length of all of them. \xFC is the ANSI code of ü, a byte above 0x7F on which the translations
// can differ.
const std::string Fixed = "Meier  01\r\nM\xFCller 02\r\nSchmid 03\r\nKrause 04\r\nLehmann05\r\n";
// Records of 8, 7 and 10 bytes with three fields each. The last field of the second record is
// empty, and the widest fields stand in different records, which gives the fitting of fields
// something to do.
const std::string Variable = "a;bb;ccc\r\ndddd;e;\r\nff;g;hhhhh\r\n";

// For rows that leave a step as the window's pass starts it.
Setup none()
{
    return [](AnsweringScreen&) {};
}

// The file type dialog's VARIABLE, then the delimiter dialog's button
// (CR/LF or a delimiter byte); a length asked for gets the smallest answer.
Setup variable(char delimiter, bool crlf = false)
{
    // Captures by value, since the closure runs long after this function has returned and its
    // parameters are gone.
    return [=](AnsweringScreen& screen) {
        AppState& s = appState();
        s.RecForm = RecordForm::Variable;
        s.RecEnd = crlf ? RecordEnd::Yes : RecordEnd::No;
        s.RecDelim = std::string(1, delimiter);
        screen.answers["Satz_Länge:"] = "1";
    };
}

// The pointer to member picks which of the state's tables is filled, so one helper serves every
// row that loads a table. The token has to fit the slot; nothing here checks that the two belong
// together.
Setup table(Translation token, const char* file, CodeTable AppState::*slot)
{
    return [=](AnsweringScreen&) {
        AppState& s = appState();
        // A failed ASSERT returns from the closure at once, so the translation is not switched on
        // when its table could not be loaded.
        ASSERT_TRUE(LoadCodeTable(file, s.*slot));
        s.TransName = token;
    };
}

// Goes through the window's own question instead of filling the text in the state by hand, so
// whatever the window does with an entered text is part of the comparison.
Setup insert(InsertMode mode, const std::string& text)
{
    return [=](AnsweringScreen& screen) {
        AppState& s = appState();
        s.InsOn = 1;
        s.InsMode = mode;
        // The answer has to be in place before AskInsText below puts the question.
        screen.answers["Welchen String wollen Sie einfügen? :"] = text;
        ASSERT_TRUE(AskInsText());
    };
}

// Each row gives the file name, its bytes, the command line without the input's name, and the two
// setups. The test adds -q and the name itself, so they must not be repeated in a row.
std::vector<EqualCase> cases()
{
    return {
        {"fixed records by their first line end", "KUNDEN.DAT", Fixed, {"-T", "anstoasc"}, none(),
         [](AnsweringScreen&) { appState().TransName = Translation::AnsToAsc; }},
        {"fixed records of a given length without line end", "HOST.DAT", std::string("\xC1\xC2\xC3\xC4\xC5\xC6\x00\xC8", 8),
         {"-t", "ebcdic", "-f", "4", "--crlf", "no", "-T", "ebctoans"},
         [](AnsweringScreen& screen) {
             // The eight bytes have no line end, so the length has to come from the answer: 4
             // gives two records, the second with a zero byte inside.
             appState().RecType = CharacterSet::Ebcdic;
             appState().RecEnd = RecordEnd::No;
             screen.answers["Satz_Länge:"] = "4";
         },
         table(Translation::EbcToAns, "ebctoans.con", &AppState::EbcToAnsTable)},
        {"ebcdic to ascii", "HOSTA.DAT", "\xC1\xC2\x25\xC3\x25", {"-t", "ebcdic", "-v", "x25", "-T", "ebctoasc"},
         [](AnsweringScreen& screen) {
             // variable returns a closure; it is called on the spot to set the record form, and
             // the character set is added to it.
             variable('\x25')(screen);
             appState().RecType = CharacterSet::Ebcdic;
         },
         table(Translation::EbcToAsc, "ebctoasc.con", &AppState::EbcToAscTable)},
        {"ansi to ebcdic with numbers", "PC.DAT", Fixed, {"-T", "anstoebc", "--number"}, none(),
         [](AnsweringScreen& screen) {
             // Two options in one row: the helper loads the table and chooses the translation,
             // then the numbering is switched on beside it.
             table(Translation::AnsToEbc, "anstoebc.con", &AppState::AnsToEbcTable)(screen);
             appState().RunNoOn = 1;
             appState().RunNoStart = 1;
         }},
        {"ascii to ebcdic", "DOS.DAT", Fixed, {"-t", "ascii", "-T", "asctoebc"},
         [](AnsweringScreen&) { appState().RecType = CharacterSet::Ascii; },
         table(Translation::AscToEbc, "asctoebc.con", &AppState::AscToEbcTable)},
        {"customer table", "CUST.DAT", Fixed, {"-T", "customer"}, none(),
         table(Translation::Customer, "customer.con", &AppState::CustomerTable)},
        {"ascii to ansi", "OEM.DAT", "\x81\x84\x94\r\n", {"-T", "asctoans"}, none(),
         [](AnsweringScreen&) { appState().TransName = Translation::AscToAns; }},
        {"translate while reading", "TR.DAT", Variable, {"-v", "lf", "-T", "tranread"}, variable('\n'),
         [](AnsweringScreen& screen) {
             table(Translation::TranRead, "tranread.con", &AppState::TranReadTable)(screen);
             // This translation needs a second switch in the state besides its token, while the
             // command line has the one -T for both.
             appState().TransRead = 1;
         }},
        {"variable records to lines with a running number from 5", "VAR.DAT", Variable,
         {"-v", "crlf", "--number=5"}, variable('\n', true),
         [](AnsweringScreen&) {
             // The three records have to be numbered 0000005 to 0000007.
             appState().RunNoOn = 1;
             appState().RunNoStart = 5;
         }},
        {"semicolon records", "SEMI.DAT", "a;b;cc;ddd;", {"-v", ";", "--number", "1"}, variable(';'),
         [](AnsweringScreen&) {
             appState().RunNoOn = 1;
             appState().RunNoStart = 1;
         }},
        {"prefix", "PRE.DAT", Fixed, {"--prefix", "Ä#"}, none(), insert(InsertMode::Prefix, "Ä#")},
        {"suffix on variable records", "SUF.DAT", Variable, {"-v", "lf", "--suffix", "<<"}, variable('\n'),
         insert(InsertMode::Suffix, "<<")},
        {"part", "PART.DAT", Fixed, {"--part", "2-4"}, none(),
         [](AnsweringScreen&) {
             // Both ends belong to the part, so records 2, 3 and 4 are selected out of five.
             AppState& s = appState();
             s.PartOn = 1;
             s.PartStart = 2;
             s.PartStop = 4;
         }},
        {"cross-section", "CROSS.DAT", Fixed, {"--cross", "2"}, none(),
         [](AnsweringScreen&) {
             appState().AvOn = 1;
             appState().AvCount = 2;
         }},
        {"split", "SPLIT.DAT", Fixed, {"--split", "2", "--number"}, none(),
         [](AnsweringScreen&) {
             // Five records, two to a file: the last file holds a single one, which covers the
             // uneven rest.
             AppState& s = appState();
             s.SplitCount = 2;
             s.RunNoOn = 1;
             s.RunNoStart = 1;
         }},
        {"fields fitted", "FIELDS.DAT", Variable, {"-v", "crlf", "--fields", ";"}, variable('\n', true),
         [](AnsweringScreen&) {
             AppState& s = appState();
             s.MakeFix = 1;
             s.FieldDelim = ";";
             s.FieldDelimOn = 1;
         }},
        {"fields with a text delimiter", "TEXT.DAT", "\"a;b\";c\r\nd;\"e\"\r\n",
         {"-v", "crlf", "--fields", ";", "--text-delim", "\""}, variable('\n', true),
         [](AnsweringScreen&) {
             // The same fields setting as in the row above plus the text delimiter. The first
             // record has a semicolon inside quotes, so the row depends on the quotes being taken
             // into account.
             AppState& s = appState();
             s.MakeFix = 1;
             s.FieldDelim = ";";
             s.FieldDelimOn = 1;
             s.TextDelim = "\"";
         }},
    };
}

class CliEqualsWindow : public ::testing::TestWithParam<EqualCase> {};

TEST_P(CliEqualsWindow, SameFilesAsTheWindowsPass)
{
    const EqualCase& c = GetParam();
    // Each side works in a directory of its own, since both derive the same output names from the
    // input's name.
    TempDir window;
    TempDir cli;
    window.write(c.name, c.bytes);
    cli.write(c.name, c.bytes);
    RunWindowPass(window.path(), c.name, c.fileType, c.options);
    std::vector<std::string> arguments = c.arguments;
    // Options go before the input's name. With -q a successful run has nothing to say, which is
    // why standard error is expected to be empty below.
    arguments.insert(arguments.begin(), "-q");
    arguments.push_back(c.name);
    const CliResult result = RunCli(cli.path(), arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto expected = FilesIn(window.path());
    // Guards the comparison: had the window written nothing, its directory would hold the input
    // alone and there would be nothing to measure the executable against.
    EXPECT_GT(expected.size(), 1u) << "the window wrote nothing";
    // Compares names as well as contents, and takes in the inputs, so a change made to the input
    // on one side would show too.
    EXPECT_EQ(FilesIn(cli.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryOption, CliEqualsWindow, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // Cuts KUNDEN.DAT to KUNDEN, because a dot is not allowed in a test
                             // name. A row's name without a dot would make find return npos and
                             // resize throw.
                             name.resize(name.find('.'));
                             return name;
                         });

TEST(CliEqualsWindowDbase, TableWithDeletedRecordsLeftOut)
{
    const std::vector<DbfFieldSpec> fields{{"NAME", 'C', 6}, {"NR", 'N', 3}};
    DbfSpec table;
    table.fields = fields;
    // The asterisk marks the second record as deleted. It stands between two live ones, so leaving
    // it out has to close the gap.
    table.records = {DbfRecord(fields, {"Meier", "1"}), DbfRecord(fields, {"Weg", "2"}, '*'),
                    DbfRecord(fields, {"Müller", "3"})};
    const std::string bytes = BuildDbf(table);
    // Runs both ways, since keeping deleted records is what the executable does without the
    // option.
    for (const bool drop : {false, true}) {
        TempDir window;
        TempDir cli;
        window.write("KUNDEN.dbf", bytes);
        cli.write("KUNDEN.dbf", bytes);
        RunWindowPass(window.path(), "KUNDEN.dbf", none(), [drop](AnsweringScreen&) {
            // The state says "keep" where the option says "drop", hence the reversed value.
            appState().KeepDeleted = drop ? 0 : 1;
            appState().RunNoOn = 1;
            appState().RunNoStart = 1;
        });
        std::vector<std::string> arguments{"-q", "--number"};
        if (drop)
            arguments.push_back("--drop-deleted");
        arguments.push_back("KUNDEN.dbf");
        const CliResult result = RunCli(cli.path(), arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(FilesIn(cli.path()), FilesIn(window.path())) << "drop " << drop;
    }
}

TEST(CliEqualsWindowHexLog, SameLogLines)
{
    // Control bytes in both records: two next to each other in the first, one between letters in
    // the second.
    const std::string bytes = "ab\x01\x02\r\ncd\x01x\r\n";
    TempDir window;
    TempDir cli;
    window.write("CTRL.DAT", bytes);
    cli.write("CTRL.DAT", bytes);
    // The window's log comes back as lines, while the executable writes its log to a file; they
    // are brought to the same form below.
    const auto log = RunWindowPass(window.path(), "CTRL.DAT", none(), [](AnsweringScreen&) { appState().HexLogOn = 1; });
    const CliResult result = RunCli(cli.path(), {"-q", "--hexlog", "HEX.LOG", "CTRL.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string expected;
    for (const std::string& line : log)
        expected += line + "\r\n";
    // The log file exists on the command line's side alone, so the directories cannot be compared
    // as a whole; log and output are checked one by one.
    EXPECT_EQ(FilesIn(cli.path())["HEX.LOG"], expected);
    EXPECT_EQ(FilesIn(cli.path())["CTRLc.dat"], FilesIn(window.path())["CTRLc.dat"]);
}

} // namespace
