/*
 * Checks the way from bytes to text: a copybook becomes a field table, hand-made EBCDIC records
 * are decoded through it, and the JSON lines, CSV and text written from them are compared with
 * literal strings. A shared runner decodes the records once for each output format and collects
 * the report of invalid fields in the first pass. The cases cover packed numbers, fixed and
 * counted arrays, records cut short, overlaid fields and record filters. The last case does
 * without the runner: it expects the decoder's constructor to throw on rules that do not fit, then
 * tries the rule parsers alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "layouttest.h"

using namespace layout;

namespace {

// EBCDIC bytes for text written as the test reads it: digits, capitals, blanks.
std::vector<unsigned char> ebcdic(const std::string& text)
{
    std::vector<unsigned char> out;
    for (const char c : text) {
        // EBCDIC letters lie in three blocks with gaps between them, so one offset for the whole
        // alphabet would go wrong from J on: K is D1 + 1 = D2 and T is E2 + 1 = E3. A character
        // without a branch, lower case included, turns into a blank without notice.
        if (c >= '0' && c <= '9')
            out.push_back(static_cast<unsigned char>(0xF0 + c - '0'));
        else if (c >= 'A' && c <= 'I')
            out.push_back(static_cast<unsigned char>(0xC1 + c - 'A'));
        else if (c >= 'J' && c <= 'R')
            out.push_back(static_cast<unsigned char>(0xD1 + c - 'J'));
        else if (c >= 'S' && c <= 'Z')
            out.push_back(static_cast<unsigned char>(0xE2 + c - 'S'));
        else if (c == '"')
            out.push_back(0x7F);
        else if (c == ',')
            out.push_back(0x6B);
        else
            out.push_back(0x40);
    }
    return out;
}

std::vector<unsigned char> join(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Outputs {
    std::string jsonl, csv, text;
    std::vector<std::string> invalid;
};

// options comes by value because the code page is set here, so callers name just what their case
// is about. One decoder serves all three formats, so nothing of one pass may show in the next.
Outputs run(const std::string& copybook, const std::vector<std::vector<unsigned char>>& records, RecordOptions options,
        bool variable = false)
{
    const FieldTable table = layouttest::Table(copybook);
    options.decode.codePage = &layouttest::Ebcdic037();
    RecordDecoder decoder(table, options);
    Outputs result;
    InvalidReport report;
    const OutputFormat formats[] = {OutputFormat::Jsonl, OutputFormat::Csv, OutputFormat::Text};
    std::string* outs[] = {&result.jsonl, &result.csv, &result.text};
    for (int f = 0; f < 3; ++f) {
        auto writer = MakeRecordWriter(table, {formats[f], ',', "\n"});
        writer->header(*outs[f]);
        std::int64_t number = 0;
        for (const auto& record : records) {
            // Counted before the filter, so a skipped record keeps its number and the report names
            // places in the input.
            ++number;
            if (!decoder.decode(record, variable))
                continue;
            // Fed in the first pass alone, or an invalid field would be counted three times. The
            // report reads the decoder's current state, so this has to come before the next
            // decode.
            if (f == 0)
                report.add(decoder, number, record);
            writer->record(decoder, *outs[f]);
        }
    }
    result.invalid = report.lines();
    return result;
}

const char* const Sales =
    "01 DTAR020.\n"
    "   03 DTAR020-KEYCODE-NO   PIC X(08).\n"
    "   03 DTAR020-STORE-NO     PIC S9(03) COMP-3.\n"
    "   03 DTAR020-SALE-PRICE   PIC S9(9)V99 COMP-3.\n";

// A packed field holds two digits a byte and the sign in its last half byte: 02 0D is 020 with D
// for minus, so -20, and 01 90 0C with two decimals is 19.00. The key loses its trailing blanks.
// Its quote gets a backslash in JSON and is doubled in CSV, while the text output leaves it alone
// and sets numbers to the right of their column.
TEST(LayoutOutput, WritesJsonCsvAndText)
{
    const auto first = join({ebcdic("69684558"), {0x02, 0x0C}, {0x00, 0x00, 0x00, 0x01, 0x90, 0x0C}});
    const auto second = join({ebcdic("A\"B,C   "), {0x02, 0x0D}, {0x00, 0x00, 0x00, 0x00, 0x05, 0x0D}});
    const Outputs r = run(Sales, {first, second}, {});
    EXPECT_EQ(r.jsonl,
              "{\"DTAR020-KEYCODE-NO\":\"69684558\",\"DTAR020-STORE-NO\":20,\"DTAR020-SALE-PRICE\":19.00}\n"
              "{\"DTAR020-KEYCODE-NO\":\"A\\\"B,C\",\"DTAR020-STORE-NO\":-20,\"DTAR020-SALE-PRICE\":-0.50}\n");
    EXPECT_EQ(r.csv,
              "DTAR020-KEYCODE-NO,DTAR020-STORE-NO,DTAR020-SALE-PRICE\n"
              "69684558,20,19.00\n"
              "\"A\"\"B,C\",-20,-0.50\n");
    EXPECT_EQ(r.text,
              "DTAR020-KEYCODE-NO DTAR020-STORE-NO DTAR020-SALE-PRICE\n"
              "69684558                         20              19.00\n"
              "A\"B,C                           -20              -0.50\n");
    EXPECT_TRUE(r.invalid.empty());
}

// Seven records have the same invalid field, two more than the report details: its first line
// counts all seven and five lines follow, hence six. Positions count from 1, so the field behind
// the eight key bytes stands at 9.
TEST(LayoutOutput, InvalidFieldsAreNullEmptyAndReported)
{
    std::vector<std::vector<unsigned char>> records;
    for (int i = 0; i < 7; ++i)
        records.push_back(join({ebcdic("KEY     "), {0x40, 0x40}, {0x00, 0x00, 0x00, 0x01, 0x90, 0x0C}}));
    const Outputs r = run(Sales, records, {});
    EXPECT_EQ(r.jsonl.substr(0, r.jsonl.find('\n')),
              "{\"DTAR020-KEYCODE-NO\":\"KEY\",\"DTAR020-STORE-NO\":null,\"DTAR020-SALE-PRICE\":19.00}");
    EXPECT_EQ(r.csv.substr(r.csv.find('\n') + 1, 14), "KEY,,19.00\nKEY");
    ASSERT_EQ(r.invalid.size(), 6u);
    EXPECT_EQ(r.invalid[0], "7 ungültige Felder");
    EXPECT_EQ(r.invalid[1], "Satz 1, Feld DTAR020-STORE-NO, Position 9, Bytes 40 40: Leerzeichen in gepacktem Feld");
    EXPECT_EQ(r.invalid[5], "Satz 5, Feld DTAR020-STORE-NO, Position 9, Bytes 40 40: Leerzeichen in gepacktem Feld");
}

const char* const Store =
    "01 STORE.\n"
    "   05 STORE-ID      PIC X(2).\n"
    "   05 SALE-COUNT    PIC 9.\n"
    "   05 SALE OCCURS 0 TO 3 TIMES DEPENDING ON SALE-COUNT.\n"
    "      10 AMOUNT     PIC S9(3) COMP-3.\n"
    "   05 TRAILER       PIC X(2).\n";

TEST(LayoutOutput, OccursDependingOnTakesItsCount)
{
    const auto sales = join({ebcdic("AB2"), {0x12, 0x3C, 0x00, 0x5D}});
    // Fixed records keep the space of all three; variable ones only that of two.
    const auto fixed = join({sales, {0x00, 0x0C}, ebcdic("ZZ")});
    // The fixed record has 3 + 3 * 2 + 2 = 11 bytes with TRAILER at offset 9, the variable one 9
    // bytes with TRAILER at offset 7, and both have to give the same output. CSV has a column for
    // each possible element, so AMOUNT_3 is empty.
    const auto variable = join({sales, ebcdic("ZZ")});
    const char* json = "{\"STORE-ID\":\"AB\",\"SALE-COUNT\":2,\"SALE\":[{\"AMOUNT\":123},{\"AMOUNT\":-5}],\"TRAILER\":\"ZZ\"}\n";
    const char* csv = "STORE-ID,SALE-COUNT,AMOUNT_1,AMOUNT_2,AMOUNT_3,TRAILER\nAB,2,123,-5,,ZZ\n";
    EXPECT_EQ(run(Store, {fixed}, {}).jsonl, json);
    EXPECT_EQ(run(Store, {fixed}, {}).csv, csv);
    EXPECT_EQ(run(Store, {variable}, {}, true).jsonl, json);
    EXPECT_EQ(run(Store, {variable}, {}, true).csv, csv);
    RecordOptions shrink;
    // With shrink the compact form is read although the record is not passed as variable.
    shrink.shrink = true;
    EXPECT_EQ(run(Store, {variable}, shrink).jsonl, json);
    // A count past the maximum: the counter is invalid, the record ends at the array.
    const auto bad = join({ebcdic("AB7"), {0x12, 0x3C}});
    const Outputs r = run(Store, {bad}, {}, true);
    EXPECT_EQ(r.jsonl, "{\"STORE-ID\":\"AB\",\"SALE-COUNT\":null,\"SALE\":null,\"TRAILER\":null}\n");
    EXPECT_EQ(r.csv.substr(r.csv.find('\n') + 1), "AB,,,,,\n");
    // The total and the counter make two lines. SALE and TRAILER are null too but not reported,
    // since without a valid count nothing behind the counter has a known place.
    ASSERT_EQ(r.invalid.size(), 2u);
    EXPECT_EQ(r.invalid[1], "Satz 1, Feld SALE-COUNT, Position 3, Bytes F7: Zähler außerhalb der OCCURS-Grenzen");
}

TEST(LayoutOutput, NestedOccursDependingOnReadsEachOccurrencesCounter)
{
    const char* copybook =
        "01 R. 05 N PIC 9. 05 A OCCURS 1 TO 3 DEPENDING ON N. 10 M PIC 9. 10 B OCCURS 0 TO 2 DEPENDING ON M PIC X.";
    // Reads as N = 2, then M = 2 with A and B, then M = 1 with C. M has to be looked up again for
    // each element of A: using the first one for both would ask for a byte past the end.
    const auto record = ebcdic("22AB1C");
    EXPECT_EQ(run(copybook, {record}, {}, true).jsonl,
              "{\"N\":2,\"A\":[{\"M\":2,\"B\":[\"A\",\"B\"]},{\"M\":1,\"B\":[\"C\"]}]}\n");
}

TEST(LayoutOutput, NestedArraysKeepTheirOwnCounts)
{
    const char* copybook = "01 R. 05 A OCCURS 2. 10 B OCCURS 3 PIC X.";
    EXPECT_EQ(run(copybook, {ebcdic("ABCDEF")}, {}).jsonl, "{\"A\":[{\"B\":[\"A\",\"B\",\"C\"]},{\"B\":[\"D\",\"E\",\"F\"]}]}\n");
    // The suffixes go from the outer array to the inner one: B_2_1 is the first B of the second A,
    // at offset 3, so D.
    EXPECT_EQ(run(copybook, {ebcdic("ABCDEF")}, {}).csv, "B_1_1,B_1_2,B_1_3,B_2_1,B_2_2,B_2_3\nA,B,C,D,E,F\n");
}

TEST(LayoutOutput, ShortVariableRecordsGiveNullPastTheirEnd)
{
    const char* copybook = "01 R. 05 T PIC X(4). 05 U PIC X(4). 05 P PIC S9(3) COMP-3. 05 Q PIC X.";
    // The fields take 4 + 4 + 2 + 1 = 11 bytes. The first record ends after 6, so U keeps the two
    // characters it has. The second ends after 9, inside P: part of a packed number gives no value
    // and is reported, while Q, which begins past the end, is null without a report.
    const Outputs r = run(copybook, {join({ebcdic("1234"), ebcdic("56")}), join({ebcdic("12345678"), {0x01}})}, {}, true);
    EXPECT_EQ(r.jsonl,
              "{\"T\":\"1234\",\"U\":\"56\",\"P\":null,\"Q\":null}\n"
              "{\"T\":\"1234\",\"U\":\"5678\",\"P\":null,\"Q\":null}\n");
    ASSERT_EQ(r.invalid.size(), 2u);
    EXPECT_EQ(r.invalid[1], "Satz 2, Feld P, Position 9, Bytes 01: Feld vom Satzende abgeschnitten");
}

const char* const Clients =
    "01 CLIENT.\n"
    "   05 SEGMENT-ID PIC X.\n"
    "   05 STATIC-DETAILS.\n"
    "      10 AMOUNT PIC S9(3) COMP-3.\n"
    "   05 CONTACTS REDEFINES STATIC-DETAILS.\n"
    "      10 PHONE PIC X(2).\n";

TEST(LayoutOutput, RedefinesAllBranchesOrByTheRule)
{
    const auto detail = join({ebcdic("C"), {0x12, 0x3C}});
    const auto contact = join({ebcdic("P"), ebcdic("AB")});
    // In the contact record AMOUNT lies over C1 C2, whose last half byte 2 is no sign, so that
    // branch has no value.
    const Outputs all = run(Clients, {detail, contact}, {});
    EXPECT_EQ(all.jsonl.substr(all.jsonl.find('\n') + 1),
              "{\"SEGMENT-ID\":\"P\",\"STATIC-DETAILS\":{\"AMOUNT\":null},\"CONTACTS\":{\"PHONE\":\"AB\"}}\n");
    EXPECT_TRUE(all.invalid.empty());  // a branch that does not fit is null, not an invalid field
    RecordOptions rules;
    rules.redefines = {{"STATIC-DETAILS", "SEGMENT-ID", {"C", "D"}}, {"CONTACTS", "SEGMENT-ID", {"P"}}};
    const Outputs chosen = run(Clients, {detail, contact}, rules);
    EXPECT_EQ(chosen.jsonl,
              "{\"SEGMENT-ID\":\"C\",\"STATIC-DETAILS\":{\"AMOUNT\":123}}\n"
              "{\"SEGMENT-ID\":\"P\",\"CONTACTS\":{\"PHONE\":\"AB\"}}\n");
    // JSON leaves the branch not chosen out altogether, but CSV keeps its column empty, since one
    // header serves all records.
    EXPECT_EQ(chosen.csv, "SEGMENT-ID,AMOUNT,PHONE\nC,123,\nP,,AB\n");
    RecordOptions where;
    where.where = {{"SEGMENT-ID", "P"}};
    // 24 is the length of the header line with its line break, so substr leaves the rows.
    EXPECT_EQ(run(Clients, {detail, contact}, where).csv.substr(24), "P,,AB\n");
    where.where = {{"AMOUNT", "123.0"}};
    // 123.0 finds the packed 123, so numbers are compared by value and not by their text. No
    // redefine rule is set, so PHONE shows the bytes 12 3C as text; the check stops before it and
    // counts lines to see that the contact record is left out.
    const std::string kept = run(Clients, {detail, contact}, where).csv.substr(24);
    EXPECT_EQ(kept.substr(0, 6), "C,123,");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 1);
}

TEST(LayoutOutput, RulesNamingNoFittingFieldAreRefused)
{
    const FieldTable table = layouttest::Table(Clients);
    RecordOptions options;
    options.decode.codePage = &layouttest::Ebcdic037();
    // The braces fill RecordOptions by position, so a new member in between would change what
    // these rows mean. In the third case PHONE lies inside CONTACTS itself, and a branch can be
    // chosen only by a field in front of it.
    const std::pair<RecordOptions, const char*> cases[] = {
        {{options.decode, false, {{"NOPE", "SEGMENT-ID", {"C"}}}, {}}, "--redefine: Feld „NOPE“ nicht in der Satzbeschreibung"},
        {{options.decode, false, {{"SEGMENT-ID", "SEGMENT-ID", {"C"}}}, {}}, "--redefine: „SEGMENT-ID“ steht in keinem REDEFINES"},
        {{options.decode, false, {{"CONTACTS", "PHONE", {"C"}}}, {}}, "--redefine: „PHONE“ ist kein Feld vor „CONTACTS“"},
        {{options.decode, false, {}, {{"CLIENT", "1"}}}, "--where: „CLIENT“ ist kein elementares Feld"},
    };
    for (const auto& [rules, message] : cases) {
        try {
            // Built for the exception alone, as the rules are checked against the table before a
            // record is read. If the constructor returns, the next line records a failure and the
            // loop goes on with the other cases.
            RecordDecoder decoder(table, rules);
            ADD_FAILURE() << message;
        } catch (const RuleError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // A rule without a colon, or with no field name before the equals sign, gives an empty result
    // instead of an exception.
    EXPECT_FALSE(ParseRedefineRule("A=B"));
    EXPECT_FALSE(ParseRedefineRule("=B:1"));
    EXPECT_EQ(ParseRedefineRule("A=B:1,2")->values, (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(ParseWhereRule("A"));
    // A where rule is split at its first equals sign, so the value may have more of them: field A,
    // value B=C.
    EXPECT_EQ(ParseWhereRule("A=B=C")->value, "B=C");
}

} // namespace
