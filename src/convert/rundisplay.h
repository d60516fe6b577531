#pragma once
// What a conversion pass shows and does in the run dialog. The dialog
// implements it; tests, the benchmark and the fuzz target implement it without
// a window. Drawing calls only change what the dialog will show: the pass calls
// refresh() when the screen should catch up (at most every refreshInterval()).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/passjob.h"


class RunDisplay {
public:
    virtual ~RunDisplay() = default;

    // The first line of ConMemo2: the name of the file being written
    // (file system bytes).
    virtual void setOutputName(const std::string& name) = 0;
    // The first line of ConMemo1 (CtrlText or "0").
    virtual void setCtrlText(const std::string& text) = 0;
    // The record counter drawn at (85, 75).
    virtual void drawCounter(const std::string& recNoText) = 0;
    // The counter's number (the records done), for a display that wants it
    // as a number rather than drawn.
    virtual void showCount(std::int64_t) {}
    virtual void setPenColor(PenColor color) = 0;
    // One progress step: the rectangle from (x, 110) to (x + 1, 170) with the pen.
    virtual void drawProgress(int x) = 0;
    // Brings the screen up to date with what was drawn.
    virtual void refresh() = 0;
    // How often the pass lets the screen catch up and looks at the Escape key.
    [[nodiscard]] virtual std::chrono::milliseconds refreshInterval() const
    {
        return std::chrono::milliseconds(20);
    }

    // The reminder timer Timer1 off.
    virtual void stopTimer() = 0;
    // Presses the stop button by program: the dialog closes.
    virtual void pressStop() = 0;
    // An output file took its name, complete.
    virtual void fileWritten(const std::string& /*name*/) {}
    // The reset after a run (it also closes the record viewer).
    virtual void resetAfterRun() = 0;

    // The hex log's text (Windows-1252 bytes): replaces line index; false when
    // the text has no such line.
    virtual bool replaceLogLine(std::size_t index, const std::string& line) = 0;
    virtual void appendLogLine(const std::string& line) = 0;
};
