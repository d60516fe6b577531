/*
 * Checks how COBOL copybooks become field tables, from single PICTURE strings through whole
 * layouts to the printed listing. Most tests send a copybook text through the shared Table helper,
 * which parses it and builds the table, and then compare offsets, sizes or the exact error message
 * with values worked out by hand. In these tables entry 0 is a root around the record, so the 01
 * level is entry 1 and its fields follow in source order. The last test writes random copybooks
 * instead and checks rules that hold for any layout, with and without alignment.
 */
#include <gtest/gtest.h>

#include <random>

#include "layout/copybook.h"
#include "layout/fieldtable.h"
#include "layouttest.h"

using namespace layout;
using layouttest::Table;

namespace {

// digits counts digit places, positions the characters of the picture that take up room, and scale
// says how many decimal places the digits are shifted; it is negative when zeros are implied on
// the right.
struct PictureCase {
    const char* text;
    PictureClass kind;
    int digits, scale, positions;
    bool hasSign;
};

TEST(Picture, TakesApartWhatTheClauseGives)
{
    // S and V take no position, so S9(7)V99 has 9 digits in 9 positions. P moves the decimal point
    // without storing a digit: 999PPP has scale -3, so digits 123 mean 123000, and PPP999 has
    // scale 6, so they mean 0.000123. In edited pictures the first of a floating sign's characters
    // holds no digit: ---9 has 4 positions but 3 digits. A comma, a point, CR or DB takes
    // positions and adds no digits.
    const PictureCase cases[] = {
        {"X(8)", PictureClass::Alphanumeric, 0, 0, 8, false},
        {"A(2)X", PictureClass::Alphanumeric, 0, 0, 3, false},
        {"XXB0/X", PictureClass::AlphanumericEdited, 0, 0, 6, false},
        {"9(7)", PictureClass::Numeric, 7, 0, 7, false},
        {"S9(7)V99", PictureClass::Numeric, 9, 2, 9, true},
        {"s9v9(3)", PictureClass::Numeric, 4, 3, 4, true},
        {"999PPP", PictureClass::Numeric, 3, -3, 3, false},
        {"PPP999", PictureClass::Numeric, 3, 6, 3, false},
        {"SVPP99", PictureClass::Numeric, 2, 4, 2, true},
        {"9(38)", PictureClass::Numeric, 38, 0, 38, false},
        {"ZZ,ZZ9.99", PictureClass::NumericEdited, 7, 2, 9, false},
        {"$***.99CR", PictureClass::NumericEdited, 5, 2, 9, false},
        {"---9", PictureClass::NumericEdited, 3, 0, 4, false},
        {"+9.9", PictureClass::NumericEdited, 2, 1, 4, false},
        {"99B99/00", PictureClass::NumericEdited, 4, 0, 8, false},
        {"Z(4)9DB", PictureClass::NumericEdited, 5, 0, 7, false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto pic = ParsePicture(c.text);
        // Fatal, because the checks below read through pic, which is empty for a refused picture.
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic->kind, c.kind);
        EXPECT_EQ(pic->digits, c.digits);
        EXPECT_EQ(pic->scale, c.scale);
        EXPECT_EQ(pic->positions, c.positions);
        EXPECT_EQ(pic->hasSign, c.hasSign);
    }
    // Each of these breaks one rule, such as S after a digit, a second V, P between digits, a
    // count of zero or a bracket left open. An empty picture is refused as well.
    for (const char* bad : {"", "9S9", "9VV9", "99P9", "X(0)", "9(", "Q9", "9(3", "CR9"})
        EXPECT_FALSE(ParsePicture(bad)) << bad;
}

struct Placed {
    const char* name;
    std::int64_t offset, size;
    int occurs;
};

// The fields of a copybook where they lie, in record order (FILLER as "").
std::vector<Placed> placed(const FieldTable& table)
{
    std::vector<Placed> out;
    // Starts at 1 to pass over the root, which no line of the copybook describes.
    for (std::size_t i = 1; i < table.fields.size(); ++i) {
        const Field& f = table.fields[i];
        // The offset is that of the first occurrence and the size that of a single one, so a
        // repeated field takes up more than its size.
        out.push_back({nullptr, f.offset(), f.size, f.item.occursMax});
    }
    return out;
}

struct TableCase {
    const char* copybook;
    std::vector<std::pair<std::int64_t, std::int64_t>> offsetAndSize;  // each field after the root
    std::int64_t length;
};

// Compares each layout with offsets counted by hand and stops a case at a differing field count,
// since the pairs are matched by index.
TEST(FieldTable, PlacesEveryUsageAndClause)
{
    // A packed field stores two digits per byte with the sign in the last half byte: S9(9)V99 has
    // 11 digits and a sign, 12 half bytes, so 6 bytes. In the third layout T is 4 bytes long and
    // occurs 3 times from offset 1, so the FILLER starts at 1 + 3 * 4 = 13, while V lies over U at
    // 17 and adds nothing. In the last one A counts with its largest inner array, 1 + 2 * 3 = 7
    // bytes, so the record is 2 + 4 * 7 = 30.
    const TableCase cases[] = {
        // DTAR020: text and packed fields.
        {"       01  DTAR020.\n"
         "           03  DTAR020-KCODE-STORE-KEY.\n"
         "               05 DTAR020-KEYCODE-NO      PIC X(08).\n"
         "               05 DTAR020-STORE-NO        PIC S9(03)   COMP-3.\n"
         "           03  DTAR020-DATE               PIC S9(07)   COMP-3.\n"
         "           03  DTAR020-DEPT-NO            PIC S9(03)   COMP-3.\n"
         "           03  DTAR020-QTY-SOLD           PIC S9(9)    COMP-3.\n"
         "           03  DTAR020-SALE-PRICE         PIC S9(9)V99 COMP-3.\n",
         {{0, 27}, {0, 10}, {0, 8}, {8, 2}, {10, 4}, {14, 2}, {16, 5}, {21, 6}},
         27},
        // Binary widths by digits, COMP-5, floating point, SIGN SEPARATE.
        {"01 R. 05 A PIC S9(4) COMP. 05 B PIC 9(5) BINARY. 05 C PIC S9(18) COMP-4. 05 D PIC 9(2) COMP-5.\n"
         "05 E COMP-1. 05 F USAGE IS COMP-2. 05 G PIC S9(3) SIGN LEADING SEPARATE CHARACTER. 05 H PIC S99 SIGN TRAILING.",
         {{0, 34}, {0, 2}, {2, 4}, {6, 8}, {14, 2}, {16, 4}, {20, 8}, {28, 4}, {32, 2}},
         34},
        // OCCURS, REDEFINES, FILLER, group usage handed down.
        {"01 R.\n 05 N PIC 9.\n 05 T OCCURS 3 TIMES.\n  10 T1 PIC X(2).\n  10 T2 PIC S9(3) COMP-3.\n"
         " 05 FILLER PIC X(4).\n 05 U PIC X(6).\n 05 V REDEFINES U.\n  10 V1 PIC 9(3).\n  10 V2 PIC 9(3).\n"
         " 05 W COMP-3.\n  10 W1 PIC S9(5).\n",
         {{0, 26}, {0, 1}, {1, 4}, {1, 2}, {3, 2}, {13, 4}, {17, 6}, {17, 6}, {17, 3}, {20, 3}, {23, 3}, {23, 3}},
         26},
        // OCCURS DEPENDING ON, nested: the table keeps the largest space.
        {"01 R. 05 CNT PIC 9(2). 05 A OCCURS 1 TO 4 TIMES DEPENDING ON CNT. 10 INNER-CNT PIC 9. 10 B OCCURS 0 TO 2 DEPENDING ON INNER-CNT PIC X(3).",
         {{0, 30}, {0, 2}, {2, 7}, {2, 1}, {3, 3}},
         30},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.copybook);
        // Declared outside the try block, so that it can be used after it; a refused copybook is
        // reported with its message instead of as an unexpected exception.
        FieldTable table;
        try {
            table = Table(c.copybook);
        } catch (const CopybookError& e) {
            FAIL() << e.what();
        }
        const auto fields = placed(table);
        ASSERT_EQ(fields.size(), c.offsetAndSize.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].offset, c.offsetAndSize[i].first) << "field " << i;
            EXPECT_EQ(fields[i].size, c.offsetAndSize[i].second) << "field " << i;
        }
        EXPECT_EQ(table.length, c.length);
    }
}

