/*
 * Turns the raw bytes at the front of a buffer into one output record, padded with blanks and
 * ended by CR LF. ShapeRecord has FindRecord translate the bytes and find the delimiter, then
 * either spreads the delimited fields over their widths (fitFields) or pads the data to the record
 * width. The result replaces the input in the same buffer, so the buffer needs room for the whole
 * shaped record, and bytes behind the consumed ones may be overwritten.
 */
#include "convert/shaping.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "convert/conversionsettings.h"
#include "platform/numbers.h"

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

// Fits the fields of the data bytes record[0, dataEnd) to the widths into work and copies
// the result back as fitWidth bytes plus CR LF. Returns the number of a field
// that does not fit, or 0.
std::int32_t fitFields(unsigned char* record, std::size_t dataEnd, const ShapeSettings& settings,
                       std::vector<unsigned char>& work, std::vector<std::int32_t>* placed)
{
    const auto width = static_cast<std::int64_t>(settings.fitWidth);
    const auto widthCount = static_cast<std::int32_t>(settings.widths.size());
    // The record is built in work, because padded fields move right and would overwrite bytes of
    // record that are still to be read.
    work.assign(static_cast<std::size_t>(width), settings.blank);
    if (placed)
        placed->assign(dataEnd, -1);
    std::int32_t field = 1;
    std::int64_t length = 0;
    std::int64_t q = 0;
    auto put = [&](std::int64_t at, unsigned char byte) {
        if (at >= 0 && at < width)
            work[static_cast<std::size_t>(at)] = byte;
        // Data past the record's length would be lost: the field does not fit.
        return at < width || byte == settings.blank;
    };
    const auto seen = [&settings](unsigned char byte) {
        return settings.delimitersTranslated ? settings.delimiterSet[byte] : byte;
    };
    for (std::size_t p = 0; p < dataEnd; ++p) {
        // A text delimiter is blanked, not removed, so it still takes a column of its field.
        if (settings.hasTextDelim && seen(record[p]) == settings.textDelim)
            record[p] = settings.blank;
        const bool delimiter = seen(record[p]) == settings.fieldDelim && field <= widthCount;
        // A delimiter never stays: where no fill replaces it, the next field's
        // first byte or the blank tail does.
        if (!put(q, delimiter ? settings.blank : record[p]))
            return field;
        if (placed && !delimiter && q < width)
            (*placed)[p] = static_cast<std::int32_t>(q);
        if (delimiter) {
            const std::int64_t fieldWidth = settings.widths[static_cast<std::size_t>(field - 1)];
            if (fieldWidth < length)
                return field;
            // From the second field on, length starts at 1, because ++length below also runs for
            // the delimiter; the + 1 makes up for it. With widths 5 and 4, AB;CD;E gets 5 - 2 = 3
            // blanks, then 4 - 3 + 1 = 2, which puts CD at 5 and E at 9.
            const std::int64_t fill = field == 1 ? fieldWidth - length : fieldWidth - length + 1;
            for (std::int64_t k = 0; k < fill; ++k, ++q)
                put(q, settings.blank);
            ++field;
            length = 0;
            // Takes back the ++q below, so that the next field starts right behind the fill.
            --q;
        }
        ++q;
        ++length;
    }
    std::copy(work.begin(), work.end(), record);
    record[width] = CR;
    record[width + 1] = LF;
    return 0;
}

} // namespace

std::vector<std::int32_t> ParseFieldWidths(const std::vector<std::string>& lines)
{
    std::size_t count = lines.size();
    // Only empty lines at the end are dropped; one between two widths is still parsed, so that
    // later widths keep their field numbers.
    while (count > 0 && lines[count - 1].empty())
        --count;
    count = std::min<std::size_t>(count, MaxFields);
    std::vector<std::int32_t> widths;
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t value = platform::strToInt(lines[k]);
        widths.push_back(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                  std::numeric_limits<std::int16_t>::max()));
    }
    return widths;
}

