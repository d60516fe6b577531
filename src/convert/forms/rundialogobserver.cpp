/*
 * Connects the data and dBase passes to the run dialog. RunDialogObserver keeps what the dialog
 * last showed, so that a progress call redraws just what changed, and it sends events to the log,
 * the display or a message box. The InWindow functions create such an observer, run a pass from
 * the shared state and let AnnounceEnd close the run. A failed read in a data pass takes another
 * way: it is held back in report() and thrown as an exception once the pass has returned.
 */
#include "convert/forms/rundialogobserver.h"

#include <algorithm>

#include "convert/passrules.h"
#include "convert/controlcodes.h"
#include "convert/convertrun.h"
#include "platform/errors.h"
#include "state/appstate.h"

bool RunDialogObserver::progress(const Progress& p)
{
    // The timer is stopped at the first progress call, not when the observer is made, so it runs
    // on while the pass is still asking its questions or making its checks.
    if (!m_timerStopped) {
        m_display.stopTimer();
        m_timerStopped = true;
    }
    if (p.fileNo != m_fileNo) {
        // A split run draws each file's bar in a pen of its own, from the start.
        if (p.files > 1)
            m_display.setPenColor(p.pen);
        m_fileNo = p.fileNo;
        m_barX = 5;
    }
    if (p.fileName != m_name) {
        m_name = p.fileName;
        m_display.setOutputName(m_name);
    }
    // A position behind the drawn one means the bar has begun again: with 45 drawn and a barX of
    // 9, drawing restarts from 5 and adds 7 and 9.
    if (p.barX < m_barX)
        m_barX = 5;
    // Stops short of barX instead of passing it: from 5, a barX of 10 draws 7 and 9, and the next
    // step waits for 11.
    for (; m_barX + 2 <= p.barX; m_barX += 2)
        m_display.drawProgress(m_barX + 2);
    // The flag makes the first call set the text even if it equals the stored one.
    if (!m_ctrlLineShown || p.ctrlLine != m_ctrlLine) {
        m_ctrlLine = p.ctrlLine;
        m_ctrlLineShown = true;
        m_display.setCtrlText(m_ctrlLine);
    }
    m_display.drawCounter(RecNoText(p.recordsDone));
    m_display.showCount(p.recordsDone);
    m_display.refresh();
    // Escape is looked at only when the call comes before a record; at other calls the answer is
    // to go on, and the key is not asked for.
    return !p.beforeRecord || !m_ui.escapeDown();
}

Answer RunDialogObserver::ask(Question question, const std::string& subject)
{
    const MessageText message = MessageOf(question, subject);
    if (message.beep)
        m_ui.beep(*message.beep);
    return m_ui.messageDialog(message.text, message.type, platform::MsgButtons::YesNo) == platform::MsgResult::Yes
               ? Answer::Yes
               : Answer::No;
}

void RunDialogObserver::report(const Event& event)
{
    switch (event.kind) {
    case EventKind::ControlByte:
        m_display.replaceLogLine(HexLogLineIndex(static_cast<unsigned>(event.code)), event.text);
        return;
    case EventKind::DateLine:
        m_display.appendLogLine(event.text);
        return;
    case EventKind::OutputWritten:
        m_display.fileWritten(event.path);
        return;
    case EventKind::ShortLastRecord:
        return;  // said with the end message
    case EventKind::ReadFailed:
        return;  // ends the command when the pass has returned
    default:
        break;
    }
    if (const auto message = MessageOf(event))
        ShowMessage(*message, m_ui);
    // A failed check before the loop ends the run as the reset after a run does.
    if (event.kind == EventKind::PartBeyondCount || event.kind == EventKind::PartBeyondTableCount ||
        event.kind == EventKind::CrossSectionBeyondCount)
        m_display.resetAfterRun();
}

void ShowMessage(const MessageText& message, platform::UserInterface& ui)
{
    if (message.beep)
        ui.beep(*message.beep);
    if (message.dialog)
        ui.messageDialog(message.text, message.type, platform::MsgButtons::Ok);
    else
        ui.messageBox(message.text, message.caption, message.icon);
}

// The order differs by pass. A dBase run beeps after stop is pressed, finished or not; a data run
// beeps before its closing box and again after stop, and not at all when unfinished. shortRecord
// matters only to the data pass.
void AnnounceEnd(PassEnd end, PassKind pass, RunDisplay& display, platform::UserInterface& ui,
                 std::size_t shortRecord)
{
    const bool finished = end == PassEnd::Finished;
    if (pass == PassKind::Dbase) {
        display.stopTimer();
        if (finished)
            ui.messageDialog(FinishedLine, platform::MsgDlgType::Information, platform::MsgButtons::Ok);
        display.pressStop();
        ui.beep(platform::beep::Exclamation);
        return;
    }
    if (!finished) {
        display.pressStop();
        return;
    }
    ui.beep(platform::beep::Exclamation);
    ui.messageDialog(FinishedText(shortRecord), platform::MsgDlgType::Information, platform::MsgButtons::Ok);
    display.pressStop();
    ui.beep(platform::beep::CriticalStop);
}

namespace {

// A record that could not be read ends the command, with the toolkit's message.
void rethrowReadFailure(const PassResult& result)
{
    // Takes the first such event. A system error number, when there is one, goes before the cause
    // text.
    const auto failed = std::find_if(result.events.begin(), result.events.end(),
                                     [](const Event& event) { return event.kind == EventKind::ReadFailed; });
    if (failed == result.events.end())
        return;
    if (failed->errnoValue != 0)
        throw platform::IoError(failed->path, failed->errnoValue);
    throw platform::IoError(failed->path, failed->cause);
}

// The messages of a command outside a pass.
class MessageObserver : public PassObserver {
public:
    bool progress(const Progress&) override { return true; }
    Answer ask(Question, const std::string&) override { return Answer::No; }
    void report(const Event& event) override
    {
        if (const auto message = MessageOf(event))
            ShowMessage(*message, ui());
    }
};

} // namespace

bool ConversionMayStartInWindow()
{
    MessageObserver observer;
    return ConversionMayStart(observer);
}

void PrepareDataRunInWindow(RunDisplay& display)
{
    RunDialogObserver observer(display, ui());
    PrepareDataRun(observer);
}

PassEnd RunDataPassInWindow(RunDisplay& display, const std::vector<std::string>* widthLines)
{
    RunDialogObserver observer(display, ui());
    const PassResult result = RunDataPassFromState(observer, widthLines);
    // Comes before AnnounceEnd, so after a failed read neither the closing box nor the press of
    // stop happens here; the exception goes to the caller.
    rethrowReadFailure(result);
    AnnounceEnd(result.end, PassKind::Data, display, ui(), result.shortRecord);
    return result.end;
}

PassEnd RunDbasePassInWindow(dbase::Table& table, RunDisplay& display, const DbasePassExtras& extras)
{
    RunDialogObserver observer(display, ui());
    // No rethrow is needed: a table record that cannot be read arrives as TableReadFailed, which
    // report() does not hold back.
    const PassResult result = RunDbasePassFromState(table, observer, extras);
    AnnounceEnd(result.end, PassKind::Dbase, display, ui());
    return result.end;
}
