#pragma once
// The dialog service of the running program: real Qt dialogs.

#include <QPointer>

#include "toolkit/dialogservice.h"

class QWidget;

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

private:
    // The window that has the keyboard or is about to get it back.
    [[nodiscard]] QWidget* keyboardWindow() const;
    // Runs a modal dialog over the window with the keyboard and gives the
    // keyboard back to that window afterwards.
    int execModal(QDialog& dialog);

    // The window the last dialog gave the keyboard back to. The window system
    // reports activation later, so until it does no window is active.
    QPointer<QWidget> m_handedBack;
};

} // namespace toolkit
