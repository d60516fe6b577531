/*
 * Converts a data file record by record through a record layout into one text output.
 * RunLayoutPass builds a LayoutPass, whose run() checks the record length, outputFile() settles
 * the target and recordLoop() does the work. In the loop LayoutRecords cuts records out of a read
 * buffer, the line writer appends their text to m_text, and full pieces go to the output. Pacer
 * tells the observer of the progress and finds out whether to stop. The output is committed only
 * after the loop has finished; a stop or an input/output error discards it.
 */
#include "convert/layoutpass.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <span>

#include "convert/outputfile.h"
#include "convert/passrules.h"
#include "convert/runstate.h"
#include "convert/selection.h"
#include "layout/fixedfields.h"
#include "layout/layoutchoice.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t ReadBlock = std::size_t{1} << 20;
// The decoded text goes to the output in pieces of about this size.
constexpr std::size_t WriteBlock = std::size_t{1} << 20;

// The records of the data file, front to back through a buffer of our own.
class LayoutRecords {
public:
    LayoutRecords(platform::ByteFile& file, bool variable, std::size_t recLen)
        : m_file(file), m_variable(variable), m_recLen(recLen)
    {
        // Fixed records get a buffer of whole records: for 80 bytes that is 13107 * 80 = 1048560.
        // A record longer than ReadBlock makes the division 0, and max() then leaves room for
        // exactly one.
        m_buffer.resize(variable ? ReadBlock : std::max(recLen, ReadBlock / std::max<std::size_t>(recLen, 1) * recLen));
    }

    // The next record, valid until the next call; nothing at the end.
    std::optional<std::span<const unsigned char>> next()
    {
        if (!m_variable) {
            // have() also says false when just part of a record is left, so the end is reached
            // only if no byte remains. A file of 200 bytes with recLen 80 gives records of 80, 80
            // and 40 bytes, then nothing.
            if (!have(m_recLen) && m_end == m_at)
                return std::nullopt;
            const std::size_t length = std::min(m_recLen, m_end - m_at);
            return take(length, length);
        }
        while (true) {
            const auto* start = m_buffer.data() + m_at;
            const auto* lf = static_cast<const unsigned char*>(std::memchr(start, '\n', m_end - m_at));
            if (lf) {
                std::size_t length = static_cast<std::size_t>(lf - start);
                const std::size_t consumed = length + 1;
                // The length check keeps an empty line from looking at the byte before the record.
                // "AB\r\n" gives a record of 2 bytes and uses up 4.
                if (length > 0 && start[length - 1] == '\r')
                    --length;
                return take(length, consumed);
            }
            // The last record may lack its line feed. What is left is then taken whole, and a CR
            // at its end stays in it.
            if (m_eof) {
                if (m_end == m_at)
                    return std::nullopt;
                const std::size_t length = m_end - m_at;
                return take(length, length);
            }
            if (m_at == 0 && m_end == m_buffer.size())
                m_buffer.resize(m_buffer.size() * 2);  // a record longer than the buffer
            // Asking for one byte more than is there forces a read. Room for it comes from moving
            // the rest to the front or, when the rest already fills the buffer, from the doubling
            // above.
            have(m_end - m_at + 1);
        }
    }

    [[nodiscard]] bool shortLast() const { return m_short; }
    // Bytes of the file taken up to the end of the last record.
    [[nodiscard]] std::int64_t offset() const
    {
        // m_offset is where the next read starts, so the bytes still waiting in the buffer are
        // taken off. With 1048560 bytes read and one 80-byte record taken, the result is 80.
        return m_offset - static_cast<std::int64_t>(m_end - m_at);
    }

private:
    std::span<const unsigned char> take(std::size_t length, std::size_t consumed)
    {
        const std::span<const unsigned char> record(m_buffer.data() + m_at, length);
        // Variable records have no set length and so never count as short.
        m_short = !m_variable && length < m_recLen;
        m_at += consumed;
        return record;
    }

    // At least count bytes from m_at on where the file has them; false when fewer.
    bool have(std::size_t count)
    {
        if (m_end - m_at >= count)
            return true;
        // Moves the unread rest to the front to make room. This overwrites the record handed out
        // before, which is why its span ends with the next call.
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
        m_end -= m_at;
        m_at = 0;
        while (!m_eof && m_end < m_buffer.size()) {
            const std::size_t got = m_file.readAt(m_offset, m_buffer.data() + m_end, m_buffer.size() - m_end);
            m_offset += static_cast<std::int64_t>(got);
            m_end += got;
            // Only a read of zero bytes means the end; one that brings less than asked for is
            // simply followed by another.
            m_eof = got == 0;
            // Fixed records stop reading once the wanted record is complete. Variable ones fill
            // the whole buffer, since nobody knows yet where the next line feed is.
            if (!m_variable && m_end >= count)
                break;
        }
        return m_end - m_at >= count;
    }

