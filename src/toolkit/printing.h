#pragma once
// Printing a text window: a print dialog, then one printed line per text line
// in the window's font, a new page when the page is full, no wrapping, no header.

#include <QFont>
#include <QStringList>

namespace toolkit {

// Shows the print dialog; when confirmed prints lines in font. A printer failure
// throws platform::IoError (the dispatch boundary reports it).
void PrintTextLines(const QFont& font, const QStringList& lines);

} // namespace toolkit
