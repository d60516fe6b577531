/*
 * Writes decoded records as JSON lines, CSV or aligned text columns, one writer class for each
 * format. The general way, record(), reads the slots of a decoder and appends to a string. JSON
 * and CSV also have direct(), which formats fields at fixed places straight from the record's
 * bytes into a buffer. It returns false when a record holds something the short way does not
 * handle, and that record then has to go through record(). The buffer is told of the written bytes
 * only after a whole record succeeded.
 */
#include "layout/recordwriters.h"

#include "layout/fixedfields.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace layout {

namespace {

void appendJsonString(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

class JsonWriter : public RecordWriter {
public:
    JsonWriter(const FieldTable& table, WriterOptions options) : m_table(table), m_options(std::move(options)) {}
    void header(std::string&) override {}
    void record(const RecordDecoder& decoder, std::string& out) override
    {
        m_decoder = &decoder;
        object(out);
    }

    // Writes the planned pieces and the field values in turn: piece 0, value 0, piece 1 and so on,
    // with the last piece closing the record. Leaving with false skips took(), so the half-written
    // record is not reported to the buffer.
    bool direct(const FixedFields& fields, const unsigned char* record, TextBuffer& out) override
    {
        if (!m_planned)
            plan(fields);
        if (m_pieces.empty())
            return false;
        // Two more bytes for each field hold the quotes around a text.
        char* const start = out.room(m_room + fields.room() + 2 * fields.size());
        TextOut text(start);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            text.put(m_pieces[i].data(), m_pieces[i].size());
            // Whether the value is a number is known only after put(), so the opening quote is
            // written first and its place remembered.
            char* const quote = text.at();
            text.put('"');
            const char* const begin = text.at();
            const FieldState state = fields.put(i, record, text);
            if (state == FieldState::Invalid)
                return false;
            if (state == FieldState::Number) {
                // No quote before a number: the digits move back over it.
                const auto length = static_cast<std::size_t>(text.at() - begin);
                // Source and target overlap, being one byte apart, so memcpy would not do. For
                // 12.5 the four characters move back by one and writing goes on right after the 5.
                std::memmove(quote, begin, length);
                text.moveTo(quote + length);
                continue;
            }
            for (const char* c = begin; c < text.at(); ++c)
                if (*c == '"' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20)
                    return false;  // to be escaped: rare, the general way does it
            text.put('"');
        }
        text.put(m_pieces.back().data(), m_pieces.back().size());
        out.took(text.at());
        return true;
    }

private:
    const Field& field(int index) const { return m_table.fields[static_cast<std::size_t>(index)]; }

    // The record's structure written once with no decoder: the texts between
    // the values, which for fields at fixed places are the same in every
    // record. Nothing when the values do not come in column order.
    void plan(const FixedFields& fields)
    {
        // Set before the outcome is known: a layout that cannot be planned is tried once, and the
        // empty m_pieces then makes direct() return false for every record.
        m_planned = true;
        m_decoder = nullptr;
        std::string text;
        object(text);
        // The text after the last value, with the closing brackets and the line end. Fields A and
        // B give three pieces: {"A": then ,"B": then } with the line end.
        m_pieces.push_back(text.substr(m_pieceStart));
        // The slots must rise strictly, one for each fixed field, since direct() pairs pieces and
        // values by index alone. A slot met twice or out of order drops the plan.
        const bool inOrder = m_valueSlots.size() == fields.size() &&
                             std::is_sorted(m_valueSlots.begin(), m_valueSlots.end()) &&
                             std::adjacent_find(m_valueSlots.begin(), m_valueSlots.end()) == m_valueSlots.end();
        if (!inOrder || m_pieces.size() != fields.size() + 1)
            m_pieces.clear();
        for (const std::string& piece : m_pieces)
            m_room += piece.size();
    }

    // In the plan (no decoder): every branch is there and every array has its maximum.
    [[nodiscard]] bool omitted(int slot) const
    {
        return m_decoder && m_decoder->slot(slot).state == FieldState::Omitted;
    }
    [[nodiscard]] int count(int index, int slot) const
    {
        return m_decoder ? m_decoder->count(index, slot) : field(index).item.occursMax;
    }

    // A group's members go straight into the outer braces, without the group's own name. A single
    // elementary item is wrapped as the one member, so a line is an object in either case.
    void object(std::string& out)
    {
        const Field& object = field(m_table.object);
        if (object.isGroup() || m_table.object == 0) {
            out += '{';
            members(object, 0, out);
            out += '}';
        } else {
            out += '{';
            member(m_table.object, 0, out, true);
            out += '}';
        }
        out += m_options.eol;
    }

    // A child's slotBase counts from the start of its parent's occurrence: with the parent at slot
    // 6 and a base of 2, the child starts at slot 8. The comma flag changes only once a member was
    // written, so a skipped first child leaves no stray comma.
    void members(const Field& group, int slot, std::string& out)
    {
        bool first = true;
        for (int child : group.children)
            if (member(child, slot + field(child).slotBase, out, first))
                first = false;
    }

    // Returns whether anything was written. An array whose count is negative becomes null, which
    // keeps it apart from an array with no elements, written as [].
    bool member(int index, int slot, std::string& out, bool first)
    {
        const Field& f = field(index);
        if (f.slots == 0 || omitted(slot))
            return false;
        if (!first)
            out += ',';
        appendJsonString(out, f.name());
        out += ':';
        if (!f.item.occurs) {
            element(f, slot, out);
            return true;
        }
        const int n = count(index, slot);
        if (n < 0) {
            out += "null";
            return true;
        }
        out += '[';
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                out += ',';
            // One occurrence takes f.slots slots: an array starting at slot 4 with 3 slots each
            // has its third element at slot 10.
            element(f, slot + i * f.slots, out);
        }
        out += ']';
        return true;
    }

