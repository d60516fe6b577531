/*
 * Splits a report line at the start of its file name and decodes the two parts separately. A line
 * without a recognisable name goes through decodeText whole.
 */
#include "toolkit/reporttext.h"

#include <QStringDecoder>

#include "toolkit/texts.h"

namespace toolkit {

namespace {

bool isValidUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// A "/" that follows a colon and at least one blank.
bool followsLabel(std::string_view line, std::size_t slash)
{
    std::size_t i = slash;
    while (i > 0 && line[i - 1] == ' ')
        --i;
    // i < slash demands at least one blank and i > 0 guards the look at line[i - 1]; in "Name:
    // /home" slash is 6, i stops at 5 and line[4] is the colon.
    return i < slash && i > 0 && line[i - 1] == ':';
}

} // namespace

std::optional<std::size_t> ReportFileNameStart(std::string_view line)
{
    for (std::size_t slash = line.find('/'); slash != std::string_view::npos; slash = line.find('/', slash + 1)) {
        if (slash != 0 && !followsLabel(line, slash))
            continue;
        // A slash whose rest is not UTF-8 does not end the search; a later one may still qualify.
        if (isValidUtf8(line.substr(slash)))
            return slash;
    }
    return std::nullopt;
}

QString FromReportLine(std::string_view line, QString (*decodeText)(std::string_view))
{
    const std::optional<std::size_t> name = ReportFileNameStart(line);
    if (!name)
        return decodeText(line);
    return decodeText(line.substr(0, *name)) + fromFileName(line.substr(*name));
}

} // namespace toolkit
