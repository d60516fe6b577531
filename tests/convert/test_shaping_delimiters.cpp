// Field fitting with delimiters held in another code set: it fits the fields
// exactly as the same record and delimiters in the record's own code set.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "convert/shaping.h"

namespace {

std::string fitted(std::string record, const ShapeSettings& settings, std::int32_t* longField)
{
    record.resize(std::max<std::size_t>(record.size(), static_cast<std::size_t>(settings.fitWidth) + 2) + ShapeMargin);
    const std::size_t readCount = record.size() - ShapeMargin;
    std::vector<unsigned char> bytes(record.begin(), record.end());
    std::vector<unsigned char> work;
    const ShapeResult result = ShapeRecord(bytes.data(), readCount, settings, work);
    *longField = result.longField;
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(result.length)};
}

TEST(ShapingDelimiters, TranslatedDelimitersFitAsTheirOwnBytesDo)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 500; ++round) {
        // A random code set, one to one, and small records of a few letters.
        CodeTable table{};
        std::iota(table.begin(), table.end(), 0);
        std::shuffle(table.begin(), table.end(), random);
        const std::string letters = "ab;\"c";
        std::string record;
        for (std::size_t k = random() % 12; k > 0; --k)
            record += letters[random() % letters.size()];
        record += '\n';
        ShapeSettings own;
        own.recDelim = '\n';
        own.fitFields = true;
        own.fieldDelim = ';';
        own.hasTextDelim = random() % 2 == 0;
        own.textDelim = '"';
        for (int f = 0; f < 4; ++f)
            own.widths.push_back(1 + static_cast<std::int32_t>(random() % 4));
        own.fitWidth = std::accumulate(own.widths.begin(), own.widths.end(), 0);
        own.width = own.fitWidth + 2;
        ShapeSettings translated = own;
        translated.delimitersTranslated = true;
        translated.delimiterSet = table;
        translated.fieldDelim = table[';'];
        translated.textDelim = table['"'];
        std::int32_t ownLong = 0;
        std::int32_t translatedLong = 0;
        const std::string expected = fitted(record, own, &ownLong);
        ASSERT_EQ(fitted(record, translated, &translatedLong), expected) << record << " seed " << seed;
        ASSERT_EQ(translatedLong, ownLong) << record << " seed " << seed;
        // A delimiter of a field with a width never stays in a record that fits.
        if (ownLong == 0 && std::count(record.begin(), record.end(), ';') < 4) {
            ASSERT_EQ(expected.find(';'), std::string::npos) << record << " seed " << seed;
        }
    }
}

} // namespace
