// The Score cards tab of the running program, offscreen: one keystroke in a weight field
// (key event in, results recomputed, the cards filled in place, the window repainted), and a
// switch of the shown zone or day (the cards built anew and painted). Each iteration is
// timed on its own; median and 99th percentile are given as counters in milliseconds.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

#include "frame/segmented.h"
#include "host/desktop_program.h"
#include "pages/competition_page.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/wait.h"

namespace vb {
namespace {

struct Program {
    Program() {
        static int argc = 1;
        static char name[] = "bench_score_cards";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        server = std::make_unique<TestServer>();
        server->addUser("ann", "scorer", "pw-ann-1");
        program =
            std::make_unique<DesktopProgram>(folder.path(), QString::fromStdString(server->url()), false);
        program->window().show();
        AppServices& services = program->services();
        waitFor(services.accounts.login(QString::fromStdString(server->url()), "ann", "pw-ann-1"));
        waitFor(services.sync.syncPass());
    }

    // The Score cards tab of a championship of `teams` teams, day 1, zone A.
    QWidget* open(int teams) {
        auto [known, added] = ids.try_emplace(teams);
        if (added) {
            CompetitionRecord record = test::makeChampionship({.teams = teams});
            waitFor(program->services().sync.saveRecord(record));
            known->second = record.id;
        }
        program->window().navigate({Page::Kind::competition, known->second});
        CompetitionPage* page = nullptr;
        const bool opened = QTest::qWaitFor([&] {
            page = qobject_cast<CompetitionPage*>(program->window().mainWidget());
            return page && page->tabWidget();
        });
        if (!opened) throw std::runtime_error("the competition page did not open");
        page->showTab(CompetitionTab::scoreCards);
        settle();
        return page->tabWidget();
    }

    // Layouts, deletions and the repaint the last event asked for.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<DesktopProgram> program;
    std::map<int, std::string> ids;
};

// Made on first use; ended in main, while Qt and the server are still whole.
std::unique_ptr<Program> running;

Program& program() {
    if (!running) running = std::make_unique<Program>();
    return *running;
}

// Runs `step` once per iteration and reports its median and 99th percentile.
template <class Step>
void timeEach(benchmark::State& state, Step step) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        Program::settle();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_Keystroke(benchmark::State& state) {
    QWidget* tab = program().open(static_cast<int>(state.range(0)));
    QWidget* card = tab->findChild<QWidget*>("subZone:A:1");
    const QList<QLineEdit*> weights =
        card ? card->findChildren<QLineEdit*>(QRegularExpression("^weight:")) : QList<QLineEdit*>();
    QLineEdit* field = weights.isEmpty() ? nullptr : weights.front();
    if (!field) return state.SkipWithError("no weight field");
    field->setFocus(Qt::TabFocusReason);
    Program::settle();
    QTest::keyClick(field, Qt::Key_End);
    bool add = true;
    // Typing a digit and taking it away again: every key is a valid change of the weight.
    timeEach(state, [&] {
        QTest::keyClick(field, add ? Qt::Key_7 : Qt::Key_Backspace);
        add = !add;
    });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Keystroke)->Arg(21)->Arg(210)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_SwitchZone(benchmark::State& state) {
    QWidget* tab = program().open(static_cast<int>(state.range(0)));
    auto* zones = tab->findChild<SegmentedControl*>("zone");
    int next = 1;
    timeEach(state, [&] {
        QTest::mouseClick(zones->button(next), Qt::LeftButton);
        next = next == 1 ? 0 : 1;
    });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SwitchZone)->Arg(21)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

void BM_SwitchDay(benchmark::State& state) {
    QWidget* tab = program().open(static_cast<int>(state.range(0)));
    auto* days = tab->findChild<SegmentedControl*>("day");
    int next = 1;
    timeEach(state, [&] {
        QTest::mouseClick(days->button(next), Qt::LeftButton);
        next = next == 1 ? 0 : 1;
    });
    state.counters["teams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SwitchDay)->Arg(21)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

}  // namespace
}  // namespace vb

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vb::running.reset();
    return 0;
}
