// A synchronisation pass against the real vangbord-server on 127.0.0.1: over 50 competitions
// that nobody changed (the pass only learns that), and with one catch changed on this computer.
// And the save of one changed catch through the engine into a real vangbord.db, on a generated
// national championship of 21 teams and on one ten times its size.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>

#include "model/ids.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/client.h"
#include "util/wait.h"

namespace vb {
namespace {

// Number of competitions Setup stores and uploads, also reported as the pass benchmark's counter.
constexpr int kCompetitions = 50;

// Function-local statics are built on the first call only, so every later call does nothing; argc
// and argv are static because QCoreApplication keeps referring to them for as long as it lives.
void makeApplication() {
    static int argc = 1;
    static char name[] = "bench_sync";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// One server and one logged-in profile holding 50 uploaded competitions, made once.
struct Setup {
    // The order matters: the application before any Qt object, the server before login needs its
    // url, the profile loaded before login. All 50 competitions are saved locally first, so the
    // one pass at the end uploads them together.
    Setup() {
        makeApplication();
        server = std::make_unique<TestServer>();
        server->addUser("ann", "scorer", "pw-ann-1");
        client = std::make_unique<SyncClient>(folder.path());
        waitFor(client->load());
        waitFor(client->accounts.login(QString::fromStdString(server->url()), "ann", "pw-ann-1"));
        for (int i = 0; i < kCompetitions; ++i) {
            // Seeds 1 to 50 give 50 different six-team championships, each under a fresh id.
            CompetitionRecord record =
                test::makeChampionship({.teams = 6, .seed = static_cast<std::uint64_t>(i + 1)});
            record.id = newUuid();
            waitFor(client->engine.saveRecord(record));
            ids.push_back(record.id);
        }
        waitFor(client->engine.syncPass());
        // Any state other than idle after the upload means the shared setup is unusable, so
        // construction fails.
        if (client->engine.status().state != SyncStatus::State::idle)
            throw std::runtime_error("first pass failed");
    }

    // Members are destroyed in reverse order: the client goes before the folder holding its files,
    // and the server goes last.
    std::unique_ptr<TestServer> server;
    QTemporaryDir folder;
    std::unique_ptr<SyncClient> client;
    std::vector<std::string> ids;
};

// Built on first use by whichever benchmark runs first; the two pass benchmarks then share one
// server and profile.
Setup& setup() {
    static Setup instance;
    return instance;
}

// After Setup nothing differs between this computer and the server, so each timed pass only
// confirms that for all 50 competitions.
void BM_PassOverUnchangedCompetitions(benchmark::State& state) {
    SyncClient& client = *setup().client;
    for (auto _ : state) {
        waitFor(client.engine.syncPass());
        if (client.engine.status().state != SyncStatus::State::idle) state.SkipWithError("the pass failed");
    }
    state.counters["competitions"] = kCompetitions;
}
BENCHMARK(BM_PassOverUnchangedCompetitions)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the record and saving the change run untimed; only the pass that uploads the one change
// is measured.
void BM_PassWithOneChangedCatch(benchmark::State& state) {
    SyncClient& client = *setup().client;
    const std::string id = setup().ids.front();
    // The weight grows by 0.001 each iteration so every save carries a value different from the
    // stored one.
    double kg = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const CompetitionRecord stored = *waitFor(client.store.get(id));
        const std::string key = "catch:1:" + stored.competition.days.front().catches.begin()->first;
        const Json value = toJson(CatchEntry{3, kg += 0.001, std::nullopt, Json::object()});
        waitFor(client.engine.saveChanges(id, {{key, value, nowIso(), "ann"}}));
        state.ResumeTiming();
        waitFor(client.engine.syncPass());
    }
}
BENCHMARK(BM_PassWithOneChangedCatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client is never logged in, so no pass competes with the saves. The argument sets the team
// count (21 or 210), and each save is timed separately.
void BM_SaveChangedCatch(benchmark::State& state) {
    makeApplication();
    QTemporaryDir folder;
    SyncClient client(folder.path());  // nobody logged in: no pass runs meanwhile
    waitFor(client.load());
    CompetitionRecord record = test::makeChampionship({.teams = static_cast<int>(state.range(0))});
    record.id = newUuid();
    waitFor(client.engine.saveRecord(record));
    // Index 1 is the second day, hence the key prefix "catch:2:".
    const CompetitionDay& day = record.competition.days.at(1);
    const std::string key = "catch:2:" + day.catches.begin()->first;
    CatchEntry entry = day.catches.begin()->second;
    entry.groups.reset();

    std::vector<double> millis;
    for (auto _ : state) {
        // The weight rises by 0.5 each iteration, so no save repeats the stored value.
        entry.weightKg += 0.5;
        auto start = std::chrono::steady_clock::now();
        waitFor(client.engine.saveChanges(record.id, {{key, toJson(entry), nowIso(), "Ann"}}));
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The median is taken at index size/2: with 300 runs that is element 150, the upper of the two
    // middle values; with no runs it reports 0.
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis.empty() ? 0 : millis[millis.size() / 2];
    state.counters["anglers"] = static_cast<double>(record.competition.anglers.size());
}
BENCHMARK(BM_SaveChangedCatch)->Arg(21)->Arg(210)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace vb
