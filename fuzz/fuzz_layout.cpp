// Fuzz target for the record decoder: a layout made from the input's first
// bytes and records from the rest, decoded under random options. The rules:
// the fields tile each record as --layout-list says, an invalid field is
// never written as a number, JSON output always parses, CSV always has the
// header's column count, and the lines of fields decoded straight into them
// (where the layout has its fields at fixed places) are those of the general
// decoder, with the same invalid fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout/copybook.h"
#include "layout/fieldtable.h"
#include "layout/fixedfields.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "platform/codepages.h"

namespace {

// A broken rule names its line, then aborts so that the fuzzer keeps the input.
void check(bool rule, int line)
{
    // The caller passes its own __LINE__, since the macro used in here would name this function
    // for every broken rule.
    if (rule)
        return;
    std::fprintf(stderr, "rule broken at line %d\n", line);
    std::abort();
}

// ---- A copybook from the fuzzer's bytes --------------------------------

class Maker {
public:
    explicit Maker(FuzzedDataProvider& in) : m_in(in) {}
    std::string make()
    {
        // The record stands at level 1 and its entries at 5, 10, 15 and 20, one step per depth.
        // With no input left the text is this line alone.
        m_text = "01 REC.\n";
        group(5, 0);
        return m_text;
    }

private:
    void line(int level, const std::string& rest)
    {
        m_text += std::to_string(level) + " " + rest + ".\n";
    }
    void group(int level, int depth)
    {
        // A drained provider returns the lowest value of a range, so the loop also asks for
        // remaining bytes; otherwise the tail of every layout would be padded with the same entry.
        const int entries = m_in.ConsumeIntegralInRange(1, 4);
        std::string previous;
        for (int i = 0; i < entries && m_in.remaining_bytes() > 0; ++i) {
            // One number runs through field and counter names at every depth, so no name but
            // FILLER occurs twice and REDEFINES or DEPENDING ON has one possible target.
            const std::string name = m_in.ConsumeIntegralInRange(0, 7) == 0 ? "FILLER" : "F" + std::to_string(m_names++);
            std::string clauses;
            const int kind = m_in.ConsumeIntegralInRange(0, 5);
            // Without a usable predecessor kind 0 falls through to a plain entry. The target is
            // the entry just before at the same level, which may itself be a REDEFINES, so chains
            // such as F2 over F1 over F0 arise.
            if (kind == 0 && !previous.empty() && previous != "FILLER") {
                clauses = " REDEFINES " + previous;
            } else if (kind == 1) {
                // The counter is written as an entry of its own before the table that depends on
                // it. Its value comes from arbitrary record bytes, so it can lie outside the
                // bounds, which are drawn as 0 to 2 and 2 to 4 so that the lower never exceeds the
                // upper.
                const std::string counter = "N" + std::to_string(m_names++);
                line(level, counter + (m_in.ConsumeBool() ? " PIC 9" : " PIC S9(3) COMP-3"));
                clauses = " OCCURS " + std::to_string(m_in.ConsumeIntegralInRange(0, 2)) + " TO " +
                          std::to_string(m_in.ConsumeIntegralInRange(2, 4)) + " DEPENDING ON " + counter;
            } else if (kind == 2) {
                clauses = " OCCURS " + std::to_string(m_in.ConsumeIntegralInRange(1, 3));
            }
            // The depth limit ends the recursion. If the input runs out here the draw gives 0, so
            // a group line without children can be the last entry, and the reader may refuse it.
            if (depth < 3 && m_in.ConsumeIntegralInRange(0, 3) == 0) {
                line(level, name + clauses);
                group(level + 5, depth + 1);
            } else {
                static const char* const pictures[] = {
                    " PIC X(3)",        " PIC S9(5) COMP-3", " PIC 9(4) COMP",  " PIC S9(9) BINARY SYNC",
                    " COMP-1",          " COMP-2 SYNC",      " PIC S9(3)V9 SIGN LEADING SEPARATE",
                    " PIC 99",          " PIC ZZ9.99-",      " PIC S9(18) COMP-5", " PIC S9(3)V99",
                    " PIC 9(2)PP",      " PIC SVPP9 COMP-3", " PIC $,$$9.99CR",  " PIC S9(38) COMP-3",
                    " PIC A(2)",        " PIC XXB0/X",       " PIC 9(3) BLANK WHEN ZERO", " PIC S99 SIGN LEADING"};
                line(level, name + clauses + pictures[m_in.ConsumeIntegralInRange<std::size_t>(0, std::size(pictures) - 1)]);
            }
            // An entry with OCCURS leaves this empty, so the next one cannot redefine a table. The
            // test covers both the fixed and the DEPENDING ON form.
            previous = clauses.find("OCCURS") == std::string::npos ? name : std::string();
        }
    }

