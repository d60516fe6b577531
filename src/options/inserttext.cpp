#include "options/inserttext.h"

#include "codetables/codetables.h"
#include "platform/charsets.h"

namespace {

// Room a record needs besides its data and the text: CR, LF and the zero byte.
constexpr std::size_t RecordEndRoom = 3;

std::string positionRange(std::int64_t from, std::int64_t to)
{
    return "Position: " + std::to_string(from) + " bis " + std::to_string(to);
}

} // namespace

std::string InsertPositionText(InsertMode mode, RecordEnd recEnd, std::int32_t recLen, int insPos)
{
    if (mode == InsertMode::Prefix)
        return positionRange(1, insPos);
    if (mode != InsertMode::Suffix)
        return {};
    // With CR LF the suffix takes the place of the line end, which follows it.
    if (recEnd == RecordEnd::Yes)
        return positionRange(std::int64_t{recLen} - 1, std::int64_t{recLen} + insPos - 2);
    return positionRange(recLen, std::int64_t{recLen} + insPos);
}

bool InsertTextFits(std::int32_t recLen, std::size_t textLength)
{
    return recLen >= 0 && static_cast<std::size_t>(recLen) + textLength + RecordEndRoom <= RecBufSize;
}

std::string InsertTextInFileSet(std::string_view ansiText, CharacterSet recType, const CodeTable* ansiToEbcdic)
{
    std::string text(ansiText);
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    if (recType == CharacterSet::Ascii)
        platform::ansiToOem(bytes, text.size());
    else if (recType == CharacterSet::Ebcdic && ansiToEbcdic)
        TranslateBytes(bytes, text.size(), *ansiToEbcdic, bytes);
    return text;
}
