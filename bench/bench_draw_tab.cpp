// The Draw tab on the real program (offscreen), at 21 and 210 teams: switching the shown day,
// and swapping the teams of the first two pegs of zone A through the first peg's team
// selector, each until the window is painted.

#include <QComboBox>
#include <QPushButton>

#include "controls/segmented.h"
#include "program_bench.h"

namespace vb::bench {
namespace {

void BM_DrawDaySwitched(benchmark::State& state) {
    QWidget* tab = program().openOn(static_cast<int>(state.range(0)), CompetitionTab::draw)->tabWidget();
    auto* days = tab->findChild<SegmentedControl*>("daySelector");
    int next = 0;
    timeEach(state, [&] {
        next = (next + 1) % days->count();
        days->button(next)->click();
    });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DrawDaySwitched)
    ->Arg(21)
    ->Arg(210)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DrawTeamsSwapped(benchmark::State& state) {
    QWidget* tab = program().openOn(static_cast<int>(state.range(0)), CompetitionTab::draw)->tabWidget();
    auto selectors = [tab] {
        QWidget* zone = tab->findChild<QWidget*>("zone:A");
        return zone ? zone->findChildren<QComboBox*>("teamChoice") : QList<QComboBox*>();
    };
    if (selectors().size() < 2) return state.SkipWithError("zone A has fewer than two pegs");
    timeEach(state, [&] {
        const QList<QComboBox*> pegs = selectors();
        const int other = pegs[1]->currentIndex();
        pegs[0]->setCurrentIndex(other);
        Q_EMIT pegs[0]->activated(other);
    });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DrawTeamsSwapped)
    ->Arg(21)
    ->Arg(210)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vb::bench

int main(int argc, char** argv) {
    return vb::bench::runBenchmarks(argc, argv);
}
