#pragma once
// What the dBase windows keep of the open table between commands: the handle
// itself (dbase/dbasetable.h, which this layer cannot see, so AppState holds
// it by pointer) and the browser's names and values of the record shown.

#include <array>

#include "platform/text.h"

namespace dbase {
struct Table;
}

// How many fields the browser's name and value columns hold.
constexpr int DbfRowCapacity = 70;
// Names and values shown for a record are cut to this many bytes.
constexpr int DbfTextCapacity = 130;

using DbfTexts = std::array<platform::Text<DbfTextCapacity>, DbfRowCapacity + 1>;  // index 1..70
