#pragma once
// Sample files: the record the viewer shows, perhaps edited, written a chosen
// number of times in the input file's own character set. samplefromstate.h
// makes the sample of the program's state.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/appstate.h"

// Where the writing shows its progress: the dialog draws the marks and the
// counter.
class SampleDisplay {
public:
    virtual ~SampleDisplay() = default;
    // A thin progress mark at x.
    virtual void addMark(int x) = 0;
    // The number of records written so far.
    virtual void showCount(std::int32_t count) = 0;
    // The writing has ended; what is still to be drawn is drawn now.
    virtual void finish() = 0;
};

// A typed count read like the old run-time library's number reader: on
// failure errorPosition is the 1-based position of the first character that
// does not belong to a whole number, and value is 0.
struct SampleCount {
    std::int32_t value = 0;
    int errorPosition = 0;
};
[[nodiscard]] SampleCount ReadSampleCount(std::string_view text);

// Records per progress mark: count / 100 rounded to the nearest whole number
// (halves to the even one), at least 1.
[[nodiscard]] std::int32_t SampleProgressStep(std::int32_t count);

// The x of the first mark; each further mark is 3 pixels to the right.
inline constexpr int FirstMarkX = 313;

// The bytes of the record as the dialog shows it: up to its first zero byte.
[[nodiscard]] std::size_t SampleShownLength(const RecordBuffer& record);

// Whether the sample name names one of the open input's names (however spelled).
[[nodiscard]] bool IsSampleOfInput(const std::string& sample, const std::vector<std::string>& inputs);

// Whether count copies of bytesPerCopy bytes fit diskFree bytes, with the
// estimate's margin.
[[nodiscard]] bool SampleFits(std::int32_t count, std::size_t bytesPerCopy, std::int64_t diskFree);

// Writes count copies of record into name, each followed by CR LF when
// lineEnd, into a new file that takes the old one's place at the end, so a
// failed write (IoError) leaves the old sample as it was. opened runs once the
// new file is open, before the first copy. display shows the progress.
void WriteSampleCopies(const std::string& name, std::string_view record, std::int32_t count, bool lineEnd,
                       SampleDisplay& display, const std::function<void()>& opened);
