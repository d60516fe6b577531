/*
 * Connects the record viewer and ruler functions, which work on plain values, to the global state.
 * A viewer call copies settings and cursor out of AppState, runs the operation on DataFile and
 * copies the cursor back; page operations also report their notices before returning. The ruler
 * works on RecBuf2, so it follows the record the viewer formed last. Settings are a one-way
 * snapshot and are not written back.
 */
#include "viewers/viewersfromstate.h"

#include "platform/numbers.h"
#include "viewers/fileinfo.h"
#include "viewers/hexlogtemplate.h"
#include "viewers/ruler.h"

namespace {

void showError(const char* text)
{
    ui().messageBox(text, "ERROR", platform::MsgIcon::Stop);
}

void say(ViewNotice notice)
{
    switch (notice) {
    case ViewNotice::LastRecord:
        ui().beep(platform::beep::Default);
        showError("Letzter Satz!");
        break;
    case ViewNotice::EstimateFirstPage: showError("Anzeige falsch bei var. Satzlg."); break;
    case ViewNotice::EstimateNextPage: showError("Anzeige falsch bei var. Satzlg.!"); break;
    case ViewNotice::FirstRecord: showError("Erster Satz!"); break;
    case ViewNotice::GoToNotAllowed:
        ui().beep(platform::beep::Default);
        showError("Nicht erlaubt für var. Satzlg.!");
        break;
    }
}

// Runs a page operation on the state's values, keeps what it moved and says
// its notices before the window shows the page.
template <class Operation>
ViewPage onState(Operation operation)
{
    AppState& s = appState();
    ViewCursor cursor = ViewCursorFrom(s);
    ViewPage page = operation(ViewSettingsFrom(s), s.DataFile, cursor);
    // Stored before the notices, so AppState already holds the new position while a message box is
    // open. An operation that throws skips this and leaves the old cursor.
    StoreViewCursor(cursor, s);
    for (ViewNotice notice : page.notices)
        say(notice);
    return page;
}

// With a 120-byte record, steps of 50 give offsets 0, 50, 100 and then 0 again, because 150 lies
// past the record. A step left from 0 asks for -50 and also ends at 0.
std::string rulerMove(std::int32_t stride)
{
    AppState& s = appState();
    RulerPlace ruler{s.RulerOffset, s.RulerWindow};
    std::string text = RulerMoveTo(s.RecBuf2, ViewRecordLength(), std::int32_t{s.RulerOffset} + stride, ruler);
    s.RulerOffset = ruler.offset;
    s.RulerWindow = ruler.window;
    return text;
}

} // namespace

ViewSettings ViewSettingsFrom(const AppState& s)
{
    ViewSettings v;
    v.recForm = s.RecForm;
    v.makeFix = s.MakeFix == 1;
    v.recLen = s.RecLen;
    v.readWindow = s.ReadWindow;
    v.recCount = s.RecCount;
    v.viewLines = s.ViewLines;
    v.recType = s.RecType;
    v.recDelim = s.RecDelim.firstByte();
    v.transRead = s.TransRead == 1;
    v.tranRead = s.TranReadTable;
    v.ebcdicToAnsi = s.EbcToAnsTable;
    return v;
}

ViewCursor ViewCursorFrom(const AppState& s)
{
    ViewCursor c;
    c.filePos = s.FilePos;
    c.recNo = s.RecNo;
    c.recBuf = s.RecBuf;
    c.recBuf2 = s.RecBuf2;
    c.chunks = s.ViewChunks;
    c.chunkCount = s.ViewChunkCount;
    c.delimPos = s.ViewDelimPos;
    c.recNoText = s.ViewRecNoText;
    c.startText = s.ViewStartText;
    return c;
}

// Has to mirror ViewCursorFrom field by field: a member copied in only one direction would lose
// its change between two calls.
void StoreViewCursor(const ViewCursor& c, AppState& s)
{
    s.FilePos = c.filePos;
    s.RecNo = c.recNo;
    s.RecBuf = c.recBuf;
    s.RecBuf2 = c.recBuf2;
    s.ViewChunks = c.chunks;
    s.ViewChunkCount = c.chunkCount;
    s.ViewDelimPos = c.delimPos;
    s.ViewRecNoText = c.recNoText;
    s.ViewStartText = c.startText;
}

std::size_t ViewRecordLength()
{
    return ViewRecordLength(ViewSettingsFrom(appState()));
}

bool ViewRecordsDelimited()
{
    return ViewRecordsDelimited(ViewSettingsFrom(appState()));
}

void ViewNextRecord()
{
    AppState& s = appState();
    ViewCursor cursor = ViewCursorFrom(s);
    ViewNextRecord(ViewSettingsFrom(s), s.DataFile, cursor);
    StoreViewCursor(cursor, s);
}

void ShowPageRecords(std::vector<std::string>& lines)
{
    const ViewPage page = onState(FormPageRecords);
    lines.insert(lines.end(), page.lines.begin(), page.lines.end());
}

ViewPage ViewFirstPage()
{
    // The cast picks the three-argument overload; the bare name also means this function, and the
    // template could not deduce its parameter.
    return onState(static_cast<ViewPage (*)(const ViewSettings&, platform::ByteFile&, ViewCursor&)>(ViewFirstPage));
}

ViewPage ViewNextPage()
{
    return onState(static_cast<ViewPage (*)(const ViewSettings&, platform::ByteFile&, ViewCursor&)>(ViewNextPage));
}

ViewPage ViewPreviousPage()
{
    return onState(
        static_cast<ViewPage (*)(const ViewSettings&, platform::ByteFile&, ViewCursor&)>(ViewPreviousPage));
}

std::optional<ViewPage> ViewGoTo()
{
    AppState& s = appState();
    // Set here as well because a refusal returns without reaching ViewPageAt, which sets it for
    // itself.
    s.ViewChunkCount = 1;
    if (ViewRecordsDelimited()) {
        say(ViewNotice::GoToNotAllowed);
        return std::nullopt;
    }
    // Converted before onState runs, so a text that is not a number leaves cursor and file
    // position untouched. Numbers up to 0 lead to record 1.
    const std::int32_t n = platform::strToInt(ui().inputBox("Data_File", "Satz_Nummer:", ""));
    return onState([n](const ViewSettings& v, platform::ByteFile& file, ViewCursor& cursor) {
        return ViewPageAt(v, file, cursor, n);
    });
}

std::string RulerStart()
{
    AppState& s = appState();
    s.RulerOffset = 0;
    return RulerRecordText(s.RecBuf2);
}

std::string RulerMoveRight()
{
    return rulerMove(RulerStride);
}

std::string RulerMoveLeft()
{
    return rulerMove(-RulerStride);
}

std::int32_t InfoRecordLength()
{
    AppState& s = appState();
    // A null file pointer stands for no open data file.
    return InfoRecordLength(s.RecForm, s.RecEnd, s.RecLen, s.DataOpen == 1 ? &s.DataFile : nullptr);
}

void InstallHexLogTemplate()
{
    const AppState& s = appState();
    InstallHexLogTemplate(s.StartDir, s.WinDir);
}
