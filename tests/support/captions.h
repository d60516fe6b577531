#pragma once
// Whether a window shows its whole texts in the faces this machine has: the
// captions of its buttons, check boxes and radio buttons, its labels, the
// titles of its group boxes, and its own title in a title bar.

#include <string>
#include <vector>

class QWidget;

// The object names of the controls of window whose caption (text and picture)
// is wider than the room the control gives it.
[[nodiscard]] std::vector<std::string> cutCaptions(QWidget& window);

// Each text of window (captions as above, labels, group box titles, the
// window's title) wider or taller than its room, as "name: text".
[[nodiscard]] std::vector<std::string> cutTexts(QWidget& window);

// The room a title bar of window's width gives its title, beside the buttons
// a window manager puts there (system menu, minimise, maximise, close).
[[nodiscard]] int titleRoom(const QWidget& window);
// The width of window's title in the face title bars use.
[[nodiscard]] int titleWidth(const QWidget& window);
