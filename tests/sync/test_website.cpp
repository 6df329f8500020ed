/*
 * Runs an HTTP server on a loopback port in its own thread. Every GET, POST and DELETE goes to
 * answer(). answer() may hold one matching sync request, lets a test handler reply first, and
 * otherwise forwards to the upstream through passOn(), optionally stripping authors from sync
 * replies. The handler, held competition, open flag and author switch share one mutex and are read
 * on each request, so a test can change them while the server runs. holdNextSync() must come
 * before the request it targets.
 */
#include "sync/test_website.h"

#include <stdexcept>

#include "model/json.h"

namespace vb::test {

// The port is bound before the server thread starts, so url() is usable once the constructor
// returns and no request can arrive before the routes exist.
TestWebsite::TestWebsite(std::string upstream) : upstream_(std::move(upstream)) {
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    server_.Delete(".*", handle);
    server_.set_keep_alive_timeout(1);  // stopping waits for idle connections this long
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test website: no free port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

// release() comes first because a request waiting in answer() blocks a server thread, and stop()
// and join() could otherwise wait on it.
TestWebsite::~TestWebsite() {
    release();
    server_.stop();
    thread_.join();
}

void TestWebsite::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

// Clearing open_ makes the matching request wait until release(). held_ names only one
// competition, so a second call replaces the first.
void TestWebsite::holdNextSync(const std::string& competition) {
    std::lock_guard lock(mutex_);
    held_ = competition;
    arrived_ = false;
    open_ = false;
}

void TestWebsite::release() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    released_.notify_all();
}

// The count rises before any hold, so requests() includes a held request. The handler is copied
// under the lock, so setHandler() may run at the same time. A sync POST whose JSON object has a
// matching "competition" clears held_, so only that one request waits, and sets arrived_. wait()
// gives up the mutex, so release() can take it. Unparsable or non-object bodies are never held.
void TestWebsite::answer(const httplib::Request& request, httplib::Response& response) {
    ++requests_;
    Handler handler;
    {
        std::unique_lock lock(mutex_);
        handler = handler_;
        if (!held_.empty() && request.path == "/api/v1/sync") {
            auto body = parseJson(request.body);
            if (body && body->is_object() && body->value("competition", "") == held_) {
                held_.clear();
                arrived_ = true;
                released_.wait(lock, [this] { return open_; });
            }
        }
    }
    // A handler that returns false falls through to the normal answer.
    if (handler && handler(request, response)) return;
    bool authors = false;
    {
        std::lock_guard lock(mutex_);
        authors = hideAuthors_;
    }
    if (authors && request.path == "/api/v1/sync")
        answerWithoutAuthors(request, response);
    else
        passOn(request, response);
}

void TestWebsite::hideAuthors() {
    std::lock_guard lock(mutex_);
    hideAuthors_ = true;
}

void TestWebsite::answerWithoutAuthors(const httplib::Request& request, httplib::Response& response) {
    passOn(request, response);
    auto reply = parseJson(response.body);
    // Non-200 replies, unparsable bodies and bodies without "items" pass through unchanged.
    if (response.status != 200 || !reply || !reply->is_object() || !reply->contains("items")) return;
    for (Json& item : (*reply)["items"])
        if (item.is_object()) {
            item.erase("author");
            item.erase("time");
            item.erase("rev");
        }
    response.set_content(toJsonText(*reply), "application/json");
}

// Only the two session headers go upstream, and other request headers are dropped. Any method
// other than GET or POST is sent as DELETE, matching the three registered routes. An empty
// upstream gives 404, a failed connection gives 502, and the reply body is always labelled
// application/json.
void TestWebsite::passOn(const httplib::Request& request, httplib::Response& response) const {
    if (upstream_.empty()) {
        response.status = 404;
        return;
    }
    httplib::Client client(upstream_);
    client.set_read_timeout(60, 0);  // a wait for news is held up to 25 s
    httplib::Headers headers;
    for (const char* name : {"X-Vangbord-Session", "X-Vangbord-Token"})
        if (request.has_header(name)) headers.emplace(name, request.get_header_value(name));
    httplib::Result result = request.method == "GET" ? client.Get(request.target, headers)
                             : request.method == "POST"
                                 ? client.Post(request.target, headers, request.body, "application/json")
                                 : client.Delete(request.target, headers);
    if (!result) {
        response.status = 502;
        return;
    }
    response.status = result->status;
    response.set_content(result->body, "application/json");
}

}  // namespace vb::test
