// Every tab of the 21-team championship in the smallest window the program allows and at
// its start size, for vb_screenshots: each view of the Results tab; published, with a long name.

#include <gtest/gtest.h>

#include "controls/segmented.h"
#include "pages/competition_page.h"
#include "program_fixture.h"
#include "session/competition_session.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Takes screenshots of every tab of one published 21-team championship with a long name, first at
// the window's minimum size and then at its start size, in each theme and language that eachLook
// runs. For each size the window opens the competition and waits up to twenty seconds for the
// session to open and a tab widget to exist, then shows the tabs in array order. The Results tab
// is shot once for each view of its segmented control and is then set back to view 0, so the next
// size starts from the first view.
constexpr const char* kPassword = "hoek-en-lyn";

TEST(Screenshots, EveryTabAtTwoSizes) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    // Published, so that the toolbar has the whole publish panel, and with a long name.
    CompetitionRecord championship = makeChampionship({.teams = 21});
    championship.name = "Suid-Afrikaanse Kampioenskappe vir Gestremde Oewerhengelaars 2025";
    championship.competition.publish =
        PublishInfo{"sa-kampioenskappe", "2025-03-05T10:00:00Z", Json::object()};
    const std::pair<CompetitionTab, const char*> tabs[] = {{CompetitionTab::teams, "teams"},
                                                           {CompetitionTab::draw, "draw"},
                                                           {CompetitionTab::scoreCards, "scorecards"},
                                                           {CompetitionTab::results, "results"},
                                                           {CompetitionTab::rules, "rules"}};
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        ProgramFixture app(server.url());
        logInWithLook(app, theme, lang, "anna", kPassword, server.url());
        waitFor(app.services().sync.saveRecord(championship));
        // Each shot's name carries the width, so the two sizes never overwrite each other: a width
        // of 1280 gives size1280-teams, size1280-draw and so on.
        for (QSize size : {AppFrame::kMinimumSize, AppFrame::kStartSize}) {
            app.window().resize(size);
            app.window().navigate({Page::Kind::competition, championship.id});
            auto* page = app.page<CompetitionPage>();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
            for (const auto& [tab, name] : tabs) {
                page->showTab(tab);
                const std::string shot = "size" + std::to_string(size.width()) + "-" + name;
                shots.take(&app.window(), shot.c_str());
                if (tab != CompetitionTab::results) continue;
                auto* views = page->tabWidget()->findChild<SegmentedControl*>("resultsSegment");
                // View 0 is already in the shot named only for the tab; views from 1 on add a
                // suffix, such as size1280-results-1.
                for (int view = 1; view < views->count(); ++view) {
                    QTest::mouseClick(views->button(view), Qt::LeftButton);
                    shots.take(&app.window(), (shot + "-" + std::to_string(view)).c_str());
                }
                QTest::mouseClick(views->button(0), Qt::LeftButton);
            }
            // Navigating to an empty page leaves the competition, so at the next size it is opened
            // afresh and its session is waited for again.
            app.window().navigate({});
        }
    });
}

}  // namespace
}  // namespace vb::test
