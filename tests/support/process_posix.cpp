/*
 * Runs child programs through fork and execv. runProcess gives the child three pipes, feeds its
 * input and drains its output and error in one poll loop, then reaps it with waitExit.
 * ChildProcess pipes only the standard output, which readLine takes a byte at a time under a
 * deadline. stop asks with SIGTERM and falls back to SIGKILL, and kill uses SIGKILL at once; both
 * set the State's pid to -1, so later calls, the destructor's included, do nothing.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace vb::test {
namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // O_CLOEXEC keeps these ends out of the exec'd program; dup2 in the child clears the flag
        // only on its copies at 0, 1 and 2.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = fds[0];
        write = fds[1];
    }
};

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The pipes become its stdin/stdout/stderr (-1: inherited). The child ends with the thread
// that started it, so a test that crashes leaves no server behind holding the test runner's
// output pipe open.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, int in, int out, int err) {
    std::string exe = program;
    std::vector<std::string> copy = args;
    // execv wants mutable char*, hence the copies; argv[0] is the program path itself.
    std::vector<char*> argv{exe.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + exe);
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl ran, no death signal would ever come, so the child gives
        // up instead of running on orphaned.
        if (getppid() != parent) _exit(127);
        if ((in >= 0 && dup2(in, 0) < 0) || (out >= 0 && dup2(out, 1) < 0) || (err >= 0 && dup2(err, 2) < 0))
            _exit(127);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input) {
    Pipe in, out, err;
    const pid_t pid = spawn(program, args, in.read, out.write, err.write);
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    ProcessResult result;
    std::string* sinks[2] = {&result.out, &result.err};
    pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
    size_t written = 0;
    // With no input the child's standard input is closed at once, so it reads end of file; poll
    // skips a negative fd.
    if (input.empty()) closeFd(fds[2].fd);
    // Input and output in turns: neither side blocks on a full pipe.
    ::signal(SIGPIPE, SIG_IGN);
    // The loop ends once both outputs reach end of file; any input still unwritten is dropped by
    // the closeFd after the loop.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) closeFd(fds[2].fd);
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            // A read of 0 is end of file; that or an error closes the stream for good.
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                sinks[i]->append(buf, static_cast<size_t>(n));
            else
                closeFd(fds[i].fd);
        }
    }
    closeFd(fds[2].fd);
    result.status = waitExit(pid);
    return result;
}

struct ChildProcess::State {
    pid_t pid = -1;
    int out = -1;  // kept open so the child never writes into a closed pipe
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
    : state_(std::make_unique<State>()) {
    Pipe out;
    state_->pid = spawn(program, args, -1, out.write, -1);
    ::close(out.write);
    state_->out = out.read;
}

ChildProcess::~ChildProcess() {
    stop();
}

std::string ChildProcess::readLine(int timeoutMs) {
    // One deadline covers the whole line: with 1000 ms given and 300 ms spent, the next poll waits
    // at most 700 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    char c;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{state_->out, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("no line from the child process in time");
        // Reading a single byte leaves everything after the newline in the pipe for the next call.
        // End of file returns empty and drops a partial line; an empty line also comes back empty.
        if (::read(state_->out, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
}

void ChildProcess::stop() {
    if (state_->pid <= 0) return;
    ::kill(state_->pid, SIGTERM);
    // One that hangs on the way out is killed rather than hanging the test.
    for (int i = 0; i < 200 && state_->pid > 0; ++i) {
        int status;
        if (waitpid(state_->pid, &status, WNOHANG) == state_->pid)
            state_->pid = -1;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (state_->pid > 0) {
        ::kill(state_->pid, SIGKILL);
        waitExit(state_->pid);
        state_->pid = -1;
    }
    // Closed only once the child is reaped, so it never writes into a closed pipe.
    closeFd(state_->out);
}

void ChildProcess::kill() {
    if (state_->pid <= 0) return;
    ::kill(state_->pid, SIGKILL);
    waitExit(state_->pid);
    state_->pid = -1;
    closeFd(state_->out);
}

long ChildProcess::id() const {
    return state_->pid;
}

}  // namespace vb::test
