// What the server holds to when clients misbehave: bodies, compressed bodies, ranges, slow and
// idle connections, oversized heads and stopping, against the real server over raw sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "site_client.h"

namespace vb::site {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A connection of its own to the server, from any address of 127.0.0.0/8 (all of it is
// loopback), so that tests can play several clients' addresses.
class RawClient {
  public:
    RawClient(int port, const std::string& from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &address.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind to " + from);
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False once the server has closed the connection.
    bool send(std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // What arrives until the server closes the connection or `wait` has passed; closed() tells which.
    std::string read(std::chrono::milliseconds wait) {
        std::string text;
        const auto deadline = Clock::now() + wait;
        while (receive(deadline, text)) {
        }
        return text;
    }
    // One reply (with a Content-Length) to a request that keeps the connection open; empty when
    // none came by the deadline.
    std::string readReply(Clock::time_point deadline) {
        std::string text;
        while (receive(deadline, text)) {
            const auto end = text.find("\r\n\r\n");
            const auto length = text.find("Content-Length: ");
            if (end != std::string::npos && length != std::string::npos &&
                text.size() >= end + 4 + std::stoul(text.substr(length + 16)))
                return text;
        }
        return {};
    }
    bool closed() const { return closed_; }

  private:
    // Appends what one read gives; false when the connection closed or the deadline passed.
    bool receive(Clock::time_point deadline, std::string& text) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (closed_ || left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) closed_ = true;
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        return n > 0;
    }

    int fd_ = -1;
    bool closed_ = false;
};

int statusOf(const std::string& reply) {
    return reply.starts_with("HTTP/1.1 ") ? std::stoi(reply.substr(9, 3)) : 0;
}

// How long a plain request from 127.0.0.1 takes to be answered.
Clock::duration timeOfOneRequest(const TestServer& server) {
    const auto start = Clock::now();
    httplib::Client http("127.0.0.1", server.port());
    http.set_read_timeout(30, 0);
    auto reply = http.Get("/api/v1/me");
    EXPECT_TRUE(reply && reply->status == 401);
    return Clock::now() - start;
}

class BodyLimits : public SiteTest {};

TEST_F(BodyLimits, AChunkedBodyPastTheLimitIsRefusedAndNotStored) {
    const std::string value(24 * 1024 * 1024, 'x');
    const std::string body =
        toJsonText({{"competition", "chunked"}, {"changes", Json::array({change("meta", value)})}});
    RawClient raw(server().port());
    ASSERT_TRUE(
        raw.send("POST /api/v1/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Vangbord-Session: " + token("sam") +
                 "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    constexpr std::size_t kChunk = 1024 * 1024;
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        const std::string part = body.substr(at, kChunk);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        if (!raw.send(size + part + "\r\n")) break;
    }
    raw.send("0\r\n\r\n");
    EXPECT_EQ(statusOf(raw.read(10s)), 413);
    EXPECT_EQ(client().sync(token("sam"), "chunked", 0).body["items"], Json::array());
}

// Bodies are taken as sent: a compressed one is refused before anything unpacks it, on the
// log-in route too, where no account is needed.
TEST_F(BodyLimits, ACompressedBodyIsRefusedUnopened) {
    const std::string big(24 * 1024 * 1024, 'x');
    struct Case {
        const char* path;
        std::string body;
        httplib::Headers headers;
    } cases[] = {
        {"/api/v1/sync",
         toJsonText({{"competition", "gzip"}, {"changes", Json::array({change("meta", big)})}}),
         session(token("sam"))},
        {"/api/v1/login", toJsonText({{"username", big}, {"password", "pw"}}), {}},
    };
    for (const auto& c : cases) {
        httplib::Client http("127.0.0.1", server().port());
        http.set_compress(true);  // gzip: some 24 KB on the wire
        auto reply = http.Post(c.path, c.headers, c.body, "application/json");
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, 415) << c.path;
        EXPECT_EQ(parseJson(reply->body).value_or(Json())["ok"], false) << c.path;
    }
    EXPECT_EQ(client().sync(token("sam"), "gzip", 0).body["items"], Json::array());
}

TEST_F(BodyLimits, PagesIgnoreRanges) {
    const Json document = {{"format", "vangbord-results"}, {"version", 1}, {"slug", "ranges"}, {"name", "R"}};
    ASSERT_EQ(client().post("/api/publish.php", document, session(token("sam"))).status, 200);
    httplib::Client http("127.0.0.1", server().port());
    auto whole = http.Get("/c/ranges");
    std::string ranges = "bytes=0-";
    for (int i = 1; i < 2000; ++i) ranges += ",0-";
    auto ranged = http.Get("/c/ranges", {{"Range", ranges}});
    ASSERT_TRUE(whole && ranged);
    EXPECT_EQ(ranged->status, 200);
    EXPECT_EQ(ranged->body, whole->body);
}

// Slow and idle clients cost the server no thread: a normal request is answered at once while
// they hang on, and one whose head is late is cut off, however steadily it trickles.
TEST(SlowClients, HoldNoOneUpAndSlowHeadsAreCutOff) {
    TestServer server({"--timeout", "2"});
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<RawClient>(server.port(), "127.0.0." + std::to_string(10 + i / 10)));
        slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    const auto start = Clock::now();
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            for (auto& client : slow) client->send("a");
            std::this_thread::sleep_for(300ms);
        }
    });
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(timeOfOneRequest(server), 1s);

    int cutOff = 0;
    for (auto& client : slow) {
        client->read(std::chrono::duration_cast<std::chrono::milliseconds>(start + 5s - Clock::now()));
        cutOff += client->closed();
    }
    done = true;
    trickle.join();
    EXPECT_EQ(cutOff, 100);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(SlowClients, IdleKeptAliveConnectionsHoldNoOneUp) {
    TestServer server;
    std::vector<std::unique_ptr<RawClient>> idle;
    int answered = 0;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<RawClient>(server.port(), "127.0.0." + std::to_string(10 + i / 20)));
        idle.back()->send("GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        answered += statusOf(idle.back()->readReply(Clock::now() + 5s)) == 401;
    }
    EXPECT_EQ(answered, 200);
    EXPECT_LT(timeOfOneRequest(server), 1s);
}

