#pragma once
// The field-structure scan of a delimited data file: how many fields its
// records have and how wide each field is at most. It writes the structure
// file (a *.std file), the widths into the structure scan dialog's width
// list and, with the error-log option on, "Error.log" with every record
// whose field count differs from the first record's, and returns what it
// found. structurefromstate.h runs it on the program's state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytefile.h"
#include "platform/ui.h"
#include "state/appstate.h"

// As in platform/bytesearch.h, which is not included here: forms that include
// this header see Qt's emit macro.
namespace platform {
enum class SearchLevel;
SearchLevel bestSearchLevel();
} // namespace platform

// What the scan tells the person besides its lines: kind, the figure it
// names (a record number, a width, a field count) and a file name.
struct StructureScanEvent {
    enum Kind {
        NoDataFile,     // refused: no data file open
        SameAsInput,    // refused: the structure file would replace the input (name)
        NewMaximum,     // a record has more fields than any before (figure: the count)
        TooManyFields,  // record figure has more than 128 fields: only those are measured
        TooWide,        // the fields are figure bytes wide together, more than 2010
        Written,        // the structure file name is written
    };
    Kind kind = Written;
    std::int64_t figure = 0;
    std::string name;
};

// The boxes and beeps the windows and the command line give for an event.
void TellStructureScanEvent(platform::UserInterface& screen, const StructureScanEvent& event);

// What the scan shows while it runs; the structure scan dialog implements it.
// Every text is UTF-8.
class StructureScanDisplay {
public:
    virtual ~StructureScanDisplay() = default;

    // An event as it happens; a display that says nothing ignores it.
    virtual void Tell(const StructureScanEvent&) {}

    // The largest field count so far, as the maximum display's single line.
    virtual void ShowMaxFieldCount(std::string_view line) = 0;
    // The record being read: the record display's single line becomes
    // RecordNoText(recordNo). Called often (for a run of plain records once,
    // with the last one's number), so an implementation keeps the number and
    // shows it when the screen is drawn.
    virtual void ShowRecordNo(std::int32_t recordNo) = 0;
    // Adds a line to the status memo.
    virtual void AddStatusLine(std::string_view line) = 0;
    // Adds a line (one field width) to the width list.
    virtual void AddWidthLine(std::string_view line) = 0;
    // Stops the timer that started the scan.
    virtual void StopTimer() = 0;
};

// The record display's line for a record number: right-aligned in 7 characters.
[[nodiscard]] std::string RecordNoText(std::int32_t recordNo);

// What the scan reads: the data file's form and figures as measured at open,
// the delimiters and the names it writes.
struct StructureScanSettings {
    bool dataOpen = false;
    std::string dataFileName;
    std::string structFileName;   // the structure file written, relative to the current directory
    std::int64_t fileSize = 0;
    std::int32_t recCount = 0;
    unsigned char recDelim = '\n';
    Text<1> fieldDelim;
    Text<1> textDelim;
    CharacterSet recType = CharacterSet::Ansi;
    bool transRead = false;       // records are read through tranRead
    CodeTable tranRead{};
    CodeTable ebcdicToAnsi{};
    bool errorLog = false;        // write "Error.log"
    RecordBuffer recBuf{};        // the record buffer as the scan finds it
};

// What the scan found.
struct FieldStructure {
    bool written = false;                              // false: refused, nothing scanned
    std::array<std::int16_t, MaxFields + 1> widths{};  // index 1..maxFieldCount
    std::int16_t maxFieldCount = 0;
    std::int32_t recLen = 0;                           // the widths together, at most RecBufSize
    RecordBuffer recBuf{};                             // the last record read
    // The delimiters in the character set the conversion translates the data to.
    Text<1> fieldDelim;
    Text<1> textDelim;
    unsigned char fieldDelimCh = 0;
    unsigned char textDelimCh = 0;
    bool errorLogWritten = false;

    // The widths of fields 1..maxFieldCount.
    [[nodiscard]] std::vector<std::int16_t> Widths() const;
};

// How the scan goes through the records. Both ways give the same result; the
// record-by-record way is there to check the faster one against.
struct StructureScanWay {
    // Whole buffers of plain records at once, a mask word of 64 bytes at a
    // time; records that need more (a new largest field count, a record for
    // "Error.log", one near the buffer's end) are still taken one by one.
    bool wordAtATime = true;
    platform::SearchLevel level = platform::bestSearchLevel();
    // Bytes read at once (a little over; at least two record buffers).
    std::size_t buffer = std::size_t{128} << 10;
};

// Scans data from its start and reports through display; the data file is
// at its start again after. Refused (written false), after telling so, when
// no data file is open or the structure file is the data file itself. An
// input/output error ends the scan by its exception; a structure file that
// cannot be written leaves the older one as it was.
[[nodiscard]] FieldStructure ScanFieldStructure(const StructureScanSettings& settings, platform::ByteFile& data,
                                                StructureScanDisplay& display, const StructureScanWay& way = {});
