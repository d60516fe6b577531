#pragma once
// A row of buttons that share a fixed width, as the button bars of the main
// window and the record viewer: each gets room in proportion to what its
// caption and picture need, so that no caption is cut while the row has room.

#include <initializer_list>

class QAbstractButton;
class QBoxLayout;

namespace toolkit {

// The width button needs to show its whole caption and picture.
[[nodiscard]] int captionWidth(const QAbstractButton& button);

// Adds buttons to row, each stretched in proportion to its captionWidth.
void addButtonRow(QBoxLayout& row, std::initializer_list<QAbstractButton*> buttons);

} // namespace toolkit
