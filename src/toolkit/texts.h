#pragma once
// Between the program's byte texts and the screen's QString: record bytes and
// typed delimiters are Windows-1252; file names are the file system's bytes.

#include <QString>
#include <string>
#include <string_view>

namespace toolkit {

[[nodiscard]] QString fromAnsi(std::string_view ansi);
[[nodiscard]] std::string toAnsi(const QString& text);
[[nodiscard]] QString fromUtf8(std::string_view utf8);
[[nodiscard]] QString fromFileName(std::string_view name);

} // namespace toolkit
