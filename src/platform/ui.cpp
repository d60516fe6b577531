/*
 * Turns a message type into its German caption, a string literal that callers must not free.
 */
#include "platform/ui.h"

namespace platform {

const char* dialogCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return "Warnung";
    case MsgDlgType::Error: return "Fehler";
    case MsgDlgType::Information: return "Information";
    case MsgDlgType::Confirmation: return "Bestätigen";
    }
    // Any value without a case ends here, so the result is never null.
    return "";
}

} // namespace platform
