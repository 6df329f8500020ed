#pragma once
// The desktop program has no console of its own (a windowed program on Windows): what it
// prints (--help, --version, a refused option) goes to the console that started it.

namespace vb {

void useParentConsole();

}  // namespace vb
