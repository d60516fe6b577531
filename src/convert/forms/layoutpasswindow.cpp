/*
 * Runs the layout pass from the run dialog. The settings are gathered from the shared application
 * state, the chosen copybook is loaded first, and the pass then works through a DisplayObserver
 * that turns its progress, questions and events into drawing and boxes. When the pass returns,
 * announce() shows the closing box if it finished and presses stop in either case.
 */
#include "convert/forms/layoutpasswindow.h"

#include <exception>

#include "convert/selection.h"
#include "layout/layoutchoice.h"
#include "platform/ui.h"
#include "state/appstate.h"

namespace {

// The run dialog as the layout pass's observer: the counter, the bar and
// Escape on its display, the questions and messages in the program's boxes.
class DisplayObserver : public PassObserver {
public:
    explicit DisplayObserver(RunDisplay& display) : m_display(display) {}

    bool progress(const Progress& p) override
    {
        m_display.drawCounter(RecNoText(p.recordsDone));
        m_display.showCount(p.recordsDone);
        // Draws the steps still missing since the last call, two units at a time. From 5, a barX
        // of 10 draws 7, 9 and 11; a following barX of 11 then draws nothing.
        for (; m_barX < p.barX; m_barX += 2)
            m_display.drawProgress(m_barX + 2);
        m_display.refresh();
        // False asks the pass to stop.
        return !ui().escapeDown();
    }
    Answer ask(Question question, const std::string& subject) override
    {
        const MessageText m = MessageOf(question, subject);
        if (m.beep)
            ui().beep(*m.beep);
        const auto answer = ui().messageDialog(m.text, m.type, platform::MsgButtons::YesNo);
        return answer == platform::MsgResult::Yes ? Answer::Yes : Answer::No;
    }
    void report(const Event& event) override
    {
        if (event.kind == EventKind::OutputWritten)
            m_display.fileWritten(event.path);
        // The short last record is said in the closing box.
        if (event.kind == EventKind::ShortLastRecord)
            return;
        if (const auto m = MessageOf(event))
            show(*m);
    }

private:
    static void show(const MessageText& m)
    {
        if (m.beep)
            ui().beep(*m.beep);
        if (m.dialog)
            ui().messageDialog(m.text, m.type, platform::MsgButtons::Ok);
        else
            ui().messageBox(m.text, m.caption, m.icon);
    }

    RunDisplay& m_display;
    std::int32_t m_barX = 5;
};

// The end of a run in the dialog: the closing box after a finished run, then
// the stop button pressed by program.
void announce(const LayoutPassResult& result, RunDisplay& display)
{
    // A run that did not finish gets no closing box.
    if (result.pass.end != PassEnd::Finished) {
        display.pressStop();
        return;
    }
    ui().beep(platform::beep::Exclamation);
    ui().messageDialog(LayoutFinishedText(result.pass.shortRecord, result.invalidLines),
                       platform::MsgDlgType::Information, platform::MsgButtons::Ok);
    display.pressStop();
    ui().beep(platform::beep::CriticalStop);
}

} // namespace

PassEnd RunLayoutPass(RunDisplay& display)
{
    AppState& s = appState();
    LayoutPassSettings settings;
    // A copybook that cannot be loaded ends the run before a source or target is set up; stop is
    // pressed here because announce() is not reached.
    try {
        settings.layout = layout::LoadChosenLayout(s);
    } catch (const std::exception& error) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox(error.what(), "ERROR", platform::MsgIcon::Stop);
        display.pressStop();
        return PassEnd::Failed;
    }
    settings.inputName = s.DataFile.name();
    settings.variable = s.RecForm == RecordForm::Variable;
    settings.recLen = s.RecLen;
    settings.recCount = s.RecCount;
    settings.format = layout::OutputFormatOf(s.CopybookOutput);
    settings.progressInterval = display.refreshInterval();
    RecordSource source(s.DataFile);
    const OutputTarget target = OutputTarget::File(LayoutOutputName(s));
    DisplayObserver observer(display);
    display.setOutputName(target.name);
    display.setCtrlText("0");
    display.stopTimer();
    // This is the overload taking settings, source, target and observer, not a call of this
    // function itself. The observer refers to display, which must stay alive until the pass
    // returns.
    const LayoutPassResult result = RunLayoutPass(settings, source, target, observer);
    announce(result, display);
    return result.pass.end;
}
