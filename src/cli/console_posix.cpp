#include "cli/console.h"

namespace vb::cli {

// POSIX streams are bytes already.
void useBinaryStandardStreams() {}

}  // namespace vb::cli
