#include "structure/structurefile.h"

#include "platform/filekind.h"
#include "platform/filesys.h"
#include "state/appstate.h"

std::string StructureBackupName(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? fileName.substr(0, dot) : fileName) + ".SBA";
}

std::vector<std::string> ReadStructureFile()
{
    return platform::readLines(appState().InFileName.str());
}

void WriteStructureBackup(const std::vector<std::string>& lines)
{
    // Written beside the old copy and renamed over it: an older backup is replaced whole.
    platform::replaceFileWithLines(StructureBackupName(appState().InFileName.str()), lines);
}

bool SaveStructureFile(const std::vector<std::string>& lines)
{
    AppState& s = appState();
    const std::string kind = platform::KindOf(s.InFileName.view());
    if (kind != "STB" && kind != "STD") {
        ui().beep(platform::beep::Exclamation);
        ui().messageBox("File doesn\xC2\xB4t match with structure! Can\xC2\xB4t save!", "Error", platform::MsgIcon::Stop);
        return false;
    }
    s.StructFileName = s.InFileName;
    platform::replaceFileWithLines(s.StructFileName.str(), lines);
    ui().beep(platform::beep::Default);
    return true;
}
