/*
 * Turns a table's records into lines of one output file. RunDbasePass builds a DbasePass for a
 * single call; run() sets up the run state, opens the output, loops over the chosen record numbers
 * and closes the output according to how the loop ended. A FileEnd value carries control
 * throughout: LoopDone means go on, another value ends the loop. A record is read into m_record,
 * copied into m_line, extended and translated there, then placed in the output's buffer.
 */
#include "convert/dbasepass.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "convert/controlcodes.h"
#include "convert/outputfile.h"
#include "convert/passrules.h"
#include "convert/runstate.h"
#include "convert/selection.h"
#include "dbase/dbasereader.h"
#include "convert/conversionsettings.h"

namespace {

// Room kept before and after the data part in m_line, and so also the offset at which the data
// part starts.
constexpr std::size_t InsTextCapacity = 256;

bool isEbcdicSource(Translation name)
{
    return name == Translation::EbcToAns || name == Translation::EbcToAsc;
}

// Serves one run: the counts start at zero here and run() does not reset them. Settings, table and
// target are held by reference and must outlive the object.
class DbasePass {
public:
    // The pacer receives the journal, the run state and the progress, so these are declared before
    // it: members are built in declaration order, not in the order of this list.
    DbasePass(const ConversionSettings& settings, dbase::Table& table, const OutputTarget& target,
              PassObserver& observer)
        : m_settings(settings),
          m_table(table),
          m_target(target),
          m_observer(observer),
          m_run(settings.start),
          m_pacer(m_observer, m_run, m_progress),
          m_recoder(settings.outputForm),
          m_transName(settings.transName)
    {
        // An inserted prefix, the data part, a suffix, the running number and the line end.
        m_line.assign(InsTextCapacity + RecBufSize + InsTextCapacity + RunNoLength + LineEndLength, 0);
    }

    PassResult run();

private:
    [[nodiscard]] FileEnd startOutput(const std::string& name);
    [[nodiscard]] FileEnd recordLoop(std::int64_t first, std::int64_t last);
    [[nodiscard]] FileEnd record(std::int64_t i);
    void translate(unsigned char* bytes, std::size_t length);
    void write(const unsigned char* bytes, std::size_t length);
    void reportDeleted();
    void refuseDataFileOptions();