// Here CNT lies behind the array it counts, so its own place would depend on the value to be read
// from it. The nested layout in the test above has its counters in front and is accepted.
TEST(FieldTable, NestedDependingOnIsRefusedOnlyWhereTheCounterFollows)
{
    EXPECT_THROW(Table("01 R. 05 A OCCURS 1 TO 3 DEPENDING ON CNT PIC X. 05 CNT PIC 9."), CopybookError);
}

TEST(FieldTable, SyncAlignsOnlyWhenAsked)
{
    const char* copybook = "01 R. 05 A PIC X. 05 B PIC S9(8) COMP SYNC. 05 C PIC X. 05 D COMP-2 SYNCHRONIZED.";
    const FieldTable loose = Table(copybook);
    const FieldTable aligned = Table(copybook, true);
    EXPECT_EQ(loose.length, 1 + 4 + 1 + 8);
    // Entry 3 is B, behind the root, R and A. A ends at 1, so the 4-byte B moves up to 4 and ends
    // at 8; C takes byte 8, and the 8-byte D moves from 9 to 16 and ends at 24. Without alignment
    // the same fields take 14 bytes.
    EXPECT_EQ(aligned.fields[3].offset(), 4);
    EXPECT_EQ(aligned.fields[5].offset(), 16);
    EXPECT_EQ(aligned.length, 24);
}

