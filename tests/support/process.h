#pragma once
// Child processes of the tests: a program run to its end with its output, and a long-running
// one whose standard output is read line by line. Failures to start throw std::runtime_error.
//
// On Windows (under Wine) a Linux program (a Linux build's vangbord-server, poppler's tools),
// named by its Unix path, runs natively. Wine gives such a child neither pipes
// nor an exit status, so its streams and status pass through files, and arguments that are
// Windows paths are handed to it as the Unix paths Wine maps them to.

#include <memory>
#include <string>
#include <vector>

namespace vb::test {

struct ProcessResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `args` (UTF-8) and `input` on its standard input, and waits for its end.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {});

class ChildProcess {
  public:
    // Starts it with standard error the test's own. It ends with the thread that started it
    // where the platform allows (Linux); else at the latest when `stop` or the destructor runs.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its standard output; empty when that closed first. Throws when no line
    // came within `timeoutMs`.
    std::string readLine(int timeoutMs);
    // Asks it to end and waits; kills it when it has not ended within 10 s.
    void stop();
    // Ends it at once, as a crash would, and waits.
    void kill();
    // Its process id (for reading its memory and threads).
    long id() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vb::test
