/*
 * Decodes records into value slots and gathers the fields whose bytes do not fit. The constructor
 * checks the rules and sizes the buffers. decode then runs a ready list of steps, if neither table
 * nor rules can move or drop a field, or else walks the field tree, where counters and rules
 * decide as it goes. Both ways fill m_slots, whose entries point into the shared m_text, and the
 * where rules are tested on them last. InvalidReport sums up invalid fields over many records, and
 * two parsers turn option text into rules.
 */
#include "layout/recorddecode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace layout {

// m_fields is made from m_options, not from the parameter, which has been moved from by then;
// m_options must therefore be declared before it.
RecordDecoder::RecordDecoder(const FieldTable& table, RecordOptions options)
    : m_table(table), m_options(std::move(options)), m_fields(m_options.decode)
{
    const std::size_t fields = table.fields.size();
    // -1 means that no redefine rule applies to the field.
    m_ruleOf.assign(fields, -1);
    m_isCounter.assign(fields, 0);
    m_numeric.assign(fields, 0);
    for (std::size_t i = 0; i < fields; ++i)
        m_numeric[i] = !table.fields[i].isGroup() && IsNumeric(table.fields[i].item);
    // -1 stands for no usable count, which keeps it apart from a real count of 0.
    m_counterValue.assign(fields, -1);
    m_counterSlot.assign(fields, -1);
    m_startOf.assign(fields, 0);
    m_slots.resize(static_cast<std::size_t>(table.slots));
    m_counts.resize(fields);
    // Counts are indexed by the slot where the array begins, so an inner array has one count for
    // each occurrence of the outer one. An inner array of 3 one-slot elements, alone in an outer
    // array of 2, has its counts at slots 0 and 3.
    for (std::size_t i = 0; i < fields; ++i)
        if (table.fields[i].item.occurs && table.fields[i].slots > 0)
            m_counts[i].assign(static_cast<std::size_t>(table.slots), -1);
    m_redefined.assign(fields, 0);
    // The field that others redefine is marked too, since it is a branch as much as they are.
    for (const Field& f : table.fields) {
        if (f.counter >= 0)
            m_isCounter[static_cast<std::size_t>(f.counter)] = 1;
        if (f.redefines >= 0)
            m_redefined[static_cast<std::size_t>(f.redefines)] = 1;
    }
    for (std::size_t r = 0; r < m_options.redefines.size(); ++r) {
        const RedefineRule& rule = m_options.redefines[r];
        const int group = resolve(rule.group, "--redefine");
        const Field& g = table.fields[static_cast<std::size_t>(group)];
        if (g.redefines < 0 && !m_redefined[static_cast<std::size_t>(group)])
            throw RuleError("--redefine: „" + rule.group + "“ steht in keinem REDEFINES");
        const int field = resolve(rule.field, "--redefine");
        const Field& selector = table.fields[static_cast<std::size_t>(field)];
        // The walk must have decoded the selector before ruleKeeps looks at it, so it has to be an
        // elementary field with a slot that lies ahead of the group.
        if (selector.isGroup() || selector.slots == 0 || selector.offset() >= g.start)
            throw RuleError("--redefine: „" + rule.field + "“ ist kein Feld vor „" + rule.group + "“");
        // Climbs from the selector through its parents, stopping before the root at index 0.
        // Within an OCCURS the selector would have several values, and the rule could not tell
        // which one counts.
        for (int p = field; p > 0; p = table.fields[static_cast<std::size_t>(p)].parent)
            if (table.fields[static_cast<std::size_t>(p)].item.occurs)
                throw RuleError("--redefine: „" + rule.field + "“ steht in einem OCCURS");
        // m_ruleField gets one entry per rule, in rule order, so one index serves it and
        // m_options.redefines. If two rules name the same group, the later one applies.
        m_ruleOf[static_cast<std::size_t>(group)] = static_cast<int>(r);
        m_ruleField.push_back(slotOfFirst(field));
    }
    // Room for every slot's largest text, so that decoding never grows a buffer.
    std::size_t room = 0, counterRoom = 0;
    for (int slot = 0; slot < table.slots; ++slot) {
        const Field& f = table.fields[static_cast<std::size_t>(table.slotField[static_cast<std::size_t>(slot)])];
        room += FieldTextRoom(f.item, static_cast<std::size_t>(f.size));
    }
    // A counter without a slot writes its digits to m_scratch, one field at a time, so room for
    // the largest is enough.
    for (const Field& f : table.fields)
        if (!f.isGroup())
            counterRoom = std::max(counterRoom, FieldTextRoom(f.item, static_cast<std::size_t>(f.size)));
    m_text.resize(room);
    m_scratch.resize(counterRoom);
    // A plan holds if no field moves from record to record and no rule picks a branch. It also
    // fills m_counts for good, which is why decode resets them just for the walk. It reads
    // m_isCounter and m_redefined, so it must come after the loops that set them.
    m_planned = !table.variable && m_options.redefines.empty();
    if (m_planned)
        plan(0, 0, 0, false);
    for (const WhereRule& rule : m_options.where) {
        const int field = resolve(rule.field, "--where");
        const Field& f = table.fields[static_cast<std::size_t>(field)];
        if (f.isGroup() || f.slots == 0)
            throw RuleError("--where: „" + rule.field + "“ ist kein elementares Feld");
        // The first occurrence is what gets tested, also for a field inside an OCCURS.
        m_whereSlot.push_back(slotOfFirst(field));
    }
}

