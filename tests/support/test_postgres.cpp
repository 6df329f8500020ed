/*
 * Runs a private PostgreSQL server for the tests. shared creates one server on first use from the
 * newest installation under /usr/lib/postgresql, or gives null when there is none. The constructor
 * makes a folder in /tmp, runs initdb, starts postgres on a Unix socket in that folder and pings
 * until it accepts connections. newDatabase then creates a fresh database for each call, and stop
 * shuts the server down and removes the folder. spawn and exited launch and poll the children, as
 * nobody when the tests run as root.
 */
#include "support/test_postgres.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Limits on initdb, on the server's start and on its shutdown.
constexpr auto kInitTimeout = std::chrono::seconds(90);
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kStopTimeout = std::chrono::seconds(20);

// The bin folder of the newest PostgreSQL installed; empty when there is none.
std::string findBinaries() {
    std::vector<fs::path> found;
    std::error_code ec;
    // A missing /usr/lib/postgresql sets ec and yields no entries, so the result is empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "postgres", ec)) found.push_back(bin);
    }
    if (found.empty()) return {};
    // Version folders are numbers: the longest, then the greatest, is the newest.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const auto x = a.parent_path().filename().string(), y = b.parent_path().filename().string();
        // Only the version folder names are compared: 12 beats 9 by length, and 16 beats 15 at
        // equal length.
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return found.back().string();
}

// Who runs the database: PostgreSQL refuses to run as root.
struct RunAs {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

RunAs runAs() {
    RunAs who;
    // Not root: the children keep the test's own user.
    if (geteuid() != 0) return who;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) throw std::runtime_error("the tests run as root and there is no user nobody for PostgreSQL");
    who.change = true;
    who.uid = nobody->pw_uid;
    who.gid = nobody->pw_gid;
    return who;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // Binding to port 0 on loopback lets the kernel pick a free port, which getsockname reads
    // back.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    if (port == 0) throw std::runtime_error("no free port for PostgreSQL");
    return port;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts a program as `who`, in `folder`, its output appended to `log`. With `dieWithUs` it
// gets SIGQUIT (immediate shutdown) when this thread ends, so a crashed test leaves no server.
pid_t spawn(const std::vector<std::string>& args, const RunAs& who, const std::string& folder,
            const std::string& log, bool dieWithUs) {
    // O_APPEND lets initdb and then postgres add to the same log, which the errors quote.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot write " + log);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(out);
        throw std::runtime_error("cannot start " + args[0]);
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec. The death signal is set after
        // the change of user, which clears it.
        if (who.change && (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0))
            _exit(126);
        if (dieWithUs && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)) _exit(127);
        // Standard input is /dev/null, and the output and error both go to the log.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(127);
        // execv does not search PATH: args[0] is the full path, bin plus the program's name.
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(out);
    return pid;
}

// The exit status, or nothing when the process still runs.
std::optional<int> exited(pid_t pid) {
    int status = 0;
    pid_t r;
    // WNOHANG returns 0 while the child runs, so r differs from pid and the result is nothing; a
    // pid already reaped also gives nothing.
    while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r != pid) return std::nullopt;
    // Ended by a signal: 128 plus its number, as a shell reports it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string connectionInfo(const std::string& folder, int port, const std::string& database) {
    // A host that is a directory makes libpq connect through the Unix socket in it; user vb is the
    // one initdb creates.
    return "host=" + folder + " port=" + std::to_string(port) + " user=vb dbname=" + database +
           " connect_timeout=5";
}

}  // namespace

TestPostgres* TestPostgres::shared() {
    // Looked up once per process.
    static const std::string bin = findBinaries();
    if (bin.empty()) return nullptr;
    // Built on the first call that finds PostgreSQL. If the constructor throws, the static is not
    // initialized, and the next call tries again.
    static std::unique_ptr<TestPostgres> instance(new TestPostgres(bin));
    return instance.get();
}

