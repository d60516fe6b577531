#pragma once
// The conversion of the data file through a record layout: every record read
// by its copybook and written as text columns, CSV or JSON lines, with the run
// dialog's counter, progress bar and Escape as a data run has them. The output
// takes its name only when the run comes to its end; an older file of that
// name stays as it was after a stop, a No to the overwrite question or a failure.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/passrules.h"
#include "convert/rundisplay.h"
#include "platform/bytefile.h"

struct AppState;

namespace layout {
struct ChosenLayout;
enum class OutputFormat;
} // namespace layout

struct LayoutPassSettings {
    std::string inputName;
    std::string outFileName;
    // Records that end in a line feed (a CR before it is no data either);
    // otherwise fixed records of recLen bytes.
    bool variable = false;
    std::int32_t recLen = 0;
    // The records the file was counted to hold: the progress bar's whole.
    std::int64_t recCount = 0;
    layout::OutputFormat format{};
    bool hexLogOn = false;
};

struct LayoutPassResult {
    PassEnd end = PassEnd::Finished;
    std::int64_t records = 0;
    std::int64_t invalidFields = 0;
    // Bytes of a fixed file's last record when the end of the file cut it short.
    std::size_t shortRecord = 0;
};

// Runs the pass over input from its start. The questions and messages go
// through ui(); at its end the run dialog's stop button is pressed by program.
LayoutPassResult RunLayoutPass(const layout::ChosenLayout& layout, const LayoutPassSettings& settings,
                               platform::ByteFile& input, RunDisplay& display);

// What the end of a finished run says: "DATDATEI FERTIG!", the short last
// record, then how many fields were invalid with the first five.
[[nodiscard]] std::string LayoutFinishedText(std::size_t shortRecord, const std::vector<std::string>& invalidLines);

// The output of a run through the layout: the data run's name (BaseName + "c")
// with the extension of the output form, ".txt", ".csv" or ".jsonl".
[[nodiscard]] std::string LayoutOutputName(const AppState& s);

// The run dialog's pass over the open data file through the chosen copybook;
// a copybook that does not read any more is said in a box.
PassEnd RunLayoutPass(RunDisplay& display);
