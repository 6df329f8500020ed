// The Results tab on the real program (offscreen): shown right after a catch changed on the
// Score cards tab, at 21 and 210 teams, until the window is painted; and switching its
// segments at 21 teams.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <stdexcept>

#include "frame/segmented.h"
#include "host/desktop_program.h"
#include "pages/competition_page.h"
#include "pages/competition_state.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/wait.h"

namespace vb {
namespace {

void settle() {
    for (int round = 0; round < 3; ++round) QApplication::processEvents();
}

// One logged-in program holding the two championships, made in main() before the benchmarks
// run and ended after them, while the application still exists.
struct Setup {
    Setup() {
        server = std::make_unique<TestServer>();
        server->addUser("anna", "scorer", "pw-anna-1");
        const QString site = QString::fromStdString(server->url());
        program = std::make_unique<DesktopProgram>(folder.path(), site, false);
        program->window().resize(1280, 900);
        program->window().show();
        waitFor(program->services().accounts.login(site, "anna", "pw-anna-1"));
        waitFor(program->services().sync.syncPass());
        for (int teams : {21, 210}) {
            const CompetitionRecord record = test::makeChampionship({.teams = teams});
            waitFor(program->services().sync.saveRecord(record));
            ids[teams] = record.id;
        }
    }

    // The competition's page, open on its Results tab.
    CompetitionPage* open(int teams) {
        program->window().navigate({Page::Kind::competition, ids.at(teams)});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            auto* page = qobject_cast<CompetitionPage*>(program->window().mainWidget());
            if (page && page->state().isOpen() && page->findChild<QWidget*>("tab-scoreCards")) return page;
        }
        throw std::runtime_error("the competition did not open");
    }

    std::unique_ptr<TestServer> server;
    QTemporaryDir folder;
    std::unique_ptr<DesktopProgram> program;
    std::map<int, std::string> ids;
};

Setup* running = nullptr;

Setup& setup() {
    return *running;
}

void BM_ResultsTabShownAfterACatchChanged(benchmark::State& state) {
    Setup& s = setup();
    CompetitionPage* page = s.open(static_cast<int>(state.range(0)));
    auto* scoreCards = page->findChild<QPushButton*>("tab:scoreCards");
    auto* results = page->findChild<QPushButton*>("tab:results");
    double extra = 0.001;
    for (auto _ : state) {
        state.PauseTiming();
        scoreCards->click();
        settle();
        page->state().changeCompetition([&](Competition competition) {
            CatchEntry& entry = competition.days.front().catches.begin()->second;
            entry.weightKg += extra;
            return competition;
        });
        extra = -extra;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        results->click();
        const double made = timer.nsecsElapsed() / 1e6;
        QApplication::processEvents();
        const double laidOut = timer.nsecsElapsed() / 1e6;
        s.program->window().repaint();
        state.counters["makeMs"] = made;
        state.counters["layoutMs"] = laidOut - made;
        state.counters["paintMs"] = timer.nsecsElapsed() / 1e6 - laidOut;
    }
}
// The first showing pays for fonts and styles once: a fixed number of rounds averages it out.
BENCHMARK(BM_ResultsTabShownAfterACatchChanged)
    ->Arg(21)
    ->Arg(210)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_ResultsSegmentSwitched(benchmark::State& state) {
    Setup& s = setup();
    CompetitionPage* page = s.open(21);
    page->findChild<QPushButton*>("tab:results")->click();
    settle();
    auto* segments = page->findChild<SegmentedControl*>("resultsSegment");
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % segments->count();
        segments->button(next)->click();
        QApplication::processEvents();
        s.program->window().repaint();
    }
}
BENCHMARK(BM_ResultsSegmentSwitched)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vb

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    {
        vb::Setup setup;
        vb::running = &setup;
        benchmark::RunSpecifiedBenchmarks();
        vb::running = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
