#pragma once
// A conversion pass as a job over values: it takes its settings, the records
// to read and the place to write, and reaches the person only through a
// PassObserver. It returns how it ended, its counts and what happened on the
// way. The run dialog, the command line, the tests and the fuzz targets each
// bring an observer of their own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/runstate.h"
#include "platform/bytefile.h"
#include "platform/ui.h"

enum class PenColor { Blue, Red };

// Where a pass stands, handed to the observer now and then (at the first
// record, at most every few dozen milliseconds after, and at the end of every
// output file).
struct Progress {
    // Records done of the output file being written, and all it takes (for a
    // stream a bound only).
    std::int64_t recordsDone = 0;
    std::int64_t recordsInAll = 0;
    // The output file being written: number fileNo of files (1 of 1 without a split).
    std::int64_t fileNo = 1;
    std::int64_t files = 1;
    std::string fileName;
    // Bytes of the input read so far, and all it holds (0: not known).
    std::int64_t bytesRead = 0;
    std::int64_t bytesInAll = 0;
    // What the run dialog draws: the progress bar up to barX (steps of 2 from
    // 5, a new output file starts again at 5) in pen, and the first line of
    // the control-byte memo.
    std::int32_t barX = 5;
    PenColor pen = PenColor::Blue;
    std::string ctrlLine;
    // Before a record, where the answer of progress() is heeded; elsewhere
    // (an output file's start, the end of its records) it only tells.
    bool beforeRecord = false;
};

// Every question a pass asks.
enum class Question {
    Overwrite,       // the output file exists: "Datei existent! Überschreiben?"
    OverwriteNamed,  // the same, naming the file (a run that writes several files)
    StopConversion,  // a stop was asked for: "STOP KONVERTIERUNG?"
};

enum class Answer { Yes, No };

// Everything a pass tells on its way: failures, refusals, checks, finds.
enum class EventKind {
    ReadFailed,            // the input could not be read: path, cause, errnoValue
    WriteFailed,           // the output could not be written: path, cause, errnoValue
    ControlByte,           // a byte below 0x20: record, position, code, count (only with the hex log on)
    ShortLastRecord,       // the end of a fixed file cut the last record short: bytes
    OutputWritten,         // an output file is complete under its name: path
    DateLine,              // the hex log's date line: text
    SameFileAsInput,       // the output would be the input: path; nothing written
    RecordLengthZero,      // no records can be read; nothing written
    FieldTooLong,          // a field longer than its width: field (from 1), record
    RecordMissing,         // the file got shorter than its count: record
    RunNoBelowZero,        // the running number's start is negative
    RunNoTooLarge,         // the running numbers would not fit their 7 digits
    PartBeyondCount,       // start or stop record past the count (data pass)
    PartBeyondTableCount,  // the same for a table
    CrossSectionBeyondCount,
    SplitAboveCount,       // "SatzZahl < Split_Zahl!": one file is written
    TranslateOnReadFixed,  // translating on reading is for variable records only: switched off
    SplitForDataOnly,      // a table is not split: switched off
    TableIsFixed,          // a table's records are fixed: switched off
    NoTableInEbcdic,       // a table is not translated from EBCDIC: translation off
    TableReadFailed,       // a table's record could not be read: record, code (the reader's), cause
    DeletedKept,           // deleted records written: count
    DeletedSkipped,        // deleted records left out: count
    NoFileOpen,            // the checks before the run dialog opens
    NoDiskSpace,
    NothingToDo,
};

struct Event {
    EventKind kind = EventKind::ReadFailed;
    std::string path;
    std::string cause;
    int errnoValue = 0;
    std::int64_t record = 0;
    std::int64_t position = 0;  // from 0, in the record as built
    std::int64_t count = 0;     // control bytes of this code in this pass; deleted records
    int code = 0;               // the control byte; the table reader's result
    std::int64_t field = 0;
    std::size_t bytes = 0;
    std::string text;           // a date line; a control byte's context (its hex log line)
};

// The only way from a pass to a person.
class PassObserver {
public:
    virtual ~PassObserver() = default;
    // Where the pass stands. False asks to stop: the pass then asks
    // Question::StopConversion and stops on Yes.
    virtual bool progress(const Progress& progress) = 0;
    // subject: the file a question is about (empty when none).
    virtual Answer ask(Question question, const std::string& subject) = 0;
    virtual void report(const Event& event) = 0;
    // How often progress() comes at most; 0: before every record.
    [[nodiscard]] virtual std::chrono::milliseconds progressInterval() const { return std::chrono::milliseconds(20); }
};

