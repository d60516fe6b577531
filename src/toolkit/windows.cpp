/*
 * Holds the window registry in a function-local static, built on first use.
 */
#include "toolkit/windows.h"

namespace toolkit {

ProgramWindows& windows()
{
    static ProgramWindows registry;
    return registry;
}

} // namespace toolkit
