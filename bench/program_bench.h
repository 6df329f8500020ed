#pragma once
// What the benchmarks of the competition page share: the real program on the offscreen
// platform, logged in as a scorer on a real website, with championships stored on demand;
// and a timer that reports each step's median and 99th percentile.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <functional>

#include "host/desktop_program.h"
#include "pages/competition_list_page.h"
#include "pages/competition_page.h"
#include "pages/teams_tab.h"
#include "session/competition_session.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "util/wait.h"

namespace vb::bench {

// Notes a paint of any widget inside the page's current tab.
class PaintWatch : public QObject {
  public:
    PaintWatch() { qApp->installEventFilter(this); }
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted)
            for (QObject* o = watched; o; o = o->parent())
                if (o->objectName().startsWith(QLatin1String("tab-"))) {
                    painted = true;
                    break;
                }
        return false;
    }
};

// Turns the event loop until the current tab has painted (or two seconds have passed).
inline void untilPainted(PaintWatch& paints) {
    QElapsedTimer waited;
    waited.start();
    while (!paints.painted && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

class BenchProgram {
  public:
    BenchProgram() {
        server_.addUser("anna", "scorer", "pw-anna-1");
        const QString site = QString::fromStdString(server_.url());
        program_ = std::make_unique<DesktopProgram>(folder_.path(), site, false);
        program_->window().resize(1280, 900);
        program_->window().show();
        waitFor(program_->services().accounts.login(site, "anna", "pw-anna-1"));
        waitFor(program_->services().sync.syncPass());
    }

    DesktopProgram& program() { return *program_; }

    // The id of a stored championship of `teams` teams (with its draw and catches), made once.
    const std::string& championship(int teams) {
        auto [known, added] = ids_.try_emplace(teams);
        if (added) {
            const CompetitionRecord record = test::makeChampionship({.teams = teams});
            waitFor(program_->services().sync.saveRecord(record));
            known->second = record.id;
        }
        return known->second;
    }

    // Opens a stored competition and waits until its page shows a tab.
    CompetitionPage* open(const std::string& id) {
        program_->window().navigate({Page::Kind::competition, id});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            auto* page = qobject_cast<CompetitionPage*>(program_->window().mainWidget());
            if (page && page->tabWidget()) return page;
        }
        throw std::runtime_error("the competition did not open");
    }

    // The championship's page on `tab`, settled, with every team card made.
    CompetitionPage* openOn(int teams, CompetitionTab tab) {
        CompetitionPage* page = open(championship(teams));
        page->showTab(tab);
        if (auto* teamsTab = qobject_cast<TeamsTab*>(page->tabWidget()))
            if (!QTest::qWaitFor([&] { return teamsTab->cardsComplete(); }, 20000))
                throw std::runtime_error("the Teams tab did not make every team card");
        settle();
        return page;
    }

    // Back to the list, with the page gone.
    void leave() {
        program_->window().navigate({});
        while (!qobject_cast<CompetitionListPage*>(program_->window().mainWidget()))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        settle();
    }

    // Layouts, deletions and the repaint the last event asked for.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

  private:
    QTemporaryDir folder_;
    TestServer server_;
    std::unique_ptr<DesktopProgram> program_;
    std::map<int, std::string> ids_;
};

// Made in runBenchmarks, before the benchmarks and inside the application's lifetime.
inline BenchProgram* running = nullptr;

inline BenchProgram& program() {
    return *running;
}

// One timed step, never inlined: callgrind counts the timed steps alone with
// --collect-atstart=no --toggle-collect='vb::bench::timed*', steady on a busy machine.
[[gnu::noinline]] inline void timed(const std::function<void()>& step) {
    step();
}

// Runs `step` once per iteration (after `prepare`, which is not timed) until the current tab
// has painted and the window is settled, and reports the median and 99th percentile in
// milliseconds.
template <class Step, class Prepare>
void timeEach(benchmark::State& state, Step step, Prepare prepare) {
    std::vector<double> ms;
    PaintWatch paints;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        paints.painted = false;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        timed([&] {
            step();
            untilPainted(paints);
            BenchProgram::settle();
        });
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

template <class Step>
void timeEach(benchmark::State& state, Step step) {
    timeEach(state, step, [] {});
}

// Types `key` at the end of `field` and takes it away again, one keystroke per iteration,
// as a user does: in the active window, with the field scrolled into view and focused.
inline void timeKeystrokes(benchmark::State& state, QLineEdit* field, Qt::Key key) {
    for (QWidget* up = field->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(field);
            break;
        }
    field->window()->activateWindow();
    field->setFocus(Qt::TabFocusReason);
    BenchProgram::settle();
    QTest::keyClick(field, Qt::Key_End);
    bool add = true;
    timeEach(state, [&] {
        QTest::keyClick(field, add ? key : Qt::Key_Backspace);
        add = !add;
    });
}

// The main of a benchmark program of the page: the application, then the program, then the
// benchmarks; torn down in the opposite order.
inline int runBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    {
        BenchProgram made;
        running = &made;
        benchmark::RunSpecifiedBenchmarks();
        running = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace vb::bench
