#pragma once
// The fields of one decoded record as a person reads them in a list: where
// each elementary occurrence lies, its bytes and the value they gave, or why
// they gave none.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layout/fieldrow.h"
#include "layout/recorddecode.h"

namespace layout {


// The occurrences the decoder reached in its last record, in slot order;
// branches the rules leave out and fields past the record's end have no row.
[[nodiscard]] std::vector<FieldRow> RecordFields(const RecordDecoder& decoder, std::span<const unsigned char> record);


} // namespace layout
