#pragma once
// The control-code check: bytes below 0x20 in a record are counted and shown
// in the run dialog, and, with the hex log on, entered in the log window's
// text, one line per code at index code + 3.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "convert/passjob.h"
#include "convert/runstate.h"

// All 32 code counters back to zero, at the start of every pass.
void ResetCodeCounts(RunState& run);

// Checks record[0] to record[last] in order. recLen and endClip bound the
// context of a log line (its end is endClip when i + 22 passes recLen); the
// context never reaches past the bytes of record. counter is the record's
// counter after its counter step. The finds are counted in run (run.ctrlText
// is the run dialog's line for them); with the hex log on each is reported as
// an event whose text is its log line. True when there was a find.
bool CheckControlCodes(std::span<const unsigned char> record, std::int32_t last, std::int32_t recLen,
                       std::int32_t endClip, std::int64_t counter, bool hexLogOn, RunState& run,
                       PassObserver& observer);

// The line of the hex log text a code's finds are entered in.
[[nodiscard]] constexpr std::size_t HexLogLineIndex(unsigned code)
{
    return code + 3;
}

// The log line of one find: 8 spaces, the code in two hex digits, "  :  ",
// the count left-aligned in 7, ":", the record counter, " : [", the context,
// "]", all cut to 70 characters.
[[nodiscard]] std::string HexLogLine(unsigned code, std::int64_t count, const std::string& recNoText,
                                     std::string_view context);
