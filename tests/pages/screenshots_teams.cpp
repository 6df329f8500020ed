// The Teams tab's scenes for vb_screenshots: an empty competition, and the 21-team
// championship with reserves and the details card open.

#include <gtest/gtest.h>

#include "pages/competition_page.h"
#include "session/competition_session.h"
#include "pages/details_card.h"
#include "pages/teams_tab.h"
#include "program_fixture.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Takes screenshots of the Teams tab in each look. The first is a blank competition made from the
// built-in disabled rules. The second is the 21-team championship, given a venue, dates,
// organisers and officials, with its details card open, plus a shot of the first team's card
// alone. showTeams stores the record, opens it, switches to Teams and waits until the tab reports
// all its cards made, so no shot catches a half-built list.
constexpr const char* kPassword = "hoek-en-lyn";

// Returns null when the tab widget is not a TeamsTab; the championship scene asserts on that
// before it opens the details card.
TeamsTab* showTeams(ProgramFixture& app, const CompetitionRecord& record) {
    waitFor(app.services().sync.saveRecord(record));
    app.window().navigate({Page::Kind::competition, record.id});
    auto* page = app.page<CompetitionPage>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
    page->showTab(CompetitionTab::teams);
    auto* tab = qobject_cast<TeamsTab*>(page->tabWidget());
    EXPECT_TRUE(tab && QTest::qWaitFor([&] { return tab->cardsComplete(); }, 5000));
    return tab;
}

TEST(Screenshots, TeamsTab) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        ProgramFixture app(server.url());
        logInWithLook(app, theme, lang, "anna", kPassword, server.url());

        const RuleSet& rules = *builtInRuleSet("safbaf-disabled");
        showTeams(app, createRecord("Oos-Kaap Oewerhengel 2025", rules,
                                    createCompetition("Oos-Kaap Oewerhengel 2025", rules)));
        shots.take(&app.window(), "teams-empty");

        CompetitionRecord championship = makeChampionship({.teams = 21});
        // Every detail is given a value so that the open details card shows each of its fields
        // filled.
        Competition& c = championship.competition;
        c.venue = "Vaaldam, Deneysville";
        c.dates = "3–5 April 2025";
        c.organisers = {"Jan Venter", "Piet Botha"};
        c.officials = {{"chief", "Sarie Marais", Json::object()}, {"zone", "Koos Kok", Json::object()}};
        TeamsTab* tab = showTeams(app, championship);
        ASSERT_NE(tab, nullptr);
        tab->detailsCard()->setOpen(true);
        shots.take(&app.window(), "teams-championship");
        // The card is found by its object name, team: followed by the team's id.
        shots.take(tab->findChild<QWidget*>(QString::fromStdString("team:" + c.teams[0].id)),
                   "teams-championship-card");
    });
}

}  // namespace
}  // namespace vb::test
