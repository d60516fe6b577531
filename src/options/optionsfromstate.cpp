/*
 * Prompts for the text to insert and keeps it in the shared AppState: the ANSI input in InsInput,
 * the field-sized form in InsText and its length in InsPos. The length check comes first, the
 * position message is then built from the stored InsPos, and the conversion to the file's
 * character set follows last.
 */
#include "options/optionsfromstate.h"

#include "codetables/codetablesfromstate.h"
#include "options/inserttext.h"
#include "platform/charsets.h"
#include "state/appstate.h"

namespace {

void storeInsText(AppState& s, std::string_view text)
{
    s.InsText = InsertTextField<std::tuple_size_v<decltype(s.InsText)>>(text);
    // Capped at the field's last index, so a text as long as InsText or longer still gives a
    // position inside it.
    s.InsPos = static_cast<std::int16_t>(std::min(text.size(), s.InsText.size() - 1));
}

} // namespace

bool AskInsText()
{
    AppState& s = appState();
    s.InsInput = platform::utf8ToAnsi(ui().inputBox("InputBox", "Welchen String wollen Sie einfügen? :", ""));
    if (!InsertTextFits(s.RecLen, s.InsInput.size())) {
        // Storing an empty text also sets InsPos to 0.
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

    // The EBCDIC table is loaded only now, and a missing one is said.
    if (s.RecType == CharacterSet::Ascii)
        storeInsText(s, InsertTextInFileSet(s.InsInput.view(), s.RecType, nullptr));
    if (s.RecType == CharacterSet::Ebcdic)
        TranslateInsertText();
    return true;
}
