// Fuzz target for the copybook reader: any text either parses into a field
// table whose fields tile each record as --layout-list says, or is refused
// with a message naming the file and a line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "layout/copybook.h"
#include "layout/fieldtable.h"

namespace {

// A broken rule names its line, then aborts so that the fuzzer keeps the input.
void check(bool rule, int line)
{
    if (rule)
        return;
    std::fprintf(stderr, "rule broken at line %d\n", line);
    std::abort();
}

// Each group's children follow one another from its start, a REDEFINES at
// the start of what it redefines; the group ends where the last one ends.
void checkTiling(const layout::FieldTable& table)
{
    for (const layout::Field& f : table.fields) {
        check(f.size >= 0 && f.pad >= 0, __LINE__);
        if (!f.isGroup())
            continue;
        std::int64_t cursor = f.start;
        for (int child : f.children) {
            const layout::Field& c = table.fields[static_cast<std::size_t>(child)];
            if (c.redefines >= 0) {
                check(c.start == table.fields[static_cast<std::size_t>(c.redefines)].start, __LINE__);
                cursor = std::max(cursor, c.start + c.total());
                continue;
            }
            check(c.start == cursor, __LINE__);
            cursor += c.total();
        }
        check(cursor == f.start + f.size, __LINE__);
    }
    check(table.length == table.fields[0].size, __LINE__);
    check(static_cast<int>(table.slotNames.size()) == table.slots, __LINE__);
    const std::string listing = layout::LayoutListing(table);
    check(listing.find("Satzlänge: " + std::to_string(table.length) + " Bytes\n") != std::string::npos, __LINE__);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto records = layout::ParseCopybook(text, "F.cpy");
        const layout::FieldTable table = layout::BuildFieldTable(records, size % 2 == 0, "F.cpy");
        checkTiling(table);
    } catch (const layout::CopybookError& error) {
        check(std::string_view(error.what()).starts_with("F.cpy: Zeile "), __LINE__);
    }
    return 0;
}
