// The Score cards tab of the running program, offscreen: one keystroke in a weight field
// (key event in, results recomputed, the cards filled in place, the window repainted), and a
// switch of the shown zone or day (the cards built anew and painted). Each iteration is
// timed on its own; median and 99th percentile are given as counters in milliseconds.

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "controls/segmented.h"
#include "program_bench.h"

namespace vb::bench {
namespace {

// The Score cards tab of a championship of `teams` teams, day 1, zone A.
QWidget* open(int teams) {
    return program().openOn(teams, CompetitionTab::scoreCards)->tabWidget();
}

void BM_Keystroke(benchmark::State& state) {
    QWidget* tab = open(static_cast<int>(state.range(0)));
    QWidget* card = tab->findChild<QWidget*>("subZone:A:1");
    const QList<QLineEdit*> weights =
        card ? card->findChildren<QLineEdit*>(QRegularExpression("^weight:")) : QList<QLineEdit*>();
    QLineEdit* field = weights.isEmpty() ? nullptr : weights.front();
    if (!field) return state.SkipWithError("no weight field");
    // Typing a digit and taking it away again: every key is a valid change of the weight.
    timeKeystrokes(state, field, Qt::Key_7);
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Keystroke)->Arg(21)->Arg(210)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_SwitchZone(benchmark::State& state) {
    QWidget* tab = open(static_cast<int>(state.range(0)));
    auto* zones = tab->findChild<SegmentedControl*>("zone");
    int next = 1;
    timeEach(state, [&] {
        QTest::mouseClick(zones->button(next), Qt::LeftButton);
        next = next == 1 ? 0 : 1;
    });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SwitchZone)->Arg(21)->Arg(210)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

void BM_SwitchDay(benchmark::State& state) {
    QWidget* tab = open(static_cast<int>(state.range(0)));
    auto* days = tab->findChild<SegmentedControl*>("day");
    int next = 1;
    timeEach(state, [&] {
        QTest::mouseClick(days->button(next), Qt::LeftButton);
        next = next == 1 ? 0 : 1;
    });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SwitchDay)->Arg(21)->Arg(210)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

}  // namespace
}  // namespace vb::bench

int main(int argc, char** argv) {
    return vb::bench::runBenchmarks(argc, argv);
}