// Adds the steps for a field and all below it, in the order the walk would take. The pad comes
// once, before the first occurrence. A one-slot field of size 4 without pad that occurs 3 times
// from position 10 and slot 2 gives steps at 10, 14 and 18 for slots 2, 3 and 4.
void RecordDecoder::plan(int field, std::int64_t start, int slot, bool freeBranch)
{
    const Field& f = m_table.fields[static_cast<std::size_t>(field)];
    if (f.slots == 0)
        return;
    for (int i = 0; i < f.item.occursMax; ++i) {
        const std::int64_t at = start + f.pad + i * f.size;
        const int first = slot + i * f.slots;
        if (f.item.occurs)
            m_counts[static_cast<std::size_t>(field)][static_cast<std::size_t>(first)] = f.item.occursMax;
        if (!f.isGroup()) {
            m_plan.push_back({field, first, at, freeBranch, !m_isCounter[static_cast<std::size_t>(field)]});
            continue;
        }
        for (int child : f.children) {
            const Field& c = m_table.fields[static_cast<std::size_t>(child)];
            // A planned layout has no rules, so each branch is a free one, and the fields below it
            // inherit that.
            const bool branch = c.redefines >= 0 || m_redefined[static_cast<std::size_t>(child)];
            plan(child, at + (c.start - f.start), first + c.slotBase, freeBranch || branch);
        }
    }
}

int RecordDecoder::resolve(const std::string& name, const char* option) const
{
    const int field = m_table.find(name);
    if (field < 0)
        throw RuleError(std::string(option) + ": Feld „" + name + "“ nicht in der Satzbeschreibung");
    return field;
}

// The field must have a slot, which the callers check first; otherwise the result would be the
// number of slots, an index past the end.
int RecordDecoder::slotOfFirst(int field) const
{
    const auto it = std::find(m_table.slotField.begin(), m_table.slotField.end(), field);
    return static_cast<int>(it - m_table.slotField.begin());
}

// Clears what the record before left behind and decodes anew. Slots and invalid fields are filled
// even when the result is false.
bool RecordDecoder::decode(std::span<const unsigned char> record, bool variable)
{
    m_record = record;
    m_shrink = variable || m_options.shrink;
    m_stopped = false;
    m_branchDepth = 0;
    m_used = 0;
    m_invalid.clear();
    std::fill(m_slots.begin(), m_slots.end(), SlotValue{});
    if (m_planned) {
        for (const Step& step : m_plan)
            decodeStep(step);
    } else {
        // The walk sets counts just for the arrays it reaches; the others must not keep those of
        // the record before.
        for (std::vector<int>& counts : m_counts)
            std::fill(counts.begin(), counts.end(), -1);
        walk(0, 0, 0);
    }
    // All where rules must hold; the first that fails leaves the record out.
    for (std::size_t i = 0; i < m_whereSlot.size(); ++i)
        if (!holds(m_whereSlot[i], m_options.where[i].value))
            return false;
    return true;
}

