// The Score cards tab for vb_screenshots: a drawn championship with group columns and a
// fish count over the bag limit, a zone with a filler and an empty peg, a day without a
// draw, a single sub-zone with one catch column, and a viewer's page.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpression>

#include "pages/competition_page.h"
#include "program_fixture.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

constexpr const char* kPassword = "hoek-en-lyn";

CompetitionRecord named(CompetitionRecord record, const std::string& name) {
    record.name = name;
    record.competition.name = name;
    return record;
}

// Zone A of day 1 with a filler (20 teams leave a short sub-zone) and an empty peg in it.
CompetitionRecord withFillerAndEmptyPeg() {
    CompetitionRecord record = named(makeChampionship({.teams = 20, .seed = 2}), "Vrystaat Oewerliga");
    SubZone& last = record.competition.days.front().subZones.at(2);
    last.slots.at(1).kind = SlotKind::empty;
    last.slots.at(1).anglerId.clear();
    return record;
}

CompetitionRecord withoutDraw() {
    CompetitionRecord record = named(makeChampionship({.teams = 6, .catches = false}), "Karoo Beker");
    for (CompetitionDay& day : record.competition.days) day.subZones.clear();
    record.competition.drawOrder.reset();
    return record;
}

// Six teams fill one sub-zone per zone; one catch group gives one pair of columns.
CompetitionRecord oneSubZone() {
    CompetitionRecord record = named(makeChampionship({.teams = 6, .seed = 3}), "Klubdag");
    Json groups = Json::array({Json{{"id", "all"}, {"name", "Alle spesies"}, {"maxFish", nullptr}}});
    record.rules.set("catch.groups", groups);
    return record;
}

QWidget* openScoreCards(ProgramFixture& app, const std::string& id) {
    app.window().navigate({Page::Kind::competition, id});
    auto* page = app.page<CompetitionPage>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->tabWidget() != nullptr; }, 20000));
    page->showTab(CompetitionTab::scoreCards);
    return page->tabWidget();
}

TEST(Screenshots, ScoreCards) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    server.addUser("kyk", "viewer", kPassword);
    const CompetitionRecord championship =
        named(makeChampionship({.teams = 21}), "SAVOF Nasionale Kampioenskap");
    const std::vector<CompetitionRecord> others{withFillerAndEmptyPeg(), withoutDraw(), oneSubZone()};
    {
        ProgramFixture anna(server.url());
        anna.logIn("anna", kPassword, server.url());
        waitFor(anna.services().sync.saveRecord(championship));
        waitFor(anna.services().sync.syncPass());
    }
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        {
            ProgramFixture app(server.url());
            logInWithLook(app, theme, lang, "anna", kPassword, server.url());
            for (const CompetitionRecord& record : others) waitFor(app.services().sync.saveRecord(record));

            QWidget* tab = openScoreCards(app, championship.id);
            // Eleven yellowfish: over the bag limit of ten, typed into the first field.
            auto* first = tab->findChildren<QLineEdit*>(QRegularExpression("^fish:.*:yellowfish$")).front();
            first->setFocus();
            QApplication::processEvents();  // the field selects its text
            QTest::keyClicks(first, "11");
            shots.take(&app.window(), "score-cards");
            shots.take(tab, "score-cards-whole");
            QTest::keyClick(first, Qt::Key_Backspace);
            QTest::keyClick(first, Qt::Key_Backspace);
            QTest::keyClicks(first, "2");

            shots.take(openScoreCards(app, others[0].id), "score-cards-filler");
            shots.take(openScoreCards(app, others[1].id), "score-cards-no-draw");
            shots.take(openScoreCards(app, others[2].id), "score-cards-one-sub-zone");
        }
        ProgramFixture viewer(server.url());
        logInWithLook(viewer, theme, lang, "kyk", kPassword, server.url());
        openScoreCards(viewer, championship.id);
        shots.take(&viewer.window(), "score-cards-viewer");
    });
}

}  // namespace
}  // namespace vb::test
