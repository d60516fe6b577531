/*
 * Turns typed text into 32-bit integers and pads numbers for columns. strToInt strips blanks, sign
 * and "$" in that order, then gathers the digits in 64 bits so that range errors show before
 * narrowing; each rejection quotes the text as it was given.
 */
#include "platform/numbers.h"

#include "platform/errors.h"

#include <cstdint>
#include <limits>

namespace platform {

namespace {

[[noreturn]] void notAnInteger(std::string_view text)
{
    throw ConvertError("'" + std::string(text) + "' ist kein gültiger Integerwert");
}

int digitValue(char c, int base)
{
    // 99 lies above both bases, so a character that is no digit fails the same test as "a" in a
    // decimal number.
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

std::int32_t strToInt(std::string_view text)
{
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && rest.front() == '$') {
        base = 16;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        notAnInteger(text);

    // Decimal numbers must fit the signed range; hex numbers may use all 32 bits
    // and are taken as two's complement ("$FFFFFFFF" is -1), as in the Pascal runtime.
    const std::uint64_t limit = base == 16 ? std::numeric_limits<std::uint32_t>::max()
                                           : std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    for (const char c : rest) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            notAnInteger(text);
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so magnitude never passes 32 bits before the next
        // multiplication and cannot overflow, however long the text.
        if (magnitude > limit)
            notAnInteger(text);
    }
    // 2147483648 is valid only with a minus sign.
    if (base == 10 && !negative && magnitude == limit)
        notAnInteger(text);

    // Negated unsigned, where wrapping is defined: 5 becomes 4294967291, which reads as -5. This
    // also covers -2147483648.
    auto value = static_cast<std::uint32_t>(magnitude);
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::string rightAligned(std::int64_t value, int width)
{
    return rightAligned(std::string_view(std::to_string(value)), width);
}

std::string rightAligned(std::string_view text, int width)
{
    std::string aligned;
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        aligned.assign(static_cast<std::size_t>(width) - text.size(), ' ');
    aligned += text;
    return aligned;
}

} // namespace platform