std::int32_t LoadFieldWidths(const std::vector<std::string>& lines)
{
    return StoreFieldWidths(ParseFieldWidths(lines));
}

ShapeSettings ShapeSettingsFor(const ConversionSettings& c, std::int32_t width)
{
    ShapeSettings settings;
    settings.width = std::max(width, 2);
    // A negative recLen would become a huge size in fitFields. This width leaves out the CR LF,
    // while settings.width includes it.
    settings.fitWidth = std::clamp(c.recLen, 0, RecBufSize);
    settings.recDelim = c.recDelim;
    settings.blank = c.recType == CharacterSet::Ebcdic ? 0x40 : 0x20;
    settings.translateOnRead = c.translateOnRead;
    settings.readTable = c.readTable;
    settings.crBlankedOnRead = c.fieldDelimOn == 2;
    settings.fitFields = c.fieldDelim.has_value() && !c.fieldWidths.empty();
    settings.fieldDelim = c.fieldDelim.value_or(0);
    settings.hasTextDelim = c.textDelim.has_value();
    settings.textDelim = c.textDelim.value_or(0);
    settings.widths = c.fieldWidths;
    settings.delimitersTranslated = c.delimitersTranslated;
    settings.delimiterSet = c.delimiterSet;
    return settings;
}

RecordBounds FindRecord(unsigned char* record, std::size_t readCount, const ShapeSettings& settings)
{
    // The whole buffer is translated before the search, also what lies behind the record, so
    // recDelim is compared with translated bytes. A second call over the same bytes would
    // translate them twice.
    if (settings.translateOnRead) {
        for (std::size_t i = 0; i < readCount; ++i)
            record[i] = settings.readTable[record[i]];
    }
    const auto* found = static_cast<const unsigned char*>(std::memchr(record, settings.recDelim, readCount));
    const std::size_t delimPos = found ? static_cast<std::size_t>(found - record) : readCount;
    RecordBounds bounds;
    bounds.consumed = found ? delimPos + 1 : readCount;
    bounds.dataEnd = delimPos;
    // Only a record that ends in its delimiter has a line end whose CR goes.
    if (found && delimPos > 0) {
        // At most one byte goes: AB CR LF with LF as the delimiter gives dataEnd 2 and consumed 4.
        const unsigned char before = record[delimPos - 1];
        if (before == CR || (settings.crBlankedOnRead && before == settings.blank))
            --bounds.dataEnd;
    }
    return bounds;
}

ShapeResult ShapeRecord(unsigned char* record, std::size_t readCount, const ShapeSettings& settings,
                        std::vector<unsigned char>& work, std::vector<std::int32_t>* placed)
{
    const RecordBounds bounds = FindRecord(record, readCount, settings);
    ShapeResult result;
    result.consumed = bounds.consumed;
    result.dataEnd = bounds.dataEnd;
    const std::size_t dataEnd = bounds.dataEnd;
    if (settings.fitFields) {
        // When longField names a field, the record holds no fitted data, since fitFields copies
        // work back only after the last byte has fitted.
        result.longField = fitFields(record, dataEnd, settings, work, placed);
        result.length = static_cast<std::size_t>(settings.fitWidth) + 2;
        return result;
    }
    // Data too long for the width lengthens the record instead of being cut: with width 10, 5 data
    // bytes get 3 blanks and CR LF, while 12 give a length of 14.
    const std::size_t length = std::max(static_cast<std::size_t>(settings.width), dataEnd + 2);
    std::fill(record + dataEnd, record + length - 2, settings.blank);
    record[length - 2] = CR;
    record[length - 1] = LF;
    result.length = length;
    if (placed) {
        placed->resize(dataEnd);
        for (std::size_t p = 0; p < dataEnd; ++p)
            (*placed)[p] = static_cast<std::int32_t>(p);
    }
    return result;
}
