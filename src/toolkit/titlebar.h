#pragma once
// Room for a window's title in a window manager's title bar. The forms were
// sized for titles of the original desktop's system font and small buttons;
// a title bar here is about twice as tall as its bold face, and its buttons
// (window menu, minimise, maximise, close) are as wide as it is tall.

class QWidget;
class QString;

namespace toolkit {

// The width a window needs for its title bar to show title whole.
[[nodiscard]] int titleBarWidth(const QString& title);

// Widens form, when it is narrower than its title bar needs: a form of fixed
// width gets that width, one whose layout fixes its size a strut of it.
void keepTitleWhole(QWidget& form);

} // namespace toolkit
