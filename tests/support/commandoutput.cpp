/*
 * Runs a command through popen and gathers its standard output block by block until the end; the
 * pipe closes on return.
 */
#include "support/commandoutput.h"

#include <cstdio>
#include <memory>

std::string CommandOutput(const std::string& command)
{
    std::string output;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);
    return output;
}
