#pragma once
// What the layout tests share: code pages derived with the C library's iconv,
// and a copybook read into its field table.

#include <iconv.h>

#include <string>

#include "layout/fieldtable.h"
#include "layout/fielddecode.h"

namespace layouttest {

// The 256 bytes of an iconv character set as Unicode; bytes it lacks stay U+FFFD.
inline layout::CodePage IconvPage(const char* name, bool ebcdic)
{
    layout::CodePage page;
    page.ebcdic = ebcdic;
    const iconv_t cd = ::iconv_open("UTF-32BE", name);
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = 4;
        page.chars[static_cast<std::size_t>(b)] = 0xFFFD;
        if (cd != reinterpret_cast<iconv_t>(-1) && ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) &&
            outLeft == 0)
            page.chars[static_cast<std::size_t>(b)] =
                static_cast<char32_t>(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3]);
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        ::iconv_close(cd);
    return page;
}

inline const layout::CodePage& Ebcdic037()
{
    static const layout::CodePage page = IconvPage("IBM037", true);
    return page;
}

inline layout::FieldTable Table(const std::string& copybook, bool sync = false)
{
    return layout::BuildFieldTable(layout::ParseCopybook(copybook, "TEST.cpy"), sync, "TEST.cpy");
}

} // namespace layouttest
