#pragma once
// A website in the test process, on 127.0.0.1 and its own thread, whose answers the test
// decides: by default it passes every request on to a real vangbord-server (a proxy), and a
// handler may answer instead (garbage, refusals) or hold a request until the test lets it go.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vb::test {

class TestWebsite {
  public:
    // Runs on the server thread; returns true when it has answered the request itself.
    using Handler = std::function<bool(const httplib::Request&, httplib::Response&)>;

    // `upstream`: the real website requests are passed to (http://127.0.0.1:PORT), or empty.
    explicit TestWebsite(std::string upstream = {});
    ~TestWebsite();

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void setHandler(Handler handler);
    // Passes the request on to the upstream website and puts its answer in `response`; a
    // handler may call it and change the answer.
    void passOn(const httplib::Request& request, httplib::Response& response) const;
    // Requests received so far.
    int requests() const { return requests_; }

    // From now on answers sync as a website that keeps only keys and values would: the items
    // of a reply lose their `author`, `time` and `rev`.
    void hideAuthors();

    // Holds the next sync request (for `competition`) until release(); arrived() tells when it is held.
    void holdNextSync(const std::string& competition);
    bool arrived() const { return arrived_; }
    void release();

  private:

    void answer(const httplib::Request& request, httplib::Response& response);
    void answerWithoutAuthors(const httplib::Request& request, httplib::Response& response);

    std::string upstream_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};

    std::mutex mutex_;
    std::condition_variable released_;
    Handler handler_;
    std::string held_;  // competition whose next sync is held
    std::atomic<bool> arrived_{false};
    bool open_ = true;
    bool hideAuthors_ = false;
};

}  // namespace vb::test
