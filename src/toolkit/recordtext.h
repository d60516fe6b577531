#pragma once
// How the windows put record bytes on the screen: decoded as Windows-1252, and
// every control byte (below 0x20) as its visible control picture (U+2400 +
// code), so that a record stays one line of the text control, a carriage
// return or line feed inside it does not start a new line, and every byte
// keeps one column.

#include <QString>
#include <string_view>

[[nodiscard]] QString RecordText(std::string_view ansi);