void RecordDecoder::decodeStep(const Step& step)
{
    const Field& f = m_table.fields[static_cast<std::size_t>(step.field)];
    // Counters and fields that reach past the record's end need the extra care of
    // decodeElementary: in a record of 80 bytes, a field of 4 at offset 78 goes this way. No walk
    // has counted the branches here, so the depth is set by hand and put back.
    if (!step.plain || step.offset + f.size > static_cast<std::int64_t>(m_record.size())) {
        m_branchDepth = step.freeBranch ? 1 : 0;
        decodeElementary(f, step.field, step.offset, step.slot);
        m_branchDepth = 0;
        return;
    }
    // Text is written behind what is in use and claimed by raising m_used at the end. An invalid
    // field returns before that, and the next field overwrites its text.
    char* const begin = m_text.data() + m_used;
    TextOut out(begin);
    const Decoded decoded =
        m_fields.decode(f.item, m_record.subspan(static_cast<std::size_t>(step.offset), static_cast<std::size_t>(f.size)), out);
    SlotValue& v = m_slots[static_cast<std::size_t>(step.slot)];
    if (decoded.state == FieldState::Invalid) {
        if (!step.freeBranch) {  // a branch whose bytes do not fit its types: null, and not counted
            v.state = FieldState::Invalid;
            v.at = static_cast<std::uint32_t>(step.offset);
            m_invalid.push_back({step.field, step.offset, f.size, decoded.reason});
        }
        return;
    }
    const auto length = static_cast<std::uint32_t>(out.at() - begin);
    v = {decoded.state, static_cast<std::uint32_t>(m_used), length, static_cast<std::uint32_t>(step.offset)};
    m_used += length;
}

// Numbers are compared by SameDecimal, text must match exactly. A slot in another state, such as
// invalid or omitted, matches nothing, not even an empty value.
bool RecordDecoder::holds(int slot, const std::string& value) const
{
    const SlotValue& v = m_slots[static_cast<std::size_t>(slot)];
    if (v.state == FieldState::Number)
        return SameDecimal(std::string(text(slot)), value);
    return v.state == FieldState::Text && text(slot) == value;
}

// One fitting value out of the rule's list is enough.
bool RecordDecoder::ruleKeeps(int rule) const
{
    const int slot = m_ruleField[static_cast<std::size_t>(rule)];
    for (const std::string& value : m_options.redefines[static_cast<std::size_t>(rule)].values)
        if (holds(slot, value))
            return true;
    return false;
}

void RecordDecoder::setSlots(int first, int count, FieldState state)
{
    for (int i = first; i < first + count; ++i)
        m_slots[static_cast<std::size_t>(i)].state = state;
}

// How many occurrences an array has in this record; an invalid counter stops
// the record at the array.
int RecordDecoder::occurrences(const Field& f, int field, int slot)
{
    if (f.counter < 0)
        return f.item.occursMax;
    const std::int64_t n = m_counterValue[static_cast<std::size_t>(f.counter)];
    // With bounds of 1 to 5, a counter of 3 gives 3. A 7 is reported against the counter field,
    // and -1 adds no report here; both stop the record.
    if (n >= f.item.occursMin && n <= f.item.occursMax)
        return static_cast<int>(n);
    if (n >= 0) {
        // A count outside m..n: the counter is what is wrong. One that is not
        // a number at all is already counted, or lies past the record's end.
        const Field& counter = m_table.fields[static_cast<std::size_t>(f.counter)];
        m_invalid.push_back({f.counter, m_startOf[static_cast<std::size_t>(f.counter)] + counter.pad, counter.size,
                             "Zähler außerhalb der OCCURS-Grenzen"});
        const int counterSlot = m_counterSlot[static_cast<std::size_t>(f.counter)];
        if (counterSlot >= 0) {  // invalid, so without the text it was read as
            SlotValue& v = m_slots[static_cast<std::size_t>(counterSlot)];
            v.state = FieldState::Invalid;
            v.length = 0;
        }
    }
    if (f.slots > 0)
        m_counts[static_cast<std::size_t>(field)][static_cast<std::size_t>(slot)] = -1;
    m_stopped = true;
    return 0;
}

