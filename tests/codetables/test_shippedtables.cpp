// The code tables the installation ships in data/: German EBCDIC (IBM273) against
// Windows-1252 and DOS code page 850, exactly as iconv converts them.

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <iconv.h>

#include "state/appstate.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "platform/filesys.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "support/tokens.h"

namespace {

// The one byte iconv turns value into, or nothing when the target lacks it.
std::optional<unsigned char> iconvByte(const char* from, const char* to, unsigned char value)
{
    // iconv_open takes the target set first and the source second, the reverse of this function's
    // own parameters.
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv lacks " << from << " -> " << to;
        return std::nullopt;
    }
    char in = static_cast<char>(value);
    std::array<char, 8> out{};
    char* inPtr = &in;
    char* outPtr = out.data();
    std::size_t inLeft = 1;
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A positive result counts characters iconv replaced by a lookalike, and -1 is an error. Both
    // mean the target lacks the character, so only an exact conversion to a single byte passes.
    if (result != 0 || outPtr - out.data() != 1)
        return std::nullopt;
    return static_cast<unsigned char>(out[0]);
}

struct Shipped {
    const char* file;
    CodeTable AppState::*table;
    const char* from;
    const char* to;
    unsigned char substitute;  // '?' of the target page
};

constexpr Shipped shipped[] = {
    {"ebctoans.con", &AppState::EbcToAnsTable, "IBM273", "CP1252", 0x3F},
    {"anstoebc.con", &AppState::AnsToEbcTable, "CP1252", "IBM273", 0x6F},
    {"ebctoasc.con", &AppState::EbcToAscTable, "IBM273", "IBM850", 0x3F},
    {"asctoebc.con", &AppState::AscToEbcTable, "IBM850", "IBM273", 0x6F},
};

class ShippedTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, because the two directories set below would otherwise be lost
        // with the rest of the state.
        resetToStartValues(appState());
        appState().StartDir = ZANDOR_DATA_DIR;
        appState().WorkDir = work.path();
        platform::setCurrentDir(work.path());
    }

    void TearDown() override
    {
        resetToStartValues(appState());
        (void)platform::trySetCurrentDir(previousDir);
    }

    // Filled when the fixture is constructed, which is before SetUp moves to the temporary
    // directory, so TearDown can go back.
    const std::string previousDir = platform::currentDir();
    ScriptedDialogs dialogs;
    TempDir work;
};

TEST_F(ShippedTablesTest, EveryEntryIsWhatIconvGivesOrTheTargetsQuestionMark)
{
    for (const Shipped& t : shipped) {
        SCOPED_TRACE(t.file);
        // The length is measured on the file itself, since a successful load does not prove that
        // the file held exactly 256 bytes.
        EXPECT_EQ(std::filesystem::file_size(std::string(ZANDOR_DATA_DIR) + "/" + t.file), 256u);
        CodeTable& table = appState().*t.table;
        ASSERT_TRUE(LoadCodeTable(t.file, table));
        // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop
        // would never end.
        for (int b = 0; b < 256; ++b) {
            const auto image = iconvByte(t.from, t.to, static_cast<unsigned char>(b));
            // Where iconv finds no counterpart, the table must hold the substitute: 0x3F in the
            // tables to a PC page, 0x6F in those to EBCDIC.
            EXPECT_EQ(table[static_cast<std::size_t>(b)], image.value_or(t.substitute)) << "byte " << b;
        }
    }
}

TEST_F(ShippedTablesTest, CustomerAndTranReadTablesAreIdentities)
{
    CodeTable identity;
    for (std::size_t i = 0; i < identity.size(); ++i)
        identity[i] = static_cast<unsigned char>(i);
    AppState& s = appState();
    ASSERT_TRUE(LoadCodeTable("customer.con", s.CustomerTable));
    ASSERT_TRUE(LoadCodeTable("tranread.con", s.TranReadTable));
    EXPECT_EQ(s.CustomerTable, identity);
    EXPECT_EQ(s.TranReadTable, identity);
}

TEST_F(ShippedTablesTest, EbcdicRecordComesBackUnchangedThroughEitherPcCodePage)
{
    struct RoundTrip {
        const char* pcPage;
        const char* pcRecType;
        const char* there;
        const char* back;
    };
    const RoundTrip trips[] = {
        {"CP1252", "ANSI", "EBCTOANS", "ANSTOEBC"},
        {"IBM850", "ASCII", "EBCTOASC", "ASCTOEBC"},
    };
    AppState& s = appState();
    for (const Shipped& t : shipped)
        ASSERT_TRUE(LoadCodeTable(t.file, s.*t.table));
    s.DataOpen = 1;
    for (const RoundTrip& trip : trips) {
        SCOPED_TRACE(trip.pcPage);
        // Every EBCDIC byte whose character the PC page also has, once.
        RecordBuffer record{};
        std::int32_t length = 0;
        for (int b = 0; b < 256; ++b) {
            // A byte without a counterpart would turn into the question mark and could not come
            // back, so it is left out of the record.
            if (iconvByte("IBM273", trip.pcPage, static_cast<unsigned char>(b)))
                record[static_cast<std::size_t>(length++)] = static_cast<unsigned char>(b);
        }
        // Without this bound a nearly empty record would pass the round trip and prove nothing.
        EXPECT_GE(length, 220);
        s.RecLen = length;
        // Beyond RecLen both buffers are zero, which lets the comparison at the end cover the
        // whole buffer.
        s.RecBuf.fill(0);

        s.RecType = CharacterSet::Ebcdic;
        s.TransName = token<Translation>(trip.there);
        TranslateRecord(record);
        s.RecType = token<CharacterSet>(trip.pcRecType);
        s.TransName = token<Translation>(trip.back);
        // The way back reads RecBuf, where the first translation left its result, and writes over
        // it, so source and target are the same buffer here.
        TranslateRecord(s.RecBuf);

        EXPECT_EQ(s.RecBuf, record);
    }
}

} // namespace
