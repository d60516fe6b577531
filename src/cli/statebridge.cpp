/*
 * Runs the structure scan for a command-line input and directs a pass's messages to a terminal
 * screen. ScanFieldsOf copies the layout and the caller's values into the scan's settings, and
 * ScanMessages forwards the scan's events to the screen while dropping its display updates. The
 * result is then reduced to a FieldScan. ScreenOnThisThread is a scope guard that sets the screen
 * when built and unsets it when destroyed.
 */
#include "cli/statebridge.h"

#include <string>
#include <string_view>

#include "cli/terminal.h"
#include "platform/filekind.h"
#include "platform/filesys.h"
#include "structure/fieldstructure.h"

namespace {

// The structure scan's boxes on the terminal; its lines are the dialog's.
class ScanMessages : public StructureScanDisplay {
public:
    explicit ScanMessages(platform::UserInterface& screen) : m_screen(screen) {}
    void Tell(const StructureScanEvent& event) override { TellStructureScanEvent(m_screen, event); }
    void ShowMaxFieldCount(std::string_view) override {}
    void ShowRecordNo(std::int32_t) override {}
    void AddStatusLine(std::string_view) override {}
    void AddWidthLine(std::string_view) override {}
    void StopTimer() override {}

private:
    platform::UserInterface& m_screen;
};

} // namespace

std::optional<FieldScan> ScanFieldsOf(platform::ByteFile& file, const FileLayout& layout, const FieldScanInput& input,
                                      TerminalScreen& screen)
{
    StructureScanSettings settings;
    settings.dataOpen = true;
    Text<100> shownName;  // the report names the file as the open dialog gave it
    shownName = platform::fileNamePart(input.inputName);
    settings.dataFileName = shownName.str();
    settings.structFileName = input.structureName;
    settings.fileSize = layout.fileSize;
    settings.recCount = layout.numberedRecords();
    settings.recDelim = layout.recDelim;
    // The explicit length makes this a one-character string even for a zero byte.
    settings.fieldDelim = std::string(1, static_cast<char>(input.fieldDelim));
    settings.textDelim = std::string(1, static_cast<char>(input.textDelim));
    settings.recType = input.recType;
    settings.transRead = input.translateOnRead;
    settings.tranRead = input.readTable;
    settings.ebcdicToAnsi = input.ebcdicToAnsi;
    ScanMessages messages(screen);
    const FieldStructure found = ScanFieldStructure(settings, file, messages);
    if (!found.written)
        return std::nullopt;
    FieldScan scan;
    for (const std::int16_t width : found.Widths())
        scan.widthLines.push_back(std::to_string(width));
    scan.recLen = found.recLen;
    // Both delimiters are read back from the scan's result, not copied from input, so they can
    // differ from what the caller passed in.
    scan.fieldDelim = found.fieldDelim.firstByte();
    scan.textDelim = found.textDelim.firstByte();
    return scan;
}

ScreenOnThisThread::ScreenOnThisThread(TerminalScreen& screen)
{
    UseScreenOnThisThread(&screen, &screen);
}

ScreenOnThisThread::~ScreenOnThisThread()
{
    // Sets null and does not bring back an earlier screen, so a guard nested in another on the
    // same thread would leave the outer one without its screen.
    UseScreenOnThisThread(nullptr, nullptr);
}
