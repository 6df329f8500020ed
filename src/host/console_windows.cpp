#include <windows.h>

#include <QByteArray>
#include <cstdio>

#include "host/console.h"

namespace vb {

void useParentConsole() {
    // Streams handed over by the starter (a pipe, a file) stay as they are; else the console
    // of the starter, when there is one.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer: message boxes
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    // Qt prints --help and --version instead of showing them in a message box.
    qputenv("QT_COMMAND_LINE_PARSER_NO_GUI_MESSAGE_BOXES", QByteArray("1"));
}

}  // namespace vb
