/*
 * Holds the program's single state and the two ways of putting it back, fully or after a run. ui()
 * and shell() return the calling thread's own screen and shell if it has named them, otherwise
 * those of the state.
 */
#include "state/appstate.h"

#include <algorithm>

AppState& appState()
{
    static AppState state;
    return state;
}

namespace {

// Null on every new thread, so a thread uses the state's screen until it calls
// UseScreenOnThisThread.
thread_local platform::UserInterface* threadScreen = nullptr;
thread_local MainShell* threadShell = nullptr;

} // namespace

platform::UserInterface& ui()
{
    return threadScreen ? *threadScreen : *appState().UI;
}

MainShell& shell()
{
    return threadShell ? *threadShell : *appState().Shell;
}

void UseScreenOnThisThread(platform::UserInterface* screen, MainShell* mainShell)
{
    threadScreen = screen;
    threadShell = mainShell;
}

std::size_t bufferedRecordLength(const AppState& state)
{
    // A RecLen of 3000 gives 2010, a negative one 0.
    return static_cast<std::size_t>(std::clamp<std::int32_t>(state.RecLen, 0, RecBufSize));
}

void resetToStartValues(AppState& state)
{
    // Saved first because the assignment below overwrites every field; the files are closed before
    // their objects are replaced.
    platform::UserInterface* screen = state.UI;
    MainShell* mainShell = state.Shell;
    state.DataFile.close();
    state.TableFile.close();
    state = AppState{};
    state.UI = screen;
    state.Shell = mainShell;
}

void resetAfterRun(AppState& state)
{
    if (state.DataOpen == 1 || state.DataFile.isOpen()) {
        state.DataFile.close();
        state.DataOpen = 0;
    }
    state.FieldDelim = " ";
    state.TextDelim = " ";
    state.FieldDelimOn = 0;
    state.TransName = Translation::None;
    state.PartOn = 0;
    state.PartStart = 0;
    state.PartStop = 0;
    state.AvOn = 0;
    state.AvCount = 0;
    state.SplitCount = 0;
    state.RunNoOn = 0;
    state.MakeFix = 0;
    state.InsOn = 0;
    state.InsMode = InsertMode::None;
    state.InsText.fill(0);
    state.InsPos = 0;
    state.KeepDeleted = 1;
    state.ErrLogOn = 0;
    state.HexLogOn = 0;
    state.StructOpen = 0;
    state.LogOpen = 0;
}
