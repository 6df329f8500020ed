#pragma once
// The HTTP(S) layer of the website, on libmicrohttpd: one event thread reads and writes every
// connection, so idle and slow clients cost no thread; complete requests are answered on a few
// worker threads. It enforces the limits below and knows nothing of the routes.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vb::site {

struct HttpLimits {
    std::size_t maxBody = 16 * 1024 * 1024;  // after any decoding; chunked bodies as they arrive
    std::size_t maxHead = 32 * 1024;         // request line and headers together
    unsigned maxConnections = 512;
    unsigned maxConnectionsPerAddress = 32;  // 0: no limit (behind a reverse proxy)
    // A request's head must arrive within this time of the connection opening (or of the previous
    // reply on a kept-alive connection); a connection silent for this long is closed.
    std::chrono::seconds timeout{10};
    // SIGTERM lets requests in progress finish for this long, then closes every connection.
    std::chrono::seconds stopGrace{5};
    int workers = 4;
    int slowWorkers = 2;  // for the requests the routes call slow (password hashing)
};

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct HttpRequest {
    std::string method;  // HEAD comes as GET; the layer leaves the body out of the reply
    std::string path;    // percent-decoded, except control characters, which stay encoded
    std::string address;
    std::map<std::string, std::string, CaseInsensitiveLess> headers;  // the first of each name
    std::map<std::string, std::string> query;
    std::string body;

    std::string header(const std::string& name) const;
    std::string param(const std::string& name) const;
};

struct HttpReply;

// The means to answer a request after the route has returned (see HttpReply::later).
class LateAnswer {
  public:
    virtual ~LateAnswer() = default;
    // Sends the reply, from any thread. Only the first answer counts, the layer's own included
    // (503 when the server stops); later ones are dropped.
    virtual void send(HttpReply reply) = 0;
};

struct HttpReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string file;  // when set, the reply is this file's content (streamed, not read in)
    std::vector<std::pair<std::string, std::string>> headers;
    // Set by a route that answers later (a long-poll): the rest of the reply is ignored, the
    // layer calls this once with the means to answer, and the connection waits suspended,
    // holding no thread, until the answer is sent.
    std::function<void(std::shared_ptr<LateAnswer>)> later;
};

// What the website does with requests; called from worker threads, so it must be thread-safe.
class HttpRoutes {
  public:
    virtual ~HttpRoutes() = default;
    virtual HttpReply answer(const HttpRequest& request) = 0;
    // The reply when the request is refused before it reaches answer() (413, 415, 503, ...).
    virtual HttpReply refusal(const HttpRequest& request, int status) = 0;
    // Slow requests queue for the slow workers apart, so a burst of them delays no other.
    virtual bool isSlow(const HttpRequest& request) const = 0;
};

struct TlsFiles {
    std::string certPem;  // PEM text, not file names; both or neither
    std::string keyPem;
};

class HttpServer {
  public:
    // Throws std::runtime_error when the TLS certificate and key cannot be used.
    HttpServer(HttpRoutes& routes, HttpLimits limits, TlsFiles tls = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host and port (0: a free one) and returns the port; throws when it cannot.
    int bind(const std::string& host, int port);
    // Serves until stop() is called, then stops gracefully: no new requests, those in progress
    // get stopGrace to finish, and those answered later are answered with 503 at once.
    void run();
    void stop();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vb::site
