// The output form of the passes' records: UTF-8 of the records' code set and
// LF line ends, against a plain model over random records.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/outputform.h"
#include "platform/codepages.h"

namespace {

// The record as the form should write it: each data byte as the page's UTF-8,
// the line end's CR and LF as they are, less the CR before a closing LF.
std::string model(const std::string& record, std::size_t lineEnd, const platform::CodePage* page, bool lf)
{
    std::string end = record.substr(record.size() - lineEnd);
    if (lf && end.size() >= 2 && end.substr(end.size() - 2) == "\r\n")
        end.erase(end.size() - 2, 1);
    const std::string data = record.substr(0, record.size() - lineEnd);
    if (!page)
        return data + end;
    const platform::Utf8Bytes utf8 = platform::utf8Of(*page);
    std::string out;
    for (char c : data)
        out += utf8[static_cast<unsigned char>(c)];
    for (char c : end)
        out += c == '\r' || c == '\n' ? std::string(1, c) : utf8[static_cast<unsigned char>(c)];
    return out;
}

TEST(OutputForm, RandomRecordsAsTheModelWritesThem)
{
    std::mt19937 random(42);
    const auto pages = platform::builtInCodePages();
    for (int trial = 0; trial < 2000; ++trial) {
        const platform::CodePage* page = random() % 3 == 0 ? nullptr : &pages[random() % pages.size()];
        const OutputForm form{page, random() % 2 == 0};
        std::string record(random() % 12, ' ');
        for (char& c : record)
            c = static_cast<char>(random() % 4 == 0 ? "\r\n"[random() % 2] : random() % 256);
        const std::size_t lineEnd = record.empty() ? 0 : random() % std::min<std::size_t>(record.size() + 1, 3);
        RecordRecoder recoder(form);
        std::vector<unsigned char> bytes(recoder.room(record.size()) + 1, 0xEE);
        std::copy(record.begin(), record.end(), bytes.begin());
        const std::size_t length = recoder.recode(bytes.data(), record.size(), lineEnd);
        ASSERT_LE(length, recoder.room(record.size()));
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
                  model(record, lineEnd, page, form.lfLineEnds));
        EXPECT_EQ(bytes.back(), 0xEE);  // nothing written past the room
    }
}

TEST(OutputForm, AsWrittenOnlyWithoutUtf8AndLf)
{
    EXPECT_TRUE(OutputForm{}.asWritten());
    EXPECT_FALSE((OutputForm{nullptr, true}.asWritten()));
    EXPECT_FALSE((OutputForm{&platform::ansiCodePage(), false}.asWritten()));
}

} // namespace
