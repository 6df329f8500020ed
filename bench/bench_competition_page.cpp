// The competition page driven as a user drives it, on the offscreen platform: one keystroke
// renaming an angler on the Teams tab (the change, the results recomputed, the tab repainted)
// at 21 and 210 teams, and opening a stored 21-team championship until its tab has painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "draw/draw_engine.h"
#include "host/desktop_program.h"
#include "model/ids.h"
#include "pages/competition_list_page.h"
#include "pages/competition_page.h"
#include "pages/competition_state.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/wait.h"

namespace vb {
namespace {

// Turns the event loop until `done` holds.
template <class Done>
void spinUntil(Done done) {
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Notes a paint of any widget inside the page's current tab.
class PaintWatch : public QObject {
  public:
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

// One server, and the program logged in as a scorer, made once.
struct Setup {
    Setup() {
        static int argc = 1;
        static char name[] = "bench_competition_page";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        server = std::make_unique<TestServer>();
        server->addUser("anna", "scorer", "pw-anna-1");
        program =
            std::make_unique<DesktopProgram>(folder.path(), QString::fromStdString(server->url()), false);
        program->window().show();
        if (!QTest::qWaitForWindowExposed(&program->window())) throw std::runtime_error("no window");
        waitFor(
            program->services().accounts.login(QString::fromStdString(server->url()), "anna", "pw-anna-1"));
        waitFor(program->services().sync.syncPass());
        app->installEventFilter(&paints);
    }

    std::string store(int teams) {
        CompetitionRecord record = test::makeChampionship({.teams = teams});
        record.id = newUuid();
        waitFor(program->services().sync.saveRecord(record));
        return record.id;
    }

    CompetitionPage* open(const std::string& id) {
        program->window().navigate({Page::Kind::competition, id});
        CompetitionPage* page = nullptr;
        spinUntil([&] {
            page = qobject_cast<CompetitionPage*>(program->window().mainWidget());
            return page && page->tabWidget();
        });
        return page;
    }

    void leave() {
        program->window().navigate({});
        spinUntil(
            [&] { return qobject_cast<CompetitionListPage*>(program->window().mainWidget()) != nullptr; });
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    std::unique_ptr<QApplication> app;
    std::unique_ptr<TestServer> server;
    QTemporaryDir folder;
    std::unique_ptr<DesktopProgram> program;
    PaintWatch paints;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

// One letter typed into, or taken from, a zone angler's name field on the Teams tab.
void BM_RenameAnglerKeystroke(benchmark::State& state) {
    Setup& s = setup();
    const int teams = static_cast<int>(state.range(0));
    CompetitionPage* page = s.open(s.store(teams));
    page->showTab(CompetitionTab::teams);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const Competition& competition = page->state().competition();
    const Angler* angler =
        scheduledAngler(page->state().rules(), competition, competition.teams.back().id, "A", 1);
    auto* field = page->tabWidget()->findChild<QLineEdit*>(QString::fromStdString("name:" + angler->id));
    if (!field) return state.SkipWithError("no name field");
    s.program->window().activateWindow();
    field->setFocus();
    field->end(false);
    bool add = true;
    for (auto _ : state) {
        QTest::keyClick(field, add ? Qt::Key_E : Qt::Key_Backspace);
        QApplication::processEvents();  // the repaint
        add = !add;
    }
    state.counters["teams"] = teams;
    s.leave();
}
BENCHMARK(BM_RenameAnglerKeystroke)->Arg(21)->Arg(210)->Unit(benchmark::kMillisecond)->UseRealTime();

// From navigating to a stored championship until its first tab has painted. With a draw the
// page opens on Score cards; `teams` shows the Teams tab as soon as the page is open.
void BM_OpenChampionship(benchmark::State& state, bool teams) {
    Setup& s = setup();
    const std::string id = s.store(21);
    for (auto _ : state) {
        state.PauseTiming();
        s.leave();
        s.paints.painted = false;
        state.ResumeTiming();
        s.program->window().navigate({Page::Kind::competition, id});
        CompetitionPage* page = nullptr;
        spinUntil([&] {
            page = qobject_cast<CompetitionPage*>(s.program->window().mainWidget());
            return page && page->tabWidget();
        });
        if (teams) {
            s.paints.painted = false;
            page->showTab(CompetitionTab::teams);
        }
        spinUntil([&] { return s.paints.painted; });
    }
    state.counters["teams"] = 21;
}
BENCHMARK_CAPTURE(BM_OpenChampionship, firstTab, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenChampionship, teamsTab, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vb
