#pragma once
// Records decoded into columns, one per value slot: integers and scaled
// decimals as int64 with the field's scale, floating point as double, text
// as UTF-8. A layout whose fields lie at fixed places reads packed, zoned and
// binary numbers straight from the bytes; every other record, and every value
// the short way does not take, goes through the record decoder, so the
// values are the ones the other outputs write.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/recorddecode.h"

namespace layout {

enum class ColumnKind : std::uint8_t { Integer, Decimal, Float, Text };

// A row of a column: no value (missing, invalid, left out), a value in
// values or reals, or a text kept in kept (a number too wide for int64, or
// the text an edited field shows when it holds no number).
enum class Cell : std::uint8_t { Null, Value, NumberText, Text };

struct KeptText {
    std::size_t row;
    std::string text;
};

struct Column {
    ColumnKind kind = ColumnKind::Text;
    int scale = 0;                     // of Integer and Decimal values: value / 10^scale
    int digits = 0;                    // at most, so that a reader can tell whether int64 always holds them
    std::vector<Cell> cells;
    std::vector<std::int64_t> values;  // Integer and Decimal rows
    std::vector<double> reals;         // Float rows
    std::string text;                  // Text rows, one after another
    std::vector<std::size_t> ends;     // Text rows: where each ends in text
    std::vector<KeptText> kept;        // numeric rows held as text, in row order
    std::size_t nulls = 0;

    [[nodiscard]] std::size_t rows() const { return cells.size(); }
    [[nodiscard]] std::string_view textAt(std::size_t row) const
    {
        const std::size_t begin = row == 0 ? 0 : ends[row - 1];
        return {text.data() + begin, ends[row] - begin};
    }
};

ColumnKind ColumnKindOf(const Item& item);

// The decimal text of value / 10^scale, as the decoder writes it ("-12.50").
std::string ScaledText(std::int64_t value, int scale);

class ColumnDecoder {
public:
    // Throws RuleError as the record decoder does. expected: the records
    // likely to come, room made once for them.
    ColumnDecoder(const FieldTable& table, const RecordOptions& options, std::size_t expected = 0);

    // Adds one record's values; false when a --where rule leaves it out.
    bool decode(std::span<const unsigned char> record, bool variable);
    // Adds the record a record decoder has just decoded.
    void add(const RecordDecoder& decoded);

    // Whether decodeSlots serves: the fields lie at fixed places and no rule chooses records.
    [[nodiscard]] bool fixedPlaces() const { return m_fixed; }
    // Adds records of length bytes each (at least the layout's length), one
    // after another, to the columns first to end only. Disjoint slot ranges
    // of the same records may be decoded on several threads at once: each
    // column is written by one of them alone. Needs fixedPlaces().
    void decodeSlots(std::span<const unsigned char> records, std::size_t length, std::size_t first, std::size_t end);
    // The one slot of such records in a column of its own, as decodeSlots
    // would add it: the decoder's columns are left alone, so that any number
    // of threads may do this at once, beside decodeSlots of other slots.
    [[nodiscard]] Column decodeColumn(std::span<const unsigned char> records, std::size_t length, std::size_t slot) const;

    [[nodiscard]] const std::vector<Column>& columns() const { return m_columns; }
    [[nodiscard]] std::vector<Column> take() { return std::move(m_columns); }

private:
    struct Place {
        std::uint32_t offset;
        std::uint32_t size;
        std::uint8_t form;  // how the value is read straight from the bytes, if it can be
    };
    void plan(int field, std::int64_t start, int slot);
    void decodeSlot(Column& c, std::size_t slot, std::span<const unsigned char> bytes, std::uint8_t form, char* scratch) const;
    static void addText(Column& c, FieldState state, std::string_view text);
    // The value of an Integer or Decimal column's row, which exists already.
    static void setNumber(Column& c, std::size_t row, FieldState state, std::string_view text);

    const FieldTable& m_table;
    RecordDecoder m_decoder;
    FieldDecoder m_fields;
    std::vector<Column> m_columns;
    std::vector<Place> m_places;  // per slot, when the fields lie at fixed places
    bool m_fixed = false;
    std::string m_scratch;  // room for any field's text
};

} // namespace layout
