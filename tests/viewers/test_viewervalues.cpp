// The viewer over the state and over values: the adapter copies the state's
// values into the plain functions and back, so a page through the state is
// the page of the values, the state then holds the cursor the values hold,
// and each notice is said once, in order.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/tempdir.h"
#include "viewers/ruler.h"
#include "viewers/viewersfromstate.h"

namespace {

// Answers the dialogs without a person at them: message box texts are collected in said in call
// order, and inputBox returns goTo as if it had been typed. A messageDialog is answered Ok but not
// recorded, so the check of the notices covers message boxes alone.
class SaidScreen : public platform::UserInterface {
public:
    std::vector<std::string> said;
    std::string goTo = "1";
    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override { said.push_back(text); }
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType, platform::MsgButtons) override
    {
        return platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string&) override { return goTo; }
    void beep(int) override {}
    bool escapeDown() override { return false; }
};

// The texts are spelled out here, not taken from the viewer, so a changed wording in the adapter
// fails the test. The two estimate notices differ by the final exclamation mark.
const char* textOf(ViewNotice notice)
{
    switch (notice) {
    case ViewNotice::LastRecord: return "Letzter Satz!";
    case ViewNotice::EstimateFirstPage: return "Anzeige falsch bei var. Satzlg.";
    case ViewNotice::EstimateNextPage: return "Anzeige falsch bei var. Satzlg.!";
    case ViewNotice::FirstRecord: return "Erster Satz!";
    case ViewNotice::GoToNotAllowed: return "Nicht erlaubt für var. Satzlg.!";
    }
    // Reached just for a value outside the listed notices; with no default label, a compiler can
    // warn when a new notice is left out of the switch.
    return "";
}

void expectSameCursor(const ViewCursor& a, const ViewCursor& b)
{
    EXPECT_EQ(a.filePos, b.filePos);
    EXPECT_EQ(a.recNo, b.recNo);
    EXPECT_EQ(a.recBuf, b.recBuf);
    EXPECT_EQ(a.recBuf2, b.recBuf2);
    EXPECT_EQ(a.chunkCount, b.chunkCount);
    EXPECT_EQ(a.delimPos, b.delimPos);
    EXPECT_EQ(a.recNoText, b.recNoText);
    EXPECT_EQ(a.startText, b.startText);
    // Compared one by one with the index in the message, so that a failure names the chunk that
    // differs.
    for (std::size_t k = 0; k < a.chunks.size(); ++k)
        EXPECT_EQ(a.chunks[k], b.chunks[k]) << k;
}

TEST(ViewerValues, PagesThroughTheStateEqualPagesOfItsValues)
{
    const std::string previousDir = platform::currentDir();
    TempDir dir;
    platform::setCurrentDir(dir.path());
    SaidScreen screen;
    // The fixed seed makes each run draw the same rounds, so the round number in the trace is
    // enough to find a failing case again.
    std::mt19937 random(2112);
    for (int round = 0; round < 80; ++round) {
        // The state is one shared object; without the reset, the cursor of the last round would
        // leak into this one.
        resetToStartValues(appState());
        AppState& s = appState();
        s.UI = &screen;
        screen.said.clear();
        // 0 to 299 bytes, about a quarter of them line feeds, so that empty files and adjacent
        // delimiters can come up too.
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 4 == 0 ? '\n' : 'a' + random() % 26);
        dir.write("data.txt", bytes);
        s.DataFile.open("data.txt");
        s.DataOpen = 1;
        s.RecForm = random() % 2 ? RecordForm::Variable : RecordForm::Fix;
        s.RecLen = static_cast<std::int32_t>(1 + random() % 30);
        s.ReadWindow = s.RecLen + static_cast<std::int32_t>(random() % 5);
        // Whole records only: 299 bytes at RecLen 30 give 9, with 29 bytes left over. RecLen is at
        // least 1, so the division is defined.
        s.RecCount = static_cast<std::int32_t>(bytes.size() / static_cast<std::size_t>(s.RecLen));
        s.ViewLines = static_cast<std::int16_t>(1 + random() % 6);
        s.RecType = random() % 2 ? CharacterSet::Ansi : CharacterSet::Ascii;
        screen.goTo = std::to_string(random() % 20);

        // Round trip: the cursor stored back is the cursor taken.
        const ViewCursor taken = ViewCursorFrom(s);
        StoreViewCursor(taken, s);
        expectSameCursor(ViewCursorFrom(s), taken);

        // Settings, file position and cursor are copied before the step, because the call through
        // the state moves the state's own. The second ByteFile keeps a position of its own on the
        // same data.
        const ViewSettings settings = ViewSettingsFrom(s);
        platform::ByteFile file;
        file.open("data.txt");
        file.seek(s.DataFile.position());
        ViewCursor cursor = ViewCursorFrom(s);
        const int step = static_cast<int>(random() % 4);
        ViewPage expected;
        std::optional<ViewPage> viaState;
        switch (step) {
        case 0: expected = ViewFirstPage(settings, file, cursor); viaState = ViewFirstPage(); break;
        case 1: expected = ViewNextPage(settings, file, cursor); viaState = ViewNextPage(); break;
        case 2: expected = ViewPreviousPage(settings, file, cursor); viaState = ViewPreviousPage(); break;
        default:
            expected = ViewPageAt(settings, file, cursor, std::stoi(screen.goTo));
            viaState = ViewGoTo();
            break;
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", step " + std::to_string(step));
        std::vector<std::string> notices;
        for (ViewNotice notice : expected.notices)
            notices.emplace_back(textOf(notice));
        // Checked before looking at viaState, so a refused go to has to give its notice as well.
        EXPECT_EQ(screen.said, notices);
        if (viaState) {
            EXPECT_EQ(viaState->lines, expected.lines);
            EXPECT_EQ(viaState->lastRecNo, expected.lastRecNo);
            EXPECT_EQ(viaState->lastStart, expected.lastStart);
            expectSameCursor(ViewCursorFrom(s), cursor);
            EXPECT_EQ(s.DataFile.position(), file.position());
        } else {
            EXPECT_TRUE(expected.lines.empty());
        }
    }
    // The state outlives this test but screen does not, so the state must not be left as the
    // rounds set it up.
    resetToStartValues(appState());
    (void)platform::trySetCurrentDir(previousDir);
}

TEST(RulerValues, WindowStaysInsideTheRecord)
{
    std::mt19937 random(51);
    for (int round = 0; round < 300; ++round) {
        RecordBuffer shown{};
        const std::size_t length = random() % 200;
        for (std::size_t i = 0; i < length; ++i)
            shown[i] = static_cast<unsigned char>('A' + random() % 26);
        RulerPlace ruler;
        // From -100 to 299, which covers places before the record, inside it and past its end.
        const auto offset = static_cast<std::int32_t>(random() % 400) - 100;
        const std::string text = RulerMoveTo(shown, length, offset, ruler);
        // An offset outside the record falls back to 0, but one equal to the length stays. With
        // length 10, offset 10 gives an empty text and offset 11 gives the record from its start.
        const std::size_t start = offset < 0 || offset > static_cast<std::int32_t>(length) ? 0 : offset;
        EXPECT_EQ(ruler.offset, static_cast<std::int16_t>(start));
        const std::string record(reinterpret_cast<const char*>(shown.data()), length);
        EXPECT_EQ(text, record.substr(std::min(start, record.size()), 51));
        // No length is passed here: the end has to be found from the zero bytes that follow the
        // letters.
        EXPECT_EQ(RulerRecordText(shown), record);
    }
}

} // namespace
