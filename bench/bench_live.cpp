// Live sync on loopback against the real vangbord-server: how soon a catch sent by profile A
// shows on profile B, through B's news watch and merge notice and through `vangbord-cli follow`
// (p50 and p95 over 100 changes, from A's pass starting; A's own save delay comes on top); and
// the website holding 500 waiting programs: its memory and threads, and a sync's latency beside
// them.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>

#include "model/ids.h"
#include "secrets.h"
#include "sqlite_store.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/client.h"
#include "sync/news_watch.h"
#include "util/wait.h"

namespace vb {
namespace {

using Clock = std::chrono::steady_clock;

// Creates one QCoreApplication on the first call and reuses it on every later call. argc and argv
// are static because Qt requires them to stay valid for the whole life of the application object.
void makeApplication() {
    static int argc = 1;
    static char name[] = "bench_live";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Returns the elapsed steady-clock time as fractional milliseconds, so sub-millisecond waits are
// not rounded to zero.
double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts the samples and reports them by index. With 100 samples, p50 is element 50 and p95 is
// element min(99, 95) = 95. With 10 samples, p95 is min(9, 9) = 9, the maximum. An empty list sets
// no counters.
void report(benchmark::State& state, std::vector<double> millis) {
    std::sort(millis.begin(), millis.end());
    if (millis.empty()) return;
    state.counters["p50_ms"] = millis[millis.size() / 2];
    state.counters["p95_ms"] = millis[std::min(millis.size() - 1, millis.size() * 95 / 100)];
    state.counters["max_ms"] = millis.back();
}

// A and B logged in on one server, B holding A's competition.
struct TwoProfiles {
    // Both users are added with passwords matching the "pw-" + user + "-1" pattern used at login,
    // and each client loads its store before logging in. A saves a fresh 21-team championship
    // under a new id and pushes it in a sync pass; only then can B download it. key names a catch
    // of the competition's first angler.
    TwoProfiles() {
        server.addUser("ann", "scorer", "pw-ann-1");
        server.addUser("ben", "scorer", "pw-ben-1");
        for (auto [client, user] : {std::pair{&a, "ann"}, std::pair{&b, "ben"}}) {
            waitFor(client->load());
            waitFor(client->accounts.login(QString::fromStdString(server.url()), user,
                                           QString("pw-") + user + "-1"));
        }
        CompetitionRecord record = test::makeChampionship({.teams = 21, .seed = 3});
        record.id = newUuid();
        id = record.id;
        waitFor(a.engine.saveRecord(record));
        waitFor(a.engine.syncPass());
        waitFor(b.engine.downloadRecord(id));
        key = "catch:1:" + record.competition.anglers.front().id;
    }
    // Saves one change under key, attributed to "ann", then runs A's sync pass. It returns only
    // after both finish, so every timed round includes A's whole pass.
    void sendCatch(double kg) {
        waitFor(a.engine.saveChanges(
            id, {{key, toJson(CatchEntry{2, kg, std::nullopt, Json::object()}), nowIso(), "ann"}}));
        waitFor(a.engine.syncPass());
    }

    // Members are built in declaration order, so this comma expression makes the application exist
    // before the server and both clients are constructed.
    bool application = (makeApplication(), true);  // before the clients
    TestServer server;
    QTemporaryDir folderA, folderB;
    // Each client keeps its store in its own temporary folder. The clients are declared after the
    // folders, so they are destroyed before the folders are removed.
    SyncClient a{folderA.path()}, b{folderB.path()};
    std::string id, key;
};

// Each round runs from the start of A's send until B's engine reports a merge of this competition.
// A round that never merges still records about 70000 ms instead of failing.
void BM_CatchShowsOnTheOtherProfile(benchmark::State& state) {
    TwoProfiles profiles;
    // B's engine runs no timers here (its scheduler is off): only news starts its passes.
    NewsWatch watch(profiles.b.store, profiles.b.accounts, profiles.b.api, profiles.b.engine);
    watch.runWhileLoggedIn();
    bool merged = false;
    // Only a merge of the benchmark's competition counts. The OR keeps the flag set once it is
    // true within a round.
    QObject::connect(&profiles.b.engine, &SyncEngine::recordMerged, &profiles.b.engine,
                     [&](const std::string& id, const ChangeList&) { merged = merged || id == profiles.id; });
    std::vector<double> millis;
    double kg = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Let B's pass end and its next wait reach the website.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Cleared while timing is paused, so a merge left over from the settle period cannot end
        // the next round early.
        merged = false;
        state.ResumeTiming();
        const auto start = Clock::now();
        // The weight rises by 0.25 each round (1.25, 1.5, …), so every change differs from the
        // last.
        profiles.sendCatch(kg += 0.25);
        // The merge slot runs on this thread, so the flag can only become true inside
        // processEvents. Pumping in 1 ms slices keeps the measured delay fine-grained.
        while (!merged && millisSince(start) < 70000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        millis.push_back(millisSince(start));
    }
    report(state, std::move(millis));
}
BENCHMARK(BM_CatchShowsOnTheOtherProfile)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each round starts a fresh follow process on B's profile folder. waitForFinished(600) serves as a
// pause of up to 600 ms that is not timed. The timed part ends when the process exits or after 70
// s. The output must contain the catch key; otherwise stderr becomes the error and the loop stops.
void BM_CatchReachesFollow(benchmark::State& state) {
    TwoProfiles profiles;
    const QString cli = VB_CLI_EXE;
    std::vector<double> millis;
    double kg = 1;
    for (auto _ : state) {
        state.PauseTiming();
        QProcess follow;
        follow.start(cli, {"--profile", profiles.folderB.path(), "follow",
                           QString::fromStdString(profiles.id), "--timeout", "60"});
        follow.waitForStarted();
        follow.waitForFinished(600);  // it has loaded and its wait is open by then
        state.ResumeTiming();
        const auto start = Clock::now();
        profiles.sendCatch(kg += 0.25);
        follow.waitForFinished(70000);
        millis.push_back(millisSince(start));
        if (!follow.readAllStandardOutput().contains(profiles.key.c_str())) {
            state.SkipWithError(follow.readAllStandardError().toStdString().c_str());
            break;
        }
    }
    report(state, std::move(millis));
}
BENCHMARK(BM_CatchReachesFollow)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 500 waiting programs on one website ----------------------------------------------------

// VmRSS (KiB) and Threads of a process.
std::pair<double, double> memoryAndThreads(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    double rss = 0, threads = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6));
        if (line.rfind("Threads:", 0) == 0) threads = std::stod(line.substr(8));
    }
    return {rss, threads};
}

