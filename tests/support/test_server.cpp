#include "support/test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace vb {
namespace {

constexpr int kStartTimeoutMs = 60000;

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = fds[0];
        write = fds[1];
    }
};

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Starts the server program with the given arguments; the pipes become its stdin/stdout/stderr
// (-1: inherited). The server ends with the thread that started it, so a test that crashes
// leaves no server behind (holding the test runner's output pipe open).
pid_t spawnServer(const std::vector<std::string>& args, int in, int out, int err) {
    std::string exe = VB_SERVER_EXE;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{exe.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + exe);
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if ((in >= 0 && dup2(in, 0) < 0) || (out >= 0 && dup2(out, 1) < 0) || (err >= 0 && dup2(err, 2) < 0))
            _exit(127);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Reads one line from fd, waiting at most timeoutMs in all; empty when the pipe closed first.
std::string readLine(int fd, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    char c;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("vangbord-server did not report its port in time");
        if (::read(fd, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
}

int waitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TestServer::TestServer(std::vector<std::string> extraArgs, std::string database)
    : extraArgs_(std::move(extraArgs)), database_(std::move(database)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vb-server-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    dataFile_ = folder_ + "/site.db";
    try {
        start();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

TestServer::~TestServer() {
    try {
        stop();
    } catch (...) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestServer::start() {
    if (pid_ > 0) return;
    Pipe out;
    std::vector<std::string> args = storeArgs();
    args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(port_)});
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    pid_ = spawnServer(args, -1, out.write, -1);
    ::close(out.write);
    stdout_ = out.read;
    const std::string line = readLine(stdout_, kStartTimeoutMs);
    const std::string prefix = "listening on ";
    if (line.rfind(prefix, 0) != 0) {
        stop();
        throw std::runtime_error("vangbord-server did not start (its errors are above)");
    }
    port_ = std::stoi(line.substr(line.rfind(':') + 1));
}

void TestServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // A server that hangs on the way out is killed rather than hanging the test.
    for (int i = 0; i < 200; ++i) {
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitExit(pid_);
        pid_ = -1;
    }
    closeFd(stdout_);
}

std::vector<std::string> TestServer::storeArgs() const {
    if (database_.empty()) return {"--data", dataFile_};
    return {"--database", database_};
}

std::string TestServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

TestServer::CommandResult TestServer::runCommand(const std::vector<std::string>& args,
                                                 const std::string& input) const {
    Pipe in, out, err;
    std::vector<std::string> full = storeArgs();
    full.insert(full.end(), args.begin(), args.end());
    pid_t pid = spawnServer(full, in.read, out.write, err.write);
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    // Input is a line or two: it fits the pipe, so writing before reading cannot block.
    if (!input.empty() && ::write(in.write, input.data(), input.size()) < 0) {
    }
    ::close(in.write);
    CommandResult result;
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    result.status = waitExit(pid);
    return result;
}

void TestServer::addUser(const std::string& name, const std::string& role,
                         const std::string& password) const {
    auto r = runCommand({"user", "add", name, "--role", role, "--password-stdin"}, password + "\n");
    if (r.status != 0) throw std::runtime_error("cannot add user " + name + ": " + r.err);
}

std::string TestServer::createUploadToken() const {
    auto r = runCommand({"token", "create"});
    if (r.status != 0 || r.out.size() < 2)
        throw std::runtime_error("cannot create an upload token: " + r.err);
    return r.out.substr(0, r.out.find('\n'));
}

}  // namespace vb