// Decodes a field with its occurrences and returns the bytes it takes, by which element places
// what follows. For 3 of at most 5 occurrences of size 4 without pad that is 12 when m_shrink is
// set; otherwise it is f.total(), whatever the count.
std::int64_t RecordDecoder::walk(int field, std::int64_t position, int slot)
{
    const Field& f = m_table.fields[static_cast<std::size_t>(field)];
    // Set before any return, because a field that redefines this one is placed by it, even if this
    // branch is left out or the record has stopped.
    m_startOf[static_cast<std::size_t>(field)] = position;
    const int rule = m_ruleOf[static_cast<std::size_t>(field)];
    if (rule >= 0 && !ruleKeeps(rule)) {
        setSlots(slot, f.slots * f.item.occursMax, FieldState::Omitted);
        return f.total();
    }
    // Comes after the rule test, so a branch that its rule leaves out is marked Omitted even
    // behind a bad counter. Other slots back there keep the state decode reset them to.
    if (m_stopped)
        return f.total();
    const int n = occurrences(f, field, slot);
    if (m_stopped)
        return f.total();
    if (f.item.occurs && f.slots > 0)
        m_counts[static_cast<std::size_t>(field)][static_cast<std::size_t>(slot)] = n;
    std::int64_t used = f.pad;
    for (int i = 0; i < n && !m_stopped; ++i)
        used += element(f, field, position + used, slot + i * f.slots);
    return m_shrink ? used : f.total();
}

std::int64_t RecordDecoder::element(const Field& f, int field, std::int64_t position, int slot)
{
    if (!f.isGroup()) {
        decodeElementary(f, field, position, slot);
        return f.size;
    }
    // cursor is where the next child that redefines nothing begins. A redefinition goes back to
    // the start of its target and may be shorter, hence the maximum: with A of 10 bytes at 0 and B
    // redefining it with 6, B ends at 6 but the next field still begins at 10.
    std::int64_t cursor = position;
    std::int64_t end = position;
    for (int child : f.children) {
        const Field& c = m_table.fields[static_cast<std::size_t>(child)];
        const std::int64_t start = c.redefines >= 0 ? m_startOf[static_cast<std::size_t>(c.redefines)] : cursor;
        const bool branch = c.redefines >= 0 || m_redefined[static_cast<std::size_t>(child)];
        // A branch without a rule is decoded on trial, and its misfits are not reported. Such
        // branches can nest, so the depth is a count, and it is taken back before the next
        // sibling.
        const bool free = branch && m_ruleOf[static_cast<std::size_t>(child)] < 0;
        m_branchDepth += free ? 1 : 0;
        const std::int64_t childEnd = start + walk(child, start, slot + c.slotBase);
        m_branchDepth -= free ? 1 : 0;
        end = std::max(end, childEnd);
        cursor = std::max(cursor, childEnd);
    }
    return m_shrink ? end - position : f.size;
}

void RecordDecoder::decodeElementary(const Field& f, int field, std::int64_t position, int slot)
{
    const std::size_t index = static_cast<std::size_t>(field);
    const bool counter = m_isCounter[index] != 0;
    if (f.slots == 0 && !counter)
        return;
    const std::int64_t at = position;
    const std::int64_t available = static_cast<std::int64_t>(m_record.size()) - at;
    // Cleared before the returns below, so that an array cannot use the count of an earlier record
    // or occurrence.
    if (counter) {
        m_counterValue[index] = -1;
        m_counterSlot[index] = f.slots > 0 ? slot : -1;
    }
    if (available <= 0)
        return;  // wholly past the record's end: null
    const bool numeric = m_numeric[index] != 0;
    char* const begin = f.slots > 0 ? m_text.data() + m_used : m_scratch.data();
    TextOut out(begin);
    Decoded decoded;
    // A number cut off by the record's end is invalid, since its remaining bytes would give a
    // wrong value. Text is decoded from what is there: a field of 10 with 4 bytes left gives those
    // 4.
    if (available < f.size && numeric)
        decoded = {FieldState::Invalid, "Feld vom Satzende abgeschnitten"};
    else
        decoded = m_fields.decode(f.item, m_record.subspan(static_cast<std::size_t>(at),
                                                           static_cast<std::size_t>(std::min(available, f.size))),
                                  out);
    const std::size_t length = static_cast<std::size_t>(out.at() - begin);
    if (counter && decoded.state == FieldState::Number) {
        std::int64_t value = -1;
        const std::string_view digits(begin, length);
        const auto point = digits.find('.');
        const std::string_view whole = digits.substr(0, point);
        const bool fractionZero = point == std::string_view::npos ||
                                  digits.find_first_not_of('0', point + 1) == std::string_view::npos;
        // "3" and "3.00" give 3. "2.50", "-1" and numbers of more than nine digits leave the value
        // at -1, which occurrences takes as no count.
        if (fractionZero && whole.size() <= 9 && whole.front() != '-')
            std::from_chars(whole.data(), whole.data() + whole.size(), value);
        m_counterValue[index] = value;
    }
    // A counter without a slot is finished here: its value is kept, but its text is not.
    if (f.slots == 0)
        return;
    SlotValue& v = m_slots[static_cast<std::size_t>(slot)];
    if (decoded.state == FieldState::Invalid) {
        if (m_branchDepth > 0)
            return;  // a branch whose bytes do not fit its types: null, and not counted
        v.state = FieldState::Invalid;
        v.at = static_cast<std::uint32_t>(at);
        m_invalid.push_back({field, at, f.size, decoded.reason});
        return;
    }
    v = {decoded.state, static_cast<std::uint32_t>(m_used), static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(at)};
    m_used += length;
}

