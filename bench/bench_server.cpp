// The website on loopback: a sync carrying 100 changes, small syncs per second over keep-alive
// connections, and reading a long history. The website runs in-process on a free port with a
// temporary data file.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "model/json.h"
#include "secrets.h"
#include "site_store.h"
#include "website.h"

namespace vb::site {
namespace {

class BenchSite {
  public:
    BenchSite() {
        initSecrets();
        std::string pattern = (std::filesystem::temp_directory_path() / "vb-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        store_ = openSiteStore(folder_ + "/site.db");
        auto user = store_->addUser("bench", "scorer", hashPassword("bench"));
        token_ = generateToken();
        store_->addSession(tokenHash(token_), user->id, "bench");
        website_ = std::make_unique<Website>(*store_, WebsiteOptions{});
        port_ = website_->bind("127.0.0.1", 0);
        thread_ = std::thread([this] { website_->run(); });
    }
    ~BenchSite() {
        website_->stop();
        thread_.join();
        website_.reset();
        store_.reset();
        std::filesystem::remove_all(folder_);
    }

    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);  // as Qt's HTTP client does; Nagle would add 40 ms
        return c;
    }
    httplib::Headers headers() const { return {{"X-Vangbord-Session", token_}}; }

  private:
    std::string folder_;
    std::unique_ptr<SiteStore> store_;
    std::unique_ptr<Website> website_;
    std::string token_;
    int port_ = 0;
    std::thread thread_;
};

BenchSite& site() {
    static BenchSite instance;
    return instance;
}

// A change list like a scorer's: catch entries of one day, each value new.
std::string syncBody(const std::string& competition, std::int64_t since, int changes, int round) {
    Json list = Json::array();
    for (int i = 0; i < changes; ++i) {
        list.push_back({{"key", "catch:1:angler-" + std::to_string(i)},
                        {"value", {{"fish", round % 7 + i % 5}, {"weightKg", 0.125 * (round % 40) + i}}},
                        {"time", "2025-03-01T08:15:00.000Z"}});
    }
    return toJsonText({{"competition", competition}, {"since", since}, {"changes", list}});
}

// What the site reports as its own time for the request (Server-Timing), in milliseconds.
double serverMs(const httplib::Result& result) {
    if (!result) return 0;
    const std::string timing = result->get_header_value("Server-Timing");
    auto at = timing.find("dur=");
    return at == std::string::npos ? 0 : std::stod(timing.substr(at + 4));
}

std::int64_t revOf(const httplib::Result& result) {
    auto body = result ? parseJson(result->body) : std::nullopt;
    return body && body->contains("rev") ? (*body)["rev"].get<std::int64_t>() : 0;
}

// One sync with 100 changes, answered with those 100 items: the round trip, and the site's own
// time for it as server_ms.
void BM_SyncWith100Changes(benchmark::State& state) {
    auto client = site().client();
    std::int64_t rev = 0;
    int round = 0;
    double server = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string body = syncBody("bench-100", rev, 100, ++round);
        state.ResumeTiming();
        auto result = client->Post("/api/v1/sync", site().headers(), body, "application/json");
        if (!result || result->status != 200) state.SkipWithError("sync failed");
        rev = revOf(result);
        server += serverMs(result);
    }
    state.counters["server_ms"] = server / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncWith100Changes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Small syncs (one change each) from several keep-alive clients at once; items_per_second is
// the requests per second the site answers.
void BM_SmallSyncs(benchmark::State& state) {
    auto client = site().client();
    const std::string competition = "bench-small-" + std::to_string(state.thread_index());
    std::int64_t rev = 0;
    int round = 0;
    for (auto _ : state) {
        auto result = client->Post("/api/v1/sync", site().headers(), syncBody(competition, rev, 1, ++round),
                                   "application/json");
        if (!result || result->status != 200) state.SkipWithError("sync failed");
        rev = revOf(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallSyncs)->Threads(1)->Threads(4)->UseRealTime();

// A championship's whole history read in pages of 1000, as vangbord-cli history reads it: 10 000
// changes in 100 revisions; and one entry's history out of them.
void BM_HistoryOf10000Changes(benchmark::State& state) {
    auto client = site().client();
    const std::string competition = "bench-history";
    static const bool filled = [&] {
        std::int64_t rev = 0;
        for (int round = 1; round <= 100; ++round)
            rev = revOf(client->Post("/api/v1/sync", site().headers(), syncBody(competition, rev, 100, round),
                                     "application/json"));
        return rev == 100;
    }();
    if (!filled) state.SkipWithError("could not fill the history");
    const bool oneKey = state.range(0) == 1;
    for (auto _ : state) {
        std::int64_t since = 0, changes = 0;
        for (bool more = true; more;) {
            auto result =
                client->Get("/api/v1/history?competition=" + competition +
                                (oneKey ? "&key=catch:1:angler-7" : "") + "&since=" + std::to_string(since),
                            site().headers());
            auto body = result && result->status == 200 ? parseJson(result->body) : std::nullopt;
            if (!body || (*body)["items"].empty()) {
                state.SkipWithError("history failed");
                break;
            }
            changes += static_cast<std::int64_t>((*body)["items"].size());
            since = (*body)["items"].back()["rev"].get<std::int64_t>();
            more = (*body)["more"].get<bool>();
        }
        state.counters["changes"] = static_cast<double>(changes);
    }
}
BENCHMARK(BM_HistoryOf10000Changes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vb::site
