/*
 * Decodes the bytes first and then swaps control characters in place: a line feed, 0x0A, becomes
 * U+240A.
 */
#include "toolkit/recordtext.h"

#include "toolkit/texts.h"

namespace {

constexpr char16_t ControlPictures = 0x2400;
constexpr char16_t FirstPrintable = 0x20;

} // namespace

QString RecordText(std::string_view ansi)
{
    QString text = toolkit::fromAnsi(ansi);
    for (QChar& c : text)
        if (c.unicode() < FirstPrintable)
            c = QChar(static_cast<char16_t>(ControlPictures + c.unicode()));
    return text;
}
