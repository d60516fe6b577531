#include "toolkit/fonts.h"

namespace toolkit {

QFont boldPixelFont(const char* family, int pixels, QFont::StyleHint hint)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

} // namespace toolkit
