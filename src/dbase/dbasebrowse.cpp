#include "dbase/dbasebrowse.h"

#include "dbase/dbasereader.h"
#include "platform/numbers.h"
#include "state/appstate.h"

namespace {

constexpr int RecordNumberWidth = 6;

void sayLast()
{
    ui().beep(platform::beep::Default);
    ui().messageBox("Letzter Satz!", "ERROR", platform::MsgIcon::Stop);
}

void sayFirst()
{
    ui().beep(platform::beep::Default1);
    ui().messageBox("Erster Satz!", "ERROR", platform::MsgIcon::Stop);
}

// Every split refreshes the count the steps are bounded by.
void showCurrent()
{
    AppState& s = appState();
    s.DbfRecCount = s.DbfTable.RecordCount;
    DbaseSplitRecord(s.DbfTable);
}

// A table without records has nothing to step to: the steps say so without
// reading, since record 0 is no record.
bool sayLastWhenEmpty()
{
    if (BrowseHasRecord())
        return false;
    sayLast();
    return true;
}

} // namespace

void BrowseOpen()
{
    AppState& s = appState();
    s.DbfRecCount = s.DbfTable.RecordCount;
    s.DbfRecNo = 1;
    s.DbfRowCount = 0;
    if (s.DbfRecNo > s.DbfRecCount) {
        s.DbfRecNo = 0;
        sayLast();
        return;
    }
    showCurrent();
}

void BrowseForward()
{
    if (sayLastWhenEmpty())
        return;
    AppState& s = appState();
    showCurrent();
    s.DbfRecNo += 1;
    if (s.DbfRecNo > s.DbfRecCount) {
        s.DbfRecNo -= 1;
        sayLast();
    }
    showCurrent();
}

void BrowseBack()
{
    if (sayLastWhenEmpty())
        return;
    AppState& s = appState();
    s.DbfRecNo -= 1;
    if (s.DbfRecNo < 1) {
        s.DbfRecNo = 1;
        sayFirst();
    }
    showCurrent();
}

void BrowseGoTo()
{
    if (sayLastWhenEmpty())
        return;
    AppState& s = appState();
    s.DbfRecNo = platform::strToInt(ui().inputBox("DB-File", "Satz_Nummer:", ""));
    if (s.DbfRecNo > s.DbfRecCount) {
        s.DbfRecNo = s.DbfRecCount;
        sayLast();
    }
    if (s.DbfRecNo < 1) {
        s.DbfRecNo = 1;
        sayFirst();
    }
    showCurrent();
}

void BrowseClose()
{
    AppState& s = appState();
    DbaseCloseTable(s.DbfTable);
    s.DbfOpen = 0;
    s.DbfRecNo = 0;
    s.DbfRecCount = 0;
}

bool BrowseHasRecord()
{
    return appState().DbfRecNo >= 1;
}

std::string BrowseRecordNumberText()
{
    return platform::rightAligned(appState().DbfRecNo, RecordNumberWidth);
}
