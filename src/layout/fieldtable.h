#pragma once
// The field table of a copybook: where each item lies in the record, how long
// it is, how often it occurs, and the value slots its occurrences fill when a
// record is decoded (the columns of the CSV output, in order).

#include <cstdint>
#include <string>
#include <vector>

#include "layout/copybook.h"

namespace layout {

struct Field {
    Item item;              // the entry as read, without its children
    int parent = -1;
    std::vector<int> children;
    int depth = 0;
    std::int64_t start = 0;  // from the record's first byte, slack bytes before it included
    int pad = 0;             // slack bytes before the field (--sync)
    std::int64_t size = 0;   // one occurrence
    int counter = -1;        // the DEPENDING ON field
    int redefines = -1;      // the sibling whose bytes this one reads again
    bool written = false;    // named, and under no FILLER
    int slotBase = 0;        // first slot within one occurrence of the parent
    int slots = 0;           // slots of one occurrence
    [[nodiscard]] bool isGroup() const { return !children.empty(); }
    [[nodiscard]] std::int64_t offset() const { return start + pad; }
    [[nodiscard]] std::int64_t total() const { return pad + size * item.occursMax; }
    [[nodiscard]] const std::string& name() const { return item.name; }
};

struct FieldTable {
    std::vector<Field> fields;  // fields[0] holds the records (the 01 levels) as its children
    std::int64_t length = 0;    // the record at its largest
    int slots = 0;
    std::vector<int> slotField;         // the elementary field of each slot
    std::vector<std::string> slotNames;  // NAME, NAME_1, NAME_1_2 ...
    bool variable = false;               // some OCCURS DEPENDING ON
    // The field whose contents make one output object: the record when there is one.
    int object = 0;

    // The field of that name (case-insensitive), the first one in the record; -1 if none.
    [[nodiscard]] int find(const std::string& name) const;
};

// The table of the copybook's records; with sync, SYNC items are aligned on
// their own size. A DEPENDING ON or REDEFINES that names no fitting field is
// refused (CopybookError with fileName and the entry's line).
[[nodiscard]] FieldTable BuildFieldTable(const std::vector<Item>& records, bool sync, const std::string& fileName);

// The storage of one elementary item in bytes.
[[nodiscard]] std::int64_t StorageSize(const Item& item);

[[nodiscard]] const char* UsageName(Usage usage);

// The table as --layout-list prints it: level, name, picture, usage, position
// from 1, length, occurrences, then the record length.
[[nodiscard]] std::string LayoutListing(const FieldTable& table);

} // namespace layout
