#include "toolkit/fonts.h"

#include <QFontInfo>

namespace toolkit {

QFont::StyleHint styleHintOf(const QString& family)
{
    if (family.startsWith("Courier", Qt::CaseInsensitive))
        return QFont::TypeWriter;
    if (family.startsWith("Arial", Qt::CaseInsensitive) || family.compare("MS Sans Serif", Qt::CaseInsensitive) == 0)
        return QFont::SansSerif;
    if (family.compare("MS Serif", Qt::CaseInsensitive) == 0)
        return QFont::Serif;
    return QFont::AnyStyle;
}

namespace {

// The original desktop's own faces, which Linux machines lack, are drawn in
// the face of like metrics they stood beside; fontconfig's generic sans or
// serif face is wider, and captions sized for them would be cut off.
QString standInFor(const QString& family)
{
    if (family.compare("MS Sans Serif", Qt::CaseInsensitive) == 0)
        return "Arial";
    if (family.compare("MS Serif", Qt::CaseInsensitive) == 0)
        return "Times New Roman";
    return {};
}

} // namespace

QFont boldPixelFont(const char* family, int pixels, QFont::StyleHint hint)
{
    QFont font(family);
    font.setStyleHint(hint == QFont::AnyStyle ? styleHintOf(font.family()) : hint);
    font.setPixelSize(pixels);
    font.setBold(true);
    // A face the machine lacks falls to its generic one, which for "Courier" may
    // be a "mono" face that is not of fixed pitch: then Courier New, which
    // fontconfig maps to a face of Courier's metrics.
    if (font.styleHint() == QFont::TypeWriter && !QFontInfo(font).fixedPitch())
        font.setFamily("Courier New");
    if (const QString standIn = standInFor(font.family());
        !standIn.isEmpty() && QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) != 0)
        font.setFamily(standIn);
    return font;
}

QFont fixedPointFont(int points)
{
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(points);
    return font;
}

} // namespace toolkit
