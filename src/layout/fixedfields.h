#pragma once
// Records to lines of output text. Where a layout's fields all lie at fixed
// places and no rule chooses among them, a flat list of places and kinds is
// worked out once, and each field goes from the record's bytes straight into
// the line, with no value slot between. A record that list cannot take whole
// (one too short for it, or one with a field its bytes do not fit) goes the
// general way, through the record decoder, which says what is wrong with it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/recorddecode.h"
#include "layout/recordwriters.h"

namespace layout {

// Text written in place at the end of a buffer that grows in large steps, so
// that making room for a line costs nothing most of the time.
class TextBuffer {
public:
    // At least count bytes of room after the text.
    [[nodiscard]] char* room(std::size_t count)
    {
        if (m_bytes.size() - m_used < count)
            m_bytes.resize(std::max(2 * m_bytes.size(), m_used + count));
        return m_bytes.data() + m_used;
    }
    // The text now ends at end (within the room made last).
    void took(const char* end) { m_used = static_cast<std::size_t>(end - m_bytes.data()); }
    void append(std::string_view text)
    {
        char* at = room(text.size());
        text.copy(at, text.size());
        m_used += text.size();
    }
    void clear() { m_used = 0; }
    [[nodiscard]] std::string_view view() const { return {m_bytes.data(), m_used}; }
    [[nodiscard]] std::size_t size() const { return m_used; }

private:
    std::string m_bytes;
    std::size_t m_used = 0;
};

// The elementary occurrences of a layout at their fixed places, in column order.
class FixedFields {
public:
    // Nothing when the decoder's layout or rules place its fields record by record.
    [[nodiscard]] static std::optional<FixedFields> Of(const RecordDecoder& decoder);

    [[nodiscard]] std::size_t size() const { return m_columns.size(); }
    // The bytes a record must have for every field to lie in it whole.
    [[nodiscard]] std::size_t extent() const { return m_extent; }
    // The most text all fields together can give.
    [[nodiscard]] std::size_t room() const { return m_room; }
    // Writes field i of record (extent() bytes at least): Text or Number, or
    // Invalid (with some text written) when its bytes do not fit its type.
    FieldState put(std::size_t i, const unsigned char* record, TextOut& out) const
    {
        const Column& c = m_columns[i];
        const unsigned char* bytes = record + c.offset;
        switch (c.kind) {
        case Kind::ShortPacked:
            return shortPacked(c, bytes, out);
        case Kind::Packed:
            return packed(c, bytes, out);
        case Kind::Text:
            m_fields->text({bytes, c.length}, out);
            return FieldState::Text;
        case Kind::Other:
            break;
        }
        return m_fields->decode(*c.item, {bytes, c.length}, out).state;
    }

private:
    // ShortPacked: up to eight bytes and a scale of 0 to 15, worked as one word.
    enum class Kind : std::uint8_t { ShortPacked, Packed, Text, Other };
    struct Column {
        std::uint32_t offset;
        std::uint32_t length;
        Kind kind;
        bool padded;      // an even digit count: the first nibble is no digit and must be zero
        bool wordBefore;  // eight bytes of the record end with the field: they are read as one word
        int scale;
        // Per sign nibble of a packed field: 0 not valid, 1 plus, 2 minus.
        std::array<std::uint8_t, 16> signs;
        const Item* item;
    };
    explicit FixedFields(const FieldDecoder& fields) : m_fields(&fields) {}
    FieldState packed(const Column& c, const unsigned char* bytes, TextOut& out) const;
    FieldState shortPacked(const Column& c, const unsigned char* bytes, TextOut& out) const;

    const FieldDecoder* m_fields;
    std::vector<Column> m_columns;
    std::size_t m_extent = 0;
    std::size_t m_room = 0;
};

// A record decoded and written by one writer: straight from its bytes where
// the writer and the layout allow, through the record decoder otherwise.
class RecordLines {
public:
    // Throws RuleError for a rule naming no fitting field.
    RecordLines(const FieldTable& table, const RecordOptions& records, const WriterOptions& writing);

    void header(std::string& out) { m_writer->header(out); }
    // Appends the record's line to out; false when a --where rule leaves it out.
    bool add(std::span<const unsigned char> record, bool variable, TextBuffer& out);
    // Whether the last record had invalid fields: the decoder names them.
    [[nodiscard]] bool invalid() const { return !m_direct && !m_decoder.invalid().empty(); }
    [[nodiscard]] const RecordDecoder& decoder() const { return m_decoder; }

private:
    RecordDecoder m_decoder;
    std::unique_ptr<RecordWriter> m_writer;
    std::optional<FixedFields> m_fixed;
    bool m_direct = false;
    std::string m_line;
};

} // namespace layout
