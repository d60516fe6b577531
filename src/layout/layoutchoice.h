#pragma once
// The record layout the person chose in the program: the copybook read into
// its field table with the chosen code page, ready to decode the records the
// viewer shows and a run converts.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "layout/fieldrow.h"

struct AppState;

namespace layout {

// Its field table and decoding options; opaque here, since the windows that
// hold one see Qt's keywords.
struct ChosenLayout;

// The copybook's full name.
[[nodiscard]] const std::string& LayoutFile(const ChosenLayout& layout);

// The layout of s.CopybookFile read with s.CopybookCodePage. Throws
// CopybookError for a copybook that does not parse, platform::IoError for one
// that cannot be read and std::runtime_error for an unknown code page, each
// with its German message.
[[nodiscard]] std::shared_ptr<const ChosenLayout> LoadChosenLayout(const AppState& s);

// One record's fields through the layout; variable says the record has a
// length of its own (an OCCURS DEPENDING ON then takes only its elements' space).
[[nodiscard]] std::vector<FieldRow> DecodeRecordFields(const ChosenLayout& layout, std::span<const unsigned char> record,
                                                       bool variable);

} // namespace layout
