/*
 * Starts a headless Chromium with its DevTools protocol on two pipes, then sends NUL-terminated
 * JSON commands and reads NUL-terminated replies and events. The constructor forks and execs the
 * browser, finds its page target and attaches a flattened session, and all page commands go
 * through call with that sessionId. open, evaluate, waitUntil and the emulation and screenshot
 * methods are thin wrappers over call, while the destructor closes the pipes, stops and reaps the
 * browser and removes its temporary profile.
 */
#include "support/chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vb::test {
namespace {

constexpr int kReplyTimeoutMs = 30000;

// Characters outside the base64 alphabet, such as = padding and line breaks, are skipped. Each
// character adds 6 bits, and a byte is emitted whenever 8 are available: "TWE=" gives 'M' after
// the W and 'a' after the E.
std::string decodeBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, buffer = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        buffer = (buffer << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return out;
}

}  // namespace

// Returns the first of the two paths that is executable by this process, or an empty string when
// neither is.
std::string Chromium::executable() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

Chromium::Chromium(int width, int height) {
    const std::string browser = executable();
    if (browser.empty()) throw std::runtime_error("no chromium");
    char folder[] = "/tmp/vb-chromium-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so folder holds the real path afterwards.
    if (!mkdtemp(folder)) throw std::runtime_error("no profile folder");
    profile_ = folder;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("no pipe");
    const std::vector<std::string> args{
        browser,
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--no-first-run",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile_,
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
        "about:blank"};
    // Made before the fork: the child of a threaded process may not allocate.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // The protocol's pipe is fds 3 (commands in) and 4 (replies out).
        dup2(in[0], 3);
        dup2(out[1], 4);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        for (int fd = 5; fd < 1024; ++fd) close(fd);
        // _exit(127) runs only when execv fails, ending the child without running the parent's
        // cleanup.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops the child's pipe ends so that a read returns 0 once the browser exits
    // instead of blocking.
    close(in[0]);
    close(out[1]);
    toBrowser_ = in[1];
    fromBrowser_ = out[0];
    if (pid_ < 0) throw std::runtime_error("cannot start chromium");

    // There is no session yet, so this call and attachToTarget go to the browser itself (inPage
    // false).
    const Json targets = call("Target.getTargets", Json::object(), false);
    std::string page;
    for (const Json& t : targets["targetInfos"])
        if (t["type"] == "page") page = t["targetId"].get<std::string>();
    if (page.empty()) throw std::runtime_error("chromium has no page");
    // With flatten, messages for the page travel on the same pipe and are told apart by the
    // sessionId that call adds.
    session_ = call("Target.attachToTarget", {{"targetId", page}, {"flatten", true}}, false)["sessionId"];
    setViewport(width, height);
}

Chromium::~Chromium() {
    if (toBrowser_ >= 0) close(toBrowser_);
    if (fromBrowser_ >= 0) close(fromBrowser_);
    // The pipes are closed first, then the browser is sent SIGTERM and waited for so no zombie is
    // left; the error_code overload of remove_all keeps the destructor from throwing.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
}

Json Chromium::call(const std::string& method, const Json& params, bool inPage) {
    const int id = nextId_++;
    Json message{{"id", id}, {"method", method}, {"params", params}};
    if (inPage) message["sessionId"] = session_;
    // Each message ends in a NUL byte, and the loop resends the rest after a short write.
    const std::string text = message.dump() + '\0';
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t n = write(toBrowser_, text.data() + sent, text.size() - sent);
        if (n <= 0) throw std::runtime_error("chromium closed its pipe");
        sent += static_cast<std::size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
        // Events come between the replies; only the reply to this call ends the wait.
        for (std::size_t end; (end = pending_.find('\0')) != std::string::npos;) {
            // Parsing does not throw, so malformed text becomes a discarded value and is skipped
            // like any event or reply to another id. Bytes after the matching reply stay in
            // pending_ for the next call.
            Json reply = Json::parse(pending_.substr(0, end), nullptr, false);
            pending_.erase(0, end + 1);
            if (!reply.is_object() || reply.value("id", -1) != id) continue;
            if (reply.contains("error")) throw std::runtime_error(method + ": " + reply["error"].dump());
            return reply["result"];
        }
        // The 30-second deadline covers the whole wait, so each poll only gets the time that is
        // left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{fromBrowser_, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error(method + ": no reply from chromium");
        char buffer[65536];
        const ssize_t n = read(fromBrowser_, buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error(method + ": chromium ended");
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

void Chromium::open(const std::string& url) {
    call("Page.navigate", {{"url", url}});
    // The URL check keeps the blank page from counting as loaded before navigation begins.
    if (!waitUntil("document.readyState === 'complete' && location.href !== 'about:blank'", 30))
        throw std::runtime_error("the page did not load: " + url);
}

Json Chromium::evaluate(const std::string& expression) {
    // returnByValue makes the reply carry the value as JSON, and awaitPromise waits for a promise
    // to settle. A result without a value, such as undefined, comes back as null.
    const Json result = call("Runtime.evaluate",
                             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (result.contains("exceptionDetails"))
        throw std::runtime_error("script failed: " + result["exceptionDetails"].dump());
    return result["result"].value("value", Json());
}

bool Chromium::waitUntil(const std::string& expression, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // The !! turns any truthy value into true. Polling is every 100 ms, and a script error
        // throws rather than counting as false.
        if (evaluate("!!(" + expression + ")") == Json(true)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void Chromium::setViewport(int width, int height) {
    // Widths below 600 px are emulated as a mobile device; the scale factor is fixed at 1, so
    // screenshots are at CSS pixels.
    call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}});
}

void Chromium::setDark(bool dark) {
    call("Emulation.setEmulatedMedia",
         {{"features",
           Json::array({{{"name", "prefers-color-scheme"}, {"value", dark ? "dark" : "light"}}})}});
}

void Chromium::screenshot(const std::string& pngFile) {
    const Json shot = call("Page.captureScreenshot", {{"format", "png"}});
    // The screenshot arrives base64-encoded in data and is written out as raw PNG bytes.
    std::ofstream(pngFile, std::ios::binary) << decodeBase64(shot["data"].get<std::string>());
}

}  // namespace vb::test
