// The fast text paths against plain models over random small inputs: the
// decimal text of digits and a scale, and the CSV writer over random layouts
// and record bytes (texts with delimiters, quotes and line ends in them).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "layout/fielddecode.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "layouttest.h"

namespace {

// The number digits × 10^-scale written out: the point placed in the digits
// (padded with zeros on either side), then the whole part's leading zeros
// dropped but one, and no sign on zero.
std::string modelDecimal(bool negative, const std::string& digits, int scale)
{
    std::string whole = digits, fraction;
    if (scale < 0)
        whole += std::string(static_cast<std::size_t>(-scale), '0');
    if (scale > 0) {
        while (whole.size() <= static_cast<std::size_t>(scale))
            whole.insert(whole.begin(), '0');
        fraction = whole.substr(whole.size() - static_cast<std::size_t>(scale));
        whole.resize(whole.size() - static_cast<std::size_t>(scale));
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

TEST(LayoutFastPaths, DecimalTextEqualsThePlainModel)
{
    std::mt19937 rng(4711);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t count = 1 + rng() % 38;
        std::string digits(count, '0');
        // Mostly leading zeros, as packed fields hold them.
        const std::size_t zeros = rng() % (count + 1);
        for (std::size_t i = zeros; i < count; ++i)
            digits[i] = static_cast<char>('0' + rng() % 10);
        const bool negative = rng() % 2 == 0;
        const int scale = static_cast<int>(rng() % 14) - 3;
        char buffer[128];
        layout::TextOut out(buffer);
        layout::AppendDecimal(out, negative, digits.data(), count, scale);
        ASSERT_EQ(std::string(buffer, out.at()), modelDecimal(negative, digits, scale))
            << digits << " scale " << scale;
    }
}

// A random copybook of a few fields: texts, packed, zoned and binary numbers, an array.
std::string randomCopybook(std::mt19937& rng)
{
    std::string book = "       01  R.\n";
    const int fields = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < fields; ++i) {
        const std::string name = "           05  F" + std::to_string(i);
        const std::string digits = std::to_string(1 + rng() % 12);
        switch (rng() % 5) {
        case 0:
            book += name + "  PIC X(" + std::to_string(1 + rng() % 30) + ").\n";
            break;
        case 1:
            book += name + "  PIC S9(" + digits + ")V99 COMP-3.\n";
            break;
        case 2:
            book += name + "  PIC 9(" + digits + ").\n";
            break;
        case 3:
            book += name + "  PIC S9(" + digits + ") COMP.\n";
            break;
        default:
            book += name + "  PIC X(" + std::to_string(1 + rng() % 4) + ") OCCURS 3 TIMES.\n";
        }
    }
    return book;
}

// RFC 4180 as plainly as it reads: a text with the delimiter, a quote or a
// line end in it is quoted, its quotes doubled; a number as it is; null empty.
std::string modelCsv(const layout::RecordDecoder& decoder, char delimiter, const std::string& eol)
{
    std::string line;
    for (int i = 0; i < decoder.table().slots; ++i) {
        if (i > 0)
            line += delimiter;
        const std::string value(decoder.text(i));
        const layout::FieldState state = decoder.slot(i).state;
        if (state == layout::FieldState::Number) {
            line += value;
        } else if (state == layout::FieldState::Text) {
            if (value.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string::npos) {
                line += value;
                continue;
            }
            line += '"';
            for (const char c : value)
                line += c == '"' ? std::string("\"\"") : std::string(1, c);
            line += '"';
        }
    }
    return line + eol;
}

TEST(LayoutFastPaths, CsvEqualsThePlainModelOverRandomLayoutsAndBytes)
{
    std::mt19937 rng(1225);
    const char delimiters[] = {',', ';', '\t', '|'};
    const char alphabet[] = {'a', 'Z', '0', '7', ' ', ',', ';', '"', '\r', '\n', '\t', '|', '\0', '\x12', '\x9C'};
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        const layout::FieldTable table = layouttest::Table(randomCopybook(rng));
        layout::RecordOptions options;
        options.decode.codePage = &layouttest::Ascii();
        layout::RecordDecoder decoder(table, options);
        layout::WriterOptions writing;
        writing.format = layout::OutputFormat::Csv;
        writing.csvDelimiter = delimiters[rng() % std::size(delimiters)];
        writing.eol = rng() % 2 ? "\n" : "\r\n";
        const auto writer = layout::MakeRecordWriter(table, writing);
        std::string out, model;
        for (int record = 0; record < 20; ++record) {
            // Whole records, and now and then a short one.
            std::string bytes(static_cast<std::size_t>(table.length) - (rng() % 8 == 0 ? rng() % table.length : 0), ' ');
            for (char& c : bytes)
                c = alphabet[rng() % std::size(alphabet)];
            decoder.decode({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, true);
            writer->record(decoder, out);
            model += modelCsv(decoder, writing.csvDelimiter, writing.eol);
        }
        ASSERT_EQ(out, model);
    }
}

} // namespace
