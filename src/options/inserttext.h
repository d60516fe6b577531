#pragma once
// The text inserted before or after every record: asked for once when the
// prefix or suffix box is checked, told where it lands, and put into the
// file's character set so that the conversion translates it with the record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/appstate.h"
#include "state/tokens.h"

// "Position: 1 bis 4" for a prefix, "Position: 99 bis 102" for a suffix on a
// 100-byte record with CR LF; empty without a prefix or suffix.
[[nodiscard]] std::string InsertPositionText(InsertMode mode, RecordEnd recEnd, std::int32_t recLen, int insPos);

// Whether a record of recLen bytes with an inserted text of textLength bytes,
// a line end and a terminating zero byte fits the record buffers.
[[nodiscard]] bool InsertTextFits(std::int32_t recLen, std::size_t textLength);

// The text as InsText holds it: its first capacity - 1 bytes, the rest of
// the capacity zero.
template <std::size_t N>
[[nodiscard]] std::array<char, N> InsertTextField(std::string_view text)
{
    std::array<char, N> field{};
    const std::size_t count = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < count; ++i)
        field[i] = text[i];
    return field;
}

// The typed text (Windows-1252) in the file's own character set, so that the
// conversion translates it with the record: DOS code page 850 for an ASCII
// file, through ansiToEbcdic for an EBCDIC one; an EBCDIC file without its
// table keeps the text as typed.
[[nodiscard]] std::string InsertTextInFileSet(std::string_view ansiText, CharacterSet recType,
                                              const CodeTable* ansiToEbcdic);
