#include "host/console.h"

namespace vb {

// Standard output is the terminal's already.
void useParentConsole() {}

}  // namespace vb
