#pragma once
// The main window as the subsystems see it: they add log lines and set the
// status line through this, never through the window class itself.

#include <string>

class MainShell {
public:
    virtual ~MainShell() = default;

    // Adds a line (UTF-8) at the end of the main window's log.
    virtual void addLogLine(const std::string& line) = 0;
    // Replaces the status line (UTF-8).
    virtual void setStatusLine(const std::string& text) = 0;
    // Shows the log's lines in gray: they describe the open file's settings.
    virtual void grayLog() = 0;
};
