#pragma once
// The small interface through which plain procedures reach the person at the
// screen. The toolkit implements it with real dialogs; tests with a script.

#include <string>

namespace platform {

enum class MsgIcon { None, Stop, Exclamation, Information, Question };
enum class MsgDlgType { Warning, Error, Information, Confirmation };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No, Cancel };

// Beep kinds of the system message beep.
namespace beep {
constexpr int Default = 0;
constexpr int Default1 = 1;
constexpr int Default4 = 4;
constexpr int CriticalStop = 0x10;
constexpr int Question = 0x20;
constexpr int Exclamation = 0x30;
constexpr int Asterisk = 0x40;
} // namespace beep

// All texts are UTF-8.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // A message box with a caption of its own, an icon and the single button OK.
    virtual void messageBox(const std::string& text, const std::string& caption, MsgIcon icon) = 0;
    // A message dialog whose caption comes from its type
    // ("Warnung", "Fehler", "Information", "Bestätigen").
    virtual MsgResult messageDialog(const std::string& text, MsgDlgType type, MsgButtons buttons) = 0;
    // An input box; returns the default when cancelled.
    virtual std::string inputBox(const std::string& caption, const std::string& prompt,
                                 const std::string& defaultValue) = 0;
    virtual void beep(int kind) = 0;
    // Whether the Escape key is held down at this moment.
    virtual bool escapeDown() = 0;
};

// The caption a message dialog of this type carries.
[[nodiscard]] const char* dialogCaption(MsgDlgType type);

} // namespace platform
