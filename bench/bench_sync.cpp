// A synchronisation pass against the real vangbord-server on 127.0.0.1: over 50 competitions
// that nobody changed (the pass only learns that), and with one catch changed on this computer.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "model/ids.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/client.h"
#include "util/wait.h"

namespace vb {
namespace {

constexpr int kCompetitions = 50;

// One server and one logged-in profile holding 50 uploaded competitions, made once.
struct Setup {
    Setup() {
        static int argc = 1;
        static char name[] = "bench_sync";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        server = std::make_unique<TestServer>();
        server->addUser("ann", "scorer", "pw-ann-1");
        client = std::make_unique<SyncClient>(folder.path());
        waitFor(client->load());
        waitFor(client->accounts.login(QString::fromStdString(server->url()), "ann", "pw-ann-1"));
        for (int i = 0; i < kCompetitions; ++i) {
            CompetitionRecord record =
                test::makeChampionship({.teams = 6, .seed = static_cast<std::uint64_t>(i + 1)});
            record.id = newUuid();
            waitFor(client->engine.saveRecord(record));
            ids.push_back(record.id);
        }
        waitFor(client->engine.syncPass());
        if (client->engine.status().state != SyncStatus::State::idle)
            throw std::runtime_error("first pass failed");
    }

    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<TestServer> server;
    QTemporaryDir folder;
    std::unique_ptr<SyncClient> client;
    std::vector<std::string> ids;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_PassOverUnchangedCompetitions(benchmark::State& state) {
    SyncClient& client = *setup().client;
    for (auto _ : state) {
        waitFor(client.engine.syncPass());
        if (client.engine.status().state != SyncStatus::State::idle) state.SkipWithError("the pass failed");
    }
    state.counters["competitions"] = kCompetitions;
}
BENCHMARK(BM_PassOverUnchangedCompetitions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PassWithOneChangedCatch(benchmark::State& state) {
    SyncClient& client = *setup().client;
    const std::string id = setup().ids.front();
    double kg = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const CompetitionRecord base = *waitFor(client.store.get(id));
        CompetitionRecord edited = base;
        CompetitionDay& day = edited.competition.days.front();
        day.catches.set(day.catches.begin()->first, CatchEntry{3, kg += 0.001, std::nullopt, Json::object()});
        waitFor(client.engine.saveRecordChanges(base, edited));
        state.ResumeTiming();
        waitFor(client.engine.syncPass());
    }
}
BENCHMARK(BM_PassWithOneChangedCatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vb
