#pragma once
// A plain record-by-record model of what the dBase pass writes, from the rules
// alone: the checks before the loop, the selection of each record, the stop
// question, the data part with zero bytes as blanks, the inserted text, the
// translation of the whole line, the running number and CR LF. The property
// test and the fuzz target compare the real pass with it. Plain C++, so the
// fuzz target can take it as it is.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dbasemodel {

using ByteMap = std::array<unsigned char, 256>;

enum class Insert { None, Prefix, Suffix };

struct Run {
    // The records the file holds, deletion flag first; the header may declare more.
    std::vector<std::string> records;
    std::int64_t declared = 0;

    bool partOn = false;
    std::int64_t partStart = 0;
    std::int64_t partStop = 0;
    bool avOn = false;
    std::int64_t avCount = 0;
    bool keepDeleted = true;
    Insert insert = Insert::None;
    std::string insText;
    // The byte map of the translation; null for none or a refused one.
    const ByteMap* map = nullptr;
    bool runNo = false;
    bool ebcdicDigits = false;

    // An older output exists and the overwrite question is answered No.
    bool declined = false;
    // The Escape poll (from 1, one before every record) that answers Yes; 0 for none.
    int stopAtPoll = 0;
};

// What a complete run writes, record for record; nullopt when the run ends
// without a complete output (declined, a failed check, a stop, a record the
// file does not hold).
struct Result {
    std::optional<std::string> output;
    int written = 0;
};

// n / count rounded to the nearest whole number, halves to the even one, one
// less when that many steps pass n.
inline std::int64_t CrossSectionStep(std::int64_t n, std::int64_t count)
{
    std::int64_t step = n / count;
    const std::int64_t rest = n % count;
    if (2 * rest > count || (2 * rest == count && step % 2 == 1))
        ++step;
    return step * count > n ? step - 1 : step;
}

inline std::string RunNumber(std::int64_t number, bool ebcdic)
{
    std::string digits = std::to_string(number);
    if (digits.size() < 7)
        digits.insert(0, 7 - digits.size(), '0');
    digits = digits.substr(digits.size() - 7);
    if (ebcdic)
        for (char& c : digits)
            c = static_cast<char>(0xF0 + (c - '0'));
    return digits;
}

// The line of one stored record, before its running number.
inline std::string Line(const Run& run, const std::string& stored)
{
    std::string line = stored.substr(1);
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (run.insert == Insert::Prefix)
        line = run.insText + line;
    else if (run.insert == Insert::Suffix)
        line += run.insText;
    if (run.map)
        for (char& c : line)
            c = static_cast<char>((*run.map)[static_cast<unsigned char>(c)]);
    return line;
}

inline Result Expected(const Run& run)
{
    const std::int64_t n = run.declared;
    if (run.declined || run.partStart > n || run.partStop > n || (run.avOn && run.avCount > n))
        return {};
    const std::int64_t step = run.avOn ? CrossSectionStep(n, run.avCount) : 0;
    Result result;
    std::string out;
    bool selected = false;
    std::int64_t taken = 0;
    std::int64_t counter = 1;
    int polls = 0;
    const std::int64_t first = run.partOn ? std::max<std::int64_t>(run.partStart, 1) : 1;
    const std::int64_t last = run.partOn ? run.partStop : n;
    for (std::int64_t i = first; i <= last; ++i) {
        if (++polls == run.stopAtPoll)
            return {};
        if (run.avOn) {
            selected = i % step == 0;
            taken += selected ? 1 : 0;
            selected = selected || i == 1;
        }
        if (!run.partOn && !run.avOn)
            selected = true;
        if (run.avOn && taken > run.avCount)
            break;
        if (run.partOn)
            selected = run.partStart <= i && i <= run.partStop;
        if (i > static_cast<std::int64_t>(run.records.size()))
            return {};
        const std::string& stored = run.records[static_cast<std::size_t>(i - 1)];
        const bool deleted = !stored.empty() && stored[0] == '*';
        if (selected && !(deleted && !run.keepDeleted)) {
            out += Line(run, stored) + (run.runNo ? RunNumber(counter, run.ebcdicDigits) : "") + "\r\n";
            ++result.written;
        }
        ++counter;
    }
    result.output = out;
    return result;
}

// The length every line of the output has: data, inserted text, running number, CR LF.
inline std::size_t LineLength(const Run& run, std::size_t dataLength)
{
    return dataLength + (run.insert == Insert::None ? 0 : run.insText.size()) + (run.runNo ? 7 : 0) + 2;
}

} // namespace dbasemodel
