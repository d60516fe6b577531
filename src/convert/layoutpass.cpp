#include "convert/layoutpass.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <span>

#include "convert/outputfile.h"
#include "convert/runstate.h"
#include "convert/selection.h"
#include "layout/layoutchoice.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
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
        m_buffer.resize(variable ? ReadBlock : std::max(recLen, ReadBlock / std::max<std::size_t>(recLen, 1) * recLen));
    }

    // The next record, valid until the next call; nothing at the end.
    std::optional<std::span<const unsigned char>> next()
    {
        if (!m_variable) {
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
                if (length > 0 && start[length - 1] == '\r')
                    --length;
                return take(length, consumed);
            }
            if (m_eof) {
                if (m_end == m_at)
                    return std::nullopt;
                const std::size_t length = m_end - m_at;
                return take(length, length);
            }
            if (m_at == 0 && m_end == m_buffer.size())
                m_buffer.resize(m_buffer.size() * 2);  // a record longer than the buffer
            have(m_end - m_at + 1);
        }
    }

    [[nodiscard]] bool shortLast() const { return m_short; }

private:
    std::span<const unsigned char> take(std::size_t length, std::size_t consumed)
    {
        const std::span<const unsigned char> record(m_buffer.data() + m_at, length);
        m_short = !m_variable && length < m_recLen;
        m_at += consumed;
        return record;
    }

    // At least count bytes from m_at on where the file has them; false when fewer.
    bool have(std::size_t count)
    {
        if (m_end - m_at >= count)
            return true;
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
        m_end -= m_at;
        m_at = 0;
        while (!m_eof && m_end < m_buffer.size()) {
            const std::size_t got = m_file.readAt(m_offset, m_buffer.data() + m_end, m_buffer.size() - m_end);
            m_offset += static_cast<std::int64_t>(got);
            m_end += got;
            m_eof = got == 0;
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

class LayoutPass {
public:
    LayoutPass(const layout::ChosenLayout& chosen, const LayoutPassSettings& settings, platform::ByteFile& input,
               RunDisplay& display)
        : m_settings(settings),
          m_table(layout::LayoutTable(chosen)),
          m_decoder(m_table, layout::LayoutOptions(chosen)),
          m_writer(layout::MakeRecordWriter(m_table, writerOptions(settings))),
          m_input(input),
          m_display(display),
          m_pacer(display, m_run)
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
    FileEnd outputFile();
    FileEnd recordLoop();
    void announce(PassEnd end);

    const LayoutPassSettings& m_settings;
    const layout::FieldTable& m_table;
    layout::RecordDecoder m_decoder;
    std::unique_ptr<layout::RecordWriter> m_writer;
    platform::ByteFile& m_input;
    RunDisplay& m_display;
    RunState m_run;
    RunPacer m_pacer;
    OutputFile m_output;
    std::string m_text;
    layout::InvalidReport m_invalid;
    LayoutPassResult m_result;
};

LayoutPassResult LayoutPass::run()
{
    if (!m_settings.variable && m_settings.recLen <= 0) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Satzlänge 0: keine Sätze zu lesen! Nichts geschrieben.", "ERROR", platform::MsgIcon::Stop);
        m_result.end = PassEnd::Failed;
    } else {
        m_result.end = PassEndOf(outputFile());
    }
    m_result.invalidFields = m_invalid.count();
    announce(m_result.end);
    return m_result;
}

FileEnd LayoutPass::outputFile()
{
    const std::string& name = m_settings.outFileName;
    if (RefuseSameFile(name, m_settings.inputName))
        return FileEnd::Refused;
    if (!MayOverwrite(name, false))
        return FileEnd::Declined;
    try {
        m_output.create(name);
        m_display.setOutputName(name);
        m_display.setCtrlText("0");
        m_writer->header(m_text);
        const FileEnd end = recordLoop();
        m_output.write(m_text.data(), m_text.size());
        EndOutputFile(m_output, end, m_settings.hexLogOn, m_display);
        return end;
    } catch (const OutputError& error) {
        m_output.discard();
        ReportOutputError(error);
    } catch (const platform::IoError& error) {
        m_output.discard();
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Lesen von `" + error.fileName() + "´ gescheitert: " + error.cause() +
                            "! Konvertierung abgebrochen.",
                        "ERROR", platform::MsgIcon::Stop);
    }
    return FileEnd::Failed;
}

FileEnd LayoutPass::recordLoop()
{
    LayoutRecords records(m_input, m_settings.variable, static_cast<std::size_t>(std::max(m_settings.recLen, 0)));
    StartProgress(m_settings.recCount, m_run);
    m_run.recCount = m_settings.recCount;
    std::int64_t countdown = m_run.progressStep;
    m_display.stopTimer();
    std::int64_t i = 1;
    for (;; ++i) {
        m_run.recordNo = i - 1;
        if (m_pacer.recordTop())
            return FileEnd::Stopped;
        const auto record = records.next();
        if (!record)
            break;
        if (--countdown == 0) {
            countdown = m_run.progressStep;
            ProgressAdvance(i, m_run, m_display);
        }
        if (records.shortLast())
            m_result.shortRecord = record->size();
        if (!m_decoder.decode(*record, m_settings.variable))
            continue;
        if (!m_decoder.invalid().empty())
            m_invalid.add(m_decoder, i, *record);
        m_writer->record(m_decoder, m_text);
        if (m_text.size() >= WriteBlock) {
            m_output.write(m_text.data(), m_text.size());
            m_text.clear();
        }
    }
    m_run.recordNo = i - 1;
    m_result.records = i - 1;
    m_pacer.finish();
    return FileEnd::LoopDone;
}

void LayoutPass::announce(PassEnd end)
{
    if (end != PassEnd::Finished) {
        AnnounceEnd(end, PassKind::Data, m_display);
        return;
    }
    ui().beep(platform::beep::Exclamation);
    ui().messageDialog(LayoutFinishedText(m_result.shortRecord, m_invalid.lines()), platform::MsgDlgType::Information,
                       platform::MsgButtons::Ok);
    m_display.pressStop();
    ui().beep(platform::beep::CriticalStop);
}

} // namespace

LayoutPassResult RunLayoutPass(const layout::ChosenLayout& layout, const LayoutPassSettings& settings,
                               platform::ByteFile& input, RunDisplay& display)
{
    LayoutPass pass(layout, settings, input, display);
    return pass.run();
}

std::string LayoutFinishedText(std::size_t shortRecord, const std::vector<std::string>& invalidLines)
{
    std::string text = FinishedText(shortRecord);
    for (const std::string& line : invalidLines)
        text += "\n" + line;
    return text;
}

std::string LayoutOutputName(const AppState& s)
{
    return s.BaseName.str() + "c" + layout::OutputExtension(layout::OutputFormatOf(s.CopybookOutput));
}

PassEnd RunLayoutPass(RunDisplay& display)
{
    AppState& s = appState();
    std::shared_ptr<const layout::ChosenLayout> chosen;
    try {
        chosen = layout::LoadChosenLayout(s);
    } catch (const std::exception& error) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox(error.what(), "ERROR", platform::MsgIcon::Stop);
        AnnounceEnd(PassEnd::Failed, PassKind::Data, display);
        return PassEnd::Failed;
    }
    LayoutPassSettings settings;
    settings.inputName = s.DataFile.name();
    settings.outFileName = LayoutOutputName(s);
    settings.variable = s.RecForm == RecordForm::Variable;
    settings.recLen = s.RecLen;
    settings.recCount = s.RecCount;
    settings.format = layout::OutputFormatOf(s.CopybookOutput);
    settings.hexLogOn = s.HexLogOn == 1;
    return RunLayoutPass(*chosen, settings, s.DataFile, display).end;
}
