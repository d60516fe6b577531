/*
 * Reads, saves and backs up structure files as whole lists of lines, and holds the naming rules
 * for which file may be saved and where its backup goes.
 */
#include "structure/structurefile.h"

#include "platform/filekind.h"
#include "platform/filesys.h"

std::string StructureBackupName(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    // A dot in a directory name starts no extension: "data.v1/list" has its dot before the slash
    // and becomes "data.v1/list.SBA", while "data/list.std" becomes "data/list.SBA".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? fileName.substr(0, dot) : fileName) + ".SBA";
}

bool IsStructureFileName(const std::string& fileName)
{
    return platform::IsStructureKind(platform::FileKindOf(fileName));
}

std::vector<std::string> ReadStructureFile(const std::string& fileName)
{
    return platform::readLines(fileName);
}

void WriteStructureBackup(const std::string& fileName, const std::vector<std::string>& lines)
{
    // Written beside the old copy and renamed over it: an older backup is replaced whole.
    platform::replaceFileWithLines(StructureBackupName(fileName), lines);
}

void SaveStructureFile(const std::string& fileName, const std::vector<std::string>& lines)
{
    platform::replaceFileWithLines(fileName, lines);
}
