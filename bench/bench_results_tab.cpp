// The Results tab on the real program (offscreen): shown right after a catch changed on the
// Score cards tab, at 21 and 210 teams, until the window is painted; and switching its
// segments at 21 teams.

#include <QPushButton>

#include "controls/segmented.h"
#include "program_bench.h"

namespace vb::bench {
namespace {

void BM_ResultsTabShownAfterACatchChanged(benchmark::State& state) {
    CompetitionPage* page = program().openOn(static_cast<int>(state.range(0)), CompetitionTab::results);
    auto* scoreCards = page->findChild<QPushButton*>("tab:scoreCards");
    auto* results = page->findChild<QPushButton*>("tab:results");
    double extra = 0.001;
    timeEach(
        state, [&] { results->click(); },
        [&] {
            scoreCards->click();
            BenchProgram::settle();
            const auto& [anglerId, entry] = *page->session().competition().days.front().catches.begin();
            const double kg = groupCatch(page->session().ruleView(), &entry, "").weightKg;
            page->session().apply(edit::SetCatch{1, anglerId, "", edit::CatchColumn::weight, kg + extra});
            extra = -extra;
            BenchProgram::settle();
        });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ResultsTabShownAfterACatchChanged)
    ->Arg(21)
    ->Arg(210)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ResultsSegmentSwitched(benchmark::State& state) {
    CompetitionPage* page = program().openOn(21, CompetitionTab::results);
    auto* segments = page->findChild<SegmentedControl*>("resultsSegment");
    int next = 0;
    timeEach(state, [&] {
        next = (next + 1) % segments->count();
        segments->button(next)->click();
    });
}
BENCHMARK(BM_ResultsSegmentSwitched)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vb::bench

int main(int argc, char** argv) {
    return vb::bench::runBenchmarks(argc, argv);
}
