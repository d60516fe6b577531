#pragma once
// The command line's bridges to the window's plain code: the structure scan
// over the command line's values, and the messages of the data pass, which
// still go to the screen the shared state names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/scandatafile.h"
#include "platform/bytefile.h"
#include "state/appstate.h"

class TerminalScreen;

// What the structure scan reads besides the file and its layout.
struct FieldScanInput {
    std::string inputName;
    std::string structureName;  // the report, in the current directory
    CharacterSet recType = CharacterSet::Ansi;
    unsigned char fieldDelim = ';';
    unsigned char textDelim = ' ';
    bool translateOnRead = false;
    CodeTable readTable{};
    CodeTable ebcdicToAnsi{};
};

// What it found: the width of every field (one decimal line each), their sum,
// and the delimiters as the pass compares the records with them.
struct FieldScan {
    std::vector<std::string> widthLines;
    std::int32_t recLen = 0;
    unsigned char fieldDelim = ';';
    unsigned char textDelim = ' ';
};

// Scans file from its start; nothing when the scan refused, which screen has
// said. The file is at its start again after.
[[nodiscard]] std::optional<FieldScan> ScanFieldsOf(platform::ByteFile& file, const FileLayout& layout,
                                                    const FieldScanInput& input, TerminalScreen& screen);

// The passes' questions and messages on this thread go to screen while this lives.
class ScreenOnThisThread {
public:
    explicit ScreenOnThisThread(TerminalScreen& screen);
    ~ScreenOnThisThread();
    ScreenOnThisThread(const ScreenOnThisThread&) = delete;
    ScreenOnThisThread& operator=(const ScreenOnThisThread&) = delete;
};