// How a pass ended; a later and worse end of a split file wins.
enum class PassEnd { Finished, Declined, Stopped, Refused, Failed };

struct PassResult {
    PassEnd end = PassEnd::Finished;
    std::int64_t recordsRead = 0;
    std::int64_t recordsWritten = 0;
    // Output files complete under their names, in order.
    std::vector<std::string> filesWritten;
    // The output file written last (a split file's name).
    std::string lastName;
    // Everything reported but control bytes, which are only counted: a file
    // full of them would otherwise fill the memory.
    std::vector<Event> events;
    std::int64_t controlBytes = 0;
    // Bytes of the last record of a fixed file when the end of the file cut it
    // short (it is written short); 0 when every record was whole.
    std::size_t shortRecord = 0;
    RunState run;  // the counters as the run left them
    // The threads that converted records into their places in the output at
    // once (the last output file's); 1 when the pass did it alone.
    std::size_t threads = 1;
};

// What a pass tells its observer, kept for its result on the way through.
class PassJournal : public PassObserver {
public:
    explicit PassJournal(PassObserver& observer) : m_observer(observer) {}

    bool progress(const Progress& progress) override { return m_observer.progress(progress); }
    Answer ask(Question question, const std::string& subject) override { return m_observer.ask(question, subject); }
    void report(const Event& event) override;
    [[nodiscard]] std::chrono::milliseconds progressInterval() const override
    {
        return m_observer.progressInterval();
    }
    // The events, files written and control bytes into result.
    void fill(PassResult& result) const;
    [[nodiscard]] const std::vector<std::string>& filesWritten() const { return m_written; }

private:
    PassObserver& m_observer;
    std::vector<Event> m_events;
    std::vector<std::string> m_written;
    std::int64_t m_controlBytes = 0;
};

// Records that the file's own form does not find (records after descriptor
// words): the pass takes them one by one, as fixed records of their own
// length, each written as a line.
class RecordReader {
public:
    virtual ~RecordReader() = default;
    // The next record's bytes, valid until the next call; nothing at the end.
    // A record that cannot be read throws platform::IoError: the run ends
    // there and its unfinished output is dropped.
    virtual std::optional<std::span<const unsigned char>> next() = 0;
};

// What a pass reads: the data file (or standard input) as the settings'
// layout says, or the records a reader finds in it.
class RecordSource {
public:
    explicit RecordSource(platform::ByteFile& file) : m_file(file) {}
    RecordSource(platform::ByteFile& file, RecordReader& records) : m_file(file), m_records(&records) {}

    [[nodiscard]] platform::ByteFile& file() const { return m_file; }
    [[nodiscard]] RecordReader* records() const { return m_records; }

private:
    platform::ByteFile& m_file;
    RecordReader* m_records = nullptr;
};

// Where a pass writes: one file, split files numbered after one name, or an
// open descriptor (standard output) named name in messages. An output file
// takes its name only when it is complete.
struct OutputTarget {
    enum class Kind { File, Split, Descriptor };
    Kind kind = Kind::File;
    std::string name;
    std::int64_t splitCount = 0;  // Split: records per file
    int descriptor = -1;          // Descriptor: the open descriptor

    [[nodiscard]] static OutputTarget File(std::string name) { return {Kind::File, std::move(name), 0, -1}; }
    [[nodiscard]] static OutputTarget Split(std::string name, std::int64_t count)
    {
        return {Kind::Split, std::move(name), count, -1};
    }
    [[nodiscard]] static OutputTarget Descriptor(int fd, std::string name)
    {
        return {Kind::Descriptor, std::move(name), 0, fd};
    }
};

// A message as the windows show it: a message box with its caption and icon,
// or a message dialog whose caption comes from its type; the beep before it.
struct MessageText {
    std::string text;
    bool dialog = false;
    std::string caption;  // a box's
    platform::MsgIcon icon = platform::MsgIcon::Stop;
    platform::MsgDlgType type = platform::MsgDlgType::Information;  // a dialog's
    std::optional<int> beep = platform::beep::CriticalStop;  // none for the toolkit's error dialog
    // Whether the event ends what was asked (a failure or a refusal) rather
    // than only telling.
    bool fails = true;
};

// The texts of events and questions, written once for every observer.
// Nothing for events that show no message (OutputWritten, DateLine, ControlByte).
[[nodiscard]] std::optional<MessageText> MessageOf(const Event& event);
[[nodiscard]] MessageText MessageOf(Question question, const std::string& subject);
