#include "cli/statebridge.h"

#include <string_view>
#include <utility>

#include "cli/terminal.h"
#include "platform/filekind.h"
#include "platform/filesys.h"
#include "structure/fieldstructure.h"

namespace {

// The width list of the structure scan, as its dialog would hold it.
class WidthList : public StructureScanDisplay {
public:
    void ShowMaxFieldCount(std::string_view) override {}
    void ShowRecordNo(std::int32_t) override {}
    void AddStatusLine(std::string_view) override {}
    void AddWidthLine(std::string_view line) override { lines.emplace_back(line); }
    void StopTimer() override {}
    std::vector<std::string> lines;
};

// The file goes back to its owner however the scan ends.
class LentFile {
public:
    LentFile(platform::ByteFile& owner, AppState& state) : m_owner(owner), m_state(state)
    {
        m_state.DataFile = std::move(owner);
        m_state.DataOpen = 1;
    }
    ~LentFile()
    {
        m_owner = std::move(m_state.DataFile);
        m_state.DataOpen = 0;
    }
    LentFile(const LentFile&) = delete;
    LentFile& operator=(const LentFile&) = delete;

private:
    platform::ByteFile& m_owner;
    AppState& m_state;
};

} // namespace

std::optional<FieldScan> ScanFieldsThroughState(platform::ByteFile& file, const FileLayout& layout,
                                                const FieldScanInput& input, TerminalScreen& screen)
{
    AppState& s = appState();
    (void)screen;  // the scan's messages reach it through ui() on this thread
    s.StartDir = input.dataDir;
    s.WorkDir = platform::currentDir();
    s.InFileName = platform::fileNamePart(input.inputName);
    s.DataFileName = s.InFileName;  // the report names the file as the open dialog gave it
    s.RecForm = layout.recForm;
    s.RecEnd = layout.recEnd;
    s.RecDelim = std::string(1, static_cast<char>(layout.recDelim));
    s.RecLen = layout.recLen;
    s.ReadWindow = layout.readWindow;
    s.FixedWidth = layout.fixedWidth;
    s.RecCount = layout.numberedRecords();
    s.FileSize = layout.fileSize;
    s.RecType = input.recType;
    s.MakeFix = 1;
    s.FieldDelim = std::string(1, static_cast<char>(input.fieldDelim));
    s.FieldDelimText = s.FieldDelim.str();
    s.FieldDelimOn = 1;
    s.TextDelim = std::string(1, static_cast<char>(input.textDelim));
    s.TextDelimText = s.TextDelim.str();
    s.TransRead = input.translateOnRead ? 1 : 0;
    s.TranReadTable = input.readTable;
    s.EbcToAnsTable = input.ebcdicToAnsi;
    s.StructFileName = input.structureName;
    WidthList widths;
    {
        const LentFile lent(file, s);
        if (!ScanFieldStructure(widths))
            return std::nullopt;
    }
    FieldScan scan;
    scan.widthLines = std::move(widths.lines);
    scan.recLen = s.RecLen;
    scan.fieldDelim = s.FieldDelim.firstByte();
    scan.textDelim = s.TextDelim.firstByte();
    return scan;
}

namespace {

std::mutex& sharedStateTurns()
{
    static std::mutex turns;
    return turns;
}

} // namespace

SharedStateTurn::SharedStateTurn() : m_turn(sharedStateTurns())
{
    resetToStartValues(appState());
}

SharedStateTurn::~SharedStateTurn()
{
    resetToStartValues(appState());
}

bool UsesSharedState(bool fields, const std::string& input)
{
    return fields || (input != "-" && platform::KindOf(platform::fileNamePart(input)) == "DBF");
}

ScreenOnThisThread::ScreenOnThisThread(TerminalScreen& screen)
{
    UseScreenOnThisThread(&screen, &screen);
}

ScreenOnThisThread::~ScreenOnThisThread()
{
    UseScreenOnThisThread(nullptr, nullptr);
}
