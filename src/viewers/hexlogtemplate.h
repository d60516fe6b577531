#pragma once
// The control-code log's template "hexlog.ini" lives in the Windows directory;
// the installation ships it beside the program, in the start directory.

#include <string>

inline constexpr const char* HexLogTemplateName = "hexlog.ini";

// Copies startDir/hexlog.ini into winDir when winDir has none yet. An existing
// template (perhaps edited by the user) is left alone; when the copy is not
// possible nothing happens, and the log window reports the missing template.
void InstallHexLogTemplate(const std::string& startDir, const std::string& winDir);
