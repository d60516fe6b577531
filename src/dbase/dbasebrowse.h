#pragma once
// The dBase browser's steps through a table: the record it shows is the
// table's Position (0: none, a table without records). Each step says which
// end it met, for the browser's message there.

#include <cstdint>
#include <string>

#include "dbase/dbasetable.h"

namespace dbase {

enum class Edge { None, First, Last };

// The browser opens: record 1, or no record and Last when the table has none.
[[nodiscard]] Edge StepOpen(Table& table);
// From a shown record (HasRecord): one on, staying on the last.
[[nodiscard]] Edge StepForward(Table& table);
// From a shown record: one back, staying on the first.
[[nodiscard]] Edge StepBack(Table& table);
// From a shown record to record n, held to 1..RecordCount.
[[nodiscard]] Edge StepTo(Table& table, std::int32_t n);

// Whether a record is shown.
[[nodiscard]] bool HasRecord(const Table& table);
// The position right-aligned in 6, as the grid's first row shows it.
[[nodiscard]] std::string RecordNumberText(const Table& table);

} // namespace dbase
