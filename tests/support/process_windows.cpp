/*
 * Runs child programs under Windows or Wine. runProcess sends an ELF file named by a Unix path to
 * runUnixProgram, which starts it through Wine's /bin/sh and collects its streams and status from
 * files in a scratch folder. Any other program goes to runWindowsProgram: CreateProcessW with
 * three inheritable pipes, each stream served by its own thread. ChildProcess accepts only Linux
 * programs. Its shell script writes the output, pid and status files that readLine polls. stop and
 * kill signal the job by running /bin/kill through runUnixProgram.
 */
#include <windows.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "support/process.h"
#include "support/scratch.h"

namespace vb::test {
namespace fs = std::filesystem;
namespace {

// 300000 ms is five minutes, the wait for a Linux program's status file and for a child's pid
// file.
constexpr int kUnixProgramTimeoutMs = 300000;

std::wstring wide(const std::string& text) {
    // An empty text returns early, without calling MultiByteToWideChar on a zero length.
    if (text.empty()) return {};
    // The first call only measures the UTF-16 length; the second converts into a string of that
    // size.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument) {
    // A nonempty argument with no blank or quote passes unchanged; an empty one becomes "".
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes matter only before a quote. They are doubled there and one more escapes the
        // quote, so a\"b becomes "a\\\"b".
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring commandLine(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = quoted(wide(program));
    for (const std::string& a : args) line += L" " + quoted(wide(a));
    return line;
}

HANDLE start(const std::string& program, const std::vector<std::string>& args, HANDLE in, HANDLE out,
             HANDLE err) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    std::wstring line = commandLine(program, args);
    // Inheriting handles is on, so the child gets the pipe ends marked inheritable; the null
    // application name makes the first quoted word of the line the program.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info))
        throw std::runtime_error("cannot start " + program);
    // Only the process handle is needed, to wait for the process and read its exit code.
    CloseHandle(info.hThread);
    return info.hProcess;
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // `childReads`: the child inherits the reading end, else the writing end.
    explicit Pipe(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("pipe failed");
        // The parent's end stays uninheritable. Otherwise the child would hold that end too, and
        // closing the parent's copy would never bring end of file, e.g. on the child's stdin.
        SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    }
};

std::string readAll(HANDLE from) {
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    return out;
}

ProcessResult runWindowsProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input) {
    Pipe in(true), out(false), err(false);
    HANDLE process = start(program, args, in.read, out.write, err.write);
    // The child's ends are closed here, so the pipes report end of file as soon as the child's
    // copies go.
    CloseHandle(in.read);
    CloseHandle(out.write);
    CloseHandle(err.write);
    ProcessResult result;
    // Each stream on its own thread: none of them blocks on a full pipe.
    std::thread writer([&] {
        DWORD written = 0;
        // WriteFile sets written, which moves at forward; empty input skips the loop, and closing
        // the handle gives the child end of file.
        for (size_t at = 0; at < input.size(); at += written)
            if (!WriteFile(in.write, input.data() + at, static_cast<DWORD>(input.size() - at), &written,
                           nullptr))
                break;
        CloseHandle(in.write);
    });
    std::thread errors([&] { result.err = readAll(err.read); });
    result.out = readAll(out.read);
    // Both threads capture locals by reference, so they are joined before those locals and handles
    // go.
    errors.join();
    writer.join();
    CloseHandle(out.read);
    CloseHandle(err.read);
    WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    // This is the process's exit code; -1 only when it cannot be read.
    result.status = GetExitCodeProcess(process, &status) ? static_cast<int>(status) : -1;
    CloseHandle(process);
    return result;
}

// Wine's own: the Unix path of a Windows path.
std::string unixPath(const fs::path& path) {
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    // Looked up once: the pointer is null outside Wine, where the export does not exist.
    static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) throw std::runtime_error("Linux programs run only under Wine");
    char* found = toUnix(fs::absolute(path).wstring().c_str());
    if (!found) throw std::runtime_error("no Unix path for a Windows path");
    std::string out = found;
    // The string comes from the process heap, and the code gives it back there.
    HeapFree(GetProcessHeap(), 0, found);
    return out;
}

bool isUnixPath(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The build's own programs are named by Unix paths too (CMake's); Linux programs are ELF files.
bool isLinuxProgram(const std::string& path) {
    if (!isUnixPath(path)) return false;
    // A file that cannot be read leaves the four bytes zero, so the comparison fails.
    char magic[4] = {};
    // A Unix path is read through drive Z:, e.g. /usr/bin/zbarimg as Z:/usr/bin/zbarimg.
    std::ifstream(fs::path(wide("Z:" + path)), std::ios::binary).read(magic, sizeof magic);
    return std::string(magic, sizeof magic) ==
           "\x7f"
           "ELF";
}

// Wine's drive Z: is the Unix root.
std::string windowsPath(const std::string& program) {
    return isUnixPath(program) ? "Z:" + program : program;
}

