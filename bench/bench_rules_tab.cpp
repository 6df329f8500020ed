// The Rules tab of a 21-team championship with catches on the real program (offscreen): one
// keystroke in the points-per-fish field (the change, validation, the results recomputed and
// the form updated) until the window is painted.

#include <QLabel>
#include <QLineEdit>

#include "frame/language.h"
#include "program_bench.h"

namespace vb::bench {
namespace {

void BM_RulesKeystroke(benchmark::State& state) {
    QWidget* tab = program().openOn(21, CompetitionTab::rules)->tabWidget();
    const QString label = program().program().services().language.text("pointsPerFish");
    QLineEdit* field = nullptr;
    if (QWidget* card = tab->findChild<QWidget*>("rulesCard-catch"))
        for (QLabel* row : card->findChildren<QLabel*>())
            if (row->text() == label) field = qobject_cast<QLineEdit*>(row->buddy());
    if (!field) return state.SkipWithError("no points-per-fish field");
    // A digit typed and taken away again: both are valid rules that change every catch's points.
    timeKeystrokes(state, field, Qt::Key_5);
    state.counters["teams"] = 21;
}
BENCHMARK(BM_RulesKeystroke)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vb::bench

int main(int argc, char** argv) {
    return vb::bench::runBenchmarks(argc, argv);
}
