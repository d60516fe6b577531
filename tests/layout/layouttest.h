#pragma once
// What the layout tests share: the code pages they read with, and a copybook
// read into its field table.

#include <string>

#include "layout/fieldtable.h"
#include "layout/fielddecode.h"
#include "platform/codepages.h"

namespace layouttest {

inline const platform::CodePage& Ebcdic037()
{
    return *platform::findCodePage("037");
}

inline const platform::CodePage& Ascii()
{
    return *platform::findCodePage("ascii");
}

inline layout::FieldTable Table(const std::string& copybook, bool sync = false)
{
    return layout::BuildFieldTable(layout::ParseCopybook(copybook, "TEST.cpy"), sync, "TEST.cpy");
}

} // namespace layouttest