// In fixed format columns 1 to 6 hold a sequence number, column 7 marks comments and continued
// lines, and the text from column 73 on is not part of the source. The spacing inside the literals
// below therefore matters: moving a character over one of these borders changes what is parsed.
TEST(Copybook, ReadsFixedAndFreeFormat)
{
    // Sequence numbers, text past column 72, comments and a continued word.
    const std::string fixed =
        "000100 01  KUNDE.                                                        KUNDE001\n"
        "000200*    a comment with PIC in it\n"
        "000300/\n"
        "000400     05  KD-NAME        PIC X(20).                                 KUNDE002\n"
        "000500     05  KD-SALDO       PIC S9(7)V99 USAGE                         KUNDE003\n"
        "000600-            COMP-3.\n"
        "000700     05  KD-STATUS      PIC X VALUE 'A'.\n"
        "000800         88 KD-AKTIV    VALUE 'A' 'B'.\n"
        "000900     05  KD-TEXT        PIC X(4) VALUE 'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTU\n"
        "001000-    'VWXYZ'.\n";
    const FieldTable table = Table(fixed);
    // The root, KUNDE and its four fields; the comment lines and the level 88 entry add none.
    ASSERT_EQ(table.fields.size(), 6u);
    EXPECT_EQ(table.fields[1].name(), "KUNDE");
    // The usage stands on the continuation line, so Packed shows that COMP-3 was joined to the
    // USAGE before the line break. Its 9 digits and sign then give the 5 bytes.
    EXPECT_EQ(table.fields[3].item.usage, Usage::Packed);
    EXPECT_EQ(table.fields[3].size, 5);
    EXPECT_EQ(table.length, 20 + 5 + 1 + 4);
    // No sequence numbers here: the level number opens the line, and both kinds of comment must be
    // skipped, leaving 20 + 5 bytes.
    const FieldTable free = Table("01 KUNDE.\n  05 KD-NAME PIC X(20). *> floating comment\n* comment\n  05 KD-SALDO PIC S9(7)V99 COMP-3.\n");
    EXPECT_EQ(free.length, 25);
}

struct ErrorCase {
    const char* copybook;
    const char* message;
};

