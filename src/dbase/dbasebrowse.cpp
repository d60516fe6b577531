/*
 * Moves a table's Position by plain arithmetic without reading the file, so that on a table with
 * records a step past either end still leaves Position on a real record and the returned Edge
 * tells which end was met.
 */
#include "dbase/dbasebrowse.h"

#include "platform/numbers.h"

namespace dbase {
namespace {

constexpr int RecordNumberWidth = 6;

} // namespace

Edge StepOpen(Table& table)
{
    table.Position = 1;
    if (table.Position > table.RecordCount) {
        // HasRecord tests for this 0, so an empty table counts as showing nothing.
        table.Position = 0;
        return Edge::Last;
    }
    return Edge::None;
}

Edge StepForward(Table& table)
{
    if (table.Position >= table.RecordCount)
        return Edge::Last;
    ++table.Position;
    return Edge::None;
}

Edge StepBack(Table& table)
{
    if (table.Position <= 1) {
        table.Position = 1;
        return Edge::First;
    }
    --table.Position;
    return Edge::None;
}

Edge StepTo(Table& table, std::int32_t n)
{
    if (n > table.RecordCount) {
        table.Position = table.RecordCount;
        return Edge::Last;
    }
    if (n < 1) {
        table.Position = 1;
        return Edge::First;
    }
    table.Position = n;
    return Edge::None;
}

bool HasRecord(const Table& table)
{
    return table.Position >= 1;
}

std::string RecordNumberText(const Table& table)
{
    return platform::rightAligned(table.Position, RecordNumberWidth);
}

} // namespace dbase
