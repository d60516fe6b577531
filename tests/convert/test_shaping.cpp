// Variable records made fixed-length, and delimited fields fitted to widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/shaping.h"
#include "platform/errors.h"
#include "state/appstate.h"

namespace {

// Tests set the global state first and then call shape, which reads it anew each time. The state
// is set back around each test so that delimiters and widths do not carry over.
class ShapingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        appState().RecForm = RecordForm::Variable;
    }
    void TearDown() override { resetToStartValues(appState()); }

    // Shapes the window (its first recLen bytes are read) and returns the record.
    std::string shape(const std::string& window, int recLen, ShapeResult* result = nullptr)
    {
        appState().RecLen = recLen;
        ShapeSettings settings = CurrentShapeSettings(widthCount);
        // The margin is needed because shaping works in place and can make the record longer than
        // recLen, as when "ABC" and a bare LF at length 4 become five bytes.
        std::vector<unsigned char> record(static_cast<std::size_t>(recLen) + ShapeMargin, 0);
        const std::size_t readCount = std::min<std::size_t>(window.size(), static_cast<std::size_t>(recLen));
        std::copy_n(window.begin(), readCount, record.begin());
        std::vector<unsigned char> work;
        const ShapeResult shaped = ShapeRecord(record.data(), readCount, settings, work);
        if (result)
            *result = shaped;
        return {record.begin(), record.begin() + static_cast<std::ptrdiff_t>(shaped.length)};
    }

    // Tests that fit fields store the result of LoadFieldWidths here before they call shape; at 0
    // no field is fitted.
    int widthCount = 0;
};

TEST_F(ShapingTest, LineWithCrLfBecomesFixedLength)
{
    ShapeResult result;
    // Without widths the record length includes the line end: 3 data bytes, 3 blanks and CR LF
    // make 8.
    EXPECT_EQ(shape("ABC\r\nDEF", 8, &result), "ABC   \r\n");
    EXPECT_EQ(result.consumed, 5u);  // the next record starts after the LF
}

TEST_F(ShapingTest, EmptyLineBecomesBlanks)
{
    ShapeResult result;
    EXPECT_EQ(shape("\nABC", 6, &result), "    \r\n");
    EXPECT_EQ(result.consumed, 1u);
}

TEST_F(ShapingTest, LineEndsWithoutCrKeepTheirLastCharacter)
{
    // The byte before a bare LF is data and must not be dropped as if it were a CR.
    EXPECT_EQ(shape("AB\nCD", 4), "AB\r\n");
    // The longest line of such a file has no room for the CR: the record grows by one.
    EXPECT_EQ(shape("ABC\n", 4), "ABC\r\n");
}

TEST_F(ShapingTest, LastRecordWithoutDelimiterEndsWithTheFile)
{
    ShapeResult result;
    EXPECT_EQ(shape("XY", 6, &result), "XY  \r\n");
    EXPECT_EQ(result.consumed, 2u);
}

TEST_F(ShapingTest, EbcdicRecordsAreFilledWithTheEbcdicBlank)
{
    appState().RecType = CharacterSet::Ebcdic;
    appState().RecDelim = "\x25";
    // The fill is the blank 40 of the record's character set, but the line end written is still 0D
    // 0A.
    EXPECT_EQ(shape("\xC1\xC2\x25", 6), "\xC1\xC2\x40\x40\r\n");
}

TEST_F(ShapingTest, FieldsFitTheirWidths)
{
    appState().FieldDelim = ";";
    widthCount = LoadFieldWidths({"3", "4", "5"});
    // With widths the CR LF comes on top of the record length: "ab " and "cde " take 7 places, "f"
    // is the eighth, and six blanks fill up to 14, so the record has 16 bytes.
    EXPECT_EQ(shape("ab;cde;f\r\n", 14), std::string("ab cde f") + std::string(6, ' ') + "\r\n");
}