    void element(const Field& f, int slot, std::string& out)
    {
        if (f.isGroup()) {
            out += '{';
            members(f, slot, out);
            out += '}';
            return;
        }
        // Nothing is appended for the value itself, so the next piece begins exactly where this
        // one was cut.
        if (!m_decoder) {  // the plan: a value comes here
            m_pieces.push_back(out.substr(m_pieceStart));
            m_pieceStart = out.size();
            m_valueSlots.push_back(slot);
            return;
        }
        switch (m_decoder->slot(slot).state) {
        case FieldState::Number:
            out += m_decoder->text(slot);
            break;
        case FieldState::Text:
            appendJsonString(out, m_decoder->text(slot));
            break;
        // An invalid value and one the record did not reach both become null, so the key stays in
        // the object.
        default:
            out += "null";
        }
    }

    const FieldTable& m_table;
    WriterOptions m_options;
    // Borrowed from the caller of record(). Null switches omitted(), count() and element() to
    // planning.
    const RecordDecoder* m_decoder = nullptr;
    // The plan for fields at fixed places: the texts before each value and after the last.
    bool m_planned = false;
    std::vector<std::string> m_pieces;
    std::vector<int> m_valueSlots;
    std::size_t m_pieceStart = 0;
    std::size_t m_room = 0;
};

class CsvWriter : public RecordWriter {
public:
    // The lookup table is filled once here, so testing a character for quoting costs one array
    // access.
    CsvWriter(const FieldTable& table, WriterOptions options) : m_table(table), m_options(std::move(options))
    {
        for (const unsigned char c : {static_cast<unsigned char>(m_options.csvDelimiter), static_cast<unsigned char>('"'),
                                      static_cast<unsigned char>('\r'), static_cast<unsigned char>('\n')})
            m_quoted[c] = true;
    }
    void header(std::string& out) override
    {
        for (std::size_t i = 0; i < m_table.slotNames.size(); ++i) {
            if (i > 0)
                out += m_options.csvDelimiter;
            cell(out, m_table.slotNames[i]);
        }
        out += m_options.eol;
    }
    void record(const RecordDecoder& decoder, std::string& out) override
    {
        // Room for the record at its longest (every text quoted, every quote
        // doubled), filled in place, then cut to what was written.
        std::size_t room = m_options.eol.size() + static_cast<std::size_t>(m_table.slots);
        for (int i = 0; i < m_table.slots; ++i)
            room += 2 * decoder.slot(i).length + 2;
        const std::size_t start = out.size();
        out.resize(start + room);
        TextOut text(out.data() + start);
        // Slots that are invalid, missing or omitted give an empty cell, but their delimiter is
        // still written, so later values stay under their headings.
        for (int i = 0; i < m_table.slots; ++i) {
            if (i > 0)
                text.put(m_options.csvDelimiter);
            const FieldState state = decoder.slot(i).state;
            const std::string_view value = decoder.text(i);
            if (state == FieldState::Number)
                text.put(value.data(), value.size());
            else if (state == FieldState::Text)
                cell(text, value);
        }
        text.put(m_options.eol.data(), m_options.eol.size());
        out.resize(static_cast<std::size_t>(text.at() - out.data()));
    }

    bool direct(const FixedFields& fields, const unsigned char* record, TextBuffer& out) override
    {
        const std::size_t columns = fields.size();
        // No room is counted for quotes, because a text that needs them ends this way with false.
        char* const start = out.room(fields.room() + columns + m_options.eol.size());
        TextOut text(start);
        for (std::size_t i = 0; i < columns; ++i) {
            if (i > 0)
                text.put(m_options.csvDelimiter);
            const char* const begin = text.at();
            const FieldState state = fields.put(i, record, text);
            // A text to be quoted is rare: the general way quotes it.
            if (state == FieldState::Invalid ||
                (state == FieldState::Text && needsQuotes({begin, static_cast<std::size_t>(text.at() - begin)})))
                return false;
        }
        text.put(m_options.eol.data(), m_options.eol.size());
        out.took(text.at());
        return true;
    }

private:
    [[nodiscard]] bool needsQuotes(std::string_view text) const
    {
        for (const char c : text)
            if (m_quoted[static_cast<unsigned char>(c)])
                return true;
        return false;
    }
    // Writes a"b as "a""b". The caller must have provided up to twice the text's length plus two
    // bytes.
    void cell(TextOut& out, std::string_view text) const
    {
        if (!needsQuotes(text)) {
            out.put(text.data(), text.size());
            return;
        }
        out.put('"');
        for (const char c : text) {
            if (c == '"')
                out.put('"');
            out.put(c);
        }
        out.put('"');
    }
    void cell(std::string& out, std::string_view text) const
    {
        std::string quoted(2 * text.size() + 2, '\0');
        TextOut into(quoted.data());
        cell(into, text);
        out.append(quoted.data(), static_cast<std::size_t>(into.at() - quoted.data()));
    }

