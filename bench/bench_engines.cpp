// Draw and scoring engines on generated national championships (6 zones, 3 days, every catch
// entered, `safbaf-disabled` rules with medals) of 21, 210 and 2100 teams.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

#include "draw/draw_engine.h"
#include "scoring/medals.h"
#include "scoring/scoring_engine.h"
#include "scoring/trophy_statistics.h"
#include "support/championship.h"

namespace {

const vb::CompetitionRecord& championship(int teams) {
    static std::map<int, vb::CompetitionRecord> made;
    auto it = made.find(teams);
    if (it == made.end()) it = made.emplace(teams, vb::test::makeChampionship({teams})).first;
    return it->second;
}

// What the competition page recomputes after every change: results, medals, trophies. The
// page shows its values until the next change replaces them, so here too each round's values
// replace the previous round's, whose disposal is timed with the round; the results are
// computed into the shown ones, as the page does.
void BM_ResultsMedalsTrophies(benchmark::State& state) {
    const vb::CompetitionRecord& record = championship(static_cast<int>(state.range(0)));
    struct Shown {
        vb::Results results;
        std::optional<vb::MedalResult> medals;
        vb::TrophyStatistics trophies;
    } shown;
    for (auto _ : state) {
        const vb::RuleView rules = vb::viewRules(record.rules);
        vb::recomputeResults(rules, record.competition, shown.results);
        shown.medals = vb::computeMedals(rules, record.competition, shown.results);
        shown.trophies = vb::computeTrophyStatistics(rules, record.competition, shown.results);
        benchmark::DoNotOptimize(shown);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResultsMedalsTrophies)
    ->Arg(21)
    ->Arg(210)
    ->Arg(2100)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// One catch typed on a score card, then the results recomputed into the shown ones: from what
// changed (`fromChange` 1) or in full (0). The catch is of an angler in the middle of day 2;
// it takes another value every round, so every round changes the placings.
void BM_OneCatchRecomputed(benchmark::State& state) {
    const vb::CompetitionRecord& record = championship(static_cast<int>(state.range(0)));
    const bool fromChange = state.range(1) == 1;
    const vb::RuleView rules = vb::viewRules(record.rules);
    vb::Competition competition = record.competition;
    vb::CompetitionDay& day = competition.days[1];
    std::string angler;
    for (const vb::Slot& slot : day.subZones[day.subZones.size() / 2].slots)
        if (slot.kind == vb::SlotKind::angler && angler.empty()) angler = slot.anglerId;
    vb::Results shown = vb::computeResults(rules, competition);
    int fish = 0;
    for (auto _ : state) {
        fish = (fish + 1) % 7;
        day.catches.set(
            angler, vb::updateGroupCatch(rules, day.catches.find(angler), "yellowfish", {fish, fish * 0.45}));
        if (fromChange)
            vb::recomputeResults(rules, competition, shown, {day.day, {angler}});
        else
            vb::recomputeResults(rules, competition, shown);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_OneCatchRecomputed)
    ->ArgsProduct({{21, 210}, {0, 1}})
    ->ArgNames({"teams", "fromChange"})
    ->Unit(benchmark::kMicrosecond);

// What every change to teams, anglers or rules runs on the edited competition. Copying the
// competition in and disposing of the result are the caller's and are not timed.
void BM_ReapplyDraw(benchmark::State& state) {
    const vb::CompetitionRecord& record = championship(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        vb::Competition edited = record.competition;
        state.ResumeTiming();
        vb::Competition rebuilt = vb::reapplyDraw(record.rules, std::move(edited));
        state.PauseTiming();
        benchmark::DoNotOptimize(rebuilt);
        { vb::Competition disposed = std::move(rebuilt); }
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReapplyDraw)->Arg(21)->Arg(210)->Arg(2100)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
