#pragma once
// The text inserted before or after every record: asked for once when the
// prefix or suffix box is checked, told where it lands, and put into the
// file's character set so that the conversion translates it with the record.

#include <cstdint>
#include <string>
#include <string_view>

#include "state/tokens.h"

// "Position: 1 bis 4" for a prefix, "Position: 99 bis 102" for a suffix on a
// 100-byte record with CR LF; empty without a prefix or suffix.
[[nodiscard]] std::string InsertPositionText(InsertMode mode, RecordEnd recEnd, std::int32_t recLen, int insPos);

// Whether a record of recLen bytes with an inserted text of textLength bytes,
// a line end and a terminating zero byte fits the record buffers.
[[nodiscard]] bool InsertTextFits(std::int32_t recLen, std::size_t textLength);

// The insertion prompt: asks for the text (InsInput, Windows-1252), puts it
// into InsText and InsPos, says where it goes and translates it to the file's
// character set. Returns false, with a message and InsText cleared, when the
// record and the text would not fit the record buffers.
[[nodiscard]] bool AskInsText();