    const FieldTable& m_table;
    WriterOptions m_options;
    std::array<bool, 256> m_quoted{};  // the characters that make a cell quoted
};

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): Größe has 7 bytes but counts
// as 5. Padding by bytes would shift the columns after such a text.
std::size_t characters(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

class TextWriter : public RecordWriter {
public:
    TextWriter(const FieldTable& table, WriterOptions options) : m_table(table), m_options(std::move(options))
    {
        for (int i = 0; i < table.slots; ++i) {
            const Field& f = table.fields[static_cast<std::size_t>(table.slotField[static_cast<std::size_t>(i)])];
            // A column is as wide as its longest expected value or its heading, whichever is
            // wider. The widths are settled before any record is seen, so lines can be written one
            // at a time.
            m_widths.push_back(std::max(DisplayWidth(f.item), characters(table.slotNames[static_cast<std::size_t>(i)])));
            m_right.push_back(IsNumeric(f.item));
        }
    }
    void header(std::string& out) override
    {
        for (int i = 0; i < m_table.slots; ++i)
            column(out, i, m_table.slotNames[static_cast<std::size_t>(i)], false);
        finish(out);
    }
    void record(const RecordDecoder& decoder, std::string& out) override
    {
        for (int i = 0; i < m_table.slots; ++i) {
            const FieldState state = decoder.slot(i).state;
            const bool value = state == FieldState::Number || state == FieldState::Text;
            // An invalid value shows as a question mark, while a missing or omitted one stays
            // blank.
            column(out, i, value ? decoder.text(i) : state == FieldState::Invalid ? "?" : "",
                   m_right[static_cast<std::size_t>(i)]);
        }
        finish(out);
    }

private:
    // Text wider than its column is written in full rather than cut, and pushes the rest of that
    // line to the right.
    void column(std::string& out, int i, std::string_view text, bool right)
    {
        if (i > 0)
            out += ' ';
        const std::size_t width = m_widths[static_cast<std::size_t>(i)];
        const std::size_t used = characters(text);
        const std::size_t fill = width > used ? width - used : 0;
        if (right)
            out.append(fill, ' ');
        out += text;
        if (!right)
            out.append(fill, ' ');
    }
    // Drops the padding at the end of the line. When every column is blank, the line end of the
    // text before it in the buffer is what stops the loop.
    void finish(std::string& out)
    {
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += m_options.eol;
    }

    const FieldTable& m_table;
    WriterOptions m_options;
    std::vector<std::size_t> m_widths;
    std::vector<bool> m_right;
};

} // namespace

// The widest text a value of this item is expected to need, in characters. Floating-point items
// return before the picture is read.
std::size_t DisplayWidth(const Item& item)
{
    if (item.usage == Usage::Float4 || item.usage == Usage::Float8)
        return 24;
    const Picture& pic = *item.picture;
    if (pic.kind != PictureClass::Numeric)
        return static_cast<std::size_t>(pic.positions);
    int digits = pic.digits;
    // A binary field can hold more digits than its picture names: two bytes reach 65535, five
    // digits, under a picture of four.
    if (item.usage == Usage::Binary || item.usage == Usage::Native)
        digits = std::max(digits, pic.digits <= 4 ? 5 : pic.digits <= 9 ? 10 : 20);
    // Digits, the point with a leading zero where the scale reaches past them, the zeros of P at the right.
    int width = digits + (pic.hasSign ? 1 : 0);
    // With 7 digits, a sign and scale 2 the width is 9, as in -12345.67. With 2 digits and scale 4
    // it is 6, as in 0.0012. A negative scale adds its zeros: 3 digits and scale -2 give 5, as in
    // 12300.
    if (pic.scale > 0)
        width += 1 + std::max(0, pic.scale - digits + 1);
    else
        width += -pic.scale;
    return static_cast<std::size_t>(width);
}

// The writer copies the options but keeps a reference to the table, so the table must outlive it.
// JSON is built after the switch, which leaves a return on every path.
std::unique_ptr<RecordWriter> MakeRecordWriter(const FieldTable& table, const WriterOptions& options)
{
    switch (options.format) {
    case OutputFormat::Csv:
        return std::make_unique<CsvWriter>(table, options);
    case OutputFormat::Text:
        return std::make_unique<TextWriter>(table, options);
    case OutputFormat::Jsonl:
        break;
    }
    return std::make_unique<JsonWriter>(table, options);
}

} // namespace layout
