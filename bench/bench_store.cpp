// One changed catch of a generated national championship (21 teams × 6 zones, 3 days, every
// catch entered): flattening and diffing the whole record (what a first upload and the tests'
// oracle do), and patching the catch into the record in place (also at 210 teams: its cost
// must not grow with the record). The save through the engine is in bench_sync.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "entries/entries.h"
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


}  // namespace
