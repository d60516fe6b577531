// The tables between host and PC taken from a built-in host page instead of
// their files: loading, the inserted text, and back to the files.
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "platform/codepages.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

// The start directory is an empty temporary one, so a table that loads here can only have come
// from the built-in page.
class BuiltInPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        appState().StartDir = start.path();  // no table files at all
        appState().WorkDir = work.path();
        platform::setCurrentDir(work.path());
    }

    void TearDown() override
    {
        // The chosen page outlives the test unless it is switched off, and later tests would then
        // get tables without any file.
        UseBuiltInCodePage(nullptr);
        resetToStartValues(appState());
        (void)platform::trySetCurrentDir(previousDir);
    }

    // Read while the fixture is built, before SetUp moves the process into work; TearDown goes
    // back there before the temporary directories are removed.
    const std::string previousDir = platform::currentDir();
    ScriptedDialogs dialogs;
    TempDir start;
    TempDir work;
};

TEST_F(BuiltInPageTest, TheFourHostTablesComeFromThePage)
{
    const platform::CodePage& page = *platform::findCodePage("037");
    const platform::CodePage& ansi = platform::ansiCodePage();
    const platform::CodePage& oem = platform::oemCodePage();
    UseBuiltInCodePage(&page);
    struct Case {
        const char* file;
        platform::ByteMap expected;
    };
    // One pair of tables for the ANSI page and one for the OEM page, each in both directions.
    const Case cases[] = {
        {"ebctoans.con", platform::translationMap(page, ansi)},
        {"anstoebc.con", platform::translationMap(ansi, page)},
        {"ebctoasc.con", platform::translationMap(page, oem)},
        {"asctoebc.con", platform::translationMap(oem, page)},
    };
    for (const Case& c : cases) {
        CodeTable table{};
        ASSERT_TRUE(LoadCodeTable(c.file, table)) << c.file;
        EXPECT_EQ(table, c.expected) << c.file;
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), work.path()));
    }
    // Both failing loads below must leave this table all zero, which the last check confirms.
    CodeTable untouched{};
    EXPECT_FALSE(LoadCodeTable("customer.con", untouched));  // a site's own table stays a file
    UseBuiltInCodePage(nullptr);
    EXPECT_FALSE(LoadCodeTable("ebctoans.con", untouched));
    EXPECT_EQ(untouched, CodeTable{});
}

TEST_F(BuiltInPageTest, TheInsertedTextGoesThroughThePage)
{
    UseBuiltInCodePage(platform::findCodePage("500"));
    AppState& s = appState();
    s.RecType = CharacterSet::Ebcdic;
    s.InsOn = 1;
    std::strcpy(s.InsText.data(), "[!]");
    // InsPos says how many characters of the text are translated.
    s.InsPos = 3;
    TranslateInsertText();
    EXPECT_EQ(std::string(s.InsText.data(), 3), "\x4A\x4F\x5A");  // cp500's [ ! ]
    // No message was shown, although StartDir holds no anstoebc.con.
    EXPECT_TRUE(dialogs.lastText.empty());
}

} // namespace
