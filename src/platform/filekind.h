#pragma once
// The kind of a file by its name, as the open command, the structure window
// and any other user of a chosen name tell a dBase table from a log or a
// structure file.

#include <string>
#include <string_view>

namespace platform {

// The kind of a file from the last three characters of its title, upper-cased:
// the names of this file system keep their letter case, so "kunden.dbf" is a
// dBase table as KUNDEN.DBF is.
[[nodiscard]] std::string KindOf(std::string_view fileTitle);

} // namespace platform
