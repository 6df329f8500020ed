#pragma once
// A real vangbord-server for end-to-end tests: its own data file in a temporary folder (or a
// PostgreSQL database it is given),
// accounts made through the server's command line, and a free port on 127.0.0.1. The
// destructor stops the server and removes the folder. Failures throw std::runtime_error.

#include <memory>
#include <string>
#include <vector>

namespace vb {
namespace test {
class ChildProcess;
}

class TestServer {
  public:
    struct CommandResult {
        int status = -1;  // exit status
        std::string out;
        std::string err;
    };

    // Starts the server at once; `extraArgs` go on its command line (e.g. --static DIR). The
    // server stops when the thread that started it ends: make it on a thread that outlives it.
    // With a `database` address (postgresql://…) it keeps its data there instead.
    explicit TestServer(std::vector<std::string> extraArgs = {}, std::string database = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Adds an account (role admin, scorer or viewer); works while the server runs.
    void addUser(const std::string& name, const std::string& role, const std::string& password) const;
    // A new upload token for publishing.
    std::string createUploadToken() const;
    // Runs `vangbord-server --data FILE args…` (or --database) with `input` on stdin.
    CommandResult runCommand(const std::vector<std::string>& args, const std::string& input = "") const;

    // Starts again on the same port with the same data file.
    void start();
    void stop();
    // Ends the server at once, as a crash would.
    void kill();
    void restart() {
        stop();
        start();
    }

    int port() const { return port_; }
    // The running server's process, for its memory and threads.
    long pid() const;
    std::string url() const;  // http://127.0.0.1:PORT, no trailing slash
    const std::string& dataFile() const { return dataFile_; }
    const std::string& folder() const { return folder_; }

  private:
    std::vector<std::string> storeArgs() const;

    std::vector<std::string> extraArgs_;
    std::string database_;
    std::string folder_;
    std::string dataFile_;
    int port_ = 0;
    std::unique_ptr<test::ChildProcess> process_;
};

}  // namespace vb
