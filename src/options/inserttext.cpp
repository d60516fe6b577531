#include "options/inserttext.h"

#include <algorithm>

#include "state/appstate.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "platform/charsets.h"

namespace {

// Room a record needs besides its data and the text: CR, LF and the zero byte.
constexpr std::size_t RecordEndRoom = 3;

std::string positionRange(std::int64_t from, std::int64_t to)
{
    return "Position: " + std::to_string(from) + " bis " + std::to_string(to);
}

void storeInsText(AppState& s, std::string_view text)
{
    s.InsText.fill(0);
    const std::size_t count = std::min(text.size(), s.InsText.size() - 1);
    std::copy_n(text.begin(), count, s.InsText.begin());
    s.InsPos = static_cast<std::int16_t>(count);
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

bool AskInsText()
{
    AppState& s = appState();
    s.InsInput = platform::utf8ToAnsi(ui().inputBox("InputBox", "Welchen String wollen Sie einfügen? :", ""));
    if (!InsertTextFits(s.RecLen, s.InsInput.size())) {
        storeInsText(s, {});
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Einfügetext zu lang! Satzlänge " + std::to_string(s.RecLen) + " + Text " +
                            std::to_string(s.InsInput.size()) + " + 3 > " + std::to_string(RecBufSize) +
                            " Bytes.",
                        "ERROR", platform::MsgIcon::Stop);
        return false;
    }
    storeInsText(s, s.InsInput.view());

    const std::string position = InsertPositionText(s.InsMode, s.RecEnd, s.RecLen, s.InsPos);
    if (!position.empty()) {
        ui().beep(platform::beep::Exclamation);
        ui().messageDialog(position, platform::MsgDlgType::Information, platform::MsgButtons::Ok);
    }

    if (s.RecType == CharacterSet::Ascii)
        platform::ansiToOem(reinterpret_cast<unsigned char*>(s.InsText.data()), static_cast<std::size_t>(s.InsPos));
    if (s.RecType == CharacterSet::Ebcdic)
        TranslateInsertText();
    return true;
}