    const ConversionSettings& m_settings;
    dbase::Table& m_table;
    const OutputTarget& m_target;
    PassJournal m_observer;
    RunState m_run;
    Progress m_progress;
    SelectionOptions m_selection;
    RunPacer m_pacer;
    RecordRecoder m_recoder;
    OutputFile m_output;
    dbase::Record m_record;
    std::vector<unsigned char> m_line;
    Insertion m_insertion;
    // A copy of the setting, since translate() sets it to None when the translation does not fit a
    // table; write() goes by this copy too.
    Translation m_transName;
    std::int64_t m_recordsRead = 0;
    std::int64_t m_recordsWritten = 0;
    std::int64_t m_delKept = 0;
    std::int64_t m_delSkipped = 0;
};

PassResult DbasePass::run()
{
    m_run.recSelected = false;
    m_run.avStep = 0;
    m_run.avTaken = 0;
    m_run.runNo = m_settings.runNoStart;
    m_run.recordNo = 0;
    // The table's own count: whatever was opened beside it does not change it.
    const std::int64_t count = m_table.RecordCount;
    StartProgress(count, m_run);
    ResetCodeCounts(m_run);
    m_selection = m_settings.selection;
    refuseDataFileOptions();
    m_progress.ctrlLine = "    0";
    m_insertion = m_settings.insertion;

    const std::string& name = m_target.name;
    m_progress.fileName = name;
    m_progress.recordsInAll = count;
    FileEnd end = startOutput(name);
    if (end == FileEnd::LoopDone) {
        // A part from record 0 starts with the first record: there is no record 0.
        const bool part = m_selection.partOn;
        end = recordLoop(part ? std::max<std::int64_t>(m_selection.partStart, 1) : 1,
                         part ? m_selection.partStop : count);
    }
    // Not open after a refused or declined start, but open after a failed check, since startOutput
    // creates the file before that check.
    if (m_output.isOpen()) {
        try {
            EndOutputFile(m_output, end, m_settings.hexLogOn, m_observer);
        } catch (const OutputError& error) {
            // Closing can fail too; end must change before the result is built from it.
            ReportOutputError(error, m_observer);
            end = FileEnd::Failed;
        }
    }
    if (end == FileEnd::LoopDone)
        reportDeleted();
    // Set back before m_run is copied into the result, so the caller finds 1 here and not the last
    // number.
    m_run.runNo = 1;
    m_run.recSelected = false;
    PassResult result;
    result.end = PassEndOf(end);
    result.lastName = name;
    result.recordsRead = m_recordsRead;
    result.recordsWritten = IsComplete(end) ? m_recordsWritten : 0;
    result.run = m_run;
    m_observer.fill(result);
    return result;
}

// The options that do not apply to a table are said to be off.
void DbasePass::refuseDataFileOptions()
{
    if (m_settings.splitCount != 0)
        Report(EventKind::SplitForDataOnly, m_observer);
    if (m_settings.makeFix || m_settings.recForm == RecordForm::Variable)
        Report(EventKind::TableIsFixed, m_observer);
}

// The refusals and checks before the loop; LoopDone when the loop may run.
FileEnd DbasePass::startOutput(const std::string& name)
{
    if (RefuseSameFile(name, m_settings.inputName, m_observer))
        return FileEnd::Refused;
    // After a data file's pass in the same Start the question needs the name.
    if (!MayOverwrite(name, m_settings.nameInQuestions, m_observer))
        return FileEnd::Declined;
    try {
        m_output.create(name);
    } catch (const OutputError& error) {
        ReportOutputError(error, m_observer);
        return FileEnd::Failed;
    }
    if (!CheckBeforeLoop(m_table.RecordCount, m_selection, PassKind::Dbase, m_run, m_observer))
        return FileEnd::Failed;
    return FileEnd::LoopDone;
}

FileEnd DbasePass::recordLoop(std::int64_t first, std::int64_t last)
{
    FileEnd end = FileEnd::LoopDone;
    try {
        // An empty range, with first above last, reads nothing and still ends as LoopDone.
        for (std::int64_t i = first; i <= last && end == FileEnd::LoopDone; ++i)
            end = record(i);
    } catch (const OutputError& error) {
        ReportOutputError(error, m_observer);
        end = FileEnd::Failed;
    }
    m_pacer.finish();
    return end;
}

FileEnd DbasePass::record(std::int64_t i)
{
    if (m_pacer.recordTop())
        return FileEnd::Stopped;
    // False ends the loop. A record merely not wanted goes on with recSelected unset: it is read
    // and counted but not written.
    if (!SelectRecord(i, m_selection, PassKind::Dbase, m_run))
        return FileEnd::SectionDone;
    // The record would still hold the previous one: it is not written again
    // under this record's number.
    if (const int code = dbase::ReadRecord(m_table, static_cast<std::int32_t>(i), m_record); code != 0) {
        Event event;
        event.kind = EventKind::TableReadFailed;
        event.record = i;
        event.code = code;
        event.cause = dbase::ErrorText(code);
        m_observer.report(event);
        return FileEnd::Failed;
    }
    ++m_recordsRead;
    const std::span<const unsigned char> data = m_record.Data();
    // The line starts so far before offset 256 that the data part lands exactly there: with a room
    // of 10 the line begins at 246. A room above InsTextCapacity would begin before the buffer.
    unsigned char* line = m_line.data() + InsTextCapacity - m_insertion.room();
    std::copy(data.begin(), data.end(), line + m_insertion.room());
    const std::size_t length = Insert(line, data.size(), false, m_insertion);
    translate(line, length);
    const bool deleted = m_record.Deleted();
    if (deleted && !m_settings.keepDeleted)
        ++m_delSkipped;
    else if (m_run.recSelected)
        write(line, length);
    if (deleted && m_settings.keepDeleted)
        ++m_delKept;
    // Counts up for records not written too, so the numbers can have gaps: from a start of 1, with
    // record 2 deleted and left out, the lines carry 1 and 3.
    ++m_run.runNo;
    m_run.recordNo = i;
    ProgressAdvance(i, m_run);
    const auto recLen = static_cast<std::int32_t>(data.size());
    // Looks at the record's own bytes, not at the line, so inserted text and translation do not
    // enter the check.
    if (CheckControlCodes(m_record.Bytes, recLen - 1, recLen, recLen, m_run.runNo, m_settings.hexLogOn, m_run,
                          m_observer))
        m_progress.ctrlLine = m_run.ctrlText;
    return FileEnd::LoopDone;
}

// The whole line as it stands after the insertion: the inserted text is in
// the table's character set and is translated with the record.
void DbasePass::translate(unsigned char* bytes, std::size_t length)
{
    if (isEbcdicSource(m_transName)) {
        // Said once; the rest of the table goes untranslated.
        Report(EventKind::NoTableInEbcdic, m_observer);
        m_transName = Translation::None;
        return;
    }
    if (m_transName == Translation::None)
        return;
    const CodeTable& map = m_settings.table;
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = map[bytes[i]];
}

// Builds the line directly in the output's buffer: the bytes, the optional running number, the
// line end, then recoding in place. append() comes last because the length is final only then.
void DbasePass::write(const unsigned char* bytes, std::size_t length)
{
    unsigned char* out = m_output.reserve(m_recoder.room(length + RunNoLength + LineEndLength));
    std::memcpy(out, bytes, length);
    if (m_settings.runNoOn) {
        const bool byToken = m_transName == Translation::AscToEbc || m_transName == Translation::AnsToEbc;
        const CodeTable& map = m_transName == Translation::None ? ConversionSettings::identityTable() : m_settings.table;
        const bool ebcdic = RunNoInEbcdic(m_transName, map, false, byToken);
        length += PutRunNoAndLineEnd(out + length, m_run.runNo, ebcdic);
    } else {
        length += PutLineEnd(out + length);
    }
    if (!m_settings.outputForm.asWritten())
        length = m_recoder.recode(out, length, LineEndLength);
    m_output.append(length);
    ++m_recordsWritten;
}

// keepDeleted does not change during a run, so at most one of the two counts is above zero and at
// most one event goes out.
void DbasePass::reportDeleted()
{
    Event event;
    if (m_delKept != 0) {
        event.kind = EventKind::DeletedKept;
        event.count = m_delKept;
        m_observer.report(event);
    }
    if (m_delSkipped != 0) {
        event.kind = EventKind::DeletedSkipped;
        event.count = m_delSkipped;
        m_observer.report(event);
    }
}

} // namespace

PassResult RunDbasePass(const ConversionSettings& settings, dbase::Table& table, OutputTarget& target,
                        PassObserver& observer)
{
    DbasePass pass(settings, table, target, observer);
    return pass.run();
}
