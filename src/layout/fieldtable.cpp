/*
 * Flattens the tree of copybook items into one vector of fields that refer to each other by index,
 * then works out positions, sizes and output slots in separate passes over that vector.
 * BuildFieldTable runs the passes in an order they rely on: overlays are resolved before
 * placement, which takes an overlay's start from its target, and slots are counted before they are
 * named. A clause that cannot be resolved ends the build with a CopybookError. LayoutListing
 * prints the finished table and changes nothing in it.
 */
#include "layout/fieldtable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace layout {

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: toupper is undefined for a negative char, which a byte above
               // 0x7F can be.
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The boundary a SYNC item is moved to: 2, 4 or 8 for binary and floating point items, 1 for the
// rest, which therefore never get slack bytes.
int alignment(const Item& item)
{
    switch (item.usage) {
    case Usage::Binary:
    case Usage::Native:
    case Usage::Float4:
    case Usage::Float8:
        return static_cast<int>(StorageSize(item));
    default:
        return 1;
    }
}

// Fills a table owned by the caller, which must outlive the builder. The vector grows in add
// alone; the later passes change fields in place.
class Builder {
public:
    Builder(FieldTable& table, bool sync, std::string fileName) : m_table(table), m_sync(sync), m_file(std::move(fileName)) {}

    // Appends the item before its children, so a parent has a lower index than its descendants and
    // indexes follow copybook order. find and the check on counters depend on this.
    void add(const Item& item, int parent, int depth, bool writtenAbove)
    {
        const int index = static_cast<int>(m_table.fields.size());
        Field field;
        field.item = item;
        // The copy brought the whole subtree along; from here on the index lists hold the
        // structure.
        field.item.children.clear();
        field.parent = parent;
        field.depth = depth;
        // The root has no parent and counts as written whatever its item says; below it, one
        // unwritten ancestor makes the whole subtree unwritten.
        field.written = writtenAbove && (parent < 0 || item.written());
        m_table.fields.push_back(std::move(field));
        if (parent >= 0)
            m_table.fields[static_cast<std::size_t>(parent)].children.push_back(index);
        // The parent is looked up by index each time, because push_back in the recursion may move
        // the vector and leave a held reference dangling.
        for (const Item& child : item.children)
            add(child, index, depth + 1, m_table.fields[static_cast<std::size_t>(index)].written);
    }

    // Sets start, pad and size for the field and everything under it. Overlays must be resolved by
    // now. A group's size comes from its children, so they are placed first.
    void place(int index, std::int64_t start)
    {
        Field& f = at(index);
        f.start = start;
        if (!f.isGroup()) {
            const int align = m_sync && f.item.sync ? alignment(f.item) : 1;
            // The outer remainder turns a full step into none: with align 4, start 6 gives (4 - 2)
            // % 4 = 2 and start 8 gives (4 - 0) % 4 = 0.
            f.pad = static_cast<int>((align - start % align) % align);
            f.size = StorageSize(f.item);
            return;
        }
        std::int64_t cursor = start;
        std::int64_t end = start;
        for (int child : f.children) {
            Field& c = at(child);
            // An overlay goes back to its target's start, which is already set because the target
            // is an earlier sibling.
            const std::int64_t childStart = c.redefines >= 0 ? at(c.redefines).start : cursor;
            place(child, childStart);
            const std::int64_t childEnd = childStart + at(child).total();
            end = std::max(end, childEnd);
            // The cursor never moves back. If a field covers bytes 0 to 3 and its overlay 0 to 5,
            // the next field starts at 6; a shorter overlay leaves the cursor where it was.
            cursor = std::max(cursor, childEnd);
        }
        at(index).size = end - start;
    }

    // Counts slots bottom-up and gives each child its base within one occurrence of the parent. A
    // plain field followed by one with OCCURS 3 gets bases 0 and 1, and the group 4 slots.
    // Overlays get slots of their own, though they share bytes.
    void countSlots(int index)
    {
        Field& f = at(index);
        if (!f.isGroup()) {
            f.slots = f.written ? 1 : 0;
            return;
        }
        int slots = 0;
        for (int child : f.children) {
            countSlots(child);
            Field& c = at(child);
            c.slotBase = slots;
            slots += c.slots * c.item.occursMax;
        }
        at(index).slots = at(index).written ? slots : 0;
    }

