#pragma once
// A run display without a window: it keeps what a pass showed and did.

#include <chrono>
#include <string>
#include <vector>

#include "convert/conversionsettings.h"
#include "convert/datapass.h"
#include "convert/forms/rundialogobserver.h"
#include "convert/rundisplay.h"
#include "state/appstate.h"

class RecordingDisplay : public RunDisplay {
public:
    std::string outputName;
    std::vector<std::string> outputNames;  // every name shown, in order
    std::string ctrlText;
    std::string counter;
    std::vector<PenColor> pens;
    std::vector<int> progress;
    int refreshes = 0;
    int timerStops = 0;
    int stops = 0;
    int resets = 0;
    std::vector<std::string> log = std::vector<std::string>(3 + 32);

    void setOutputName(const std::string& name) override
    {
        outputName = name;
        outputNames.push_back(name);
    }
    void setCtrlText(const std::string& text) override { ctrlText = text; }
    void drawCounter(const std::string& recNoText) override { counter = recNoText; }
    void setPenColor(PenColor color) override { pens.push_back(color); }
    void drawProgress(int x) override { progress.push_back(x); }
    void refresh() override { ++refreshes; }
    // 0: the pass looks at Escape and the counter before every record.
    std::chrono::milliseconds interval{0};
    [[nodiscard]] std::chrono::milliseconds refreshInterval() const override { return interval; }
    void stopTimer() override { ++timerStops; }
    void pressStop() override { ++stops; }
    void resetAfterRun() override { ++resets; }
    std::vector<std::string> written;  // the files that took their names, in order
    void fileWritten(const std::string& name) override { written.push_back(name); }
    bool replaceLogLine(std::size_t index, const std::string& line) override
    {
        if (index >= log.size())
            return false;
        log[index] = line;
        return true;
    }
    void appendLogLine(const std::string& line) override { log.push_back(line); }
};

// The data pass over input as the run dialog runs it, with its end steps,
// shown on display.
inline PassResult RunOnDisplay(const ConversionSettings& settings, platform::ByteFile& input, RunDisplay& display,
                               RecordReader* records = nullptr)
{
    RunDialogObserver observer(display, ui());
    RecordSource source = records ? RecordSource(input, *records) : RecordSource(input);
    OutputTarget target = OutputTargetOf(settings);
    PassResult result = RunDataPass(settings, source, target, observer);
    AnnounceEnd(result.end, PassKind::Data, display, ui(), result.shortRecord);
    return result;
}