// Past the limit per address a connection is closed at once; past the limit in total it waits
// to be taken until another one closes.
TEST(ConnectionLimits, PerAddressAndInTotal) {
    struct Case {
        std::vector<std::string> args;
        int addresses;  // the connections come from this many addresses in turn
        int served;
    } cases[] = {
        {{"--max-connections-per-address", "8"}, 1, 8},
        {{"--max-connections", "12", "--max-connections-per-address", "0"}, 4, 12},
    };
    for (const auto& c : cases) {
        TestServer server(c.args);
        std::vector<std::unique_ptr<RawClient>> open;
        for (int i = 0; i < 20; ++i) {
            open.push_back(std::make_unique<RawClient>(server.port(),
                                                       "127.0.0." + std::to_string(10 + i % c.addresses)));
            open.back()->send("GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
        const auto deadline = Clock::now() + 2s;
        int served = 0;
        for (auto& client : open) served += statusOf(client->readReply(deadline)) == 401;
        EXPECT_EQ(served, c.served) << c.args[0];
        open.clear();
        std::this_thread::sleep_for(200ms);  // the closed ones are let go
        EXPECT_LT(timeOfOneRequest(server), 1s) << c.args[0];
    }
}

TEST(OversizedHeads, AreRefusedWithoutBeingReadInFull) {
    TestServer server;
    RawClient raw(server.port());
    std::atomic<std::size_t> sent = 0;
    std::thread writer([&] {
        std::string line = "X-Filler: " + std::string(460, 'a') + "\r\n";
        raw.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        for (int i = 0; i < 20000 && raw.send(line); ++i) sent += line.size();
    });
    const std::string reply = raw.read(10s);
    writer.join();
    EXPECT_EQ(statusOf(reply), 431);
    EXPECT_TRUE(raw.closed());
    EXPECT_LT(timeOfOneRequest(server), 1s);
}

// SIGTERM: requests in progress get a few seconds to finish, clients that are still sending
// their head none, and then the server ends whatever the clients do.
TEST(Stopping, EndsInTimeWithSlowClientsConnected) {
    TestServer server;
    RawClient slowHead(server.port());
    slowHead.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a");
    RawClient slowBody(server.port());
    slowBody.send("POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{");
    std::this_thread::sleep_for(200ms);
    const auto start = Clock::now();
    server.stop();  // waits up to 10 s, then kills it
    EXPECT_LT(Clock::now() - start, 7s);
    slowHead.read(1s);
    slowBody.read(1s);
    EXPECT_TRUE(slowHead.closed() && slowBody.closed());
}

}  // namespace
}  // namespace vb::site