// Counts each invalid field but describes just the first five. The record number stays apart from
// the text so that merge can still shift it.
void InvalidReport::add(const RecordDecoder& decoder, std::int64_t recordNumber, std::span<const unsigned char> record)
{
    for (const InvalidField& bad : decoder.invalid()) {
        ++m_count;
        if (m_first.size() >= 5)
            continue;
        const Field& f = decoder.table().fields[static_cast<std::size_t>(bad.field)];
        std::string hex;
        // The hex shows at most 32 bytes and ends with the record: a field of 4 at offset 78 of an
        // 80-byte record shows 2. A field with no byte in the record shows "-".
        const std::int64_t end = std::min<std::int64_t>(bad.offset + bad.length, static_cast<std::int64_t>(record.size()));
        for (std::int64_t i = bad.offset; i < end && i < bad.offset + 32; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X", record[static_cast<std::size_t>(i)]);
            hex += (hex.empty() ? "" : " ") + std::string(byte);
        }
        m_first.push_back({recordNumber, ", Feld " + f.item.name + ", Position " + std::to_string(bad.offset + 1) +
                                             ", Bytes " + (hex.empty() ? "-" : hex) + ": " + bad.reason});
    }
}

// part numbers its records from its own start, so with 1000 records before it, its record 7
// becomes 1007. Parts must be merged in record order, or the five kept are not the first ones.
void InvalidReport::merge(const InvalidReport& part, std::int64_t recordsBefore)
{
    m_count += part.m_count;
    for (const Entry& entry : part.m_first)
        if (m_first.size() < 5)
            m_first.push_back({entry.record + recordsBefore, entry.text});
}

std::vector<std::string> InvalidReport::first() const
{
    std::vector<std::string> lines;
    for (const Entry& entry : m_first)
        lines.push_back("Satz " + std::to_string(entry.record) + entry.text);
    return lines;
}

std::vector<std::string> InvalidReport::lines() const
{
    if (m_count == 0)
        return {};
    std::vector<std::string> lines{std::to_string(m_count) + (m_count == 1 ? " ungültiges Feld" : " ungültige Felder")};
    for (std::string& line : first())
        lines.push_back(std::move(line));
    return lines;
}

std::optional<RedefineRule> ParseRedefineRule(const std::string& text)
{
    const auto equals = text.find('=');
    // The search starts at the equals sign, so a colon in the group's name does no harm, and
    // further colons belong to the values.
    const auto colon = text.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos || equals == 0 || colon == equals + 1 ||
        colon + 1 >= text.size())
        return std::nullopt;
    // "TEIL-B=ART:1,2" gives group TEIL-B, field ART and the values 1 and 2.
    RedefineRule rule{text.substr(0, equals), text.substr(equals + 1, colon - equals - 1), {}};
    std::size_t start = colon + 1;
    while (true) {
        const auto comma = text.find(',', start);
        // Values are taken as they stand, blanks included, and "1,,2" gives three, the middle one
        // empty.
        rule.values.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return rule;
}

std::optional<WhereRule> ParseWhereRule(const std::string& text)
{
    // The first equals sign divides, so the value may contain others. It may also be empty: "ART="
    // asks for empty text.
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return std::nullopt;
    return WhereRule{text.substr(0, equals), text.substr(equals + 1)};
}

} // namespace layout
