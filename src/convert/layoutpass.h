#pragma once
// The conversion of a data file through a record layout, as a job over
// values: every record read by its copybook and written as text columns, CSV
// or JSON lines. The output takes its name only when the run comes to its
// end; an older file of that name stays as it was after a stop, a No to the
// overwrite question or a failure.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/passjob.h"

struct AppState;

namespace layout {
struct ChosenLayout;
enum class OutputFormat;
} // namespace layout

struct LayoutPassSettings {
    std::shared_ptr<const layout::ChosenLayout> layout;
    std::string inputName;
    // Records that end in a line feed (a CR before it is no data either);
    // otherwise fixed records of recLen bytes, the last one maybe short.
    bool variable = false;
    std::int32_t recLen = 0;
    // The records the file was counted to hold: the progress bar's whole.
    std::int64_t recCount = 0;
    layout::OutputFormat format{};
    // How often the observer hears of the progress at most; 0: before every record.
    std::chrono::milliseconds progressInterval{20};
};

struct LayoutPassResult {
    PassResult pass;
    // Fields whose bytes do not fit their type, and the closing lines that
    // say so: the count, then the first five.
    std::int64_t invalidFields = 0;
    std::vector<std::string> invalidLines;
};

// Reads source's file from its start into target (a file or a descriptor;
// the records are not split). A stop asked for by observer.progress() is
// confirmed by Question::StopConversion.
[[nodiscard]] LayoutPassResult RunLayoutPass(const LayoutPassSettings& settings, RecordSource& source,
                                             const OutputTarget& target, PassObserver& observer);

// What the end of a finished run says: "DATDATEI FERTIG!", the short last
// record, then how many fields were invalid with the first five.
[[nodiscard]] std::string LayoutFinishedText(std::size_t shortRecord, const std::vector<std::string>& invalidLines);

// The output of a run through the layout: the data run's name (BaseName + "c")
// with the extension of the output form, ".txt", ".csv" or ".jsonl".
[[nodiscard]] std::string LayoutOutputName(const AppState& s);