    // A reference, not a copy: what the copybook consumes is gone for the caller, whose options
    // and records come from what is left.
    FuzzedDataProvider& m_in;
    std::string m_text;
    int m_names = 0;
};

// ---- What the output must be --------------------------------------------

class Json {
public:
    explicit Json(const std::string& text) : m_s(text) {}
    // Takes one value and its line end. No blanks are skipped anywhere in this parser, so output
    // with spaces between tokens fails although JSON allows them.
    bool line()
    {
        if (!value())
            return false;
        return m_i < m_s.size() && m_s[m_i++] == '\n';
    }
    [[nodiscard]] bool atEnd() const { return m_i == m_s.size(); }

private:
    // Each branch leaves m_i just behind the value. The words true and false are not known here:
    // they end in number() and are refused.
    bool value()
    {
        if (m_i >= m_s.size())
            return false;
        const char c = m_s[m_i];
        if (c == '{')
            return sequence('}', true);
        if (c == '[')
            return sequence(']', false);
        if (c == '"')
            return string();
        if (m_s.compare(m_i, 4, "null") == 0) {
            m_i += 4;
            return true;
        }
        return number();
    }
    bool sequence(char close, bool object)
    {
        // Steps over the opening bracket that value() has already seen. An empty pair is accepted
        // only here; after a comma the loop insists on another value, so [1,] fails at the
        // bracket.
        ++m_i;
        if (m_i < m_s.size() && m_s[m_i] == close) {
            ++m_i;
            return true;
        }
        while (true) {
            // The order matters: string() first moves m_i behind the key, then the bound is
            // tested, and only then is the colon read and passed.
            if (object && (!string() || m_i >= m_s.size() || m_s[m_i++] != ':'))
                return false;
            if (!value() || m_i >= m_s.size())
                return false;
            const char c = m_s[m_i++];
            if (c == close)
                return true;
            if (c != ',')
                return false;
        }
    }
    bool string()
    {
        if (m_i >= m_s.size() || m_s[m_i] != '"')
            return false;
        for (++m_i; m_i < m_s.size(); ++m_i) {
            // Unsigned, because bytes from 0x80 up could otherwise be negative and be taken for
            // control characters. They pass as they are; whether they form valid UTF-8 is not
            // tested.
            const auto c = static_cast<unsigned char>(m_s[m_i]);
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++m_i;
                if (m_i >= m_s.size())
                    return false;
                if (m_s[m_i] == 'u') {
                    // Stops on the fourth hex digit, not behind it, as the outer loop's own step
                    // moves on from there. The one-letter escapes leave m_i in the same position.
                    for (int k = 0; k < 4; ++k)
                        if (++m_i >= m_s.size() || !std::isxdigit(static_cast<unsigned char>(m_s[m_i])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(m_s[m_i]) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool number()
    {
        const std::size_t start = m_i;
        if (m_i < m_s.size() && m_s[m_i] == '-')
            ++m_i;
        const auto digits = [&] {
            const std::size_t from = m_i;
            while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i])))
                ++m_i;
            return m_i - from;
        };
        const std::size_t whole = m_i;
        // digits() runs first, so m_s[whole] is read only if a digit stands there. 0 and -0.5
        // pass; 007 has three digits after a leading zero and fails, and .5 has none.
        if (digits() == 0 || (m_s[whole] == '0' && m_i - whole > 1))
            return false;
        if (m_i < m_s.size() && m_s[m_i] == '.') {
            ++m_i;
            if (digits() == 0)
                return false;
        }
        if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
            ++m_i;
            if (m_i < m_s.size() && (m_s[m_i] == '+' || m_s[m_i] == '-'))
                ++m_i;
            if (digits() == 0)
                return false;
        }
        return m_i > start;
    }

