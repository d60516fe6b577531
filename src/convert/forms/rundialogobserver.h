#pragma once
// The run dialog's side of a pass: questions and messages become the dialogs,
// beeps and captions the windows have always shown, progress becomes the
// counter, the progress bar and the control-byte line, the hex log's lines go
// into the log window, and Escape asks to stop.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convertfromstate.h"
#include "convert/passjob.h"
#include "convert/rundisplay.h"
#include "convert/selection.h"
#include "platform/ui.h"

class RunDialogObserver : public PassObserver {
public:
    RunDialogObserver(RunDisplay& display, platform::UserInterface& ui) : m_display(display), m_ui(ui) {}

    bool progress(const Progress& progress) override;
    Answer ask(Question question, const std::string& subject) override;
    void report(const Event& event) override;
    [[nodiscard]] std::chrono::milliseconds progressInterval() const override { return m_display.refreshInterval(); }

private:
    void show(const MessageText& message);

    RunDisplay& m_display;
    platform::UserInterface& m_ui;
    bool m_timerStopped = false;
    std::string m_name;
    std::string m_ctrlLine;
    bool m_ctrlLineShown = false;
    std::int64_t m_fileNo = 0;
    std::int32_t m_barX = 5;
};

// Shows a message as the windows do: its beep, then its box or dialog.
void ShowMessage(const MessageText& message, platform::UserInterface& ui);

// The end of a pass in the run dialog: "DATDATEI FERTIG!" only when it
// finished, then the stop button is pressed by program, with each pass's own
// beeps (the dBase pass also switches the reminder timer off and beeps
// however it ended). shortRecord: the bytes of a last record the end of the
// file cut short.
void AnnounceEnd(PassEnd end, PassKind pass, RunDisplay& display, platform::UserInterface& ui,
                 std::size_t shortRecord = 0);

// The run dialog's passes over the open data file and the open table, with
// their end steps. An input that could not be read ends the command as an
// input/output error does.
PassEnd RunDataPassInWindow(RunDisplay& display, const std::vector<std::string>* widthLines);
PassEnd RunDbasePassInWindow(dbase::Table& table, RunDisplay& display, const DbasePassExtras& extras = {});

// The Convert command's checks before the run dialog opens, their refusals
// as the windows show them.
[[nodiscard]] bool ConversionMayStartInWindow();
// What the run dialog prepares for a data file each time it becomes active.
void PrepareDataRunInWindow(RunDisplay& display);
