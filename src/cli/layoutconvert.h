#pragma once
// zandor-convert --layout: records read through a COBOL copybook and written
// as JSON lines, CSV or fixed text columns.

#include <ostream>
#include <string>

#include "cli/cliargs.h"
#include "cli/convertinput.h"

// The output a layout run writes for an input of this name beside it or in
// --output-dir: the name's stem with .jsonl, .csv or .txt.
[[nodiscard]] std::string LayoutOutputName(const std::string& inputName, layout::OutputFormat format);

// --layout-list: the field table on standard output. The exit status.
[[nodiscard]] int ListLayout(const CliOptions& options, const CliPlaces& places);

// One input decoded through the layout. The exit status: 0 written, 1
// refused or failed (nothing written then).
[[nodiscard]] int ConvertWithLayout(const CliOptions& options, const std::string& input, const CliPlaces& places,
                                    std::ostream& messages);
