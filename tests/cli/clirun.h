#pragma once
// Running the real zandor-convert on files in a directory, and the window's
// pass in this process on the same file and settings, for comparing bytes.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "state/shell.h"

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The executable under test: ZANDOR_CONVERT_UNDER_TEST when set (the same
// program built with a sanitizer), else the one built beside the tests.
[[nodiscard]] const char* ConvertProgram();

// Runs the executable in dir with the arguments and the bytes on standard input.
[[nodiscard]] CliResult RunCli(const std::string& dir, const std::vector<std::string>& arguments,
                               const std::string& input = {});

// The files of a directory with their bytes, without hidden ones (the
// runner's own, the converter's temporary files).
[[nodiscard]] std::map<std::string, std::string> FilesIn(const std::string& dir);

// What a run in dir said on standard error, its directory written as DIR.
[[nodiscard]] std::string SaidIn(const CliResult& result, const std::string& dir);

// The person at the window, answering as a test says: input boxes by their
// prompt, every question with Yes. What was shown is kept.
class AnsweringScreen : public platform::UserInterface, public MainShell {
public:
    std::map<std::string, std::string> answers;
    std::vector<std::string> shown;

    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override { shown.push_back(text); }
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType,
                                      platform::MsgButtons buttons) override
    {
        shown.push_back(text);
        return buttons == platform::MsgButtons::YesNo ? platform::MsgResult::Yes : platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string& prompt, const std::string& defaultValue) override
    {
        const auto found = answers.find(prompt);
        return found == answers.end() ? defaultValue : found->second;
    }
    void beep(int) override {}
    bool escapeDown() override { return false; }
    void addLogLine(const std::string&) override {}
    void setStatusLine(const std::string&) override {}
    void grayLog() override {}
};

// The window's way through one data file in dir: the file type set by
// fileType, the open command's scan, the options set by options (as their
// dialog sets them, with screen answering), then the run dialog's preparation
// and the pass. Returns the log lines of the run display.
std::vector<std::string> RunWindowPass(const std::string& dir, const std::string& name,
                                       const std::function<void(AnsweringScreen&)>& fileType,
                                       const std::function<void(AnsweringScreen&)>& options);
