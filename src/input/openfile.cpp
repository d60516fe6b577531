#include "input/openfile.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/charsets.h"
#include "platform/filekind.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

// The dot and a three-letter extension.
constexpr std::size_t ExtensionCharacters = 4;
constexpr std::size_t LongTitle = 11;

// Where the extension of a title starts: its last dot, when that dot is one
// of the last four characters and not the first of the title.
std::optional<std::size_t> extensionStart(std::string_view title, const std::vector<std::size_t>& starts)
{
    const std::size_t dot = title.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || starts.size() < ExtensionCharacters)
        return std::nullopt;
    if (dot < starts[starts.size() - ExtensionCharacters])
        return std::nullopt;
    return dot;
}

// Whether anything (a file, a directory, a link) carries this name.
bool nameExists(const std::string& name)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

// The open dialog leaves the chosen file's directory current; the working
// directory is taken from there.
void enterDirectoryOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string::npos)
        platform::setCurrentDir(slash == 0 ? "/" : fileName.substr(0, slash));
}

void logChoice(const std::string& kind)
{
    const AppState& s = appState();
    shell().setStatusLine(s.InFileName.str());
    shell().addLogLine("Öffne_" + kind + "_Datei");
    shell().addLogLine(s.InFileName.str());
    if (s.RecForm == RecordForm::Variable)
        shell().addLogLine("Suche längsten Satz!");
    shell().grayLog();
}

} // namespace

std::string OutputBaseName(std::string_view fileTitle)
{
    std::string base(fileTitle);
    const std::size_t length = platform::utf8CharacterStarts(base).size();
    if (length > LongTitle) {
        const auto starts = platform::utf8CharacterStarts(base);
        base.erase(starts[1], starts[2] - starts[1]);
    }
    if (length > ExtensionCharacters) {
        if (const auto dot = extensionStart(base, platform::utf8CharacterStarts(base)))
            base.erase(*dot);
    }
    return base;
}

std::string ConvertedFileName(std::string_view baseName)
{
    return std::string(baseName) + "c" + ".dat";
}

void DeriveOutputNames()
{
    AppState& s = appState();
    s.BaseName = OutputBaseName(s.FileTitle.view());
    s.OutFileName = ConvertedFileName(s.BaseName.view());
    s.StructFileName = s.BaseName.str() + ".std";
    s.SampleFileName = s.BaseName.str() + ".exp";
}

std::optional<std::string> TakeChosenFile(std::string chosenName)
{
    AppState& s = appState();
    if (!chosenName.empty() && chosenName.find('.') == std::string::npos && !nameExists(chosenName))
        chosenName += ".DAT";
    // The state keeps 100 characters of a name; a longer one would be cut and
    // then name another file, so it is refused as a whole.
    if (chosenName.size() > decltype(s.InFileName)::capacity) {
        ui().messageBox("Der Dateiname ist länger als 100 Zeichen!", "ERROR", platform::MsgIcon::Stop);
        chosenName.clear();
    }
    std::optional<std::string> kind;
    if (!chosenName.empty()) {
        enterDirectoryOf(chosenName);
        shell().setStatusLine({});
        s.InFileName = chosenName;
        s.FileTitle = platform::fileNamePart(s.InFileName.str());
        ui().beep(platform::beep::Default);
        logChoice(platform::KindOf(s.FileTitle.view()));
        if (!s.InFileName.empty())
            kind = platform::KindOf(s.FileTitle.view());
    }
    s.DiskFree = platform::diskFree();
    return kind;
}
