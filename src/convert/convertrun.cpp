#include "convert/convertrun.h"

#include <cfenv>
#include <cmath>
#include <vector>

#include "dbase/dbasetable.h"
#include "platform/charsets.h"

#include "platform/text.h"
#include "state/appstate.h"

namespace {

// The size factor of the estimate, as the extended-precision value nearest to 1.15.
constexpr long double SizeFactor = 1.15L;

constexpr std::size_t SplitNameCharacters = 100;

// The characters of a UTF-8 text, each with its bytes.
std::vector<std::string> utf8Characters(const std::string& text)
{
    const std::vector<std::size_t> starts = platform::utf8CharacterStarts(text);
    std::vector<std::string> characters;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        characters.push_back(text.substr(starts[k], end - starts[k]));
    }
    return characters;
}

void stopBox(const std::string& text)
{
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox(text, "ERROR", platform::MsgIcon::Stop);
}

bool somethingToDo(const AppState& s)
{
    return s.RunNoOn != 0 || s.TransName != Translation::None || s.SplitCount != 0 || s.MakeFix != 0 || s.InsOn != 0 ||
           s.PartOn != 0 || s.AvOn != 0 || s.HexLogOn != 0 || !s.CopybookFile.empty();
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
    s.OutSize = s.DbfOpen == 1 && s.DbfTable ? EstimateOutSize(s.DbfTable->RecordCount, s.DbfTable->RecordLength)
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

SplitFigures PrepareSplitFigures(std::int64_t recCount, std::int64_t splitCount)
{
    SplitFigures figures;
    if (splitCount == 0)
        return figures;
    if (splitCount < 0 || recCount < splitCount) {
        figures.files = 1;
        figures.tooFewRecords = true;
        return figures;
    }
    // Whole-number ceiling without recCount + splitCount - 1, which could overflow.
    figures.files = recCount / splitCount + (recCount % splitCount != 0 ? 1 : 0);
    figures.lastCount = recCount - (figures.files - 1) * splitCount;
    return figures;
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
    if (s.SplitCount == 0)
        return;
    const SplitFigures figures = PrepareSplitFigures(s.RecCount, s.SplitCount);
    s.SplitFiles = static_cast<std::int32_t>(figures.files);
    if (figures.tooFewRecords) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageDialog("SatzZahl < Split_Zahl!", platform::MsgDlgType::Error, platform::MsgButtons::Ok);
        return;
    }
    s.SplitLastCount = static_cast<std::int32_t>(figures.lastCount);
}

void ResetRunOptions()
{
    AppState& s = appState();
    resetAfterRun(s);
    s.AvStep = 0;
}

std::string SplitFileName(const std::string& savedOutName, std::int64_t splitNo)
{
    std::vector<std::string> characters = utf8Characters(savedOutName);
    if (characters.size() > SplitNameCharacters)
        characters.resize(SplitNameCharacters);
    const std::size_t length = characters.size();
    if (length > 10)
        characters.erase(characters.begin() + 1);
    if (length > 4)
        characters.resize(characters.size() - 4);
    std::string name;
    for (const std::string& character : characters)
        name += character;
    return name + std::to_string(splitNo) + ".dat";
}
