// The Draw tab's scenes for vb_screenshots: no draw, a championship's days, a zone with
// fillers, a reserve fishing one day, and the new-draw confirmation.

#include <gtest/gtest.h>

#include <QPushButton>

#include "frame/confirm.h"
#include "controls/segmented.h"
#include "pages/competition_page.h"
#include "session/competition_session.h"
#include "pages/draw_tab.h"
#include "program_fixture.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

constexpr const char* kPassword = "hoek-en-lyn";

// The championship's teams and anglers before anything was drawn.
CompetitionRecord undrawn(int teams) {
    CompetitionRecord record = makeChampionship({.teams = teams, .catches = false, .substitutes = false});
    record.competition.drawOrder.reset();
    for (CompetitionDay& day : record.competition.days) day.subZones.clear();
    return record;
}

DrawTab* openDrawTab(ProgramFixture& app, const CompetitionRecord& record) {
    waitFor(app.services().sync.saveRecord(record));
    app.window().navigate({Page::Kind::competition, record.id});
    auto* page = app.page<CompetitionPage>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
    page->showTab(CompetitionTab::draw);
    return qobject_cast<DrawTab*>(page->tabWidget());
}

void chooseDay(DrawTab* tab, int day) {
    QTest::mouseClick(tab->findChild<SegmentedControl*>("daySelector")->button(day - 1), Qt::LeftButton);
}

TEST(Screenshots, DrawTab) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        ProgramFixture app(server.url());
        logInWithLook(app, theme, lang, "anna", kPassword, server.url());
        AppFrame& window = app.window();

        DrawTab* tab = openDrawTab(app, undrawn(6));
        shots.take(&window, "draw-none");

        CompetitionRecord championship = makeChampionship({.teams = 21});
        tab = openDrawTab(app, championship);
        shots.take(&window, "draw-day1");
        shots.take(tab, "draw-day1-all");
        chooseDay(tab, 3);
        shots.take(tab, "draw-day3-all");
        // Day 2: every seventh team's reserve fishes for its zone-A angler, in zone C.
        chooseDay(tab, 2);
        shots.take(tab, "draw-reserve");

        click(tab->findChild<QPushButton*>("drawButton"));
        shots.take(&window, "draw-confirm");
        click(window.findChild<ConfirmDialog*>("drawConfirmation")->cancelButton());

        tab = openDrawTab(app, makeChampionship({.teams = 16, .catches = false}));
        shots.take(tab, "draw-fillers");
    });
}

}  // namespace
}  // namespace vb::test
