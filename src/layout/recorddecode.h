#pragma once
// A record read through its field table: every elementary occurrence decoded
// into its value slot, OCCURS DEPENDING ON followed, REDEFINES branches kept
// or left out by the rules, and the records a --where rule does not select
// passed over.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "layout/fielddecode.h"
#include "layout/fieldtable.h"

namespace layout {

// --redefine GROUP=FIELD:VALUE,...: GROUP only in records whose FIELD holds one of the values.
struct RedefineRule {
    std::string group;
    std::string field;
    std::vector<std::string> values;
};

// --where FIELD=VALUE: only records whose FIELD holds VALUE.
struct WhereRule {
    std::string field;
    std::string value;
};

struct RecordOptions {
    DecodeOptions decode;
    bool shrink = false;  // an OCCURS DEPENDING ON takes only its elements' space in a fixed record too
    std::vector<RedefineRule> redefines;
    std::vector<WhereRule> where;
};

// A rule that names no fitting field of the layout.
class RuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SlotValue {
    FieldState state = FieldState::Missing;
    std::uint32_t begin = 0;
    std::uint32_t length = 0;
    std::uint32_t at = 0;  // the field's first byte in the record, where it was reached
};

// An elementary occurrence at a fixed place of the record.
struct PlacedField {
    int field;
    int slot;
    std::int64_t offset;
    bool freeBranch;  // in a REDEFINES branch no rule chooses: invalid bytes give null, not counted
    bool plain;       // a slot of its own and no counter: the short way when the record holds it whole
};

struct InvalidField {
    int field = 0;
    std::int64_t offset = 0;  // from the record's first byte
    std::int64_t length = 0;
    const char* reason = "";
};

class RecordDecoder {
public:
    // Throws RuleError for a rule naming no fitting field.
    RecordDecoder(const FieldTable& table, RecordOptions options);

    // Decodes one record; variable says the record has a length of its own,
    // so an OCCURS DEPENDING ON takes only its elements' space. False when a
    // --where rule leaves the record out.
    bool decode(std::span<const unsigned char> record, bool variable);

    [[nodiscard]] const FieldTable& table() const { return m_table; }
    [[nodiscard]] const SlotValue& slot(int index) const { return m_slots[static_cast<std::size_t>(index)]; }
    [[nodiscard]] std::string_view text(int index) const
    {
        const SlotValue& v = slot(index);
        return {m_text.data() + v.begin, v.length};
    }
    // The occurrences of the array field whose instance starts at slot; -1
    // when its counter is not valid or the record ends before it.
    [[nodiscard]] int count(int field, int slot) const
    {
        return m_counts[static_cast<std::size_t>(field)][static_cast<std::size_t>(slot)];
    }
    // The invalid fields of the last record, in record order.
    [[nodiscard]] const std::vector<InvalidField>& invalid() const { return m_invalid; }
    // Every elementary occurrence in record order, where the layout has its
    // fields at fixed places and no rule chooses among them; empty otherwise.
    [[nodiscard]] const std::vector<PlacedField>& fixedPlan() const { return m_plan; }
    [[nodiscard]] const FieldDecoder& fieldDecoder() const { return m_fields; }
    [[nodiscard]] const RecordOptions& options() const { return m_options; }

private:
    // A layout without OCCURS DEPENDING ON and without rules has its fields at
    // fixed places: read them in one pass over a list, no tree walk.
    using Step = PlacedField;
    void decodeStep(const Step& step);
    void plan(int field, std::int64_t start, int slot, bool freeBranch);
    std::int64_t walk(int field, std::int64_t position, int slot);
    std::int64_t element(const Field& f, int field, std::int64_t position, int slot);
    void decodeElementary(const Field& f, int field, std::int64_t position, int slot);
    [[nodiscard]] int occurrences(const Field& f, int field, int slot);
    [[nodiscard]] bool ruleKeeps(int rule) const;
    [[nodiscard]] bool holds(int slot, const std::string& value) const;
    void setSlots(int first, int count, FieldState state);
    [[nodiscard]] int resolve(const std::string& name, const char* option) const;
    [[nodiscard]] int slotOfFirst(int field) const;  // slots when the field has none

    const FieldTable& m_table;
    RecordOptions m_options;
    FieldDecoder m_fields;
    std::vector<int> m_ruleOf;       // per field: its --redefine rule, or -1
    std::vector<int> m_ruleField;    // per rule: the slot of its FIELD
    std::vector<int> m_whereSlot;    // per --where rule
    std::vector<char> m_isCounter;   // per field
    std::vector<char> m_numeric;     // per field
    std::vector<char> m_redefined;   // per field: a later sibling reads its bytes again
    std::vector<std::int64_t> m_counterValue;  // per field; -1 when not valid
    std::vector<int> m_counterSlot;            // per field: the slot it was last read into, or -1
    std::vector<std::int64_t> m_startOf;       // per field: where its last occurrence began
    std::vector<Step> m_plan;
    bool m_planned = false;
    std::vector<SlotValue> m_slots;
    std::vector<std::vector<int>> m_counts;  // per array field, by the slot its instance starts at
    std::vector<InvalidField> m_invalid;
    std::string m_text;     // the slots' texts, one after another
    std::size_t m_used = 0;
    std::string m_scratch;  // a counter's text that has no slot
    std::span<const unsigned char> m_record;
    bool m_shrink = false;
    bool m_stopped = false;
    int m_branchDepth = 0;  // inside a REDEFINES branch that no rule chooses
};

// The invalid fields of a run: how many, and the first five as the person reads them.
class InvalidReport {
public:
    void add(const RecordDecoder& decoder, std::int64_t recordNumber, std::span<const unsigned char> record);
    // Another part's report, its record numbers counted after the records before it.
    void merge(const InvalidReport& part, std::int64_t recordsBefore);
    [[nodiscard]] std::int64_t count() const { return m_count; }
    // "Satz 3, Feld PREIS, Position 21, Bytes 40 40 40 40: Leerzeichen in gepacktem Feld"
    [[nodiscard]] std::vector<std::string> first() const;
    // The closing lines: the count, then the first five.
    [[nodiscard]] std::vector<std::string> lines() const;

private:
    struct Entry {
        std::int64_t record;
        std::string text;  // what follows the record number
    };
    std::int64_t m_count = 0;
    std::vector<Entry> m_first;
};

// "STATIC-DETAILS=SEGMENT-ID:C,D" and "FIELD=VALUE"; nothing when malformed.
[[nodiscard]] std::optional<RedefineRule> ParseRedefineRule(const std::string& text);
[[nodiscard]] std::optional<WhereRule> ParseWhereRule(const std::string& text);

} // namespace layout