bool isWindowsPath(const std::string& text) {
    // A drive letter, a colon and a slash: C:\x and c:/x match; C: alone does not.
    return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts a Linux program through /bin/sh, which gives it files for its streams and writes its
// exit status to `folder`/status once it has ended; `script` runs it as "$0" "$@".
void startUnix(const std::string& program, const std::vector<std::string>& args, const std::string& script) {
    // With sh -c, the word after the script becomes $0 and the rest $@, so the script runs the
    // program with its arguments unchanged.
    std::vector<std::string> shell = {"-c", script, program};
    for (const std::string& a : args) shell.push_back(isWindowsPath(a) ? unixPath(fs::path(wide(a))) : a);
    // No standard handles, and no waiting: the script redirects the streams itself, and the files
    // report the end.
    CloseHandle(start("Z:\\bin\\sh", shell, nullptr, nullptr, nullptr));
}

std::string shellWord(const std::string& text) {
    std::string out = "'";
    // Single quotes keep every character literal; an inner quote closes, escapes and reopens, so
    // it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool waitForFile(const fs::path& path, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Polls every 10 ms; false once the deadline has passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ProcessResult runUnixProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& input) {
    // The folder and its files go when this function returns.
    ScratchFolder folder("vb-process-");
    std::ofstream(folder.path() / "in", std::ios::binary) << input;
    const std::string f = unixPath(folder.path()) + "/";
    // The status goes first to status.part and is then renamed, so the status file appears only
    // once it is complete, and reading it never sees a partial write.
    startUnix(program, args,
              "\"$0\" \"$@\" <" + shellWord(f + "in") + " >" + shellWord(f + "out") + " 2>" +
                  shellWord(f + "err") + "; echo $? >" + shellWord(f + "status.part") + " && mv " +
                  shellWord(f + "status.part") + " " + shellWord(f + "status"));
    if (!waitForFile(folder.path() / "status", kUnixProgramTimeoutMs))
        throw std::runtime_error(program + " did not end in time");
    ProcessResult result;
    // $? of the program, e.g. "0\n" read as 0; for a program ended by a signal the shell reports
    // 128 plus its number.
    result.status = std::stoi(fileText(folder.path() / "status"));
    result.out = fileText(folder.path() / "out");
    result.err = fileText(folder.path() / "err");
    return result;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input) {
    return isLinuxProgram(program) ? runUnixProgram(program, args, input)
                                   : runWindowsProgram(windowsPath(program), args, input);
}

// Only Linux programs: the tests' long-running children are a Linux build's website.
struct ChildProcess::State {
    // Holds the out, pid and status files that the shell script writes.
    ScratchFolder folder{"vb-child-"};
    std::string pid;
    // A byte offset into the out file: everything before it has been returned as lines.
    size_t consumed = 0;  // of its standard output
    // Cleared by the first stop or kill, so the job is signalled only once.
    bool running = true;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
    : state_(std::make_unique<State>()) {
    if (!isLinuxProgram(program)) throw std::runtime_error("not a Linux program: " + program);
    const std::string f = unixPath(state_->folder.path()) + "/";
    // The out file exists from the start, so readLine can read it before the shell has opened it.
    std::ofstream(state_->folder.path() / "out", std::ios::binary).flush();
    // A bound on its life stands in for ending with the test: nothing outlives a crashed test
    // by more than an hour.
    startUnix(program, args,
              "timeout 3600 \"$0\" \"$@\" >" + shellWord(f + "out") + " & echo $! >" +
                  shellWord(f + "pid.part") + " && mv " + shellWord(f + "pid.part") + " " +
                  shellWord(f + "pid") + "; wait $!; echo $? >" + shellWord(f + "status.part") + " && mv " +
                  shellWord(f + "status.part") + " " + shellWord(f + "status"));
    if (!waitForFile(state_->folder.path() / "pid", kUnixProgramTimeoutMs))
        throw std::runtime_error("cannot start " + program);
    state_->pid = fileText(state_->folder.path() / "pid");
    // Drops the newline that echo wrote, and any CR or blank.
    state_->pid.erase(state_->pid.find_last_not_of("\r\n ") + 1);
}

ChildProcess::~ChildProcess() {
    try {
        // stop runs Wine programs that can throw, and a destructor must not.
        stop();
    } catch (...) {
    }
}

std::string ChildProcess::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const fs::path out = state_->folder.path() / "out";
    const fs::path status = state_->folder.path() / "status";
    while (true) {
        // Read whole each time: the file grows under a Linux writer that Wine knows nothing of.
        const bool ended = fs::exists(status);
        const std::string text = fileText(out);
        const size_t end = text.find('\n', state_->consumed);
        if (end != std::string::npos) {
            std::string line = text.substr(state_->consumed, end - state_->consumed);
            state_->consumed = end + 1;
            return line;
        }
        // Once the child has ended with no full line left, the result is empty and any partial
        // line is dropped.
        if (ended) return {};
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("no line from the child process in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::stop() {
    if (!state_->running) return;
    // Cleared before signalling, so when runUnixProgram throws, the destructor does not try again.
    state_->running = false;
    const fs::path status = state_->folder.path() / "status";
    runUnixProgram("/bin/kill", {"-TERM", state_->pid}, {});
    // The status file appears once the shell's wait returns. SIGTERM gets 10 s, then SIGKILL
    // another 10 s, and the second wait's result is not checked.
    if (!waitForFile(status, 10000)) {
        runUnixProgram("/bin/kill", {"-KILL", state_->pid}, {});
        waitForFile(status, 10000);
    }
}

void ChildProcess::kill() {
    if (!state_->running) return;
    state_->running = false;
    runUnixProgram("/bin/kill", {"-KILL", state_->pid}, {});
    waitForFile(state_->folder.path() / "status", 10000);
}

long ChildProcess::id() const {
    // Parses the pid that the shell wrote.
    return std::stol(state_->pid);
}

}  // namespace vb::test
