#include "convert/convertrun.h"

#include <cfenv>
#include <cmath>

#include "platform/text.h"
#include "state/appstate.h"

namespace {

// The size factor of the estimate, as the extended-precision value nearest to 1.15.
constexpr long double SizeFactor = 1.15L;

void stopBox(const std::string& text)
{
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox(text, "ERROR", platform::MsgIcon::Stop);
}

bool somethingToDo(const AppState& s)
{
    return s.RunNoOn != 0 || s.TransName != Translation::None || s.SplitCount != 0 || s.MakeFix != 0 || s.InsOn != 0 ||
           s.PartOn != 0 || s.AvOn != 0 || s.HexLogOn != 0;
}

} // namespace

std::int64_t EstimateOutSize(std::int32_t recCount, std::int32_t recLen)
{
    const long double estimate = static_cast<long double>(recCount) * SizeFactor * static_cast<long double>(recLen);
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(estimate);
    std::fesetround(mode);
    return static_cast<std::int64_t>(rounded);
}

bool ConversionMayStart()
{
    AppState& s = appState();
    if (s.DataOpen == 0 && s.DbfOpen == 0) {
        stopBox("Keine Datei geöffnet!");
        return false;
    }
    // A table is estimated from its own figures; RecCount and RecLen belong to
    // the last data file, which may be long gone or far larger.
    s.OutSize = s.DbfOpen == 1 ? EstimateOutSize(s.DbfTable.RecordCount, s.DbfTable.RecordLength)
                               : EstimateOutSize(s.RecCount, s.RecLen);
    if (s.OutSize > s.DiskFree) {
        stopBox("Nicht genügend Plattenplatz!!");
        return false;
    }
    if (s.DataOpen == 1 && !somethingToDo(s)) {
        stopBox("Nix zu tun!");
        return false;
    }
    return true;
}

void PrepareSplitFigures()
{
    AppState& s = appState();
    if (s.SplitCount == 0)
        return;
    if (s.SplitCount < 0 || s.RecCount < s.SplitCount) {
        ui().beep(platform::beep::CriticalStop);
        s.SplitFiles = 1;
        ui().messageDialog("SatzZahl < Split_Zahl!", platform::MsgDlgType::Error, platform::MsgButtons::Ok);
        return;
    }
    s.SplitFiles = (s.RecCount + s.SplitCount - 1) / s.SplitCount;
    s.SplitLastCount = s.RecCount - (s.SplitFiles - 1) * s.SplitCount;
}

void PrepareDataRun()
{
    AppState& s = appState();
    s.FilePos = 0;
    s.DataFile.seek(0);
    s.ReadLen = s.RecLen;
    s.SplitNo = 1;
    s.LastSplit = 0;
    s.RecSelected = 0;
    s.AvStep = 0;
    s.AvTaken = 0;
    s.OutSize = EstimateOutSize(s.RecCount, s.RecLen);
    if (s.RecForm == RecordForm::Fix && s.TransRead == 1) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageDialog("Übersetzen beim Lesen nur für var. Satzlg.!", platform::MsgDlgType::Information,
                           platform::MsgButtons::Ok);
        s.TransRead = 0;
    }
    PrepareSplitFigures();
}

void ResetRunOptions()
{
    AppState& s = appState();
    resetAfterRun(s);
    s.AvStep = 0;
}

std::string SplitFileName(const std::string& savedOutName, std::int32_t splitNo)
{
    std::string name = platform::Text<100>(savedOutName).str();
    const std::size_t length = name.size();
    if (length > 10)
        name.erase(1, 1);
    if (length > 4)
        name.resize(name.size() - 4);
    return name + std::to_string(splitNo) + ".dat";
}
