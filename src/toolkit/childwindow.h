#pragma once
// Document windows inside the main window's frame, for every subsystem that opens one.

class QWidget;

namespace toolkit {
class ChildForm;
}

// Opens child in the frame that holds the window from, in a sub-window of its
// own; outside a frame child becomes a window of its own. Either way it is
// freed when closed.
void OpenChildWindow(QWidget* from, toolkit::ChildForm* child);

// Closes a document window the way the frame's close button does: its
// sub-window closes, which closes the window itself first.
void CloseChildWindow(QWidget* child);