TEST_F(ShapingTest, FieldLongerThanItsWidthIsRefused)
{
    appState().FieldDelim = ";";
    widthCount = LoadFieldWidths({"3", "4", "5"});
    ShapeResult result;
    shape("abcd;e\r\n", 14, &result);
    EXPECT_EQ(result.longField, 1);
    shape("ab;cdef;g\r\n", 14, &result);
    // Fields are numbered from 1. The second field is refused already when its four characters
    // fill its width of 4, whereas the first may fill its width.
    EXPECT_EQ(result.longField, 2);
}

TEST_F(ShapingTest, FittedDataPastTheRecordLengthIsRefused)
{
    appState().FieldDelim = ";";
    widthCount = LoadFieldWidths({"6", "6"});
    ShapeResult result;
    shape("ab;cd;efgh\r\n", 14, &result);
    EXPECT_EQ(result.longField, 3);  // 6 + 6 leave two places for the last field's four
}

TEST_F(ShapingTest, TextDelimitersBecomeBlanks)
{
    appState().FieldDelim = ";";
    appState().TextDelim = "\"";
    widthCount = LoadFieldWidths({"5"});
    // Each quote is replaced by a blank and keeps its place, so the first field counts four
    // characters of its five.
    EXPECT_EQ(shape("\"ab\";c\r\n", 10), " ab  c    \r\n");
}

TEST_F(ShapingTest, WidthLineThatIsNotANumberChangesNothing)
{
    appState().FieldWidths[1] = 9;
    try {
        LoadFieldWidths({"3", "x4"});
        FAIL() << "no conversion error";
    } catch (const platform::ConvertError& error) {
        EXPECT_STREQ(error.what(), "'x4' ist kein gültiger Integerwert");
    }
    // The width set beforehand must survive a list that fails partway.
    EXPECT_EQ(appState().FieldWidths[1], 9);
}

TEST_F(ShapingTest, WithoutWidthsNoFieldIsFitted)
{
    appState().FieldDelim = ";";
    EXPECT_EQ(shape("ab;c\r\n", 8), "ab;c  \r\n");
}

TEST_F(ShapingTest, FirstFieldFillingItsWidthLeavesNoDelimiter)
{
    appState().FieldDelim = ";";
    widthCount = LoadFieldWidths({"3", "4"});
    EXPECT_EQ(shape("abc;\r\n", 8), "abc     \r\n");
    // "abc" fills its three places and the delimiter is dropped, so the next field follows without
    // a gap.
    EXPECT_EQ(shape("abc;d\r\n", 8), "abcd    \r\n");
}

// With the line end as field delimiter a blank before the delimiter is the
// CR of the line end; a record without delimiter has no line end to lose.
TEST_F(ShapingTest, RecordWithoutDelimiterKeepsItsLastBlank)
{
    appState().FieldDelimOn = 2;
    ShapeResult result;
    EXPECT_EQ(shape("ab \n", 6, &result), "ab  \r\n");
    // The blank at index 2 is taken for the CR, so the data ends at 2; without the LF the same
    // blank is data and the end is 3.
    EXPECT_EQ(result.dataEnd, 2u);
    shape("ab ", 6, &result);
    EXPECT_EQ(result.dataEnd, 3u);
}

TEST_F(ShapingTest, FittingTellsWhereEachDataByteWent)
{
    appState().FieldDelim = ";";
    appState().RecLen = 8;
    widthCount = LoadFieldWidths({"3", "4"});
    const ShapeSettings settings = CurrentShapeSettings(widthCount);
    std::string record = "a;bc\r\n";
    record.resize(8 + ShapeMargin + 2, '\0');
    std::vector<unsigned char> work;
    std::vector<std::int32_t> placed;
    const ShapeResult shaped =
        ShapeRecord(reinterpret_cast<unsigned char*>(record.data()), 6, settings, work, &placed);
    EXPECT_EQ(record.substr(0, shaped.length), "a  bc   \r\n");
    // One entry for each data byte, giving its new position, with -1 for the delimiter that was
    // dropped: "a" stays at 0, and "b" and "c" move to 3 and 4 behind the filled first field. The
    // CR LF has no entries.
    EXPECT_EQ(placed, (std::vector<std::int32_t>{0, -1, 3, 4}));
}

} // namespace