TEST(Copybook, RefusesWithLineAndWhatWasExpected)
{
    const ErrorCase cases[] = {
        {"01 KUNDE.\n  05 NAME.\n", "TEST.cpy: Zeile 2: PIC erwartet"},
        {"01 KUNDE.\n  05 NAME PIC X(3)\n  05 ORT PIC X.\n", "TEST.cpy: Zeile 3: Punkt erwartet"},
        {"01 KUNDE.\n  05 NAME PIC X(3).\n  66 ALIAS RENAMES NAME.\n", "TEST.cpy: Zeile 3: Stufe 66 (RENAMES) wird nicht unterstützt"},
        {"01 KUNDE.\n  05 NAME PIX X.\n", "TEST.cpy: Zeile 2: PIC erwartet"},
        {"01 KUNDE.\n  05 NAME PIC X(3) WEIRD.\n", "TEST.cpy: Zeile 2: Klausel oder Punkt erwartet"},
        {"01 KUNDE.\n  05 NAME PIC 9Q.\n", "TEST.cpy: Zeile 2: ungültige PIC-Zeichenfolge „9Q“"},
        {"01 KUNDE.\n  05 NAME PIC X(3).\n  05 A REDEFINES NOPE PIC X.\n",
         "TEST.cpy: Zeile 3: REDEFINES: „NOPE“ ist kein Feld davor auf derselben Stufe"},
        {"01 K.\n 05 A OCCURS 1 TO 3 DEPENDING ON NOPE PIC X.\n", "TEST.cpy: Zeile 2: DEPENDING ON: Feld „NOPE“ nicht gefunden"},
        {"01 K.\n 05 A OCCURS 1 TO 3 PIC X.\n", "TEST.cpy: Zeile 2: DEPENDING ON erwartet"},
        {"01 K.\n 05 A PIC X COMP-3.\n", "TEST.cpy: Zeile 2: numerisches PIC erwartet"},
        {"01 K.\n 05 A PIC 9(19) COMP.\n", "TEST.cpy: Zeile 2: binäres Feld mit mehr als 18 Stellen"},
        {"01 K.\n 05 A PIC 9(39).\n", "TEST.cpy: Zeile 2: mehr als 38 Stellen"},
        {"01 K.\n 05 A PIC X.\n  10 B PIC X.\n",
         "TEST.cpy: Zeile 3: Punkt nach elementarem Feld: keine Unterstufe zu einem Feld mit PIC"},
        {"01 K.\n 55 A PIC X.\n", "TEST.cpy: Zeile 2: Stufennummer 01 bis 49 erwartet"},
        {"KUNDE PIC X.\n", "TEST.cpy: Zeile 1: Stufennummer erwartet"},
        {"", "TEST.cpy: Zeile 1: Stufennummer erwartet"},
        {"01 K.\n 05 A PIC X", "TEST.cpy: Zeile 2: Punkt erwartet"},
        {"88 K VALUE 1.\n\v 88 L VALUE 2.\n", "TEST.cpy: Zeile 2: kein Datenfeld (nur Stufe 88)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.copybook);
        try {
            (void)Table(c.copybook);
            // Not fatal, so the remaining cases are still tried after a copybook was wrongly
            // accepted.
            ADD_FAILURE() << "accepted";
        } catch (const CopybookError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A takes COMP-3 from the record above it, while B's own DISPLAY wins over the inherited usage.
// The 88 entry gets no place, which leaves the root, R, A and B.
TEST(Copybook, IgnoresLevel88AndHandsDownUsage)
{
    const FieldTable table = Table("01 R COMP-3.\n 05 A PIC S9(3).\n  88 A-ZERO VALUE 0.\n 05 B PIC 9(4) DISPLAY.\n");
    EXPECT_EQ(table.fields.size(), 4u);
    EXPECT_EQ(table.fields[2].item.usage, Usage::Packed);
    EXPECT_EQ(table.fields[3].item.usage, Usage::Display);
}

// Positions are printed from 1, not 0 as offsets are. SALE shows the length of one occurrence, 6,
// but takes 3 * 6 = 18 bytes, so FILLER follows at 10 + 18 = 28, and the record ends at 8 + 1 + 18
// + 2 + 4 = 33. The root is not printed. The comparison is exact down to the padding, so a change
// of a column's width shows here.
TEST(LayoutListing, PrintsTheTable)
{
    const FieldTable table = Table(
        "01 DTAR020.\n 03 KEYCODE PIC X(08).\n 03 CNT PIC 9 COMP-3.\n 03 SALE OCCURS 0 TO 3 DEPENDING ON CNT.\n"
        "  05 PRICE PIC S9(9)V99 COMP-3.\n 03 FILLER PIC X(2).\n 03 SEP PIC S9(3) SIGN LEADING SEPARATE.\n");
    EXPECT_EQ(LayoutListing(table),
              "Stufe Name      PIC      USAGE                         Position Länge Anzahl\n"
              "01    DTAR020                                                 1    33\n"
              "03      KEYCODE X(08)    DISPLAY                              1     8\n"
              "03      CNT     9        COMP-3                               9     1\n"
              "03      SALE                                                 10     6 0-3 (CNT)\n"
              "05        PRICE S9(9)V99 COMP-3                              10     6\n"
              "03      FILLER  X(2)     DISPLAY                             28     2\n"
              "03      SEP     S9(3)    DISPLAY SIGN LEADING SEPARATE       30     4\n"
              "Satzlänge: 33 Bytes\n");
}

// A random copybook: nested groups, every usage, OCCURS with and without a
// counter (nested too), REDEFINES, FILLER, SYNC.
class RandomCopybook {
public:
    explicit RandomCopybook(std::mt19937& rng) : m_rng(rng) {}
    // Starts with an empty text and fresh names, but goes on with the same random sequence, so
    // each call gives the next copybook.
    std::string make()
    {
        m_text = "01 REC.\n";
        m_names = 0;
        group(5, 0);
        return m_text;
    }

private:
    int pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
    void line(int level, const std::string& rest)
    {
        m_text += std::string(static_cast<std::size_t>(level / 2), ' ') + std::to_string(level) + " " + rest + ".\n";
    }
    // Writes one to five entries at this level and calls itself for a nested group. As a group
    // gets at least one entry and a field a picture or a usage that needs none, the parser must
    // accept the result.
    void group(int level, int depth)
    {
        const int entries = 1 + pick(5);
        // The entry a REDEFINES may name next. It is empty at the start of a group and after a
        // repeated entry, and a FILLER is passed over because it has no name of its own to refer
        // to.
        std::string previous;
        for (int i = 0; i < entries; ++i) {
            const std::string name = pick(8) == 0 ? std::string("FILLER") : "F" + std::to_string(m_names++);
            std::string clauses;
            if (!previous.empty() && previous != "FILLER" && pick(5) == 0)
                clauses += " REDEFINES " + previous;
            else if (pick(4) == 0) {
                // A counter, then the array that depends on it.
                const std::string counter = "N" + std::to_string(m_names++);
                // Written ahead of the array and in the same group, as a counter behind its array
                // is refused. The bounds run from 0 or 1 to at most 3, so one digit is enough.
                line(level, counter + " PIC 9");
                clauses += " OCCURS " + std::to_string(pick(2)) + " TO " + std::to_string(1 + pick(3)) + " DEPENDING ON " + counter;
            } else if (pick(5) == 0)
                clauses += " OCCURS " + std::to_string(1 + pick(3));
            // The depth limit ends the recursion. Levels grow by 5 from 5 to 20, well inside the
            // 01 to 49 the parser accepts.
            if (depth < 3 && pick(3) == 0) {
                line(level, name + clauses);
                group(level + 5, depth + 1);
            } else {
                static const char* const pictures[] = {" PIC X(3)", " PIC S9(5) COMP-3", " PIC 9(4) COMP", " PIC S9(9) BINARY SYNC",
                                                       " COMP-1", " COMP-2 SYNC", " PIC S9(3)V9 SIGN LEADING SEPARATE", " PIC 99",
                                                       " PIC ZZ9.99", " PIC S9(18) COMP-5"};
                // The bound of pick must match the number of pictures above; change both together.
                line(level, name + clauses + pictures[pick(10)]);
            }
            // A redefining entry keeps its name here, so the next one may redefine it in turn and
            // chains come up as well.
            previous = clauses.find("OCCURS") == std::string::npos ? name : std::string();
        }
    }

    // A reference, so the generator is shared with the caller and has to outlive this object.
    std::mt19937& m_rng;
    std::string m_text;
    int m_names = 0;
};

TEST(FieldTable, PropertyRandomLayoutsTileTheirLength)
{
    std::mt19937 rng(22);
    RandomCopybook random(rng);
    for (int round = 0; round < 500; ++round) {
        const std::string copybook = random.make();
        SCOPED_TRACE(copybook);
        // Both ways, since SYNC clauses add slack bytes when alignment is on and the tiling has to
        // hold then too.
        for (bool sync : {false, true}) {
            FieldTable table;
            try {
                table = Table(copybook, sync);
            } catch (const CopybookError& e) {
                FAIL() << e.what();
            }
            // Each group's children follow one another from its start with no
            // gap (slack bytes counted), a REDEFINES at the start of what it
            // redefines and a longer one taking its length; the group ends
            // where its last one ends.
            for (const Field& f : table.fields) {
                if (!f.isGroup())
                    continue;
                std::int64_t cursor = f.start;
                for (int child : f.children) {
                    const Field& c = table.fields[static_cast<std::size_t>(child)];
                    // redefines is an index into table.fields, negative for a field that redefines
                    // nothing.
                    if (c.redefines >= 0) {
                        EXPECT_EQ(c.start, table.fields[static_cast<std::size_t>(c.redefines)].start);
                        // If A has 3 bytes at 0 and B redefines it with 5, the cursor goes from 3
                        // to max(3, 0 + 5) = 5, where the next field must start. A shorter B
                        // leaves it at 3.
                        cursor = std::max(cursor, c.start + c.total());
                        continue;
                    }
                    EXPECT_EQ(c.start, cursor);
                    cursor += c.total();
                }
                // size covers one occurrence of the group, and the children are placed within the
                // first one, so a repeated group needs no multiplying here.
                EXPECT_EQ(cursor, f.start + f.size);
            }
            EXPECT_EQ(table.length, table.fields[0].size);
            // Slot names are looked up by slot number, so there has to be exactly one for each
            // slot.
            EXPECT_EQ(static_cast<int>(table.slotNames.size()), table.slots);
        }
    }
}

} // namespace
