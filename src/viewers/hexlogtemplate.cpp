#include "viewers/hexlogtemplate.h"

#include <filesystem>
#include <system_error>

#include "state/appstate.h"

void InstallHexLogTemplate()
{
    const AppState& s = appState();
    const std::filesystem::path source = std::filesystem::path(s.StartDir) / HexLogTemplateName;
    const std::filesystem::path target = std::filesystem::path(s.WinDir) / HexLogTemplateName;
    std::error_code ignored;
    if (s.StartDir.empty() || s.WinDir.empty() || std::filesystem::exists(target, ignored))
        return;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::skip_existing, ignored);
}
