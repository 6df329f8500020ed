#pragma once
// Runs vangbord-cli as a real process, as a user's shell would.

#include <string>

namespace vb::test {

struct CliRun {
    int status = -1;  // exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// `arguments` are put after the program's path on a shell command line as they stand, so a
// caller quotes paths itself.
CliRun runCli(const std::string& arguments);

}  // namespace vb::test
