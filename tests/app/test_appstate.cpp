/*
 * Checks the shared AppState object: bounded texts, its values after resetToStartValues, and what
 * resetAfterRun puts back or leaves. The tests work on the one object that appState() returns, so
 * the fixture resets it before each of them and their order does not matter. The last test first
 * moves fields off their start values, so that a reset which did nothing would fail.
 */
#include <gtest/gtest.h>

#include "state/appstate.h"

namespace {

class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
};

TEST_F(AppStateTest, TextsKeepTheirFirstCharactersUpToCapacity)
{
    AppState& s = appState();
    // 120 characters against a capacity of 100: the last 20 are dropped, without an error.
    const std::string longPath(120, 'p');
    s.InFileName = longPath;
    EXPECT_EQ(s.InFileName.size(), 100u);
    EXPECT_EQ(s.InFileName.str(), longPath.substr(0, 100));
    s.RecDelim = ";;";
    EXPECT_EQ(s.RecDelim, ";");
}

TEST_F(AppStateTest, StartValues)
{
    const AppState& s = appState();
    EXPECT_EQ(s.RecType, CharacterSet::Ansi);
    EXPECT_EQ(s.RecForm, RecordForm::Fix);
    EXPECT_EQ(s.RecEnd, RecordEnd::Yes);
    EXPECT_EQ(s.RecDelim, std::string(1, '\x0A'));
    EXPECT_EQ(s.RecNo, 1);
    EXPECT_EQ(s.KeepDeleted, 1);
    EXPECT_EQ(s.TransName, Translation::None);
    EXPECT_EQ(s.InsMode, InsertMode::None);
    EXPECT_EQ(s.FieldDelim, " ");
    EXPECT_EQ(s.TextDelim, " ");
    EXPECT_EQ(s.SettingsName, "workset.ini");
    EXPECT_EQ(s.SplashPending, 1);
    EXPECT_EQ(s.DataOpen, 0);
    EXPECT_TRUE(s.InFileName.empty());
}

// The options of a run go back to their start values, while RecType, RecForm, RecEnd, RecDelim,
// RunNoStart and TransRead must come through unchanged.
TEST_F(AppStateTest, AfterRunResetRestoresOptionsAndKeepsTheFileType)
{
    AppState& s = appState();
    s.RecType = CharacterSet::Ebcdic;
    s.RecForm = RecordForm::Variable;
    s.RecEnd = RecordEnd::No;
    s.RecDelim = ";";
    s.RunNoStart = 17;
    s.TransRead = 1;
    s.TransName = Translation::EbcToAns;
    s.FieldDelim = "";
    s.TextDelim = "\"";
    s.FieldDelimOn = 2;
    s.PartOn = s.AvOn = s.RunNoOn = s.MakeFix = s.InsOn = s.ErrLogOn = s.HexLogOn = 1;
    s.PartStart = 3;
    s.PartStop = 9;
    s.AvCount = 5;
    s.SplitCount = 100;
    s.InsMode = InsertMode::Prefix;
    s.InsText[0] = 'X';
    s.InsPos = 1;
    s.KeepDeleted = 0;
    s.StructOpen = s.LogOpen = 1;

    resetAfterRun(s);

    EXPECT_EQ(s.TransName, Translation::None);
    EXPECT_EQ(s.FieldDelim, " ");
    EXPECT_EQ(s.TextDelim, " ");
    EXPECT_EQ(s.FieldDelimOn, 0);
    EXPECT_EQ(s.KeepDeleted, 1);
    for (Flag f : {s.PartOn, s.AvOn, s.RunNoOn, s.MakeFix, s.InsOn, s.ErrLogOn, s.HexLogOn, s.StructOpen,
                   s.LogOpen, s.DataOpen})
        EXPECT_EQ(f, 0);
    // One check for five numbers, which added up to 3 + 9 + 5 + 100 + 1 = 118 before the reset.
    EXPECT_EQ(s.PartStart + s.PartStop + s.AvCount + s.SplitCount + s.InsPos, 0);
    EXPECT_EQ(s.InsMode, InsertMode::None);
    EXPECT_EQ(s.InsText[0], 0);
    EXPECT_EQ(s.RecType, CharacterSet::Ebcdic);
    EXPECT_EQ(s.RecForm, RecordForm::Variable);
    EXPECT_EQ(s.RecEnd, RecordEnd::No);
    EXPECT_EQ(s.RecDelim, ";");
    EXPECT_EQ(s.RunNoStart, 17);
    EXPECT_EQ(s.TransRead, 1);
}

} // namespace
