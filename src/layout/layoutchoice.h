#pragma once
// The record layout the person chose in the program: the copybook read into
// its field table with the chosen code page, ready to decode the records the
// viewer shows and a run converts.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "layout/fieldrow.h"
#include "state/tokens.h"

struct AppState;

namespace layout {

struct FieldTable;
struct RecordOptions;
enum class OutputFormat;

// Its field table and decoding options; opaque here, since the windows that
// hold one see Qt's keywords.
struct ChosenLayout;

// The copybook's full name.
[[nodiscard]] const std::string& LayoutFile(const ChosenLayout& layout);

// Whether layout is the one s chooses now: its copybook, code page and the
// data file's character set.
[[nodiscard]] bool IsChosenLayout(const ChosenLayout& layout, const AppState& s);

// The layout of s.CopybookFile read with s.CopybookCodePage. Throws
// CopybookError for a copybook that does not parse, platform::IoError for one
// that cannot be read and std::runtime_error for an unknown code page, each
// with its German message.
[[nodiscard]] std::shared_ptr<const ChosenLayout> LoadChosenLayout(const AppState& s);

// The same from values: the copybook, the code page's name (empty: the
// page of the data file's character set) and that character set.
[[nodiscard]] std::shared_ptr<const ChosenLayout> LoadLayout(const std::string& copybook, const std::string& codePage,
                                                             CharacterSet recType);

[[nodiscard]] const FieldTable& LayoutTable(const ChosenLayout& layout);
[[nodiscard]] const RecordOptions& LayoutOptions(const ChosenLayout& layout);

// AppState's CopybookOutput (0 text, 1 CSV, 2 JSON lines) as the writers' form.
[[nodiscard]] OutputFormat OutputFormatOf(std::int16_t copybookOutput);
// The extension of an output in that form: ".txt", ".csv", ".jsonl".
[[nodiscard]] const char* OutputExtension(OutputFormat format);

// One record's fields through the layout; variable says the record has a
// length of its own (an OCCURS DEPENDING ON then takes only its elements' space).
[[nodiscard]] std::vector<FieldRow> DecodeRecordFields(const ChosenLayout& layout, std::span<const unsigned char> record,
                                                       bool variable);

} // namespace layout
