// The code tables as values: reading a table without the program's state,
// and the adapter that applies them to it, against a plain model.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/tempdir.h"

namespace {

CodeTable randomTable(std::mt19937& random)
{
    CodeTable table;
    for (auto& entry : table)
        entry = static_cast<unsigned char>(random());
    return table;
}

RecordBuffer randomRecord(std::mt19937& random)
{
    RecordBuffer record;
    for (auto& byte : record)
        byte = static_cast<unsigned char>(random());
    return record;
}

class TableValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        appState().StartDir = start.path();
        appState().WorkDir = work.path();
        platform::setCurrentDir(work.path());
    }
    void TearDown() override
    {
        resetToStartValues(appState());
        (void)platform::trySetCurrentDir(previousDir);
    }

    const std::string previousDir = platform::currentDir();
    TempDir start;
    TempDir work;
};

// Whatever the file holds, the table read by value is the one the state's
// loader gives, and reading it leaves the current directory and no open file.
TEST_F(TableValuesTest, ReadByValueEqualsTheStateLoad)
{
    std::mt19937 random(21);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(random() % 400, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        start.write("t.con", bytes);

        const auto byValue = CodeTableIn(start.path(), "t.con");
        CodeTable loaded;
        ASSERT_TRUE(LoadCodeTable("t.con", loaded));
        CloseTableFile();

        ASSERT_TRUE(byValue.has_value());
        EXPECT_EQ(*byValue, loaded);
        EXPECT_EQ(platform::currentDir(), work.path());
    }
    EXPECT_FALSE(CodeTableIn(start.path(), "missing.con").has_value());
}

// The record's two images against a plain model, for every open source,
// character set and translation; the source is never changed, even when it
// is one of the images.
TEST_F(TableValuesTest, RecordImagesFollowTheModel)
{
    std::mt19937 random(7);
    const Translation names[] = {Translation::None,     Translation::EbcToAsc, Translation::EbcToAns,
                                 Translation::AscToEbc, Translation::AnsToEbc, Translation::Customer};
    for (int round = 0; round < 200; ++round) {
        AppState& s = appState();
        s.EbcToAnsTable = randomTable(random);
        s.EbcToAscTable = randomTable(random);
        s.AnsToEbcTable = randomTable(random);
        s.AscToEbcTable = randomTable(random);
        s.CustomerTable = randomTable(random);
        s.DataOpen = static_cast<Flag>(random() % 2);
        s.DbfOpen = static_cast<Flag>(random() % 2);
        s.RecType = random() % 2 ? CharacterSet::Ebcdic : CharacterSet::Ansi;
        s.TransName = names[random() % std::size(names)];
        s.RecLen = static_cast<std::int32_t>(random() % 40);
        s.RecBuf = randomRecord(random);
        s.RecBuf2 = randomRecord(random);
        const RecordBuffer source = randomRecord(random);
        const auto count = static_cast<std::size_t>(s.RecLen);

        RecordBuffer output = s.RecBuf;
        RecordBuffer display = s.RecBuf2;
        const CodeTable* data = TableFor(s.TransName, s);
        const bool dbaseName = s.TransName == Translation::AscToEbc || s.TransName == Translation::AnsToEbc ||
                               s.TransName == Translation::Customer;
        for (std::size_t i = 0; i < count; ++i) {
            if (s.DataOpen && s.RecType == CharacterSet::Ebcdic)
                display[i] = s.EbcToAnsTable[source[i]];
            if (s.DataOpen && data)
                output[i] = (*data)[source[i]];
            if (s.DbfOpen && dbaseName)
                display[i] = (*data)[source[i]];
        }

        TranslateRecord(source);
        EXPECT_EQ(s.RecBuf, output) << round;
        EXPECT_EQ(s.RecBuf2, display) << round;

        // One buffer as source and both images: each image is made from the
        // record as it came, the later one winning.
        RecordBuffer inPlace = source;
        TranslateRecordImages(inPlace, count,
                              {s.DataOpen == 1, s.DbfOpen == 1, s.RecType == CharacterSet::Ebcdic, &s.EbcToAnsTable,
                               data, DbaseTableFor(s.TransName, s)},
                              inPlace, inPlace);
        RecordBuffer model = source;
        for (std::size_t i = 0; i < count; ++i) {
            if (s.DbfOpen && dbaseName)
                model[i] = (*data)[source[i]];
            else if (s.DataOpen && data)
                model[i] = (*data)[source[i]];
            else if (s.DataOpen && s.RecType == CharacterSet::Ebcdic)
                model[i] = s.EbcToAnsTable[source[i]];
        }
        EXPECT_EQ(inPlace, model) << round;
    }
}

// The delimiters' working bytes: the adapter stores exactly what the value
// function gives, and a delimiter meaning none keeps its byte.
TEST_F(TableValuesTest, DelimiterBytesRoundTripThroughTheState)
{
    std::mt19937 random(3);
    for (int round = 0; round < 100; ++round) {
        AppState& s = appState();
        s.EbcToAnsTable = randomTable(random);
        s.RecType = random() % 2 ? CharacterSet::Ebcdic : CharacterSet::Ascii;
        const char choices[] = {'\0', ' ', ';', ','};
        const char field = choices[random() % 4];
        const char text = choices[random() % 4];
        s.FieldDelim = field ? std::string(1, field) : std::string();
        s.TextDelim = text ? std::string(1, text) : std::string();
        s.FieldDelimCh = static_cast<unsigned char>(random());
        s.TextDelimCh = static_cast<unsigned char>(random());
        const DelimiterBytes before{s.FieldDelimCh, s.TextDelimCh};

        const DelimiterBytes expected = TranslatedDelimiters(s.FieldDelim, s.TextDelim, before,
                                                             s.RecType == CharacterSet::Ebcdic, s.EbcToAnsTable);
        TranslateDelimiters();

        EXPECT_EQ(s.FieldDelimCh, expected.field);
        EXPECT_EQ(s.TextDelimCh, expected.text);
        if (isNoDelimiter(s.FieldDelim)) {
            EXPECT_EQ(expected.field, before.field);
        }
        if (isNoDelimiter(s.TextDelim)) {
            EXPECT_EQ(expected.text, before.text);
        } else if (s.RecType != CharacterSet::Ebcdic) {
            EXPECT_EQ(expected.text, static_cast<unsigned char>(text));
        }
    }
}

} // namespace
