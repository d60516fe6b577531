#pragma once
// The dialog service of the running program: real Qt dialogs.

#include "toolkit/dialogservice.h"

namespace toolkit {

class QtDialogService : public DialogService {
public:
    void messageBox(const std::string& text, const std::string& caption, platform::MsgIcon icon) override;
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType type,
                                      platform::MsgButtons buttons) override;
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultValue) override;
    void beep(int kind) override;
    bool escapeDown() override;
    std::string openFileDialog(const std::string& title, const std::string& filter,
                               const std::string& fileName) override;
    bool printDialog(QPrinter& printer) override;
    int showModal(QDialog& form) override;
};

} // namespace toolkit
