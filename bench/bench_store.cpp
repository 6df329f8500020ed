// Saving one changed catch of a generated national championship (21 teams × 6 zones, 3 days,
// every catch entered): the flattening and diff alone, patching the catch into the record in
// place (also at 210 teams: its cost must not grow with the record), and the whole save into a
// real vangbord.db (diff, one transaction with the record and its outbox row).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>

#include "entries/entries.h"
#include "store/competition_store.h"
#include "support/championship.h"

namespace {

const vb::CompetitionRecord& championship() {
    static const vb::CompetitionRecord record = vb::test::makeChampionship({});
    return record;
}

// The record with the first catch of day 2 changed.
vb::CompetitionRecord withChangedCatch(vb::CompetitionRecord record, double weightKg) {
    auto& catches = record.competition.days.at(1).catches;
    catches.begin()->second.weightKg = weightKg;
    catches.begin()->second.groups.reset();
    return record;
}

void BM_ToEntriesAndDiff(benchmark::State& state) {
    const vb::EntryMap previous = vb::toEntries(championship());
    const vb::CompetitionRecord edited = withChangedCatch(championship(), 12.345);
    for (auto _ : state) {
        vb::EntryMap next = vb::toEntries(edited, previous);
        vb::ChangeList changes = vb::diffEntries(previous, next);
        benchmark::DoNotOptimize(changes);
    }
    state.counters["entries"] = static_cast<double>(previous.size());
}
BENCHMARK(BM_ToEntriesAndDiff)->Unit(benchmark::kMicrosecond);

void BM_PatchOneCatch(benchmark::State& state) {
    vb::CompetitionRecord record = vb::test::makeChampionship({static_cast<int>(state.range(0))});
    // The day's last catch: the one its linear search finds last.
    const auto& catches = record.competition.days.at(1).catches;
    const auto& [anglerId, entry] = *(catches.begin() + static_cast<std::ptrdiff_t>(catches.size() - 1));
    vb::ChangeList change = {{"catch:2:" + anglerId, vb::toJson(entry)}};
    double weight = 1;
    for (auto _ : state) {
        change[0].value["weightKg"] = weight += 0.5;
        benchmark::DoNotOptimize(vb::patchRecord(record, change));
    }
    state.counters["entries"] = static_cast<double>(vb::toEntries(record).size());
}
BENCHMARK(BM_PatchOneCatch)->Arg(21)->Arg(210)->Unit(benchmark::kMicrosecond);

void BM_SaveChangedCatch(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_store";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    vb::DatabaseStore store(folder.path());
    store.loaded().waitForFinished();
    vb::CompetitionRecord saved = championship();
    vb::EntryMap savedEntries = vb::toEntries(saved);
    store.save(saved).waitForFinished();

    std::vector<double> millis;
    double weight = 1;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        vb::CompetitionRecord edited = withChangedCatch(saved, weight += 0.5);
        vb::EntryMap entries = vb::toEntries(edited, savedEntries);
        std::vector<vb::SyncEntry> queued;
        for (auto& change : vb::diffEntries(savedEntries, entries))
            queued.push_back({change.key, change.value, "2025-03-01T08:15:00.000Z", "Ann"});
        // The bench waits for the database; the program takes the result with a continuation.
        store.saveWithOutbox(edited, edited.id, queued).waitForFinished();
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        saved = std::move(edited);
        savedEntries = std::move(entries);
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis.empty() ? 0 : millis[millis.size() / 2];
}
BENCHMARK(BM_SaveChangedCatch)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
