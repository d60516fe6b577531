#pragma once
// A dialog service for tests: the test lists the dialogs it expects, in order,
// with their exact texts and the answers to give. An unexpected dialog or one
// that never came fails the test, naming its text. Beeps are recorded.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/dialogservice.h"

class QDialog;

class ScriptedDialogs : public toolkit::DialogService {
public:
    // Installs itself as appState().UI and the toolkit's dialog service; the destructor puts the previous one back
    // and fails the test for every expected dialog that never came.
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // An empty expected text accepts any text (lastText then holds it).
    ScriptedDialogs& expectMessageBox(const std::string& text, const std::string& caption);
    ScriptedDialogs& expectMessageDialog(const std::string& text, platform::MsgDlgType type,
                                         platform::MsgResult answer = platform::MsgResult::Ok);
    // meanwhile runs while the box is open, before the answer is given (for
    // example to change a file the program has open).
    ScriptedDialogs& expectInputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& answer, std::function<void()> meanwhile = {});
    // The open dialog with its title; answers with fileName (empty: cancelled).
    ScriptedDialogs& expectOpenFile(const std::string& title, const std::string& fileName);
    // The print dialog; a non-empty pdfPath confirms it and prints into that PDF file.
    ScriptedDialogs& expectPrint(const std::string& pdfPath);
    // The print dialog, set to print into pdfPath, then cancelled: nothing may
    // appear there.
    ScriptedDialogs& expectPrintCancelled(const std::string& pdfPath);
    // A modal form by object name; run gets the form (already activated) and may
    // click in it; the form's result is returned.
    ScriptedDialogs& expectModal(const std::string& objectName,
                                 std::function<void(QDialog&)> run = {});

    // Fails the test for each expected dialog still waiting, and forgets them.
    void verify();
    [[nodiscard]] bool allShown() const { return m_expected.empty(); }

    std::vector<int> beeps;
    bool escape = false;
    // The last message text shown, for tests that only look at what was said.
    std::string lastText;

    void messageBox(const std::string& text, const std::string& caption,
                    platform::MsgIcon icon) override;
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType type,
                                      platform::MsgButtons buttons) override;
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultValue) override;
    void beep(int kind) override { beeps.push_back(kind); }
    bool escapeDown() override { return escape; }
    std::string openFileDialog(const std::string& title, const std::string& filter,
                               const std::string& fileName) override;
    bool printDialog(QPrinter& printer) override;
    int showModal(QDialog& form) override;

private:
    enum class Kind { MessageBox, MessageDialog, InputBox, OpenFile, Print, Modal };
    struct Expected {
        Kind kind = Kind::MessageBox;
        std::string text;     // message text, prompt, title, object name
        std::string caption;  // caption of a message box or an input box
        platform::MsgDlgType type = platform::MsgDlgType::Information;
        platform::MsgResult answer = platform::MsgResult::Ok;
        std::string reply;    // input box answer, chosen file, PDF path
        std::function<void(QDialog&)> run;
        std::function<void()> meanwhile;
    };
    // Takes the next expected dialog when it is of this kind; fails the test otherwise.
    bool take(Kind kind, const std::string& shown, Expected& out);

    std::deque<Expected> m_expected;
    platform::UserInterface* m_previous = nullptr;
    toolkit::DialogService* m_previousService = nullptr;
};
