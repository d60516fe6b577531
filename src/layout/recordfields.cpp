/*
 * Turns the slots a decoder filled for its last record into rows for display. The slots are taken
 * in table order; those not reached or left out by a rule are skipped, and the others give a row
 * with name, offset, length and hex bytes. An invalid slot gets the reason the decoder recorded,
 * any other its decoded text. The record passed in must be the one last decoded, because the slot
 * offsets index into it.
 */
#include "layout/recordfields.h"

#include <algorithm>

namespace layout {

std::string HexBytes(std::span<const unsigned char> bytes, std::size_t limit)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i > 0)
            hex += ' ';
        hex += Digits[bytes[i] >> 4];
        hex += Digits[bytes[i] & 0x0F];
    }
    if (bytes.size() > limit)
        hex += " …";
    return hex;
}

namespace {

// The offset is compared as well because the occurrences of an array field share one field index.
const char* reasonOf(const RecordDecoder& decoder, int field, std::int64_t offset)
{
    for (const InvalidField& bad : decoder.invalid())
        if (bad.field == field && bad.offset == offset)
            return bad.reason;
    return "";
}

} // namespace

std::vector<FieldRow> RecordFields(const RecordDecoder& decoder, std::span<const unsigned char> record)
{
    const FieldTable& table = decoder.table();
    const auto recordLength = static_cast<std::int64_t>(record.size());
    std::vector<FieldRow> rows;
    for (int slot = 0; slot < table.slots; ++slot) {
        const SlotValue& v = decoder.slot(slot);
        if (v.state == FieldState::Missing || v.state == FieldState::Omitted)
            continue;
        const int field = table.slotField[static_cast<std::size_t>(slot)];
        const Field& f = table.fields[static_cast<std::size_t>(field)];
        FieldRow row;
        row.name = table.slotNames[static_cast<std::size_t>(slot)];
        row.offset = v.at;
        // The record can end inside a field: a 4-byte field at offset 20 of a 22-byte record shows
        // 2 bytes.
        row.length = std::clamp<std::int64_t>(recordLength - row.offset, 0, f.size);
        row.hex = HexBytes(record.subspan(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.length)));
        row.invalid = v.state == FieldState::Invalid;
        if (row.invalid)
            row.reason = reasonOf(decoder, field, row.offset);
        else
            row.value = std::string(decoder.text(slot));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace layout