    const std::string& m_s;
    std::size_t m_i = 0;
};

bool isJsonNumber(std::string_view text)
{
    const std::string line(text);
    std::string framed = line + "\n";
    Json json(framed);
    // The first character is tested because line() would also accept null, a string or an object.
    // atEnd() refuses text with a line break inside, such as 1, a break and 2.
    return !line.empty() && (line[0] == '-' || std::isdigit(static_cast<unsigned char>(line[0]))) && json.line() &&
           json.atEnd();
}

// The cells of CSV lines after RFC 4180.
std::vector<std::vector<std::string>> csvRows(const std::string& text, char delimiter)
{
    // Parsing begins with one row of one empty cell, and every line end opens another such row.
    // With the delimiter ; the line a;"b;c" gives the cells a and b;c, then the empty row removed
    // at the end.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Fetched anew for each character, since adding a cell or a row can move the strings and
        // leave an older reference dangling.
        std::string& cell = rows.back().back();
        if (quoted) {
            // A doubled quote inside a quoted cell stands for one, so both are consumed at once;
            // tested first, or the first of them would close the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                cell += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            check(cell.empty(), __LINE__);
            quoted = true;
        } else if (c == delimiter) {
            rows.back().emplace_back();
        } else if (c == '\n') {
            rows.emplace_back(1);
        } else {
            cell += c;
        }
    }
    check(!quoted, __LINE__);
    // Only a text that ends with a line end leaves a single empty cell here, so a last line
    // without one aborts.
    check(rows.back().size() == 1 && rows.back().front().empty(), __LINE__);
    rows.pop_back();
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Must come before the other draws. Their order and ranges give the input its meaning, so
    // changing one makes saved inputs test something else.
    const std::string copybook = Maker(in).make();
    const bool sync = in.ConsumeBool();
    layout::FieldTable table;
    try {
        table = layout::BuildFieldTable(layout::ParseCopybook(copybook, "F.cpy"), sync, "F.cpy");
    } catch (const layout::CopybookError&) {
        return 0;  // the generator made a layout the reader refuses, with its message
    }
    layout::RecordOptions options;
    const auto pages = platform::builtInCodePages();
    // Needs at least one built-in page, as size() - 1 would wrap around for an empty list. The
    // option keeps a pointer to the entry.
    options.decode.codePage = &pages[in.ConsumeIntegralInRange<std::size_t>(0, pages.size() - 1)];
    options.decode.trim = static_cast<layout::Trim>(in.ConsumeIntegralInRange(0, 3));
    options.decode.strictSign = in.ConsumeBool();
    options.decode.strictBinary = in.ConsumeBool();
    options.decode.ieeeFloat = in.ConsumeBool();
    options.shrink = in.ConsumeBool();
    const bool variable = in.ConsumeBool();
    const char delimiter = in.ConsumeBool() ? ',' : ';';
    // Two routes to the same lines: this decoder with the writers, and the RecordLines objects.
    // Both need the same table, options, delimiter and line end, or the comparison below would
    // fail for no reason.
    layout::RecordDecoder decoder(table, options);
    auto json = layout::MakeRecordWriter(table, {layout::OutputFormat::Jsonl, delimiter, "\n"});
    auto csv = layout::MakeRecordWriter(table, {layout::OutputFormat::Csv, delimiter, "\n"});
    auto text = layout::MakeRecordWriter(table, {layout::OutputFormat::Text, delimiter, "\n"});
    layout::RecordLines jsonLines(table, options, {layout::OutputFormat::Jsonl, delimiter, "\n"});
    layout::RecordLines csvLines(table, options, {layout::OutputFormat::Csv, delimiter, "\n"});
    std::string jsonOut, csvOut, textOut;
    csv->header(csvOut);
    const std::size_t header = csvRows(csvOut, delimiter).front().size();
    // A table without slots still counts one column, because an empty line splits into one empty
    // cell.
    check(header == static_cast<std::size_t>(std::max(table.slots, 1)) || (table.slots == 0 && header == 1), __LINE__);
    while (in.remaining_bytes() > 0) {
        // Up to eight bytes over the table's length, so short, exact and overlong records all
        // occur. The range is never empty, so each round draws at least one byte and the loop ends
        // even if every length is 0.
        const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, static_cast<std::size_t>(table.length) + 8);
        // Taken from the front of the input, while numbers and booleans come off its end. If fewer
        // bytes are left than asked for, the record is shorter.
        const std::vector<unsigned char> record = in.ConsumeBytes<unsigned char>(length);
        layout::TextBuffer jsonDirect, csvDirect;
        const bool jsonKept = jsonLines.add(record, variable, jsonDirect);
        const bool csvKept = csvLines.add(record, variable, csvDirect);
        const bool kept = decoder.decode(record, variable);
        check(jsonKept == kept && csvKept == kept, __LINE__);
        // Compared before dropped records are skipped, so the routes must agree on invalid fields
        // for those too.
        check(jsonLines.invalid() == !decoder.invalid().empty() && csvLines.invalid() == jsonLines.invalid(), __LINE__);
        if (!kept)
            continue;
        std::string jsonLine, csvLine;
        json->record(decoder, jsonLine);
        csv->record(decoder, csvLine);
        check(jsonDirect.view() == jsonLine && csvDirect.view() == csvLine, __LINE__);
        text->record(decoder, textOut);
        Json parsed(jsonLine);
        check(parsed.line() && parsed.atEnd(), __LINE__);
        const auto rows = csvRows(csvLine, delimiter);
        // A line break inside a quoted cell does not start a row, so one record must give one row.
        // The equal width also keeps the slot index below within the row.
        check(rows.size() == 1 && rows.front().size() == header, __LINE__);
        for (int slot = 0; slot < table.slots; ++slot) {
            const auto state = decoder.slot(slot).state;
            const std::string& cell = rows.front()[static_cast<std::size_t>(slot)];
            if (state == layout::FieldState::Invalid || state == layout::FieldState::Missing)
                check(cell.empty() && decoder.text(slot).empty(), __LINE__);
            // The cell must match the decoder's text character for character, so a number such as
            // -12.5 reaches the CSV unchanged and in a form JSON accepts.
            if (state == layout::FieldState::Number)
                check(isJsonNumber(decoder.text(slot)) && cell == decoder.text(slot), __LINE__);
        }
        for (const layout::InvalidField& bad : decoder.invalid())
            check(bad.offset >= 0 && bad.length > 0, __LINE__);
        jsonOut += jsonLine;
        csvOut += csvLine;
    }
    return 0;
}
