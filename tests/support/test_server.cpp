/*
 * Runs the vangbord-server executable as a child process for end-to-end tests, and runs the same
 * executable as one-shot commands against the same store. The constructor makes a scratch folder,
 * places the data file path in it and calls start. start builds the command line from the store
 * arguments, the listen address and the extra arguments. It then reads the server's first output
 * line to learn its port. runCommand reuses the same store arguments, so its commands act on the
 * data of the running server.
 */
#include "support/test_server.h"

#include <filesystem>
#include <stdexcept>

#include "support/process.h"
#include "support/scratch.h"

namespace vb {
namespace {

// A Wine start-up on a busy machine can be slow.
constexpr int kStartTimeoutMs = 60000;

}  // namespace

TestServer::TestServer(std::vector<std::string> extraArgs, std::string database)
    : extraArgs_(std::move(extraArgs)), database_(std::move(database)) {
    folder_ = test::makeScratchFolder("vb-server-").string();
    dataFile_ = folder_ + "/site.db";
    // A throwing constructor never runs the destructor, so the folder is removed here before the
    // exception goes on.
    try {
        start();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

TestServer::~TestServer() {
    // A destructor must not throw, so any failure while stopping is swallowed and the folder is
    // still removed.
    try {
        stop();
    } catch (...) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestServer::start() {
    // Calling start while a process is held does nothing, so restart relies on stop clearing
    // process_ first.
    if (process_) return;
    std::vector<std::string> args = storeArgs();
    // port_ is 0 on the first start; later starts pass the port read back below, so a restart
    // listens where the first run did.
    args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(port_)});
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    process_ = std::make_unique<test::ChildProcess>(VB_SERVER_EXE, args);
    const std::string line = process_->readLine(kStartTimeoutMs);
    const std::string prefix = "listening on ";
    // rfind with position 0 only matches at the start, so this is a starts-with test on the line.
    if (line.rfind(prefix, 0) != 0) {
        stop();
        throw std::runtime_error("vangbord-server did not start (its errors are above)");
    }
    port_ = std::stoi(line.substr(line.rfind(':') + 1));
}

void TestServer::stop() {
    process_.reset();
}

void TestServer::kill() {
    if (process_) process_->kill();
    process_.reset();
}

long TestServer::pid() const {
    // -1 when no server process is held.
    return process_ ? process_->id() : -1;
}

std::vector<std::string> TestServer::storeArgs() const {
    // An empty database address selects the SQLite-style data file in the scratch folder.
    if (database_.empty()) return {"--data", dataFile_};
    return {"--database", database_};
}

std::string TestServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

TestServer::CommandResult TestServer::runCommand(const std::vector<std::string>& args,
                                                 const std::string& input) const {
    std::vector<std::string> full = storeArgs();
    full.insert(full.end(), args.begin(), args.end());
    const test::ProcessResult run = test::runProcess(VB_SERVER_EXE, full, input);
    return {run.status, run.out, run.err};
}

void TestServer::addUser(const std::string& name, const std::string& role,
                         const std::string& password) const {
    // The password goes on standard input with a trailing newline, matching --password-stdin.
    auto r = runCommand({"user", "add", name, "--role", role, "--password-stdin"}, password + "\n");
    if (r.status != 0) throw std::runtime_error("cannot add user " + name + ": " + r.err);
}

std::string TestServer::createUploadToken() const {
    auto r = runCommand({"token", "create"});
    if (r.status != 0 || r.out.size() < 2)
        throw std::runtime_error("cannot create an upload token: " + r.err);
    // Only the first output line is the token.
    return r.out.substr(0, r.out.find('\n'));
}

}  // namespace vb