    platform::ByteFile& m_file;
    bool m_variable;
    std::size_t m_recLen;
    std::vector<unsigned char> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    std::int64_t m_offset = 0;
    bool m_eof = false;
    bool m_short = false;
};

// Makes an event with its kind and path; callers add a byte count or an error's cause where there
// is one.
Event eventOf(EventKind kind, const std::string& path = {})
{
    Event event;
    event.kind = kind;
    event.path = path;
    return event;
}

// The first progress at the first record, then at most every interval, and
// the last at the end; a stop asked for there is confirmed by the question.
class Pacer {
public:
    Pacer(PassObserver& observer, std::chrono::milliseconds interval, Progress& progress)
        : m_observer(observer), m_interval(interval), m_progress(progress)
    {
    }
    // True when the run is to stop.
    [[nodiscard]] bool stop()
    {
        if (m_interval.count() > 0) {
            const auto now = std::chrono::steady_clock::now();
            // m_next starts at the clock's epoch, so the first call normally gets through. Later
            // ones return here until the interval is over, and the observer is not troubled for
            // every record.
            if (now < m_next)
                return false;
            m_next = now + m_interval;
        }
        // The question is put only when progress() returned false. Any answer but Yes lets the run
        // go on.
        return !m_observer.progress(m_progress) &&
               m_observer.ask(Question::StopConversion, m_progress.fileName) == Answer::Yes;
    }
    // Goes past the interval so that the final numbers arrive, and ignores a wish to stop because
    // there is nothing left to stop.
    void finish() { (void)m_observer.progress(m_progress); }

private:
    PassObserver& m_observer;
    std::chrono::steady_clock::duration m_interval;
    std::chrono::steady_clock::time_point m_next{};
    Progress& m_progress;
};

class LayoutPass {
public:
    LayoutPass(const LayoutPassSettings& settings, RecordSource& source, const OutputTarget& target,
               PassObserver& observer)
        : m_settings(settings),
          m_table(layout::LayoutTable(*settings.layout)),
          m_lines(m_table, layout::LayoutOptions(*settings.layout), writerOptions(settings)),
          m_input(source.file()),
          m_target(target),
          m_observer(observer),
          m_pacer(observer, settings.progressInterval, m_progress)
    {
    }

    LayoutPassResult run();

private:
    static layout::WriterOptions writerOptions(const LayoutPassSettings& settings)
    {
        layout::WriterOptions options;
        options.format = settings.format;
        return options;
    }
    PassEnd outputFile();
    PassEnd recordLoop();
    void report(EventKind kind, const platform::IoError& error);

    // Settings, target and observer are held by reference and must outlive the pass; RunLayoutPass
    // runs it to the end before it returns.
    const LayoutPassSettings& m_settings;
    const layout::FieldTable& m_table;
    layout::RecordLines m_lines;
    platform::ByteFile& m_input;
    const OutputTarget& m_target;
    PassObserver& m_observer;
    // Must stay declared before m_pacer, which keeps a reference to it. The loop changes this one
    // object, and each report shows its state at that moment.
    Progress m_progress;
    Pacer m_pacer;
    OutputFile m_output;
    layout::TextBuffer m_text;
    layout::InvalidReport m_invalid;
    LayoutPassResult m_result;
};

LayoutPassResult LayoutPass::run()
{
    PassResult& pass = m_result.pass;
    // Fixed records need a positive length. With 0 the reader would take nothing and never move
    // on, so the run fails before any output is created.
    if (!m_settings.variable && m_settings.recLen <= 0) {
        m_observer.report(eventOf(EventKind::RecordLengthZero));
        pass.end = PassEnd::Failed;
    } else {
        pass.end = outputFile();
    }
    // Comes after outputFile(), so the observer hears of the written file first and of the cut-off
    // record second.
    if (pass.shortRecord > 0)
    {
        Event event = eventOf(EventKind::ShortLastRecord);
        event.bytes = pass.shortRecord;
        m_observer.report(event);
    }
    m_result.invalidFields = m_invalid.count();
    m_result.invalidLines = m_invalid.lines();
    return m_result;
}

void LayoutPass::report(EventKind kind, const platform::IoError& error)
{
    Event event = eventOf(kind, error.fileName());
    event.cause = error.cause();
    event.errnoValue = error.errnoValue();
    m_observer.report(event);
}

