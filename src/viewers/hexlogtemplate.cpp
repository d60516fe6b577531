#include "viewers/hexlogtemplate.h"

#include <filesystem>
#include <system_error>

#include "app/appstate.h"

void InstallHexLogTemplate()
{
    const AppState& s = appState();
    const std::filesystem::path source = std::filesystem::path(s.StartDir.str()) / HexLogTemplateName;
    const std::filesystem::path target = std::filesystem::path(s.WinDir.str()) / HexLogTemplateName;
    std::error_code ignored;
    if (s.StartDir.empty() || s.WinDir.empty() || std::filesystem::exists(target, ignored))
        return;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::skip_existing, ignored);
}
