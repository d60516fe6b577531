/*
 * Copies the log template from startDir to winDir unless winDir already has one, which is kept
 * unchanged.
 */
#include "viewers/hexlogtemplate.h"

#include <filesystem>
#include <system_error>

void InstallHexLogTemplate(const std::string& startDir, const std::string& winDir)
{
    const std::filesystem::path source = std::filesystem::path(startDir) / HexLogTemplateName;
    const std::filesystem::path target = std::filesystem::path(winDir) / HexLogTemplateName;
    std::error_code ignored;
    if (startDir.empty() || winDir.empty() || std::filesystem::exists(target, ignored))
        return;
    // A failed copy is not reported, and the caller gets no result.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::skip_existing, ignored);
}
