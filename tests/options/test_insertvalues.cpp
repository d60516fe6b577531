// The inserted text as a value and the prompt that stores it in the state:
// whatever is typed, InsText holds the text in the file's character set.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "codetables/codetables.h"
#include "options/inserttext.h"
#include "options/optionsfromstate.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

// Both tests' subject is the process-wide state, so the fixture puts it back to its start values
// on the way in and out. The start and working directories are two different temporary ones, so a
// table written to the first is not found by chance in the current directory.
class InsertValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset goes first, so that the two directories assigned after it stand.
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

    // Read while the fixture is constructed, before SetUp changes the directory. TearDown goes
    // back to it before the temporary directories are destroyed.
    const std::string previousDir = platform::currentDir();
    TempDir start;
    TempDir work;
};

TEST_F(InsertValuesTest, PromptStoresTheTextInTheFilesSet)
{
    // The fixed seed makes a failing round come again with the same table and texts.
    std::mt19937 random(11);
    CodeTable toEbcdic;
    for (auto& entry : toEbcdic)
        entry = static_cast<unsigned char>(random());
    start.write("anstoebc.con", std::string(reinterpret_cast<const char*>(toEbcdic.data()), toEbcdic.size()));

    const CharacterSet sets[] = {CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic};
    for (int round = 0; round < 60; ++round) {
        AppState& s = appState();
        s.RecType = sets[random() % 3];
        s.RecLen = 20;
        s.InsOn = 1;
        s.InsMode = InsertMode::None;  // no position box
        // Lengths run from 0 to 11, so the empty text is among them and the typed text stays below
        // the record length of 20.
        std::string typed(random() % 12, 'x');
        for (char& c : typed)
            c = static_cast<char>('a' + random() % 26);
        const std::string ansi = platform::utf8ToAnsi(typed);

        ScriptedDialogs dialogs;
        dialogs.expectInputBox("InputBox", "Welchen String wollen Sie einfügen? :", typed);
        ASSERT_TRUE(AskInsText());

        const std::string expected =
            InsertTextInFileSet(ansi, s.RecType, s.RecType == CharacterSet::Ebcdic ? &toEbcdic : nullptr);
        // InsPos holds the length of the text, not a place in the record: three typed letters give
        // 3, and the terminator is then at index 3.
        EXPECT_EQ(s.InsPos, static_cast<std::int16_t>(ansi.size()));
        EXPECT_EQ(std::string(s.InsText.data(), static_cast<std::size_t>(s.InsPos)), expected) << round;
        EXPECT_EQ(s.InsText[static_cast<std::size_t>(s.InsPos)], '\0');
        EXPECT_EQ(s.TableLoaded, 0);
    }
}

// The value function against a plain model, with the input unchanged.
TEST(InsertTextValue, FollowsTheModelAndKeepsTheInput)
{
    std::mt19937 random(5);
    CodeTable table;
    for (auto& entry : table)
        entry = static_cast<unsigned char>(random());
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 30, '\0');
        for (char& c : text)
            c = static_cast<char>(random());
        const std::string before = text;

        std::string oem = text;
        platform::ansiToOem(reinterpret_cast<unsigned char*>(oem.data()), oem.size());
        std::string ebcdic = text;
        // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where
        // char is signed.
        for (char& c : ebcdic)
            c = static_cast<char>(table[static_cast<unsigned char>(c)]);

        EXPECT_EQ(InsertTextInFileSet(text, CharacterSet::Ansi, &table), text);
        EXPECT_EQ(InsertTextInFileSet(text, CharacterSet::Ascii, &table), oem);
        EXPECT_EQ(InsertTextInFileSet(text, CharacterSet::Ebcdic, &table), ebcdic);
        EXPECT_EQ(InsertTextInFileSet(text, CharacterSet::Ebcdic, nullptr), text);
        EXPECT_EQ(text, before);

        const auto field = InsertTextField<8>(text);
        // A field of 8 keeps at most 7 bytes, leaving room for the terminator: of a text of 10
        // bytes the first 7 stay and field[7] is zero.
        const std::size_t kept = std::min<std::size_t>(text.size(), 7);
        EXPECT_EQ(std::string(field.data(), kept), text.substr(0, kept));
        for (std::size_t i = kept; i < field.size(); ++i)
            EXPECT_EQ(field[i], '\0');
    }
}

} // namespace