TestPostgres::TestPostgres(const std::string& bin) {
    const RunAs who = runAs();
    // /tmp rather than a private TMPDIR: the database's user must reach the folder.
    std::string pattern = "/tmp/vb-postgres-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for PostgreSQL");
    folder_ = pattern;
    const std::string log = folder_ + "/log";
    try {
        // mkdtemp's folder belongs to the test's user; nobody gets it, so initdb can create the
        // data folder and postgres its socket there.
        if (who.change && ::chown(folder_.c_str(), who.uid, who.gid) != 0)
            throw std::runtime_error("cannot give " + folder_ + " to nobody");
        // Trust authentication, UTF8, the C locale and no syncing to disk give a fast server with
        // no passwords.
        const pid_t init = spawn({bin + "/initdb", "-D", folder_ + "/data", "-U", "vb", "-A", "trust", "-E",
                                  "UTF8", "--locale=C", "--no-sync"},
                                 who, folder_, log, false);
        std::optional<int> status;
        for (const auto deadline = Clock::now() + kInitTimeout;
             !(status = exited(init)) && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!status) {
            ::kill(init, SIGKILL);
            waitpid(init, nullptr, 0);
        }
        // An empty optional also differs from 0, so an initdb killed for taking too long throws
        // here too.
        if (status != 0) throw std::runtime_error("initdb failed:\n" + readFile(log));

        port_ = freePort();
        // listen_addresses= empty opens no TCP socket; the port only names the Unix socket that -k
        // puts in the folder, so freePort's port being taken again later does no harm.
        pid_ = spawn({bin + "/postgres", "-D", folder_ + "/data", "-p", std::to_string(port_), "-k", folder_,
                      "-c", "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                      "full_page_writes=off"},
                     who, folder_, log, true);
        const std::string info = connectionInfo(folder_, port_, "postgres");
        for (const auto deadline = Clock::now() + kStartTimeout; PQping(info.c_str()) != PQPING_OK;) {
            if (exited(pid_)) {
                // Already reaped by exited, so stop does not signal or wait for it again.
                pid_ = -1;
                throw std::runtime_error("PostgreSQL stopped at its start:\n" + readFile(log));
            }
            if (Clock::now() >= deadline)
                throw std::runtime_error("PostgreSQL did not accept connections in time:\n" + readFile(log));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the server and folder are cleaned
        // up here before rethrowing.
        stop();
        throw;
    }
}

TestPostgres::~TestPostgres() {
    stop();
}

void TestPostgres::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGINT);  // fast shutdown: ends the sessions still open
        std::optional<int> status;
        for (const auto deadline = Clock::now() + kStopTimeout;
             !(status = exited(pid_)) && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // After 20 s without an exit, SIGKILL and a blocking wait.
        if (!status) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    std::error_code ignored;
    // Errors are ignored, so a second stop, with the folder already gone, changes nothing.
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string TestPostgres::newDatabase() {
    // Numbered from 1 up, e.g. vb_1, vb_2, so each call gets a database of its own.
    const std::string name = "vb_" + std::to_string(++databases_);
    // PQfinish closes the connection on every path, the throws included.
    std::unique_ptr<PGconn, void (*)(PGconn*)> db(
        PQconnectdb(connectionInfo(folder_, port_, "postgres").c_str()), PQfinish);
    if (PQstatus(db.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot reach the test PostgreSQL: ") +
                                 PQerrorMessage(db.get()));
    PGresult* result = PQexec(db.get(), ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    // The message is copied before PQclear frees the result that owns it.
    const std::string error = PQresultErrorMessage(result);
    PQclear(result);
    if (!made) throw std::runtime_error("cannot create a test database: " + error);
    // A URI with an empty host part: the host and port parameters lead to the socket in the
    // folder.
    return "postgresql:///" + name + "?host=" + folder_ + "&port=" + std::to_string(port_) + "&user=vb";
}

}  // namespace vb
