/*
 * Reads the typed count, estimates the space and writes the copies of a record, without touching
 * the program's state. WriteSampleCopies fills a temporary file through SampleWriter, reports each
 * copy to the display and commits at the very end. If anything throws before that, the writer's
 * destructor removes the temporary file and the old sample stays.
 */
#include "sample/samplefile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "platform/errors.h"
#include "platform/linewriter.h"

namespace {

constexpr double SpaceFactor = 1.15;  // the estimate's margin over the bytes written
constexpr std::int32_t MarksPerRun = 100;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Calculated in double, so the product cannot overflow 32 bits: 200 copies of 82 bytes are 16400
// bytes, with the margin 18860. A count of zero or less needs no room.
std::int64_t spaceNeeded(std::int32_t count, std::size_t bytesPerCopy)
{
    if (count <= 0)
        return 0;
    return std::llround(static_cast<double>(count) * static_cast<double>(bytesPerCopy) * SpaceFactor);
}

// Writes into a new file beside the sample's name and puts it in its place
// at the end, so that a failed write leaves the old sample as it was.
class SampleWriter {
public:
    explicit SampleWriter(std::string name) : m_name(std::move(name)), m_temporary(m_name + ".part")
    {
        m_file.open(m_temporary);
    }
    ~SampleWriter()
    {
        if (!m_done) {
            // The error code overload keeps a failed removal from throwing out of the destructor,
            // which may be running because of another exception.
            std::error_code ignored;
            std::filesystem::remove(m_temporary, ignored);
        }
    }
    SampleWriter(const SampleWriter&) = delete;
    SampleWriter& operator=(const SampleWriter&) = delete;

    platform::LineWriter& file() { return m_file; }

    void commit()
    {
        m_file.close();
        std::error_code error;
        std::filesystem::rename(m_temporary, m_name, error);
        if (error)
            throw platform::IoError(m_name, error.value());
        // Set only after the rename has succeeded; if it fails, the destructor still clears the
        // temporary file away.
        m_done = true;
    }

private:
    // Must stay declared before m_temporary, which is built from it: members are initialised in
    // the order of declaration.
    std::string m_name;
    std::string m_temporary;
    platform::LineWriter m_file;
    bool m_done = false;
};

} // namespace

// Takes leading blanks, one sign and "$" for hexadecimal, in that order: " -$1F" gives -31. "12a"
// fails at position 3, an empty text at 1, and a trailing blank counts as a wrong character.
SampleCount ReadSampleCount(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    const auto failAt = [](std::size_t index) { return SampleCount{0, static_cast<int>(index) + 1}; };
    if (i == text.size())
        return failAt(i);
    // The limit of the magnitude: a negative number reaches one further.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            return failAt(i);
        value = value * base + digit;
        // Checked after each digit, so the 64-bit value never grows far past the limit;
        // "2147483648" fails at position 10.
        if (value > limit)
            return failAt(i);
    }
    return SampleCount{static_cast<std::int32_t>(negative ? -value : value), 0};
}

std::int32_t SampleProgressStep(std::int32_t count)
{
    // 150 gives 1 rest 50 and goes up to 2, while 250 gives 2 rest 50 and stays at 2. The result
    // is never below 1, because the copy loop divides by it.
    std::int32_t step = count / MarksPerRun;
    const std::int32_t rest = count % MarksPerRun;
    if (rest > MarksPerRun / 2 || (rest == MarksPerRun / 2 && step % 2 != 0))
        ++step;
    return step > 0 ? step : 1;
}

std::size_t SampleShownLength(const RecordBuffer& record)
{
    const auto* zero = static_cast<const unsigned char*>(std::memchr(record.data(), 0, record.size()));
    return zero ? static_cast<std::size_t>(zero - record.data()) : record.size();
}

bool IsSampleOfInput(const std::string& sample, const std::vector<std::string>& inputs)
{
    std::error_code error;
    // Compares the files on disk, not the spelling. A sample that does not exist yet sets the
    // error code and matches nothing.
    for (const std::string& input : inputs)
        if (!input.empty() && std::filesystem::equivalent(sample, input, error))
            return true;
    return false;
}

bool SampleFits(std::int32_t count, std::size_t bytesPerCopy, std::int64_t diskFree)
{
    return spaceNeeded(count, bytesPerCopy) <= diskFree;
}

void WriteSampleCopies(const std::string& name, std::string_view record, std::int32_t count, bool lineEnd,
                       SampleDisplay& display, const std::function<void()>& opened)
{
    SampleWriter sample(name);
    if (opened)
        opened();
    const std::int32_t step = SampleProgressStep(count);
    // Starts one step to the left, so that the first mark lands on FirstMarkX.
    int x = FirstMarkX - 3;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (lineEnd)
            sample.file().writeLine(record);
        else
            sample.file().write(record);
        if (i % step == 0) {
            x += 3;
            display.addMark(x);
        }
        display.showCount(i);
    }
    display.finish();
    sample.commit();
}
