#include <windows.h>

#include <cstdio>

#include "host/console.h"

namespace vb {

void useParentConsole() {
    // Streams handed over by the starter (a pipe, a file) stay as they are.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace vb
