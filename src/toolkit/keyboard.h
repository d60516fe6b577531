#pragma once
// Where the keyboard came from when a window of the program gets it: from
// outside the program (another program had it, or none of ours), from a modal
// box that just closed, or from another of the program's own windows. A
// window's activation handler runs only for some of these.

class QWindow;

namespace toolkit {

enum class KeyboardSource { Outside, ModalBox, OwnWindow };

// For window, which is getting the keyboard now (while its activation event
// is being handled): where the keyboard was before.
[[nodiscard]] KeyboardSource keyboardCameFrom(const QWindow* window);

// Starts following the keyboard (once; later calls do nothing). Forms call it
// when they are created, so it runs before any of them can become active.
void followKeyboard();

} // namespace toolkit
