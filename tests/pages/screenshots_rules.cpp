// The Rules tab's scenes for vb_screenshots: the bank rules, the disabled rules (medals,
// handicaps) and rules with issues beside their rows, at the window's start width and at its
// smallest width.

#include <gtest/gtest.h>

#include <QPushButton>

#include "pages/competition_page.h"
#include "session/competition_session.h"
#include "program_fixture.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

TEST(Screenshots, RulesTab) {
    TestServer server;
    server.addUser("anna", "scorer", "hoek-en-lyn");
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        ProgramFixture app(server.url());
        logInWithLook(app, theme, lang, "anna", "hoek-en-lyn", server.url());
        AppFrame& window = app.window();

        const RuleSet& bank = *builtInRuleSet("safbaf-bank");
        const CompetitionRecord bankRecord =
            createRecord("Klubdag", bank, createCompetition("Klubdag", bank));
        const CompetitionRecord disabled = makeChampionship({.teams = 6});
        for (const CompetitionRecord* record : {&bankRecord, &disabled})
            waitFor(app.services().sync.saveRecord(*record));

        const auto showRules = [&](const std::string& id) {
            window.navigate({Page::Kind::competition, id});
            auto* page = app.page<CompetitionPage>();
            EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen(); }, 20000));
            QTest::mouseClick(app.find<QPushButton>("tab:rules"), Qt::LeftButton);
            return page;
        };
        window.resize(1280, 800);
        showRules(bankRecord.id);
        shots.take(&window, "rules-bank");
        CompetitionPage* page = showRules(disabled.id);
        shots.take(&window, "rules-disabled");

        // Several issues, each beside its row.
        RuleSet rules = page->session().rules();
        rules.set("name", "");
        rules.set("structure.zones", {"A", "A", "b"});
        rules.set("catch.pointsPerFish", 0);
        rules.set("catch.pointsPerKg", 0);
        setHandicapEntry(rules, "helperRating", "6", -1.5);
        page->session().apply(edit::SetRules{rules});
        shots.take(&window, "rules-issues");
        window.resize(1024, 700);
        shots.take(&window, "rules-issues-narrow");
        // The whole tab, as it scrolls.
        QWidget* tab = page->tabWidget();
        shots.take(tab, "rules-issues-narrow-whole");
        window.resize(1280, 800);
        shots.take(tab, "rules-issues-whole");
    });
}

}  // namespace
}  // namespace vb::test
