/*
 * Holds the decisions and small steps that passes need around an output file and a record.
 * RefuseSameFile and MayOverwrite judge an output name and reach the person only through the
 * observer; EndOutputFile later keeps or drops the file according to how its records ended. The
 * record helpers at the end write straight into the caller's buffer, which must have the room, and
 * return a length with which the caller goes on.
 */
#include "convert/passrules.h"

#include <algorithm>
#include <cstring>

#include "convert/selection.h"
#include "platform/filesys.h"
#include "platform/shortdate.h"

PassEnd PassEndOf(FileEnd end)
{
    switch (end) {
    case FileEnd::LoopDone:
    case FileEnd::SectionDone:
        return PassEnd::Finished;
    case FileEnd::Stopped:
        return PassEnd::Stopped;
    case FileEnd::Declined:
        return PassEnd::Declined;
    case FileEnd::Refused:
        return PassEnd::Refused;
    case FileEnd::Failed:
        break;
    }
    return PassEnd::Failed;
}

// Relies on PassEnd being declared from best to worst: of Stopped and Refused, Refused wins.
// Reordering the enumerators would change which end a split run reports.
PassEnd Worse(PassEnd a, PassEnd b)
{
    return std::max(a, b);
}

bool IsComplete(FileEnd end)
{
    return end == FileEnd::LoopDone || end == FileEnd::SectionDone;
}

bool MayOverwrite(const std::string& name, bool sayName, PassObserver& observer)
{
    // A descriptor given by name (/dev/stdout) is the place the caller chose, not a file to replace.
    if (!platform::fileExists(name) || platform::descriptorNamed(name))
        return true;
    return observer.ask(sayName ? Question::OverwriteNamed : Question::Overwrite, name) == Answer::Yes;
}

// An output that does not exist yet is not the same file, because SameFile answers false on an
// error as well.
bool RefuseSameFile(const std::string& outName, const std::string& inName, PassObserver& observer)
{
    if (!SameFile(outName, inName))
        return false;
    Event event;
    event.kind = EventKind::SameFileAsInput;
    event.path = outName;
    observer.report(event);
    return true;
}

namespace {

Event ioEvent(EventKind kind, const platform::IoError& error)
{
    Event event;
    event.kind = kind;
    event.path = error.fileName();
    event.cause = error.cause();
    event.errnoValue = error.errnoValue();
    return event;
}

} // namespace

void ReportOutputError(const platform::IoError& error, PassObserver& observer)
{
    observer.report(ioEvent(EventKind::WriteFailed, error));
}

void ReportInputError(const platform::IoError& error, PassObserver& observer)
{
    observer.report(ioEvent(EventKind::ReadFailed, error));
}

void Report(EventKind kind, PassObserver& observer)
{
    Event event;
    event.kind = kind;
    observer.report(event);
}

void EndOutputFile(OutputFile& output, FileEnd end, bool hexLogOn, PassObserver& observer)
{
    if (!IsComplete(end)) {
        output.discard();
        return;
    }
    // commit() comes before the report because it can throw OutputError; then no OutputWritten
    // event goes out for a file that never got its name.
    output.commit();
    Event written;
    written.kind = EventKind::OutputWritten;
    written.path = output.name();
    observer.report(written);
    // SectionDone completes the file too, but adds no date line.
    if (end == FileEnd::LoopDone)
        AppendDateLine(hexLogOn, observer);
}

std::string UnfinishedRunText(const std::vector<std::string>& written)
{
    // Of a long split run the first files and the last are named.
    constexpr std::size_t MostNamed = 8;
    std::string text = "Konvertierung abgebrochen! ";
    if (written.empty())
        return text + "Nichts geschrieben.";
    text += "Geschrieben: ";
    for (std::size_t k = 0; k < written.size(); ++k) {
        // Eight names are all listed. With nine, the loop stops at k = 7: seven names, then the
        // dots, the ninth name and "(9 Dateien)", which counts all files and not just those left
        // out.
        if (written.size() > MostNamed && k == MostNamed - 1) {
            text += "... `" + written.back() + "´ (" + std::to_string(written.size()) + " Dateien).";
            return text;
        }
        text += "`" + written[k] + "´" + (k + 1 < written.size() ? ", " : ".");
    }
    return text;
}

void AppendDateLine(bool hexLogOn, PassObserver& observer)
{
    if (!hexLogOn)
        return;
    Event event;
    event.kind = EventKind::DateLine;
    event.text = platform::shortDate();
    observer.report(event);
}

// A shortRecord of 0 means that every record was whole. The added sentence matches the text
// MessageOf gives for ShortLastRecord, so change both together.
std::string FinishedText(std::size_t shortRecord)
{
    std::string text = FinishedLine;
    if (shortRecord > 0)
        text += "\nLetzter Satz kürzer als die Satzlänge: " + std::to_string(shortRecord) + " Bytes!";
    return text;
}

std::size_t Insert(unsigned char* record, std::size_t length, bool lineEnd, const Insertion& insertion)
{
    if (!insertion.on())
        return length;
    const std::string& text = insertion.text;
    // Nothing is moved here: the text fills the first text.size() bytes at record, and the caller
    // must have left that gap before the data. length does not count the gap, as the returned sum
    // shows.
    if (insertion.mode == InsertMode::Prefix) {
        std::memcpy(record, text.data(), text.size());
    } else if (lineEnd && length >= LineEndLength) {
        // The record's own line end moves behind the text.
        unsigned char end[LineEndLength];
        // Saved first because the text overwrites it. For AB CR LF (length 4) and the text xyz,
        // xyz goes to offsets 2 to 4, CR LF to 5 and 6, and 7 is returned.
        std::memcpy(end, record + length - LineEndLength, LineEndLength);
        std::memcpy(record + length - LineEndLength, text.data(), text.size());
        std::memcpy(record + length - LineEndLength + text.size(), end, LineEndLength);
    } else {
        std::memcpy(record + length, text.data(), text.size());
    }
    return length + text.size();
}

// Tells whether the running number must be written in EBCDIC digits to match the record. For
// tokens other than these three byToken decides alone; for these the map itself is tried on the
// ten digits.
bool RunNoInEbcdic(Translation token, const platform::ByteMap& translation, bool ebcdicInput, bool byToken)
{
    if (token != Translation::Customer && token != Translation::TranRead && token != Translation::None)
        return byToken;
    // The digits are looked up under their codes in the input. A map that changes nothing thus
    // gives true for EBCDIC input (F0 to F9 stay) and false otherwise (30 to 39 stay).
    const unsigned char zero = ebcdicInput ? 0xF0 : 0x30;
    bool ebcdic = true;
    bool pc = true;
    for (unsigned char d = 0; d < 10; ++d) {
        const unsigned char image = translation[static_cast<unsigned char>(zero + d)];
        ebcdic = ebcdic && image == 0xF0 + d;
        pc = pc && image == 0x30 + d;
    }
    // A map that sends the digits to neither full row leaves both flags false, and byToken decides
    // again.
    return ebcdic || (!pc && byToken);
}

std::size_t PutLineEnd(unsigned char* at)
{
    at[0] = 0x0D;
    at[1] = 0x0A;
    return LineEndLength;
}

// Only the number follows ebcdic; the line end is 0D 0A either way, which RecordRecoder::recode
// relies on to recognise it. A number of 7 bytes returns 9.
std::size_t PutRunNoAndLineEnd(unsigned char* at, std::int64_t runNo, bool ebcdic)
{
    const std::string number = RunNoText(runNo, ebcdic);
    std::memcpy(at, number.data(), number.size());
    return number.size() + PutLineEnd(at + number.size());
}
