#pragma once
// The names the open command gives a chosen dBase table: the converted file
// (TITLE.dat in the current directory) and the report beside the table
// (TITLE.stb).

#include <string>
#include <string_view>

namespace dbase {

// The converted file of a table whose file title (name without folders) is title.
[[nodiscard]] std::string OutputNameOf(std::string_view title);
// The report beside the table tableName.
[[nodiscard]] std::string ReportNameOf(std::string_view tableName);

} // namespace dbase
