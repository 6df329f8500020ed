// The Results tab's scenes for vb_screenshots: each segment of the 21-team championship and
// of a small competition, the uncategorised warning, the heaviest-fish card empty and
// filled, and the big-screen board (every page of its cycle at 1280 × 800 and 1920 × 1080), in
// both themes and languages.

#include <gtest/gtest.h>

#include <QPushButton>

#include "frame/app_frame.h"
#include "frame/language.h"
#include "controls/segmented.h"
#include "pages/competition_page.h"
#include "pages/results_board.h"
#include "program_fixture.h"
#include "scoring/scoring_fixture.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Both tests log the scorer account in with this password.
constexpr const char* kPassword = "hoek-en-lyn";

// Two days, three teams; two anglers without a category, one who fished only on day 2 with a
// penalty on day 1, and no heavy fish.
CompetitionRecord smallCompetition() {
    // Two days.
    ScoringFixture f(2);
    f.team("t1", "Vaal A");
    f.team("t2", "Vaal B");
    f.team("t3", "Karoo");
    const char* names[] = {"Anna Botha", "Bea Cloete",  "Cas de Wet",
                           "Dirk Els",   "Emma Fourie", "Frik Greyling"};
    const char* teams[] = {"t1", "t2", "t3", "t1", "t2", "t3"};
    // Anglers a1 to a6 are put on teams t1, t2, t3, t1, t2, t3. The first two get no category; the
    // rest get 1 + i % 3, so a3 gets 3, a4 gets 1, a5 gets 2 and a6 gets 3.
    for (int i = 0; i < 6; ++i) {
        Angler& angler = f.angler("a" + std::to_string(i + 1), teams[i]);
        angler.name = names[i];
        if (i >= 2) angler.category = static_cast<double>(1 + i % 3);
    }
    // The day 1 sub-zone leaves out a4, who fishes only on day 2.
    f.subZone(1, "A", {"a1", "a2", "a3", "a5", "a6"});
    f.subZone(2, "A", {"a1", "a2", "a3", "a4", "a5", "a6"});
    const double kg[] = {2.4, 1.1, 3.05, 0.9, 1.1, 0.4};
    // Every angler has a catch on both days except a4 on day 1. The third argument is 1 + (i *
    // day) % 4 and the weight is kg[i] * day; for a6 on day 2 that is 1 + 10 % 4 = 3 and 0.8 kg.
    for (int day : {1, 2})
        for (int i = 0; i < 6; ++i)
            if (day == 2 || i != 3)
                f.caught(day, "a" + std::to_string(i + 1), 1 + (i * day) % 4, kg[i] * day);
    // a4's penalty falls on day 1, a day on which a4 did not fish.
    f.day(1).anglerPenalties.set("a4", 2);
    f.day(2).anglerPenalties.set("a2", 1);
    // The rule set looked up by name is dereferenced without a check, so it has to exist among the
    // built-in ones.
    return createRecord("Vaaldam Klubdag", *builtInRuleSet("safbaf-disabled"), f.competition);
}

TEST(Screenshots, ResultsTab) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    const CompetitionRecord championship = makeChampionship({});
    const CompetitionRecord small = smallCompetition();
    // Both records are saved into the same fixture in each look. The window is given a fixed size,
    // so that every shot has the same dimensions.
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        ProgramFixture app(server.url());
        logInWithLook(app, theme, lang, "anna", kPassword, server.url());
        app.window().resize(1280, 900);
        for (const CompetitionRecord* record : {&championship, &small}) {
            const std::string prefix = record == &championship ? "results-championship-" : "results-small-";
            waitFor(app.services().sync.saveRecord(*record));
            app.window().navigate({Page::Kind::competition, record->id});
            app.page<CompetitionPage>();
            click(app.find<QPushButton>("tab:results"));
            QWidget* tab = nullptr;
            // The results tab is found by its object name, polling for up to 20 s after its button
            // is clicked.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return (tab = app.window().mainWidget()->findChild<QWidget*>("tab-results")) != nullptr;
                },
                20000));
            // Each segment as the window shows it, and whole (the tab scrolls).
            const char* segments[] = {"teams", "individual", "medals"};
            // Button i of the segment control matches segments[i], which names the shots.
            for (int i = 0; i < 3; ++i) {
                click(app.find<SegmentedControl>("resultsSegment")->button(i));
                shots.take(&app.window(), (prefix + segments[i]).c_str());
                shots.take(tab, (prefix + segments[i] + "-whole").c_str());
            }
            shots.take(app.find<QWidget>("heavyFish"), (prefix + "heavy-fish").c_str());
        }
    });
}

TEST(Screenshots, ResultsBoard) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    const CompetitionRecord championship = makeChampionship({});
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        ProgramFixture app(server.url());
        logInWithLook(app, theme, lang, "anna", kPassword, server.url());
        waitFor(app.services().sync.saveRecord(championship));
        app.window().navigate({Page::Kind::competition, championship.id});
        app.page<CompetitionPage>();
        click(app.find<QPushButton>("tab:results"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return app.window().findChild<QPushButton*>("boardButton"); }, 20000));
        click(app.find<QPushButton>("boardButton"));
        auto* board = app.window().findChild<ResultsBoard*>("resultsBoard");
        ASSERT_NE(board, nullptr);
        // showNormal comes before each resize, so that the size applies to a normal window. The
        // Right key then moves to the next page after each shot, for as many pages as pages()
        // reports.
        for (const auto& [width, height] : {std::pair{1280, 800}, {1920, 1080}}) {
            board->showNormal();
            board->resize(width, height);
            for (std::size_t page = 0; page < board->pages().size(); ++page) {
                shots.take(board,
                           ("board-" + std::to_string(width) + "-" + std::to_string(page + 1)).c_str());
                QTest::keyClick(board, Qt::Key_Right);
            }
        }
        QTest::keyClick(board, Qt::Key_Escape);
    });
}

}  // namespace
}  // namespace vb::test
