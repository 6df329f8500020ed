/*
 * Switches stdout and stderr to binary mode, so newlines are written unchanged.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/console.h"

namespace vb::cli {

void useBinaryStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace vb::cli
