/*
 * Carries HTTP requests from libmicrohttpd's event thread to worker threads and back. onRequest
 * gives each request an Exchange: begin collects the head and makes the early refusals, body
 * chunks are counted against maxBody, and the complete request is suspended and posted to the
 * normal or the slow WorkQueue. There answer asks the routes, and deliver queues the reply and
 * resumes the connection. A route that answers later gets a Parked object, kept in State::parked
 * until its first answer. State's mutex guards the head deadlines the watchman enforces, the
 * in-progress count that shutDown waits on, and the stop flags; bind opens the socket and starts
 * the daemon, while run only waits for stop and then shuts down.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace vb::site {
namespace {

using Clock = std::chrono::steady_clock;

// Threads that run posted jobs in order; the destructor lets them finish what is queued.
class WorkQueue {
  public:
    explicit WorkQueue(int threads) {
        // Each thread loops in work() until the queue is closing and has no jobs left.
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    // closing_ is set under the mutex so no waiting thread misses it; since work() returns only on
    // an empty deque, join returns only after every queued job has run.
    ~WorkQueue() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        for (auto& thread : threads_) thread.join();
    }
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Jobs run first in, first out; notify_one wakes one idle thread per job.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

  private:
    // The lock is held only while waiting and taking a job and is released while the job runs, so
    // other threads take jobs and post() appends meanwhile.
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            ready_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// Returns -1 for any other character, the terminating NUL included, so a '%' at the end of the
// text never makes unescape read past it.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding in place, except that control characters stay encoded: the path reaches the
// routes as a C string, and a decoded NUL would cut "latest.json%00.html" short.
size_t unescape(void*, MHD_Connection*, char* text) {
    // Writing never overtakes reading, since each escape shrinks three bytes to one: "a%41b"
    // becomes "aAb" (length 3), while "x%0A" is copied unchanged.
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        // A '%' not followed by two hex digits is copied as it is.
        if (in[0] == '%' && hexDigit(in[1]) >= 0 && hexDigit(in[2]) >= 0) {
            const int c = hexDigit(in[1]) * 16 + hexDigit(in[2]);
            // Codes 0x00 to 0x1F and 0x7F fall through, so the '%' and both digits are copied
            // literally.
            if (c >= 0x20 && c != 0x7F) {
                *out++ = static_cast<char>(c);
                in += 2;
                continue;
            }
        }
        *out++ = *in;
    }
    *out = '\0';
    // MHD is told the new length.
    return static_cast<size_t>(out - text);
}

// Empty when MHD gives no address or the family is neither IPv4 nor IPv6.
std::string addressOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char text[INET6_ADDRSTRLEN] = "";
    if (info && info->client_addr) {
        const sockaddr* address = info->client_addr;
        if (address->sa_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
        else if (address->sa_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                      sizeof text);
    }
    return text;
}

template <typename Map>
MHD_Result collect(void* map, MHD_ValueKind, const char* key, const char* value) {
    // emplace keeps the first value when a name repeats, and a key without a value, as in "?flag",
    // is stored with an empty one; MHD_YES continues the iteration.
    static_cast<Map*>(map)->emplace(key, value ? value : "");
    return MHD_YES;
}

// One request on its way through; MHD keeps it as the request's context.
struct Exchange {
    HttpRequest request;
    bool replied = false;      // a reply is queued, or the request is with a worker
    std::size_t received = 0;  // bytes of the body so far
};

}  // namespace

// Names equal but for case compare as equivalent, so "content-length" finds "Content-Length" and
// the map holds only one of them.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string HttpRequest::header(const std::string& name) const {
    auto it = headers.find(name);
    // An absent header and an empty one both come back as an empty string.
    return it == headers.end() ? std::string() : it->second;
}

std::string HttpRequest::param(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

// Shared by the MHD callbacks (which get it as cls), the workers, the parked answers and the
// watchman thread.
struct HttpServer::State {
    State(HttpRoutes& r, HttpLimits l, TlsFiles t) : routes(r), limits(l), tls(std::move(t)) {}

    HttpRoutes& routes;
    const HttpLimits limits;
    const TlsFiles tls;
    // Handed to MHD by start(); shutDown sets it to -1 once MHD_quiesce_daemon has given it back,
    // so the destructor does not close it a second time.
    int listenFd = -1;
    MHD_Daemon* daemon = nullptr;
    std::unique_ptr<WorkQueue> workers;
    // A separate queue, so slow requests wait only for each other.
    std::unique_ptr<WorkQueue> slowWorkers;
    std::thread watchman;

    std::mutex mutex;  // guards what follows
    std::condition_variable changed;
    // Set by stop() and awaited by run().
    bool stopRequested = false;
    // Ends the watchman's loop.
    bool watchmanDone = false;
    bool stopping = false;   // new requests are refused with 503
    bool pastGrace = false;  // queued requests too
    int inProgress = 0;      // requests whose head has arrived and whose reply is not done
    // When each connection's next request head must be in (max: it is in), and its socket.
    struct Watch {
        int fd;
        Clock::time_point headDeadline;
    };
    // Added when MHD opens a connection and erased when it closes; keyed by MHD's pointer.
    std::unordered_map<MHD_Connection*, Watch> connections;
    class Parked;
    // Requests whose routes answer later and have not yet; the layer answers them when it stops.
    std::unordered_map<Parked*, std::shared_ptr<Parked>> parked;

    void start();
    void shutDown();

    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char*, const char* upload, size_t* uploadSize, void** context);
    MHD_Result begin(MHD_Connection* connection, Exchange& exchange, const char* url, const char* method);
    MHD_Result refuse(MHD_Connection* connection, Exchange& exchange, int status);
    void answer(MHD_Connection* connection, Exchange& exchange);
    void park(MHD_Connection* connection, const HttpRequest& request,
              const std::function<void(std::shared_ptr<LateAnswer>)>& later);
    // Queues the reply of a suspended connection and lets it go on.
    void deliver(MHD_Connection* connection, const HttpRequest& request, HttpReply reply);
    MHD_Result queue(MHD_Connection* connection, const HttpRequest& request, HttpReply reply);

    static void onConnection(void* cls, MHD_Connection* connection, void**,
                             MHD_ConnectionNotificationCode code);
    static void onCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode);
    void watch();
};

// The LateAnswer a route receives; of send() and refuse(), only the first call reaches the
// connection.
class HttpServer::State::Parked final : public LateAnswer {
  public:
    Parked(State& s, MHD_Connection* connection, const HttpRequest& request)
        : s_(s), connection_(connection), request_(request) {}

    void send(HttpReply reply) override {
        // The reply is built inside the lambda, so a refusal is made only when it is the first
        // answer.
        answerOnce([&] { return std::move(reply); });
    }
    void refuse(int status) {
        answerOnce([&] { return s_.routes.refusal(request_, status); });
    }

  private:
    // The request belongs to the connection: it is read only while the connection still waits.
    template <class MakeReply>
    void answerOnce(MakeReply make) {
        {
            std::lock_guard lock(mutex_);
            // Checked and set under this object's mutex, so a route's send and shutDown's refuse
            // racing each other yield one deliver.
            if (answered_) return;
            answered_ = true;
        }
        s_.deliver(connection_, request_, make());
        std::lock_guard lock(s_.mutex);
        // Drops the layer's reference; a route that still holds its shared_ptr keeps the object
        // alive.
        s_.parked.erase(this);
    }

    State& s_;
    MHD_Connection* const connection_;
    const HttpRequest& request_;
    std::mutex mutex_;
    bool answered_ = false;
};

// MHD calls this several times per request: first with *context null once the head is in, then for
// each body chunk in upload/uploadSize, and last with *uploadSize zero when the body is complete.
MHD_Result HttpServer::State::onRequest(void* cls, MHD_Connection* connection, const char* url,
                                        const char* method, const char*, const char* upload,
                                        size_t* uploadSize, void** context) {
    State& s = *static_cast<State*>(cls);
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        // Freed in onCompleted, which also clears *context.
        exchange = new Exchange;
        *context = exchange;
        return s.begin(connection, *exchange, url, method);
    }
    // After a refusal, or once the request is with a worker, any further body data is consumed and
    // dropped.
    if (exchange->replied) {
        *uploadSize = 0;
        return MHD_YES;
    }
    std::string& body = exchange->request.body;
    if (*uploadSize > 0) {
        // Counted as it arrives, so a chunked body is held to the limit as well. MHD takes no
        // reply while a body is coming in: one past the limit is read and dropped (clients that
        // send all before they read then still see the 413), but only up to twice the limit.
        exchange->received += *uploadSize;
        // With maxBody at 16 MiB, a chunk taking received to 17 MiB frees the body and reading
        // goes on; past 32 MiB MHD_NO makes MHD end the connection.
        if (exchange->received > s.limits.maxBody) {
            if (exchange->received > 2 * s.limits.maxBody) return MHD_NO;
            // Swapping with an empty string releases the memory, which clear() would keep.
            std::string().swap(body);
        } else {
            body.append(upload, *uploadSize);
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    // The last call, the first point at which MHD takes a reply for an over-long body.
    if (exchange->received > s.limits.maxBody) return s.refuse(connection, *exchange, 413);
    // The whole request is in: a worker answers it while the connection waits aside.
    exchange->replied = true;
    // Suspended before the job is posted, so the worker's MHD_resume_connection cannot come before
    // the suspension.
    MHD_suspend_connection(connection);
    WorkQueue& queue = s.routes.isSlow(exchange->request) ? *s.slowWorkers : *s.workers;
    queue.post([&s, connection, exchange] { s.answer(connection, *exchange); });
    return MHD_YES;
}

// Runs once the head is in. inProgress rises here for every request, refused or not, and falls in
// onCompleted; the max deadline stops the watchman cutting the connection while the body arrives
// or a worker answers.
MHD_Result HttpServer::State::begin(MHD_Connection* connection, Exchange& exchange, const char* url,
                                    const char* method) {
    bool refuseAll;
    {
        std::lock_guard lock(mutex);
        ++inProgress;
        if (auto it = connections.find(connection); it != connections.end())
            it->second.headDeadline = Clock::time_point::max();
        refuseAll = stopping;
    }
    HttpRequest& request = exchange.request;
    request.method = std::string_view(method) == "HEAD" ? "GET" : method;
    request.path = url;
    request.address = addressOf(connection);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collect<decltype(request.headers)>,
                              &request.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect<decltype(request.query)>,
                              &request.query);
    // Refused only after the head is collected, so refusal() still sees method, path and headers.
    if (refuseAll) return refuse(connection, exchange, 503);
    // Nothing the website takes is sent compressed: refused rather than unpacked without a limit.
    const std::string encoding = request.header("Content-Encoding");
    // "identity" in any case passes; "gzip" gets 415.
    if (!encoding.empty() && strcasecmp(encoding.c_str(), "identity") != 0)
        return refuse(connection, exchange, 415);
    const std::string length = request.header("Content-Length");
    unsigned long long size = 0;
    // With maxBody 16 MiB a declared 40000000 (over 33554432) or an unparsable length is refused
    // before any body is read; a length between the limit and twice it is read and gets its 413 in
    // onRequest.
    if (!length.empty() &&
        (std::from_chars(length.data(), length.data() + length.size(), size).ec != std::errc() ||
         size > 2 * limits.maxBody))
        return refuse(connection, exchange, 413);
    return MHD_YES;
}

// replied makes onRequest drop the rest of the body; Connection: close asks that the connection
// end after the reply instead of staying open.
MHD_Result HttpServer::State::refuse(MHD_Connection* connection, Exchange& exchange, int status) {
    exchange.replied = true;
    HttpReply reply = routes.refusal(exchange.request, status);
    reply.headers.emplace_back("Connection", "close");
    return queue(connection, exchange.request, std::move(reply));
}

// Runs on a worker thread. A job still queued when the stop grace has ended is answered with 503
// without reaching the routes.
void HttpServer::State::answer(MHD_Connection* connection, Exchange& exchange) {
    const HttpRequest& request = exchange.request;
    bool refused;
    {
        std::lock_guard lock(mutex);
        refused = pastGrace;
    }
    HttpReply reply;
    try {
        reply = refused ? routes.refusal(request, 503) : routes.answer(request);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vangbord-server: %s %s failed: %s\n", request.method.c_str(),
                     request.path.c_str(), e.what());
        reply = routes.refusal(request, 500);
    }
    // A reply with later set is parked, and its other fields are ignored.
    if (reply.later)
        park(connection, request, reply.later);
    else
        deliver(connection, request, std::move(reply));
}

void HttpServer::State::park(MHD_Connection* connection, const HttpRequest& request,
                             const std::function<void(std::shared_ptr<LateAnswer>)>& later) {
    // Registered in parked before later runs, so a shutDown that comes meanwhile refuses it; when
    // already stopping, it gets 503 and later is never called.
    auto parking = std::make_shared<Parked>(*this, connection, request);
    bool refused;
    {
        std::lock_guard lock(mutex);
        refused = stopping;
        if (!refused) parked.emplace(parking.get(), parking);
    }
    if (refused) return parking->refuse(503);
    try {
        // The route may keep the shared_ptr and send from any thread.
        later(parking);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vangbord-server: %s %s failed: %s\n", request.method.c_str(),
                     request.path.c_str(), e.what());
        parking->refuse(500);
    }
}

void HttpServer::State::deliver(MHD_Connection* connection, const HttpRequest& request, HttpReply reply) {
    // A suspended connection takes its reply from any thread.
    if (queue(connection, request, std::move(reply)) != MHD_YES) {
        std::fprintf(stderr, "vangbord-server: %s %s: the reply could not be queued\n",
                     request.method.c_str(), request.path.c_str());
    }
    // Resumed even when queueing failed, so the connection is not left suspended.
    MHD_resume_connection(connection);
}

MHD_Result HttpServer::State::queue(MHD_Connection* connection, const HttpRequest& request, HttpReply reply) {
    MHD_Response* response = nullptr;
    if (!reply.file.empty()) {
        // A path that cannot be opened or is not a regular file, a directory for instance, gets
        // the routes' 404 reply instead.
        const int fd = ::open(reply.file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            // MHD reads the file from the descriptor as it sends and closes it when the response
            // is destroyed.
            response = MHD_create_response_from_fd64(static_cast<uint64_t>(info.st_size), fd);
        } else {
            if (fd >= 0) ::close(fd);
            reply = routes.refusal(request, 404);
        }
    }
    if (!response) {
        // The body is moved to the heap and freed by the callback when MHD is done with it, so the
        // buffer outlives this function.
        auto* body = new std::string(std::move(reply.body));
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), body->data(), [](void* text) { delete static_cast<std::string*>(text); }, body);
    }
    if (!response) return MHD_NO;
    if (!reply.contentType.empty())
        MHD_add_response_header(response, "Content-Type", reply.contentType.c_str());
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    // Added to every reply, refusals included.
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    // MHD holds its own reference to a queued response, so this only releases ours.
    MHD_destroy_response(response);
    return queued;
}

// Called when a connection starts and when it closes; on start the first head is due within
// timeout.
void HttpServer::State::onConnection(void* cls, MHD_Connection* connection, void**,
                                     MHD_ConnectionNotificationCode code) {
    State& s = *static_cast<State*>(cls);
    std::lock_guard lock(s.mutex);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        s.connections.erase(connection);  // before MHD closes the socket
        return;
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    // A connection without a known descriptor gets -1, which the watchman skips.
    s.connections[connection] = {info ? info->connect_fd : -1, Clock::now() + s.limits.timeout};
}

void HttpServer::State::onCompleted(void* cls, MHD_Connection* connection, void** context,
                                    MHD_RequestTerminationCode) {
    State& s = *static_cast<State*>(cls);
    auto* exchange = static_cast<Exchange*>(*context);
    *context = nullptr;
    std::lock_guard lock(s.mutex);
    // A kept-alive connection has the same time for its next head.
    if (auto it = s.connections.find(connection); it != s.connections.end())
        it->second.headDeadline = Clock::now() + s.limits.timeout;
    // Only requests that got an Exchange were counted in begin, so only they lower inProgress; the
    // notify wakes shutDown's wait.
    if (exchange) {
        delete exchange;
        --s.inProgress;
        s.changed.notify_all();
    }
}

// MHD's time-out counts silence only: a client that sends its head a byte at a time is cut off
// here when the head is late. Shutting the socket down makes MHD see the end and close it.
void HttpServer::State::watch() {
    // Wakes every 200 ms, or sooner on notify, and checks every connection under the lock.
    std::unique_lock lock(mutex);
    while (!watchmanDone) {
        changed.wait_for(lock, std::chrono::milliseconds(200));
        const auto now = Clock::now();
        for (auto& [connection, watch] : connections) {
            if (watch.headDeadline > now || watch.fd < 0) continue;
            ::shutdown(watch.fd, SHUT_RDWR);
            // A max deadline keeps the same socket from being shut down again on the next round.
            watch.headDeadline = Clock::time_point::max();
        }
    }
}

void HttpServer::State::start() {
    // The queues exist before the daemon starts, so onRequest can post from the first request.
    workers = std::make_unique<WorkQueue>(limits.workers);
    slowWorkers = std::make_unique<WorkQueue>(limits.slowWorkers);
    // One internal thread polls with epoll and runs every callback; suspend/resume lets workers
    // answer on their own threads.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    std::vector<MHD_OptionItem> options{
        {MHD_OPTION_LISTEN_SOCKET, listenFd, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(limits.maxConnections), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(limits.maxConnectionsPerAddress), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(limits.timeout.count()), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits.maxHead), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&State::onConnection), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&State::onCompleted), this},
        {MHD_OPTION_UNESCAPE_CALLBACK, reinterpret_cast<intptr_t>(&unescape), nullptr},
    };
    // HTTPS only when a certificate is given; the constructor ensured a key comes with it.
    if (!tls.certPem.empty()) {
        flags |= MHD_USE_TLS;
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(tls.certPem.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(tls.keyPem.c_str())});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    // Port 0 here because MHD serves the socket given in the options rather than opening one.
    daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &State::onRequest, this, MHD_OPTION_ARRAY,
                              options.data(), MHD_OPTION_END);
    // The queues have no jobs yet, so resetting them just joins their threads; listenFd stays open
    // for the destructor to close.
    if (!daemon) {
        workers.reset();
        slowWorkers.reset();
        throw std::runtime_error(tls.certPem.empty() ? "cannot start serving"
                                                     : "cannot serve HTTPS with this certificate and key");
    }
    watchman = std::thread([this] { watch(); });
}

// Order matters: stop accepting, refuse parked requests, wait up to stopGrace for inProgress to
// reach 0, drain the workers, stop MHD, end the watchman. A second call returns at once, since
// daemon is then null.
void HttpServer::State::shutDown() {
    if (!daemon) return;
    const int quiet = MHD_quiesce_daemon(daemon);  // no new connections
    if (quiet >= 0) ::close(quiet);
    listenFd = -1;
    std::vector<std::shared_ptr<Parked>> waiting;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (const auto& entry : parked) waiting.push_back(entry.second);
    }
    // A request that waits for news could wait out the grace: it is answered now.
    for (const auto& parking : waiting) parking->refuse(503);
    {
        std::unique_lock lock(mutex);
        // With stopGrace 5 s this returns when the last onCompleted takes inProgress to 0, or
        // after 5 s at the latest.
        changed.wait_for(lock, limits.stopGrace, [this] { return inProgress == 0; });
        pastGrace = true;
    }
    // Queued requests are refused now; those being answered finish. Every connection is then
    // back from its worker, as MHD_stop_daemon requires.
    workers.reset();
    slowWorkers.reset();
    MHD_stop_daemon(daemon);
    daemon = nullptr;
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so the watchman's loop test sees it.
        watchmanDone = true;
    }
    changed.notify_all();
    watchman.join();
}

HttpServer::HttpServer(HttpRoutes& routes, HttpLimits limits, TlsFiles tls)
    : state_(std::make_unique<State>(routes, limits, std::move(tls))) {
    // A certificate without a key, or a key without one, is refused before anything starts.
    if (state_->tls.certPem.empty() != state_->tls.keyPem.empty())
        throw std::runtime_error("a TLS certificate and key go together");
}

// shutDown does nothing after run() has stopped the server; the close covers a socket start()
// never handed over.
HttpServer::~HttpServer() {
    state_->shutDown();
    if (state_->listenFd >= 0) ::close(state_->listenFd);
}

// Tries each address getaddrinfo returns until one binds and listens, then starts serving on it.
int HttpServer::bind(const std::string& host, int port) {
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        throw std::runtime_error("cannot listen on " + where);
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking: accept() must not stall the event thread when a client gave up meanwhile.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        const int yes = 1;
        // Lets the port be bound again while old connections on it are still closing.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) throw std::runtime_error("cannot listen on " + where);
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    // The port actually bound, which differs from the request when it was 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    state_->listenFd = fd;
    state_->start();
    // ss_family decides which structure the port is read from.
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

// Blocks until stop() is called, then shuts down on this thread.
void HttpServer::run() {
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->stopRequested; });
    }
    state_->shutDown();
}

// Only sets the flag and wakes run(), so any thread may call it.
void HttpServer::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopRequested = true;
    }
    state_->changed.notify_all();
}

}  // namespace vb::site
