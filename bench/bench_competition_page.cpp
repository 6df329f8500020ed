// The competition page driven as a user drives it, on the offscreen platform: one keystroke
// renaming an angler on the Teams tab (the change, the results recomputed, the tab repainted)
// at 21 and 210 teams, opening a stored 21-team championship until its tab has painted, and
// the Teams tab of an open championship shown for the first time.

#include <QLineEdit>

#include "draw/draw_engine.h"
#include "program_bench.h"

namespace vb::bench {
namespace {

// One letter typed into, or taken from, a zone angler's name field on the Teams tab.
void BM_RenameAnglerKeystroke(benchmark::State& state) {
    const int teams = static_cast<int>(state.range(0));
    CompetitionPage* page = program().openOn(teams, CompetitionTab::teams);
    const Competition& competition = page->session().competition();
    const Angler* angler =
        scheduledAngler(page->session().rules(), competition, competition.teams.back().id, "A", 1);
    auto* field = page->tabWidget()->findChild<QLineEdit*>(QString::fromStdString("name:" + angler->id));
    if (!field) return state.SkipWithError("no name field");
    timeKeystrokes(state, field, Qt::Key_E);
    state.counters["teams"] = teams;
    program().leave();
}
BENCHMARK(BM_RenameAnglerKeystroke)
    ->Arg(21)
    ->Arg(210)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// From navigating to a stored championship until its first tab has painted. With a draw the
// page opens on Score cards; `teams` shows the Teams tab as soon as the page is open.
void BM_OpenChampionship(benchmark::State& state, bool teams) {
    const std::string& id = program().championship(21);
    // Opening paints the first tab before the Teams tab is chosen: that paint is not the end.
    PaintWatch teamsPaints;
    timeEach(
        state,
        [&] {
            CompetitionPage* page = program().open(id);
            if (teams) {
                teamsPaints.painted = false;
                page->showTab(CompetitionTab::teams);
                untilPainted(teamsPaints);
            }
        },
        [&] { program().leave(); });
    program().leave();
    state.counters["teams"] = 21;
}
BENCHMARK_CAPTURE(BM_OpenChampionship, firstTab, false)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenChampionship, teamsTab, true)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// From choosing the Teams tab of a championship open on Score cards until it has painted.
void BM_TeamsTabFirstShown(benchmark::State& state) {
    const int teams = static_cast<int>(state.range(0));
    const std::string& id = program().championship(teams);
    CompetitionPage* page = nullptr;
    timeEach(
        state, [&] { page->showTab(CompetitionTab::teams); },
        [&] {
            program().leave();
            page = program().open(id);
            BenchProgram::settle();
        });
    program().leave();
    state.counters["teams"] = teams;
}
BENCHMARK(BM_TeamsTabFirstShown)->Arg(21)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vb::bench

int main(int argc, char** argv) {
    return vb::bench::runBenchmarks(argc, argv);
}
