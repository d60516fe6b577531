/*
 * Converts between byte strings and QString. The Windows-1252 conversions go through UTF-8 in both
 * directions, while file names take Qt's own file name decoding.
 */
#include "toolkit/texts.h"

#include <QFile>

#include "platform/charsets.h"

namespace toolkit {

QString fromAnsi(std::string_view ansi)
{
    return fromUtf8(platform::ansiToUtf8(ansi));
}

std::string toAnsi(const QString& text)
{
    return platform::utf8ToAnsi(text.toStdString());
}

QString fromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString fromFileName(std::string_view name)
{
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace toolkit