// A program's wait, on a socket of its own; the reply is read when it comes.
class RawWait {
  public:
    // Sends a raw long-poll request for one competition over its own loopback socket and does not
    // read the reply, so the connection stays open as a pending wait. A failed connect or a short
    // send throws runtime_error. MSG_NOSIGNAL makes a closed peer return an error instead of
    // raising SIGPIPE.
    RawWait(int port, const std::string& token, const std::string& competition) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
        const std::string body = "{\"competitions\":{\"" + competition + "\":0},\"wait\":25}";
        const std::string request =
            "POST /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/json\r\nX-Vangbord-Session: " +
            token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            throw std::runtime_error("cannot send");
    }
    // Closing the socket ends the wait from the client side. Copying is deleted so each socket has
    // one owner and is closed exactly once.
    ~RawWait() { ::close(fd_); }
    RawWait(const RawWait&) = delete;
    RawWait& operator=(const RawWait&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

void BM_FiveHundredWaitingPrograms(benchmark::State& state) {
    constexpr int kPrograms = 500;
    // The server is started with connection options that let 500 loopback connections from one
    // address stay open together.
    TestServer server({"--max-connections-per-address", "0", "--max-connections", "1024", "--timeout", "30"});
    // Sessions written into the data file as log-ins would (a user has at most 8 waits open).
    std::vector<std::string> tokens;
    {
        site::initSecrets();
        site::SqliteStore store(server.dataFile());
        // The loop runs while user * 8 < 508, so it creates users 0 to 63: 64 users with 8
        // sessions each, 512 tokens in all. The waits use tokens 0 to 499. The sync client uses
        // token 511, whose user holds tokens 504 to 511, so none of that user's sessions are used
        // by a wait. The store is closed at the end of this block, before any request is made.
        for (int user = 0; user * 8 < kPrograms + 8; ++user) {
            auto added = store.addUser("user" + std::to_string(user), "scorer", "unused");
            for (int i = 0; i < 8; ++i) {
                tokens.push_back(site::generateToken());
                store.addSession(site::tokenHash(tokens.back()), added->id, "bench");
            }
        }
    }
    httplib::Client client("127.0.0.1", server.port());
    // One kept-alive connection with Nagle's delay off means each sync is timed without a new
    // connect or a delayed small write.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers{{"X-Vangbord-Session", tokens.back()}};
    // Posts rounds syncs for the named competition, each carrying one change whose value is i + 1
    // so every request differs. It returns the median in ms, or 0 if nothing succeeded. A failed
    // request marks the benchmark as failed and stops the loop.
    auto syncMillis = [&](const std::string& competition, int rounds) {
        std::vector<double> millis;
        for (int i = 0; i < rounds; ++i) {
            const std::string body =
                "{\"competition\":\"" + competition +
                "\",\"since\":0,\"changes\":[{\"key\":\"pen:1:a\",\"value\":" + std::to_string(i + 1) +
                ",\"time\":\"2025-03-01T08:00:00Z\"}]}";
            const auto start = Clock::now();
            auto result = client.Post("/api/v1/sync", headers, body, "application/json");
            if (!result || result->status != 200) {
                state.SkipWithError("sync failed");
                break;
            }
            millis.push_back(millisSince(start));
        }
        std::sort(millis.begin(), millis.end());
        return millis.empty() ? 0.0 : millis[millis.size() / 2];
    };
    // Twenty warm-up syncs on a separate competition are discarded. The idle memory, thread count
    // and the idle median over 50 syncs are then taken before any wait is opened.
    syncMillis("bench-warm", 20);
    const auto [idleRss, idleThreads] = memoryAndThreads(server.pid());
    const double idleSync = syncMillis("bench-alone", 50);

    for (auto _ : state) {
        std::vector<std::unique_ptr<RawWait>> waits;
        for (int i = 0; i < kPrograms; ++i)
            waits.push_back(std::make_unique<RawWait>(server.port(), tokens[i], "bench-watched"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const auto [rss, threads] = memoryAndThreads(server.pid());
        state.counters["idle_rss_MiB"] = idleRss / 1024;
        state.counters["idle_threads"] = idleThreads;
        state.counters["idle_sync_ms"] = idleSync;
        state.counters["rss_MiB"] = rss / 1024;
        state.counters["threads"] = threads;
        // None of the waits watches this competition, so these syncs measure latency beside the
        // 500 waits without waking them.
        state.counters["sync_ms"] = syncMillis("bench-beside", 50);

        // One sync that all 500 wait for: until every one has its answer (none has one before).
        std::vector<pollfd> open;
        for (const auto& wait : waits) open.push_back({wait->fd(), POLLIN, 0});
        // A zero timeout makes poll only check readiness. Any nonzero result means some wait was
        // answered or closed before the watched sync.
        if (::poll(open.data(), open.size(), 0) != 0) state.SkipWithError("a wait was answered without news");
        const auto start = Clock::now();
        syncMillis("bench-watched", 1);
        int answered = 0;
        // Polls in 100 ms slices for up to 20 s. Each descriptor is handled once and then set to
        // -1, which poll ignores. A hang-up, or a status other than 200, clears the slot without
        // counting it. The buffer is zero-filled and recv reads at most 15 bytes, so string_view
        // always finds a terminator.
        while (answered < kPrograms && millisSince(start) < 20000) {
            ::poll(open.data(), open.size(), 100);
            for (pollfd& p : open)
                if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP))) {
                    char head[16] = "";
                    if (::recv(p.fd, head, sizeof head - 1, 0) > 0 &&
                        std::string_view(head).starts_with("HTTP/1.1 200"))
                        ++answered;
                    p.fd = -1;
                }
        }
        // The measured time includes the watched sync request itself.
        state.counters["all_woken_ms"] = millisSince(start);
        if (answered < kPrograms) state.SkipWithError("not every wait was answered");
    }
}
BENCHMARK(BM_FiveHundredWaitingPrograms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vb