    // Names slots top-down; first is the absolute slot of the field's first occurrence. For V
    // OCCURS 3 inside a group OCCURS 2 that starts at slot 0, the last slot is 1 * 3 + 2 = 5,
    // named V_2_3.
    void nameSlots(int index, int first, const std::string& suffix)
    {
        const Field& f = at(index);
        // Without this, an unwritten field would write its name into the next field's slot, or
        // past the end of the vectors.
        if (f.slots == 0)
            return;
        for (int i = 0; i < f.item.occursMax; ++i) {
            const std::string mine = f.item.occurs ? suffix + "_" + std::to_string(i + 1) : suffix;
            const int slot = first + i * f.slots;
            if (!f.isGroup()) {
                m_table.slotNames[static_cast<std::size_t>(slot)] = f.item.name + mine;
                m_table.slotField[static_cast<std::size_t>(slot)] = index;
                continue;
            }
            for (int child : f.children)
                nameSlots(child, slot + at(child).slotBase, mine);
        }
    }

    void resolveRedefines(int index)
    {
        Field& f = at(index);
        const Field* parent = f.parent >= 0 ? &at(f.parent) : nullptr;
        if (!f.item.redefines.empty()) {
            int found = -1;
            if (parent) {
                for (int sibling : parent->children) {
                    if (sibling == index)
                        break;
                    // The search goes on after a match, so the nearest earlier sibling of that
                    // name wins. A match that is itself an overlay is replaced by its target: if B
                    // redefines A and C redefines B, C points to A.
                    if (sameName(at(sibling).item.name, f.item.redefines) && at(sibling).item.level == f.item.level)
                        found = at(sibling).redefines >= 0 ? at(sibling).redefines : sibling;
                }
            }
            if (found < 0)
                fail(f.item.line, "REDEFINES: „" + f.item.redefines + "“ ist kein Feld davor auf derselben Stufe");
            if (f.item.occurs)
                fail(f.item.line, "REDEFINES mit OCCURS wird nicht unterstützt");
            at(index).redefines = found;
        }
        for (int child : at(index).children)
            resolveRedefines(child);
    }

    void resolveCounters()
    {
        for (std::size_t i = 1; i < m_table.fields.size(); ++i) {
            Field& f = m_table.fields[i];
            if (f.item.dependingOn.empty())
                continue;
            m_table.variable = true;
            const int counter = m_table.find(f.item.dependingOn);
            if (counter < 0)
                fail(f.item.line, "DEPENDING ON: Feld „" + f.item.dependingOn + "“ nicht gefunden");
            const Field& c = at(counter);
            if (c.isGroup() || !c.item.picture || c.item.picture->kind != PictureClass::Numeric)
                fail(f.item.line, "DEPENDING ON: „" + f.item.dependingOn + "“ ist kein numerisches Feld");
            // A lower index means the counter is declared before the table.
            if (counter >= static_cast<int>(i) || !sameOccurrence(counter, static_cast<int>(i)))
                fail(f.item.line, "DEPENDING ON: „" + f.item.dependingOn + "“ muss vor der Tabelle stehen, in keinem anderen OCCURS");
            f.counter = counter;
        }
    }

private:
    Field& at(int index) { return m_table.fields[static_cast<std::size_t>(index)]; }
    // Every array the counter stands in holds the array that depends on it
    // too, so that each occurrence reads its own counter.
    bool sameOccurrence(int counter, int array)
    {
        // Starts at the counter itself, so a counter that has its own OCCURS is refused: being
        // elementary, it cannot contain the table. The root at index 0 ends both walks.
        for (int i = counter; i > 0; i = at(i).parent) {
            if (!at(i).item.occurs)
                continue;
            bool holds = false;
            for (int j = at(array).parent; j > 0 && !holds; j = at(j).parent)
                holds = j == i;
            if (!holds)
                return false;
        }
        return true;
    }
    [[noreturn]] void fail(int line, const std::string& what) const
    {
        throw CopybookError(m_file + ": Zeile " + std::to_string(line) + ": " + what);
    }

    FieldTable& m_table;
    bool m_sync;
    std::string m_file;
};

std::string occursText(const FieldTable& table, const Field& f)
{
    if (!f.item.occurs)
        return "";
    if (f.counter < 0)
        return std::to_string(f.item.occursMax);
    return std::to_string(f.item.occursMin) + "-" + std::to_string(f.item.occursMax) + " (" +
           table.fields[static_cast<std::size_t>(f.counter)].item.name + ")";
}

// Width in characters of UTF-8 text.
std::size_t columns(const std::string& text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "Länge" is 6 bytes but
    // 5 characters.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void cell(std::string& line, const std::string& text, std::size_t width, bool right = false)
{
    const std::size_t used = columns(text);
    // The test comes before the subtraction because an unsigned difference would wrap; text that
    // is too wide stays whole.
    const std::string fill(width > used ? width - used : 0, ' ');
    line += right ? fill + text : text + fill;
}

} // namespace

int FieldTable::find(const std::string& name) const
{
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (sameName(fields[i].item.name, name))
            return static_cast<int>(i);
    return -1;
}

