#pragma once
// The texts the dBase windows show and print of the open table, in the
// program's own character set (names and values as the table stores them).

#include <cstdint>
#include <string>
#include <vector>

#include "dbase/dbasetable.h"
#include "state/dbasetable.h"

namespace dbase {

// The size of the table file now, or the size taken at open when it cannot be asked.
[[nodiscard]] std::int64_t CurrentFileSize(const Table& table);

// One descriptor as the info window lists it: name in columns 0-17, the type
// letter at 20, the width from 24 with a colon at 27, the decimals of a
// numeric field from 30.
[[nodiscard]] std::string InfoFieldLine(const Field& field);

// The info window's text: the file's figures, then every field.
[[nodiscard]] std::vector<std::string> InfoLines(const Table& table, std::int64_t fileSize);

// The browser's print of the record shown: the file's figures, then each
// name right-aligned in 20, " : " and its value.
[[nodiscard]] std::vector<std::string> RecordPrintLines(const Table& table, std::int64_t fileSize,
                                                        const DbfTexts& names, const DbfTexts& values,
                                                        int rowCount);

} // namespace dbase
