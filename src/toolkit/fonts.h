#pragma once
// The window fonts are given as a face and a height in pixels, nearly all bold.

#include <QFont>

namespace toolkit {

[[nodiscard]] QFont boldPixelFont(const char* family, int pixels, QFont::StyleHint hint = QFont::AnyStyle);

} // namespace toolkit
