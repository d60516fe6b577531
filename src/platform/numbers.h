#pragma once
// Strict whole-number conversion of typed texts, and number formatting.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Optional blanks, an optional sign and decimal digits (or "$" and hex digits),
// within the 32-bit range; anything else throws
// ConvertError("'<text>' ist kein gültiger Integerwert").
[[nodiscard]] std::int32_t strToInt(std::string_view text);

// The number right-aligned in a field of width blanks (longer numbers are not cut).
[[nodiscard]] std::string rightAligned(std::int64_t value, int width);
// The text right-aligned in a field of width blanks (longer texts are not cut).
[[nodiscard]] std::string rightAligned(std::string_view text, int width);

} // namespace platform
