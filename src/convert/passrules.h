#pragma once
// What the data pass and the dBase pass do alike around their records: the
// overwrite question, the refusal to write over the input, the inserted text,
// the running number and line end, what happens to an output file that did not
// come to its end, the hex log's date line and the message at the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/outputfile.h"
#include "convert/passjob.h"
#include "convert/selection.h"
#include "platform/charsets.h"
#include "platform/errors.h"
#include "state/tokens.h"

// How one output file ended.
enum class FileEnd {
    LoopDone,     // the record loop ran to its end
    SectionDone,  // the cross-section had all its records: complete, but the loop was left early
    Stopped,      // Escape, and the question answered Yes
    Declined,     // the overwrite question answered No: nothing written to that name
    Refused,      // the output would have been the input: nothing written
    Failed,       // an error message was shown (a check, a field, writing)
};


[[nodiscard]] PassEnd PassEndOf(FileEnd end);
[[nodiscard]] PassEnd Worse(PassEnd a, PassEnd b);
// Whether an output file holds every record it should and may take its name.
[[nodiscard]] bool IsComplete(FileEnd end);

// When a file named name exists: the overwrite question, naming the file
// when sayName (a run that writes several files). True when name may be
// written (no such file, or Yes).
[[nodiscard]] bool MayOverwrite(const std::string& name, bool sayName, PassObserver& observer);

// When the output name names the input file, however spelled: the refusal
// is reported, and true.
[[nodiscard]] bool RefuseSameFile(const std::string& outName, const std::string& inName, PassObserver& observer);

// A failure writing the output is reported; the run writes nothing more.
void ReportOutputError(const platform::IoError& error, PassObserver& observer);
// A failure reading the input is reported; the run ends there.
void ReportInputError(const platform::IoError& error, PassObserver& observer);

// The end of an output file: a complete one takes its name (replacing an older
// file) and is reported, any other is dropped and an older file of that name
// stays as it was. The date line goes to the hex log only after a loop that
// ran to its end. May throw OutputError from the commit.
void EndOutputFile(OutputFile& output, FileEnd end, bool hexLogOn, PassObserver& observer);

// What a run says that did not come to its end (stopped, declined, failed),
// with the output files it wrote whole: "Konvertierung abgebrochen! Nichts
// geschrieben." when there are none.
[[nodiscard]] std::string UnfinishedRunText(const std::vector<std::string>& written);

// The date line of the hex log (the system's short date), when it is on.
void AppendDateLine(bool hexLogOn, PassObserver& observer);

// The end message of a finished pass: "DATDATEI FERTIG!", and on a line of
// its own how many bytes a short last record held.
[[nodiscard]] std::string FinishedText(std::size_t shortRecord);
constexpr const char* FinishedLine = "DATDATEI FERTIG!";

// Reports an event that needs no more than its kind.
void Report(EventKind kind, PassObserver& observer);

// The inserted text of every record, in the record's character set already.
struct Insertion {
    InsertMode mode = InsertMode::None;
    std::string text;
    [[nodiscard]] bool on() const { return mode == InsertMode::Prefix || mode == InsertMode::Suffix; }
    // Bytes to keep free before a record's data for a prefix.
    [[nodiscard]] std::size_t room() const { return mode == InsertMode::Prefix ? text.size() : 0; }
};

// Puts the text into the record of length bytes at record (for a prefix its
// data starts room() bytes later, so the text goes in front without moving it;
// a suffix goes after the data, before the record's own CR LF when lineEnd).
// record must have room for text.size() more bytes. Returns the new length.
[[nodiscard]] std::size_t Insert(unsigned char* record, std::size_t length, bool lineEnd,
                                 const Insertion& insertion);

constexpr std::size_t LineEndLength = 2;
constexpr std::size_t RunNoLength = 7;

// CR LF at at; returns LineEndLength.
std::size_t PutLineEnd(unsigned char* at);
// Whether the running number goes out in EBCDIC digits. A token that names
// its code sets (EBCTOANS, ANSTOEBC, ...) says it: byToken. A site's own table
// (CUSTOMER, a table file, TRANREAD) and none write the digits as they
// translate the input's digits (0xF0-0xF9 from EBCDIC, 0x30-0x39 otherwise),
// so that the number is in the output's code set whatever the table is
// called; a table that makes no digits of them leaves byToken.
[[nodiscard]] bool RunNoInEbcdic(Translation token, const platform::ByteMap& translation, bool ebcdicInput,
                                 bool byToken);

// The running number (7 digits, EBCDIC digits when ebcdic) and CR LF at at;
// returns RunNoLength + LineEndLength.
std::size_t PutRunNoAndLineEnd(unsigned char* at, std::int64_t runNo, bool ebcdic);
