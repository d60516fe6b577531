#include "convert/shaping.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/numbers.h"
#include "state/appstate.h"

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

bool isNoDelimiter(const Text<1>& delimiter)
{
    return delimiter.empty() || delimiter == " ";
}

// Fits the fields of the data bytes record[0, dataEnd) to the widths into work and copies
// the result back as recLen bytes plus CR LF. Returns the number of a field
// that does not fit, or 0.
std::int32_t fitFields(unsigned char* record, std::size_t dataEnd, const ShapeSettings& settings,
                       std::vector<unsigned char>& work)
{
    const AppState& s = appState();
    const auto width = static_cast<std::int64_t>(settings.recLen);
    work.assign(static_cast<std::size_t>(width), settings.blank);
    std::int32_t field = 1;
    std::int64_t length = 0;
    std::int64_t q = 0;
    auto put = [&](std::int64_t at, unsigned char byte) {
        if (at >= 0 && at < width)
            work[static_cast<std::size_t>(at)] = byte;
        // Data past the record's length would be lost: the field does not fit.
        return at < width || byte == settings.blank;
    };
    for (std::size_t p = 0; p < dataEnd; ++p) {
        if (settings.hasTextDelim && record[p] == settings.textDelim)
            record[p] = settings.blank;
        if (!put(q, record[p]))
            return field;
        if (record[p] == settings.fieldDelim && field <= settings.widthCount) {
            const std::int64_t fieldWidth = s.FieldWidths[static_cast<std::size_t>(field)];
            if (fieldWidth < length)
                return field;
            const std::int64_t fill = field == 1 ? fieldWidth - length : fieldWidth - length + 1;
            for (std::int64_t k = 0; k < fill; ++k, ++q)
                put(q, settings.blank);
            ++field;
            length = 0;
            --q;
        }
        ++q;
        ++length;
    }
    std::memcpy(record, work.data(), static_cast<std::size_t>(width));
    record[width] = CR;
    record[width + 1] = LF;
    return 0;
}

} // namespace

std::int32_t LoadFieldWidths(const std::vector<std::string>& lines)
{
    std::size_t count = lines.size();
    while (count > 0 && lines[count - 1].empty())
        --count;
    count = std::min<std::size_t>(count, MaxFields);
    std::vector<std::int16_t> widths;
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t value = platform::strToInt(lines[k]);
        widths.push_back(static_cast<std::int16_t>(std::clamp<std::int32_t>(
            value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max())));
    }
    AppState& s = appState();
    std::copy(widths.begin(), widths.end(), s.FieldWidths.begin() + 1);
    return static_cast<std::int32_t>(count);
}

ShapeSettings CurrentShapeSettings(std::int32_t widthCount)
{
    const AppState& s = appState();
    ShapeSettings settings;
    settings.recLen = static_cast<std::int32_t>(bufferedRecordLength(s));
    settings.recDelim = s.RecDelim.firstByte();
    settings.blank = s.RecType == CharacterSet::Ebcdic ? 0x40 : 0x20;
    settings.translateOnRead = s.TransRead == 1;
    settings.crBlankedOnRead = s.FieldDelimOn == 2;
    settings.fitFields = !isNoDelimiter(s.FieldDelim) && widthCount > 0;
    settings.fieldDelim = s.FieldDelim.firstByte();
    settings.hasTextDelim = !s.TextDelim.empty();
    settings.textDelim = s.TextDelim.firstByte();
    settings.widthCount = widthCount;
    return settings;
}

ShapeResult ShapeRecord(unsigned char* record, std::size_t readCount, const ShapeSettings& settings,
                        std::vector<unsigned char>& work)
{
    if (settings.translateOnRead) {
        const CodeTable& table = appState().TranReadTable;
        for (std::size_t i = 0; i < readCount; ++i)
            record[i] = table[record[i]];
    }
    ShapeResult result;
    const auto* found = static_cast<const unsigned char*>(std::memchr(record, settings.recDelim, readCount));
    const std::size_t delimPos = found ? static_cast<std::size_t>(found - record) : readCount;
    result.consumed = found ? delimPos + 1 : readCount;

    std::size_t dataEnd = delimPos;
    if (dataEnd > 0) {
        const unsigned char before = record[dataEnd - 1];
        if (before == CR || (settings.crBlankedOnRead && before == settings.blank))
            --dataEnd;
    }
    const auto recLen = static_cast<std::size_t>(std::max(settings.recLen, 2));
    const std::size_t length = std::max(recLen, dataEnd + 2);
    std::fill(record + dataEnd, record + length - 2, settings.blank);
    record[length - 2] = CR;
    record[length - 1] = LF;
    result.length = length;

    if (settings.fitFields) {
        result.longField = fitFields(record, dataEnd, settings, work);
        if (result.longField == 0)
            result.length = static_cast<std::size_t>(settings.recLen) + 2;
    }
    return result;
}
