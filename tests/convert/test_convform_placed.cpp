// The run dialog on a fixed file large enough for threads to write its
// records into their places: Escape asks as on any run, No goes on and Yes
// ends it with the older output as it was; a run that is not stopped writes
// every record.
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "input/forms/tftbox.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "viewers/forms/tlogform.h"

#include "convertwindowtest.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

constexpr int RecordLength = 80;
constexpr int Records = 120'000;  // 9.6 MB

class PlacedRunDialogTest : public ConvertWindowTest {
protected:
    // The fixed data file as the open command leaves it.
    void openFixed(const std::string& bytes)
    {
        AppState& s = appState();
        s.InFileName = work.write("KUNDEN.DAT", bytes);
        s.DataFile.open(s.InFileName.str());
        s.DataOpen = 1;
        s.FileSize = static_cast<std::int64_t>(bytes.size());
        s.RecLen = RecordLength;
        s.RecCount = Records;
        s.RecEnd = RecordEnd::No;
        s.OutFileName = "KUNDENc.dat";
        s.DiskFree = std::int64_t{1} << 32;
        s.TransName = Translation::AnsToAsc;
    }
};

std::string records()
{
    std::string bytes;
    for (int r = 0; r < Records; ++r)
        bytes += std::string(RecordLength, static_cast<char>('A' + r % 26));
    return bytes;
}

struct StopCase {
    const char* what;
    std::function<void(ScriptedDialogs&)> during;  // what the run asks, with Escape down
    bool finished;
};

const StopCase StopCases[] = {
    {"stopped at once",
     [](ScriptedDialogs& d) {
         d.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes)
             .expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes)
             .expectMessageBox("Konvertierung abgebrochen! Nichts geschrieben.", "CHECK");
     },
     false},
    {"going on once, then stopped",
     [](ScriptedDialogs& d) {
         d.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes)
             .expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::No)
             .expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes)
             .expectMessageBox("Konvertierung abgebrochen! Nichts geschrieben.", "CHECK");
     },
     false},
    {"not stopped",
     [](ScriptedDialogs& d) {
         d.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes)
             .expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
     },
     true},
};

TEST_F(PlacedRunDialogTest, EscapeStopsItAsAnyRunAndTheOlderOutputStays)
{
    const std::string input = records();
    std::string expected;
    for (int r = 0; r < Records; ++r)
        expected += input.substr(static_cast<std::size_t>(r) * RecordLength, RecordLength) + "\r\n";
    for (const StopCase& c : StopCases) {
        SCOPED_TRACE(c.what);
        work.write("KUNDENc.dat", "old");
        openFixed(input);
        dialogs.escape = !c.finished;
        // Asked at every record while Escape is down; a run to its end looks
        // at the clock as the dialog does.
        toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(c.finished ? 20 : 0));
        dialogs.expectModal("ConvForm", start);
        c.during(dialogs);
        convert();
        dialogs.verify();
        dialogs.escape = false;
        EXPECT_TRUE(work.read("KUNDENc.dat") == (c.finished ? expected : "old"));
        EXPECT_TRUE(work.read("KUNDEN.DAT") == input);
        for (const auto& entry : std::filesystem::directory_iterator(work.path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        appState().DataFile.close();
    }
}

} // namespace