PassEnd LayoutPass::outputFile()
{
    const std::string& name = m_target.name;
    const bool direct = m_target.kind == OutputTarget::Kind::Descriptor;
    // Checked before the overwrite question: the input exists, so the user would otherwise be
    // asked to replace the very file being read. A descriptor has no file to protect by name and
    // skips both checks.
    if (!direct && SameFile(name, m_settings.inputName)) {
        m_observer.report(eventOf(EventKind::SameFileAsInput, name));
        return PassEnd::Refused;
    }
    if (!direct && platform::fileExists(name) && m_observer.ask(Question::Overwrite, name) != Answer::Yes)
        return PassEnd::Declined;
    try {
        if (direct)
            m_output.createOnDescriptor(m_target.descriptor, name);
        else
            m_output.create(name);
        m_result.pass.lastName = name;
        m_progress.fileName = name;
        m_progress.ctrlLine.assign(1, '0');  // no control byte is looked for
        std::string header;
        // The header goes through the same buffer as the records, so it stands first, and a data
        // file without records still gives an output with its header.
        m_lines.header(header);
        m_text.append(header);
        const PassEnd end = recordLoop();
        if (end != PassEnd::Finished) {
            m_output.discard();
            return end;
        }
        // Writes the rest that did not reach WriteBlock; for a small file this is the only write.
        // It must come before commit(), and the file is listed as written only after that
        // succeeded.
        m_output.write(m_text.view().data(), m_text.size());
        m_output.commit();
        m_result.pass.filesWritten.push_back(name);
        m_observer.report(eventOf(EventKind::OutputWritten, name));
        return end;
    } catch (const OutputError& error) {
        // This handler has to stand before the one for IoError. An OutputError is passed on as an
        // IoError too, so in the other order a failed write would be reported as a failed read.
        m_output.discard();
        report(EventKind::WriteFailed, error);
    } catch (const platform::IoError& error) {
        m_output.discard();
        report(EventKind::ReadFailed, error);
    }
    return PassEnd::Failed;
}

PassEnd LayoutPass::recordLoop()
{
    LayoutRecords records(m_input, m_settings.variable, static_cast<std::size_t>(std::max(m_settings.recLen, 0)));
    RunState& run = m_result.pass.run;
    // Has to run before the loop, which divides by run.progressStep. recCount serves the progress
    // only: the loop ends when the file does, even if the count was wrong.
    StartProgress(m_settings.recCount, run);
    run.recCount = m_settings.recCount;
    m_progress.recordsInAll = m_settings.recCount;
    m_progress.bytesInAll = m_input.size();
    for (std::int64_t i = 1;; ++i) {
        run.recordNo = i - 1;
        // Counts finished records, one less than i. After three records the fourth round sets 3,
        // finds no record and leaves the loop, so finish() reports the right total.
        m_progress.recordsDone = i - 1;
        m_progress.barX = run.progressX;
        if (m_pacer.stop())
            return PassEnd::Stopped;
        const auto record = records.next();
        if (!record)
            break;
        m_progress.bytesRead = records.offset();
        // Every progressStep-th record moves the bar two pixels.
        if (i % run.progressStep == 0)
            run.progressX += 2;
        // Keeps the length of the cut-off record, which is still converted like the others.
        if (records.shortLast())
            m_result.pass.shortRecord = record->size();
        ++m_result.pass.recordsRead;
        // A record for which add() says false counts as read but not as written, and its fields
        // are not checked for invalid bytes.
        if (!m_lines.add(*record, m_settings.variable, m_text))
            continue;
        // Must happen before the next add(), while the decoder still belongs to this record; i
        // gives its number, counted from 1.
        if (m_lines.invalid())
            m_invalid.add(m_lines.decoder(), i, *record);
        ++m_result.pass.recordsWritten;
        // Tested after a whole record was added, so a piece can be somewhat larger than WriteBlock
        // but never ends inside a record.
        if (m_text.size() >= WriteBlock) {
            m_output.write(m_text.view().data(), m_text.size());
            m_text.clear();
        }
    }
    // The last record may have moved the bar after barX was set at the top of its round. With a
    // step of 10 and 25 records the bar ends 4 pixels from its start.
    m_progress.barX = run.progressX;
    m_pacer.finish();
    return PassEnd::Finished;
}

} // namespace

LayoutPassResult RunLayoutPass(const LayoutPassSettings& settings, RecordSource& source, const OutputTarget& target,
                               PassObserver& observer)
{
    LayoutPass pass(settings, source, target, observer);
    return pass.run();
}

std::string LayoutFinishedText(std::size_t shortRecord, const std::vector<std::string>& invalidLines)
{
    // Each line about invalid fields goes on a line of its own; without any, the text is that of
    // an ordinary data run.
    std::string text = FinishedText(shortRecord);
    for (const std::string& line : invalidLines)
        text += "\n" + line;
    return text;
}

std::string LayoutOutputName(const AppState& s)
{
    // No dot is added here, so the extension has to bring its own.
    return s.BaseName.str() + "c" + layout::OutputExtension(layout::OutputFormatOf(s.CopybookOutput));
}