std::int64_t StorageSize(const Item& item)
{
    const int digits = item.picture ? item.picture->digits : 0;
    switch (item.usage) {
    case Usage::Binary:
    case Usage::Native:
        return digits <= 4 ? 2 : digits <= 9 ? 4 : 8;
    case Usage::Packed:
        // Two digits per byte plus a sign nibble: 5 digits fill 3 bytes, and 4 digits also take 3,
        // with one nibble to spare.
        return digits / 2 + 1;
    case Usage::Float4:
        return 4;
    case Usage::Float8:
        return 8;
    case Usage::Display:
        break;
    }
    // A DISPLAY item must have a picture here; a separate sign takes one byte more.
    return item.picture->positions + (item.signSeparate ? 1 : 0);
}

const char* UsageName(Usage usage)
{
    switch (usage) {
    case Usage::Display:
        return "DISPLAY";
    case Usage::Binary:
        return "COMP";
    case Usage::Native:
        return "COMP-5";
    case Usage::Packed:
        return "COMP-3";
    case Usage::Float4:
        return "COMP-1";
    case Usage::Float8:
        return "COMP-2";
    }
    return "";
}

FieldTable BuildFieldTable(const std::vector<Item>& records, bool sync, const std::string& fileName)
{
    FieldTable table;
    Item root;
    root.children = records;
    Builder builder(table, sync, fileName);
    builder.add(root, -1, 0, true);
    table.fields[0].written = true;
    builder.resolveRedefines(0);
    // Every record begins at the first byte: several records read the same bytes.
    for (std::size_t i = 1; i < table.fields.size(); ++i)
        if (table.fields[i].parent == 0 && i != static_cast<std::size_t>(table.fields[0].children.front()))
            table.fields[i].redefines = table.fields[0].children.front();
    builder.resolveCounters();
    builder.place(0, 0);
    builder.countSlots(0);
    table.slots = table.fields[0].slots;
    table.slotNames.resize(static_cast<std::size_t>(table.slots));
    // Both vectors need their full size before nameSlots, which assigns by index.
    table.slotField.resize(static_cast<std::size_t>(table.slots), -1);
    builder.nameSlots(0, 0, "");
    table.length = table.fields[0].size;
    // With several records the root stands in as the object, so that it covers them all.
    table.object = table.fields[0].children.size() == 1 ? table.fields[0].children.front() : 0;
    return table;
}

std::string LayoutListing(const FieldTable& table)
{
    struct Row {
        std::string level, name, picture, usage, position, length, occurs;
    };
    std::vector<Row> rows{{"Stufe", "Name", "PIC", "USAGE", "Position", "Länge", "Anzahl"}};
    for (std::size_t i = 1; i < table.fields.size(); ++i) {
        const Field& f = table.fields[i];
        char level[8];
        std::snprintf(level, sizeof level, "%02d", f.item.level);
        std::string usage = f.isGroup() ? "" : UsageName(f.item.usage);
        if (!f.isGroup() && f.item.signSeparate)
            usage += f.item.signLeading ? " SIGN LEADING SEPARATE" : " SIGN TRAILING SEPARATE";
        else if (!f.isGroup() && f.item.signGiven && f.item.signLeading)
            usage += " SIGN LEADING";
        // Records laid over the first one without a REDEFINES clause also have redefines set; the
        // second test keeps them from showing an empty name.
        if (f.redefines >= 0 && !f.item.redefines.empty())
            usage += (usage.empty() ? "" : " ") + std::string("REDEFINES ") + f.item.redefines;
        rows.push_back({level, std::string(static_cast<std::size_t>(2 * (f.depth - 1)), ' ') +
                                   (f.item.name.empty() ? "FILLER" : f.item.name),
                        f.item.picture ? f.item.picture->text : "", usage, std::to_string(f.offset() + 1),
                        std::to_string(f.size), occursText(table, f)});
    }
    // Widths need all rows, the heading included, so the rows are collected before any line is
    // written.
    std::size_t widths[7] = {};
    for (const Row& row : rows) {
        const std::string* cells[] = {&row.level, &row.name, &row.picture, &row.usage, &row.position, &row.length, &row.occurs};
        for (std::size_t c = 0; c < 7; ++c)
            widths[c] = std::max(widths[c], columns(*cells[c]));
    }
    std::string out;
    for (const Row& row : rows) {
        std::string line;
        cell(line, row.level, widths[0]);
        line += ' ';
        cell(line, row.name, widths[1]);
        line += ' ';
        cell(line, row.picture, widths[2]);
        line += ' ';
        cell(line, row.usage, widths[3]);
        line += ' ';
        cell(line, row.position, widths[4], true);
        line += ' ';
        cell(line, row.length, widths[5], true);
        line += ' ';
        cell(line, row.occurs, widths[6]);
        // Removes the padding that an empty or short last column leaves at the end of the line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + '\n';
    }
    out += "Satzlänge: " + std::to_string(table.length) + " Bytes\n";
    return out;
}

} // namespace layout
