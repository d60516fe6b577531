#pragma once
// The lines of the program's reports (structure files, the dBase report,
// Error.log, HEX.LOG) are Windows-1252 text, but the file name they name is
// copied in as the file system's own bytes. On the screen and in print each
// part is decoded as what it is.

#include <QString>
#include <cstddef>
#include <optional>
#include <string_view>

namespace toolkit {

// Where the file name of a report line starts: a "/" at the start of the line
// or after a colon and blanks ("Datei Name    :  /home/..."), reaching to the
// end of the line, taken only when that part is valid UTF-8 (a Windows-1252
// text with letters above 127 never is).
[[nodiscard]] std::optional<std::size_t> ReportFileNameStart(std::string_view line);

// The line as the screen shows it: the file name as the file system spells
// it, the rest through decodeText.
[[nodiscard]] QString FromReportLine(std::string_view line, QString (*decodeText)(std::string_view));

} // namespace toolkit
