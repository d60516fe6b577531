#pragma once
// Whether a window shows the whole caption of each of its buttons, check
// boxes and radio buttons in the faces this machine has.

#include <string>
#include <vector>

class QWidget;

// The object names of the controls of window whose caption (text and picture)
// is wider than the room the control gives it.
[[nodiscard]] std::vector<std::string> cutCaptions(QWidget& window);
