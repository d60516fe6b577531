#pragma once
#include <string>

namespace platform {

// Today's date in the locale's short date format (LC_TIME), e.g. "22.12.2026".
[[nodiscard]] std::string shortDate();

} // namespace platform
