/*
 * Finds the bytes below 0x20 in a record, counts them and words the texts that show them.
 * CheckControlCodes first scans the record in steps of eight bytes and leaves at once when there
 * is no such byte, so texts are built only for records with a find. Each find then passes through
 * enterFind, which updates RunState and, with the hex log on, reports an event. The counts run on
 * from record to record until ResetCodeCounts clears those of the single codes.
 */
#include "convert/controlcodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "convert/selection.h"
#include "platform/numbers.h"

namespace {

constexpr unsigned char FirstPrintable = 0x20;
constexpr std::size_t LogLineMax = 70;
constexpr std::size_t ContextMax = 200;
constexpr std::size_t CountWidth = 7;
constexpr std::size_t CtrlTextMax = 20;

// Whether any byte is a control byte, eight bytes at a time: a byte below
// 0x20 is the only one whose high bit the subtraction sets while its own high
// bit is clear.
bool hasControlByte(const unsigned char* bytes, std::size_t count)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        // In one byte, 0x1F - 0x20 gives 0xFF and is a find, while 0x20 gives 0. 0xFF gives 0xDF,
        // with its high bit set, but ~word masks it out. A borrow into the next byte starts only
        // at a byte below 0x20, so it cannot raise a false alarm.
        if (((word - ones * FirstPrintable) & ~word & highBits) != 0)
            return true;
    }
    for (; i < count; ++i) {
        if (bytes[i] < FirstPrintable)
            return true;
    }
    return false;
}

// Takes the bytes from ten before the find to 22 after it, both ends included: position 50 of a
// long record gives 40 to 72. A find at position 10 or lower starts the context itself.
std::string contextOf(std::span<const unsigned char> record, std::int32_t i, std::int32_t recLen,
                      std::int32_t endClip)
{
    std::int32_t end = i + 22;
    if (end > recLen)
        end = endClip;
    const std::int32_t start = i > 10 ? i - 10 : i;
    end = std::min<std::int32_t>(end, static_cast<std::int32_t>(record.size()) - 1);
    std::string context;
    for (std::int32_t p = start; p <= end && context.size() < ContextMax; ++p) {
        // A zero byte ends the context, even one before the find. A zero found at position 5
        // therefore gives an empty context.
        if (record[static_cast<std::size_t>(p)] == 0)
            break;
        context.push_back(static_cast<char>(record[static_cast<std::size_t>(p)]));
    }
    return context;
}

void enterFind(std::span<const unsigned char> record, std::int32_t i, std::int32_t recLen, std::int32_t endClip,
               std::int64_t counter, const std::string& recNoText, bool hexLogOn, RunState& run,
               PassObserver& observer)
{
    ++run.ctrlCount;
    // Written anew at each find, so the text shows the latest one.
    run.ctrlText = platform::rightAligned(run.ctrlCount, 7) + ":" + recNoText;
    if (run.ctrlText.size() > CtrlTextMax)
        run.ctrlText.resize(CtrlTextMax);
    if (!hexLogOn)
        return;
    Event event;
    event.kind = EventKind::ControlByte;
    event.code = record[static_cast<std::size_t>(i)];
    // CheckControlCodes passes only positions of bytes below 0x20, which keeps this index within
    // the 32 counters.
    event.count = ++run.codeCounts[static_cast<std::size_t>(event.code)];
    event.record = counter;
    event.position = i;
    event.text = HexLogLine(static_cast<unsigned>(event.code), event.count, recNoText,
                            contextOf(record, i, recLen, endClip));
    observer.report(event);
}

} // namespace

void ResetCodeCounts(RunState& run)
{
    run.codeCounts.fill(0);
}

bool CheckControlCodes(std::span<const unsigned char> record, std::int32_t last, std::int32_t recLen,
                       std::int32_t endClip, std::int64_t counter, bool hexLogOn, RunState& run,
                       PassObserver& observer)
{
    // last is an index, so 79 means 80 bytes; -1 means none and returns false.
    const std::int32_t count = std::min<std::int32_t>(last + 1, static_cast<std::int32_t>(record.size()));
    if (count <= 0 || !hasControlByte(record.data(), static_cast<std::size_t>(count)))
        return false;
    const std::string recNoText = RecNoText(counter);
    for (std::int32_t i = 0; i < count; ++i) {
        if (record[static_cast<std::size_t>(i)] < FirstPrintable)
            enterFind(record, i, recLen, endClip, counter, recNoText, hexLogOn, run, observer);
    }
    return true;
}

std::string HexLogLine(unsigned code, std::int64_t count, const std::string& recNoText, std::string_view context)
{
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", code & 0xFFu);
    std::string countText = std::to_string(count);
    countText.resize(CountWidth, ' ');
    std::string line = std::string(8, ' ') + hex + "  :  " + countText + ":" + recNoText + " : [";
    line.append(context);
    line += "]";
    // The parts before the context take 27 characters plus the record number, so a long context
    // loses its end and the closing bracket.
    if (line.size() > LogLineMax)
        line.resize(LogLineMax);
    return line;
}
