/*
 * Drives the results tab of the competition page through the whole desktop program against a test
 * server, and checks what it shows against values computed independently of the tab. Each test
 * logs in through the fixture's constructor, and open() saves a record, navigates to its page and
 * clicks the results tab; the segmented control then switches between the team, individual and
 * medal views. expectedTables rebuilds every expected cell from computeResults, computeMedals and
 * the format functions, so a mismatch points at the tab rather than the engines. Edits go straight
 * through the page's session with apply(), after which rows, tooltips, accessibility data, the
 * full-screen board, PDFs and workbooks are expected to follow at once. Tests switch the language
 * part-way and most set Afrikaans back at the end.
 */
#include "pages/results_tab.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "accessibility.h"
#include "frame/app_frame.h"
#include "frame/language.h"
#include "text/messages.h"
#include "text/number_format.h"
#include "controls/number_field.h"
#include "controls/segmented.h"
#include "pages/competition_page.h"
#include "pages/results_board.h"
#include "publish/results_document.h"
#include "sync/profile.h"
#include "session/competition_session.h"
#include "pages/results_table.h"
#include "program_fixture.h"
#include "reports/pdf_tools.h"
#include "sync/publish_client.h"
#include "scoring/medals.h"
#include "scoring/scoring_engine.h"
#include "scoring/scoring_fixture.h"
#include "store/competition_store.h"
#include "support/championship.h"
#include "support/process.h"
#include "support/qr_reader.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// The password registered for the test user in the fixture's constructor and then used to log in.
constexpr const char* kPassword = "hoek-en-lyn";

using Table = std::vector<std::vector<std::string>>;

// Reads every cell's display text from the table's model, row by row, so the comparisons see
// exactly the strings the view paints.
Table texts(const ResultsTable* table) {
    Table rows;
    const ResultsTableModel& model = table->model();
    for (int r = 0; r < model.rowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < model.columnCount(); ++c)
            rows.back().push_back(stdText(model.index(r, c).data().toString()));
    }
    return rows;
}

// Collects the horizontal header labels in the display role, the texts a user sees above each
// column.
std::vector<std::string> heads(const ResultsTable* table) {
    std::vector<std::string> out;
    for (int c = 0; c < table->model().columnCount(); ++c)
        out.push_back(stdText(table->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    return out;
}

// Takes one column out of a table; at() throws on a row shorter than c instead of reading past its
// end.
std::vector<std::string> column(const Table& table, std::size_t c) {
    std::vector<std::string> out;
    for (const auto& row : table) out.push_back(row.at(c));
    return out;
}

// The tables as the engines and the format functions make them, independently of the tab.
struct ExpectedTables {
    // One row per team and one per angler who fished, in position order, and one per medal region.
    // categories holds one table per medal category, and a category without medallists gives an
    // empty table.
    Table teams, individual, regions;
    std::vector<Table> categories;
};

// Recomputes the tab's tables from the record alone: it views the rules, computes the results,
// sorts them by position and formats each row the way the tab should show it. lang only reaches
// the medal texts.
ExpectedTables expectedTables(const CompetitionRecord& record, const std::string& lang) {
    const RuleView rules = viewRules(record.rules);
    const Competition& competition = record.competition;
    const Results results = computeResults(rules, competition);
    const int decimals = rules.weightDecimals;
    // A missing team id gives an empty cell, and an id matching no team falls back to the raw id
    // text.
    auto teamName = [&](const std::optional<IdText>& id) -> std::string {
        if (!id) return "";
        for (const Team& team : competition.teams)
            if (team.id == id->view()) return team.name;
        return id->str();
    };
    auto anglerName = [&](const IdText& id) {
        for (const Angler& angler : competition.anglers)
            if (angler.id == id.view()) return angler.name;
        return id.str();
    };
    // The later of two that a tie-breaker separated is marked beside its position.
    auto position = [](double value, const IdText& id, const std::vector<TieBreak>& pairs) {
        const bool later =
            std::any_of(pairs.begin(), pairs.end(), [&](const TieBreak& pair) { return pair.ids[1] == id; });
        return formatNumber(value) + (later ? " =" : "");
    };
    ExpectedTables out;
    std::vector<TeamResult> teams = results.teams;
    // A stable sort keeps the engine's order among equal positions. This is how Charlie stays
    // ahead of Bravo in the edge-case test although they share a place.
    std::stable_sort(teams.begin(), teams.end(), [](auto& a, auto& b) { return a.position < b.position; });
    for (const TeamResult& team : teams) {
        std::vector<std::string> row{position(team.position, team.teamId, results.tieBreaks.teams),
                                     teamName(team.teamId)};
        for (const TeamDayResult& day : team.days)
            row.push_back(formatNumber(day.points) + " (" + formatNumber(day.position) + ")");
        row.insert(row.end(), {formatNumber(team.totalFish), formatWeight(team.totalWeightKg, decimals),
                               formatNumber(team.totalPoints)});
        out.teams.push_back(row);
    }
    std::vector<AnglerResult> anglers;
    // Anglers who never fished are left out of the individual table.
    std::copy_if(results.anglers.begin(), results.anglers.end(), std::back_inserter(anglers),
                 [](const AnglerResult& a) { return a.fished; });
    std::stable_sort(anglers.begin(), anglers.end(),
                     [](auto& a, auto& b) { return a.position < b.position; });
    for (const AnglerResult& angler : anglers) {
        std::vector<std::string> row{position(angler.position, angler.anglerId, results.tieBreaks.individual),
                                     anglerName(angler.anglerId), teamName(angler.teamId)};
        for (const AnglerDayResult& day : angler.days)
            row.push_back((day.peg ? formatNumber(day.points) : "–") +
                          (day.penalty != 0 ? " −" + formatNumber(day.penalty) : ""));
        row.insert(row.end(), {formatNumber(angler.totalFish), formatWeight(angler.totalWeightKg, decimals),
                               formatNumber(angler.totalPoints)});
        out.individual.push_back(row);
    }
    // When computeMedals returns no value, both the region table and the category tables stay
    // empty.
    if (const auto medals = computeMedals(rules, competition, results, lang)) {
        for (const RegionMedals& region : medals->regions)
            out.regions.push_back({formatNumber(region.position), region.region, std::to_string(region.gold),
                                   std::to_string(region.silver), std::to_string(region.bronze),
                                   std::to_string(region.total)});
        for (const CategoryMedals& category : medals->categories) {
            Table rows;
            for (const Medallist& medallist : category.medallists)
                rows.push_back({translate("medal_" + std::string(medalName(medallist.medal)), lang),
                                anglerName(medallist.result.anglerId), teamName(medallist.result.teamId),
                                formatNumber(medallist.result.position),
                                formatNumber(medallist.result.totalFish),
                                formatWeight(medallist.result.totalWeightKg, decimals)});
            out.categories.push_back(rows);
        }
    }
    return out;
}

// Answers the next save dialog with `path` and tells the file name it proposed.
void answerSaveDialog(QString& proposed, const QString& path) {
    // The zero-delay timer runs once the event loop turns again, which happens inside the modal
    // dialog's own loop after the click opens it. proposed is captured by reference, so the
    // caller's string must outlive the click.
    QTimer::singleShot(0, [&proposed, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // With no file dialog active, nothing is answered, and the caller's wait for the file runs
        // out.
        if (!dialog) return;
        // The first selected file is the name the program proposed; only its file name is kept for
        // the check.
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(path);
        // accept() is called through QDialog and closes the dialog as if Save had been pressed on
        // the chosen path.
        static_cast<QDialog*>(dialog)->accept();
    });
}

// The program is created in the constructor only after the server knows the user, which is why it
// is held in a unique_ptr. Each test logs in once, before anything opens.
struct ResultsTabTest : ::testing::Test {
    ResultsTabTest() {
        server.addUser("anna", "scorer", kPassword);
        app = std::make_unique<ProgramFixture>(server.url());
        app->logIn("anna", kPassword, server.url());
    }

    // Opens the record on the competition page and shows its Results tab.
    QWidget* open(const CompetitionRecord& record) {
        // The record is saved first and then navigated to, so the page loads the stored copy. The
        // tab widget is looked up by object name and returned, or null after 20 s.
        waitFor(app->services().sync.saveRecord(record));
        app->window().navigate({Page::Kind::competition, record.id});
        page = app->page<CompetitionPage>();
        click(app->find<QPushButton>("tab:results"));
        QWidget* tab = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (tab = app->window().mainWidget()->findChild<QWidget*>("tab-results")) != nullptr; },
            20000));
        return tab;
    }
    CompetitionSession& session() { return page->session(); }
    Language& language() { return app->services().language; }
    // find reports a missing widget as a failed expectation and returns null.
    ResultsTable* table(const char* name) { return app->find<ResultsTable>(name); }
    SegmentedControl* segments() { return app->find<SegmentedControl>("resultsSegment"); }
    // Widgets the segment adds show on the next turn of the event loop.
    void chooseSegment(int index) {
        click(segments()->button(index));
        QApplication::processEvents();
    }
    // Focus on a control of a row just added (shown on the next turn of the event loop).
    static void focus(QWidget* widget) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isVisible(); }, 5000));
        widget->setFocus();
        // setFocus only takes effect while the window is active, so the focus is polled rather
        // than assumed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 5000));
    }

    TestServer server;
    std::unique_ptr<ProgramFixture> app;
    CompetitionPage* page = nullptr;
};

TEST_F(ResultsTabTest, EveryCellIsWhatTheEnginesComputeAndChangesUpdateRowsInPlace) {
    // Three championships of different sizes and seeds, one without substitutes, so the checks
    // cover more than one shape of results.
    const std::vector<CompetitionRecord> records = {
        makeChampionship({}),
        makeChampionship({.teams = 4, .seed = 7}),
        makeChampionship({.teams = 9, .seed = 3, .substitutes = false}),
    };
    for (const CompetitionRecord& record : records) {
        SCOPED_TRACE(record.competition.teams.size());
        open(record);
        // The expectation is built in Afrikaans, the language the headings below are written in.
        const ExpectedTables expected = expectedTables(record, "af");
        EXPECT_EQ(heads(table("teamResultsTable")),
                  (std::vector<std::string>{"Pos.", "Span", "Dag 1", "Dag 2", "Dag 3", "Vis", "Massa (kg)",
                                            "Punte"}));
        EXPECT_EQ(texts(table("teamResultsTable")), expected.teams);
        // Segment 1 is the individual view, and the team table must hide while it shows.
        chooseSegment(1);
        EXPECT_TRUE(table("individualTable")->isVisible());
        EXPECT_FALSE(table("teamResultsTable")->isVisible());
        EXPECT_EQ(heads(table("individualTable")),
                  (std::vector<std::string>{"Pos.", "Hengelaar", "Span", "Dag 1", "Dag 2", "Dag 3", "Vis",
                                            "Massa (kg)", "Punte"}));
        EXPECT_EQ(texts(table("individualTable")), expected.individual);
        chooseSegment(2);
        EXPECT_EQ(texts(table("medalTable")), expected.regions);
        // The championship is expected to yield five medal categories.
        ASSERT_EQ(expected.categories.size(), 5u);
        for (std::size_t i = 0; i < expected.categories.size(); ++i) {
            auto* categoryTable = table(("categoryTable:" + std::to_string(i)).c_str());
            EXPECT_EQ(texts(categoryTable), expected.categories[i]) << i;
            // A category table shows only when its category has medallists.
            EXPECT_EQ(categoryTable->isVisibleTo(app->find<QWidget>("medalView")),
                      !expected.categories[i].empty());
        }
    }

    // A catch changes on another tab (here: straight through the state): the rows change
    // in place, and a language switch renames the heads without rebuilding the table.
    chooseSegment(0);
    ResultsTable* teams = table("teamResultsTable");
    int resets = 0;
    // Counts model resets. The rows must change in place, so resets stays 0 through both the catch
    // edits and the language switch.
    QObject::connect(&teams->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    {
        // Takes the first catch entry of day 1 and raises its fish by 6 and its weight by 4.5 kg,
        // which changes the totals that the team table recomputes.
        const auto& [anglerId, entry] = *session().competition().days.front().catches.begin();
        const GroupCatch first = groupCatch(session().ruleView(), &entry, "");
        session().apply(edit::SetCatch{1, anglerId, "", edit::CatchColumn::fish, first.fish + 6.0});
        session().apply(edit::SetCatch{1, anglerId, "", edit::CatchColumn::weight, first.weightKg + 4.5});
    }
    // The rows are compared with tables recomputed from the session's record after the edits.
    EXPECT_EQ(texts(teams), expectedTables(session().record(), "af").teams);
    language().setLang("en");
    EXPECT_EQ(heads(teams).front(), "Pos.");
    EXPECT_EQ(heads(teams).at(2), "Day 1");
    EXPECT_EQ(heads(teams).back(), "Points");
    // Zero resets shows that neither the edits nor the renamed heads rebuilt the model.
    EXPECT_EQ(resets, 0);
    language().setLang("af");
}

// Two days; Alfa wins, Charlie and Bravo draw (listed in the competition's order, Charlie
// first); Dirk fishes day 2 only, with a penalty on day 1 when he had no peg; Eben never fishes.
CompetitionRecord edgeCaseRecord(const RuleSet& rules) {
    // The teams are added as t1, t3, t2, so the competition's order (Alfa, Charlie, Bravo) differs
    // from the order of the ids.
    ScoringFixture f(2);
    f.team("t1", "Alfa");
    f.team("t3", "Charlie");
    f.team("t2", "Bravo");
    f.angler("a1", "t1").name = "Anna";
    f.angler("a2", "t2").name = "Bea";
    f.angler("a3", "t3").name = "Cas";
    f.angler("a4", "t1").name = "Dirk";
    f.angler("a5", "t2").name = "Eben";
    // On each day sub-zone A holds three anglers. The first catches 3 fish for 1.5 kg and the
    // other two catch 1 fish for 0.5 kg each, so those two tie.
    for (int day : {1, 2}) {
        f.subZone(day, "A", {"a1", "a2", "a3"});
        f.caught(day, "a1", 3, 1.5);
        f.caught(day, "a2", 1, 0.5);
        f.caught(day, "a3", 1, 0.5);
    }
    // The fourth angler has a peg only on day 2, in sub-zone B, yet carries a penalty of 2 on day
    // 1.
    f.subZone(2, "B", {"a4"});
    f.caught(2, "a4", 1, 0.3);
    f.day(1).anglerPenalties.set("a4", 2);
    return createRecord("Randgevalle", rules, f.competition);
}

TEST_F(ResultsTabTest, EqualPositionsDaysWithoutAPegAndPenaltiesShowAsTheyShould) {
    struct Case {
        const char* equalPositions;
        std::vector<std::string> teamPositions;    // Alfa, Charlie, Bravo
        std::vector<std::string> anglerPositions;  // Anna, Bea, Cas, Dirk
    };
    // With shared positions a tie takes the better place for both: 2, 2, then 4. With averaged
    // positions it takes the mean of the places covered, (2 + 3) / 2 = 2.5. The next angler is 4
    // either way.
    for (const Case& c : {Case{"shared", {"1", "2", "2"}, {"1", "2", "2", "4"}},
                          Case{"averaged", {"1", "2.5", "2.5"}, {"1", "2.5", "2.5", "4"}}}) {
        SCOPED_TRACE(c.equalPositions);
        // The same mode is set for individual positions and for overall team positions.
        RuleSet rules = rulesWith({{"individual.equalPositions", c.equalPositions},
                                   {"team.overallEqualPositions", c.equalPositions}});
        const CompetitionRecord record = edgeCaseRecord(rules);
        open(record);
        const Table teams = texts(table("teamResultsTable"));
        EXPECT_EQ(column(teams, 1), (std::vector<std::string>{"Alfa", "Charlie", "Bravo"}));
        EXPECT_EQ(column(teams, 0), c.teamPositions);
        chooseSegment(1);
        const Table anglers = texts(table("individualTable"));
        // Eben, who never had a peg, is not listed.
        EXPECT_EQ(column(anglers, 1), (std::vector<std::string>{"Anna", "Bea", "Cas", "Dirk"}));
        EXPECT_EQ(column(anglers, 0), c.anglerPositions);
        // Dirk: the en dash and the penalty on day 1, his points on day 2.
        EXPECT_EQ(anglers[3][3], "– −2");
        EXPECT_EQ(anglers[3][4], "1");
        // The team column names each angler's own team, in the order of the angler positions.
        EXPECT_EQ(column(anglers, 2), (std::vector<std::string>{"Alfa", "Bravo", "Charlie", "Alfa"}));
        const ExpectedTables expected = expectedTables(record, "af");
        // Beyond the spot checks above, the whole tables must equal the independently computed
        // ones.
        EXPECT_EQ(teams, expected.teams);
        EXPECT_EQ(anglers, expected.individual);
    }
}

// Alfa and Bravo have 5 points each, Alfa with 12 fish to Bravo's 10; of the anglers, three
// pairs have equal points: two decided by fish, the last by weight.
CompetitionRecord tieBreakRecord() {
    // One day with two sub-zones of three, one angler of each team in each.
    ScoringFixture f;
    f.team("t1", "Alfa");
    f.team("t2", "Bravo");
    f.team("t3", "Charlie");
    for (const char* id : {"a1", "a2", "b1", "b2", "c1", "c2"})
        f.angler(id, std::string("t") + (id[0] == 'a' ? "1" : id[0] == 'b' ? "2" : "3")).name = id;
    f.subZone(1, "A", {"a1", "b1", "c1"});
    f.subZone(1, "B", {"a2", "b2", "c2"});
    f.caught(1, "a1", 8, 4);
    f.caught(1, "b1", 6, 3);
    f.caught(1, "c1", 1, 0.5);
    f.caught(1, "b2", 4, 6);
    f.caught(1, "a2", 4, 2);
    f.caught(1, "c2", 1, 1);
    return createRecord("Uitklophoue", rulesWith({}), f.competition);
}

TEST_F(ResultsTabTest, TheLaterOfTwoThatATieBreakerSeparatedIsMarkedAndExplained) {
    // A tooltip that slides in is not visible yet when asked.
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    open(tieBreakRecord());
    ResultsTable* teams = table("teamResultsTable");
    // Alfa and Bravo are level on points and Bravo, separated on fish, gets the mark.
    EXPECT_EQ(column(texts(teams), 0), (std::vector<std::string>{"1", "2 =", "3"}));
    // What the mouse shows and a screen reader reads of a cell.
    auto explained = [](ResultsTable* view, int row) {
        // Sends a tooltip help event to the centre of the cell and reads the accessible
        // description of the same cell. The two must agree, with no tooltip shown counting as an
        // empty text.
        const QRect cell = view->visualRect(view->model().index(row, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
        // The previous tooltip is hidden, and its hiding awaited, so that a stale one cannot pass
        // for the new one.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        QApplication::sendEvent(view->viewport(), &help);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(view);
        const std::string described =
            stdText(node->tableInterface()->cellAt(row, 0)->text(QAccessible::Description));
        EXPECT_EQ(stdText(QToolTip::isVisible() ? QToolTip::text() : QString()), described) << row;
        return described;
    };
    EXPECT_EQ(explained(teams, 1), "5 punte elk; meer vis: 12 teen 10");
    // The winner of a tie-break has no explanation.
    EXPECT_EQ(explained(teams, 0), "");
    language().setLang("en");
    EXPECT_EQ(explained(teams, 1), "5 points each; more fish: 12 v 10");

    chooseSegment(1);
    ResultsTable* anglers = table("individualTable");
    EXPECT_EQ(column(texts(anglers), 1), (std::vector<std::string>{"a1", "b2", "b1", "a2", "c2", "c1"}));
    // Three separated pairs: the later angler of each is marked at 2, 4 and 6.
    EXPECT_EQ(column(texts(anglers), 0), (std::vector<std::string>{"1", "2 =", "3", "4 =", "5", "6 ="}));
    EXPECT_EQ(explained(anglers, 3), "2 points each; more fish: 6 v 4");
    // The explanation shows the weights with three decimals.
    EXPECT_EQ(explained(anglers, 5), "1 point each; more weight: 1.000 v 0.500");

    // A penalty leaves c1 behind on points: no mark, no explanation.
    session().apply(edit::SetAnglerPenalty{1, "c1", 1});
    // After a 1-point penalty, c1 is no longer level on points, so the last position loses both
    // its mark and its explanation.
    EXPECT_EQ(column(texts(anglers), 0), (std::vector<std::string>{"1", "2 =", "3", "4 =", "5", "6"}));
    EXPECT_EQ(explained(anglers, 5), "");
    language().setLang("af");
}

TEST_F(ResultsTabTest, MedalsFollowTheRulesAndTheWarningNamesAnglersWithoutACategory) {
    // 20 anglers without a category who all fished, in three sub-zones.
    ScoringFixture f(1);
    f.team("t1", "Gauteng A");
    f.team("t2", "Vrystaat");
    std::vector<std::string> names;
    // The 21 anglers alternate between the two teams. Angler i catches i mod 5 fish weighing 0.2·i
    // kg, so h7 catches 2 fish for 1.4 kg and h5 catches none.
    for (int i = 1; i <= 21; ++i) {
        const std::string id = "h" + std::to_string(i);
        names.push_back("Hengelaar " + std::to_string(i));
        f.angler(id, i % 2 ? "t1" : "t2").name = names.back();
        f.caught(1, id, i % 5, 0.2 * i);
    }
    std::vector<std::string> twenty(names.begin(), names.begin() + 20);
    // The pegs of h1–h7 go to sub-zone A, h8–h14 to B and h15–h20 to C. The min caps the last
    // sub-zone at 20, which leaves h21 without a peg.
    for (std::size_t z = 0; z < 3; ++z) {
        std::vector<std::string> ids;
        for (std::size_t i = z * 7; i < std::min<std::size_t>(z * 7 + 7, 20); ++i)
            ids.push_back("h" + std::to_string(i + 1));
        f.subZone(1, std::string(1, static_cast<char>('A' + z)), ids);
    }
    Competition withTwenty = f.competition;
    // The 21st angler is dropped from this first record, so exactly twenty anglers are named in
    // the note.
    withTwenty.anglers.pop_back();
    const CompetitionRecord record = createRecord("Medaljes", rulesWith({}), withTwenty);
    open(record);
    chooseSegment(2);
    auto* warning = app->find<QLabel>("uncategorisedNote");
    auto joined = [](const std::vector<std::string>& list) {
        std::string out;
        for (const std::string& name : list) out += (out.empty() ? "" : ", ") + name;
        return out;
    };
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(stdText(warning->text()), translate("uncategorisedNote", {{"names", joined(twenty)}}, "af"));
    // All five categories are empty and each shows its empty-category note.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stdText(app->find<QLabel>(("noCategory:" + std::to_string(i)).c_str())->text()),
                  "Geen hengelaars in hierdie kategorie nie.");

    // With a 21st angler fishing (a peg of his own in zone C), the warning counts them instead.
    Competition withTwentyOne = f.competition;
    // h21 gets slot C99 in the third sub-zone of day 1, so 21 anglers have now fished.
    withTwentyOne.days[0].subZones[2].slots.push_back({SlotKind::angler, "C99", "h21", "", {}});
    open(createRecord("Medaljes", rulesWith({}), withTwentyOne));
    chooseSegment(2);
    warning = app->find<QLabel>("uncategorisedNote");
    EXPECT_EQ(stdText(warning->text()),
              "Sonder kategorie, dus geen medalje nie: 21 hengelaars. Kies 'n kategorie by Spanne.");

    // One of them gets a category and wins its gold; the other 20 are named again.
    {
        // A copy of the first angler with category 2 is applied as an edit of the category field;
        // the session's competition changes, not the copy.
        Angler first = session().competition().anglers[0];
        first.category = 2.0;
        session().apply(edit::SetAngler{first, "category"});
    }
    EXPECT_EQ(stdText(warning->text()),
              translate("uncategorisedNote",
                        {{"names", joined(std::vector<std::string>(names.begin() + 1, names.end()))}}, "af"));
    // Category 2 is the table with index 1 and now holds the one angler.
    EXPECT_EQ(stdText(app->find<QLabel>("categoryHeading:1")->text()), "Kategorie 2 (1 hengelaars)");
    EXPECT_EQ(column(texts(table("categoryTable:1")), 0), (std::vector<std::string>{"Goud"}));
    EXPECT_EQ(texts(table("medalTable")), expectedTables(session().record(), "af").regions);
    // The region column shows Gauteng for the team Gauteng A, so regions are not simply team
    // names.
    EXPECT_EQ(column(texts(table("medalTable")), 1), (std::vector<std::string>{"Gauteng", "Vrystaat"}));

    // Medals switched off: the segment and the document go, and the team results show.
    session().apply(edit::SetRule{"medals.enabled", false});
    EXPECT_EQ(segments()->count(), 2);
    EXPECT_EQ(segments()->current(), 0);
    EXPECT_TRUE(table("teamResultsTable")->isVisible());
    EXPECT_FALSE(app->find<QWidget>("medalView")->isVisible());
    EXPECT_FALSE(app->find<QWidget>("pdf:medals")->isVisible());
    EXPECT_TRUE(app->find<QWidget>("pdf:teamStats")->isVisible());
}

TEST_F(ResultsTabTest, HeavyFishAreAddedChangedMarkedAndDeleted) {
    ScoringFixture f(1);
    f.team("t1", "Noord");
    f.angler("a1", "t1").name = "Zed";
    f.angler("a2", "t1").name = "adam";
    // The third angler has no team, so choosing that angler leaves the team label empty.
    f.angler("a3").name = "Émile";
    f.subZone(1, "A", {"a1", "a2", "a3"});
    Competition competition = f.competition;
    // An entry whose species is not in the rule set checks that such a species is still offered,
    // as the last choice.
    competition.heavyFish.push_back({"old", "a1", "Ou spesie", 1.25, {}});
    open(createRecord("Swaar vis", rulesWith({}), competition));

    // The rule set's weighed species, then one only an entry still uses; the anglers by name.
    auto* species = app->find<QComboBox>("heavySpecies:0");
    ASSERT_NE(species, nullptr);
    QStringList speciesNames;
    for (int i = 0; i < species->count(); ++i) speciesNames << species->itemData(i).toString();
    EXPECT_EQ(speciesNames.front(), "Kleinbekgeelvis");
    EXPECT_FALSE(speciesNames.contains("Grootbekgeelvis"));  // not weighed
    EXPECT_EQ(speciesNames.back(), "Ou spesie");
    EXPECT_EQ(species->currentData().toString(), "Ou spesie");
    auto* angler = app->find<QComboBox>("heavyAngler:0");
    QStringList anglerNames;
    for (int i = 0; i < angler->count(); ++i) anglerNames << angler->itemText(i);
    // A dash for no angler comes first, then the names in an order where neither case nor accents
    // push a name to the end.
    EXPECT_EQ(anglerNames, (QStringList{"–", "adam", "Émile", "Zed"}));
    EXPECT_EQ(app->find<QLabel>("heavyTeam:0")->text(), "Noord");
    EXPECT_TRUE(app->find<QLabel>("heavyStar:0")->isVisible());
    // The star's tooltip shows the weight with three decimals.
    EXPECT_EQ(app->find<QLabel>("heavyStar:0")->toolTip(), "1.250");

    // Two more of one species: weight 0 alone is bold without a star; the same weight twice
    // marks only the first.
    auto heavyFish = [&] { return session().competition().heavyFish; };
    // A new entry takes the first weighed species, no angler and weight 0.
    click(app->find<QPushButton>("addHeavyFish"));
    ASSERT_EQ(heavyFish().size(), 2u);
    EXPECT_EQ(heavyFish()[1].species, "Kleinbekgeelvis");
    EXPECT_EQ(heavyFish()[1].anglerId, "");
    EXPECT_EQ(heavyFish()[1].weightKg, 0);
    EXPECT_EQ(app->find<QComboBox>("heavySpecies:1")->property("strong"), true);
    EXPECT_FALSE(app->find<QLabel>("heavyStar:1")->isVisible());

    auto* weight = app->find<NumberField>("heavyWeight:1");
    focus(weight);
    // A comma typed as the decimal separator gives 2.5, and focus must stay in the field while the
    // row updates.
    QTest::keyClicks(weight, "2,5");
    EXPECT_EQ(heavyFish()[1].weightKg, 2.5);
    EXPECT_TRUE(weight->hasFocus());
    EXPECT_TRUE(app->find<QLabel>("heavyStar:1")->isVisible());
    click(app->find<QPushButton>("addHeavyFish"));
    auto* third = app->find<NumberField>("heavyWeight:2");
    focus(third);
    // The third entry matches 2.5, typed with a dot; the earlier entry keeps the strong mark and
    // the star.
    QTest::keyClicks(third, "2.5");
    EXPECT_EQ(app->find<QComboBox>("heavySpecies:1")->property("strong"), true);
    EXPECT_TRUE(app->find<QLabel>("heavyStar:1")->isVisible());
    EXPECT_EQ(app->find<QComboBox>("heavySpecies:2")->property("strong"), false);
    EXPECT_FALSE(app->find<QLabel>("heavyStar:2")->isVisible());

    // Tab walks the rows added later in reading order.
    focus(app->find<QComboBox>("heavySpecies:1"));
    // Tab moves through a row's controls in order and then on to the next row's species box.
    for (const char* next : {"heavyAngler:1", "heavyWeight:1", "heavyDelete:1", "heavySpecies:2"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }

    // The angler chosen by keyboard: the team shows.
    auto* thirdAngler = app->find<QComboBox>("heavyAngler:2");
    focus(thirdAngler);
    // From the dash, two Down presses reach the second listed angler, a3.
    QTest::keyClick(thirdAngler, Qt::Key_Down);
    QTest::keyClick(thirdAngler, Qt::Key_Down);  // adam, Émile
    EXPECT_EQ(heavyFish()[2].anglerId, "a3");
    EXPECT_EQ(app->find<QLabel>("heavyTeam:2")->text(), "");

    // The controls are in the accessibility tree under their names (one row left).
    click(app->find<QPushButton>("heavyDelete:0"));
    click(app->find<QPushButton>("heavyDelete:0"));
    ASSERT_EQ(heavyFish().size(), 1u);
    EXPECT_EQ(heavyFish()[0].anglerId, "a3");
    expectNamedInBothLanguages(app->find<QWidget>("heavyFish"), language(),
                               {{"heavySpecies:0", QAccessible::ComboBox, "species"},
                                {"heavyAngler:0", QAccessible::ComboBox, "angler"},
                                {"heavyWeight:0", QAccessible::EditableText, "weight"},
                                {"heavyDelete:0", QAccessible::Button, "delete"}});

    // Deleting the last one removes the list from the stored record.
    click(app->find<QPushButton>("heavyDelete:0"));
    EXPECT_TRUE(heavyFish().empty());
    EXPECT_TRUE(app->find<QLabel>("noHeavyFish")->isVisible());
    EXPECT_EQ(app->find<QLabel>("noHeavyFish")->text(), "Nog geen visse nie.");
    EXPECT_EQ(app->window().mainWidget()->findChild<QWidget*>("heavySpecies:0"), nullptr);
    // Waits for the session to finish saving before reading the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session().pending(); }, 5000));
    const auto stored = waitFor(app->services().store.get(session().id()));
    ASSERT_TRUE(stored);
    // An emptied list is left out of the stored JSON rather than kept as an empty array.
    EXPECT_FALSE(toJson(stored->competition).contains("heavyFish"));
}

TEST_F(ResultsTabTest, TablesAreReadByScreenReadersAndCopiedAsTabSeparatedText) {
    const CompetitionRecord record = makeChampionship({.teams = 4, .seed = 7});
    open(record);
    ResultsTable* teams = table("teamResultsTable");
    const Table shown = texts(teams);

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(teams);
    ASSERT_NE(node, nullptr);
    QAccessibleTableInterface* accessible = node->tableInterface();
    ASSERT_NE(accessible, nullptr);
    // Four teams give four rows.
    EXPECT_EQ(accessible->rowCount(), 4);
    EXPECT_EQ(accessible->columnDescription(1), "Span");
    // Each row's description is the team name from column 1.
    EXPECT_EQ(stdText(accessible->rowDescription(0)), shown[0][1]);
    EXPECT_EQ(stdText(accessible->cellAt(1, 2)->text(QAccessible::Name)), shown[1][2]);

    // Two rows of the first two columns, chosen by keyboard.
    teams->setFocus();
    // The click selects cell (0,0), Shift+Down and Shift+Right extend the selection to a 2×2
    // block, and Ctrl+C copies it with tabs between cells and newlines between rows.
    QTest::mouseClick(teams->viewport(), Qt::LeftButton, {},
                      teams->visualRect(teams->model().index(0, 0)).center());
    QTest::keyClick(teams, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(teams, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(teams, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(stdText(QApplication::clipboard()->text()),
              shown[0][0] + "\t" + shown[0][1] + "\n" + shown[1][0] + "\t" + shown[1][1]);

    // A day cell is copied with its day position.
    QTest::mouseClick(teams->viewport(), Qt::LeftButton, {},
                      teams->visualRect(teams->model().index(2, 2)).center());
    QTest::keyClick(teams, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(stdText(QApplication::clipboard()->text()), shown[2][2]);
    // The copied day cell carries its bracketed day position.
    EXPECT_NE(shown[2][2].find(" ("), std::string::npos);
}

// A board page as text: its title, its part and its cells.
std::vector<std::string> pageTexts(const std::vector<BoardPage>& pages) {
    // Flattens each page into "titleKey part/parts|cell|cell…", so whole boards compare as lists
    // of strings.
    std::vector<std::string> out;
    for (const BoardPage& page : pages) {
        std::string text = page.titleKey + " " + std::to_string(page.part) + "/" + std::to_string(page.parts);
        for (const auto& row : page.rows)
            for (const std::string& cell : row) text += "|" + cell;
        out.push_back(text);
    }
    return out;
}

TEST_F(ResultsTabTest, TheBoardFillsTheScreenCyclesFollowsEveryChangeAndLeavesOnEscape) {
    // Three seconds per page keeps the cycling check below short.
    app->services().profile.settings().setValue(kBoardSecondsKey, 3);
    QWidget* tab = open(makeChampionship({}));
    auto* button = app->find<QPushButton>("boardButton");
    EXPECT_EQ(button->text(), "Bord");
    EXPECT_TRUE(tab->findChildren<ResultsBoard*>().isEmpty());  // made when first asked for

    // The board must equal the pages planBoard makes from a results document built from the
    // current record and results, in the current language.
    auto expectedPages = [&] {
        return pageTexts(planBoard(buildResultsDocument(session().record(), session().results()),
                                   language().lang()));
    };
    // F11 on the tab, then Esc; the button, then F11 on the board itself.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        if (byKey) {
            // F11 needs the window active and the focus on the tab.
            tab->window()->activateWindow();
            tab->setFocus();
            QTest::keyClick(tab, Qt::Key_F11);
        } else {
            click(button);
        }
        auto* board = tab->findChild<ResultsBoard*>("resultsBoard");
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->isVisible(); }, 5000));
        EXPECT_TRUE(board->isFullScreen());
        EXPECT_TRUE(board->isWindow());
        // The keyboard round leaves with Escape and the button round with F11, so both ways out
        // are covered.
        QTest::keyClick(board, byKey ? Qt::Key_Escape : Qt::Key_F11);
        EXPECT_FALSE(board->isVisible());
    }

    click(button);
    auto* board = tab->findChild<ResultsBoard*>("resultsBoard");
    EXPECT_EQ(tab->findChildren<ResultsBoard*>().size(), 1);  // the one board, shown again
    // The type follows the window: 36 px at 1080p, and the narrower side where it is tighter.
    board->showNormal();
    for (const auto& [width, height, pixels] :
         {std::tuple{1920, 1080, 36}, {1280, 800, 24}, {1280, 1024, 24}, {3840, 2160, 72}}) {
        board->resize(width, height);
        EXPECT_EQ(board->bodyPixels(), pixels) << width << "×" << height;
    }

    EXPECT_EQ(pageTexts(board->pages()), expectedPages());
    EXPECT_EQ(board->pages().front().titleKey, "teamResults");
    // Every change shows at once: a team renamed, a catch that moves the standings.
    const Team& team = session().competition().teams.front();
    session().apply(edit::RenameTeam{team.id, "Vaal Vlakte"});
    EXPECT_EQ(pageTexts(board->pages()), expectedPages());
    const std::vector<std::string> renamed = pageTexts(board->pages());
    // The new name must appear on the first or second page. The sum differs from twice npos as
    // soon as either find succeeds.
    EXPECT_NE(renamed[0].find("Vaal Vlakte") + renamed[1].find("Vaal Vlakte"), 2 * std::string::npos);
    {
        const auto& [anglerId, entry] = *session().competition().days.back().catches.begin();
        const GroupCatch first = groupCatch(session().ruleView(), &entry, "");
        // The edit is on day 3, the last day, adding 40 kg to one catch.
        session().apply(edit::SetCatch{3, anglerId, "", edit::CatchColumn::weight, first.weightKg + 40});
    }
    EXPECT_EQ(pageTexts(board->pages()), expectedPages());
    language().setLang("en");
    EXPECT_EQ(pageTexts(board->pages()), expectedPages());
    // The board's accessible name follows the page it shows, the team results first.
    EXPECT_EQ(board->accessibleName(), "Team results");
    language().setLang("af");

    // A page every 3 s as set; the arrows step by hand, round the cycle.
    const int pages = static_cast<int>(board->pages().size());
    // Cycling starts at page 0, and page 1 must come within 6 s, twice the set interval.
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->currentPage() == 1; }, 6000));
    // From page 1, two Left presses go to page 0 and then wrap to the last page; one Right press
    // wraps back to 0.
    QTest::keyClick(board, Qt::Key_Left);
    QTest::keyClick(board, Qt::Key_Left);
    EXPECT_EQ(board->currentPage(), pages - 1);
    QTest::keyClick(board, Qt::Key_Right);
    EXPECT_EQ(board->currentPage(), 0);
    QTest::keyClick(board, Qt::Key_Escape);
    EXPECT_FALSE(board->isVisible());
}

TEST_F(ResultsTabTest, EveryDocumentButtonWritesItsDocumentInBothLanguages) {
    CompetitionRecord record = makeChampionship({.teams = 4, .seed = 7});
    // Without penalties larger than the points no check is open, and nothing is asked first.
    for (CompetitionDay& day : record.competition.days) day.anglerPenalties = {};
    open(record);
    // The first team in the table is expected in every document.
    const std::string winner = texts(table("teamResultsTable")).at(0).at(1);
    QTemporaryDir folder;
    for (const char* lang : {"af", "en"}) {
        language().setLang(lang);
        // Each button and the heading its document starts with (all results starts with the teams).
        for (auto [key, heading] : {std::pair{"teamResults", "teamResults"},
                                    {"meritList", "meritList"},
                                    {"allResults", "teamResults"},
                                    {"trophyList", "trophyList"},
                                    {"catchSummary", "catchSummary"},
                                    {"teamStats", "teamStats"},
                                    {"medals", "medals"}}) {
            SCOPED_TRACE(std::string(key) + " in " + lang);
            // Each document has a container named pdf:<key> that holds its button.
            auto* button = app->find<QWidget>((std::string("pdf:") + key).c_str())->findChild<QPushButton*>();
            const std::string label = translate(key, lang);
            EXPECT_EQ(stdText(button->text()), "PDF: " + label);
            const QString path = folder.filePath(QString("%1-%2.pdf").arg(lang, QLatin1String(key)));
            QString proposed;
            answerSaveDialog(proposed, path);
            click(button);
            // The file exists and the button is enabled again once writing has finished.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return QFileInfo::exists(path) && button->isEnabled(); }, 20000));
            // The proposed name is the competition name, a dash and the translated document label.
            EXPECT_EQ(stdText(proposed), record.name + " - " + label + ".pdf");
            // pdftotext extracts the text with its layout, in UTF-8, to standard output ("-").
            const std::string text = popplerOutput("pdftotext", {"-layout", "-enc", "UTF-8", stdText(path), "-"});
            EXPECT_NE(text.find(translate(heading, lang)), std::string::npos);
            EXPECT_NE(text.find(record.name), std::string::npos);
            EXPECT_NE(text.find(winner), std::string::npos) << winner;
        }
    }
    language().setLang("af");
}

// The workbook's sheets as openpyxl reads them: per sheet its name and the values of its rows.
Json readWorkbook(const QString& path) {
    // Runs Python with openpyxl to load the file and print each sheet as [title, rows of cell
    // values] in JSON; a non-zero exit fails the test.
    const test::ProcessResult read = test::runProcess(
        "/usr/bin/python3",
        {"-c",
         "import json, sys, openpyxl; b = openpyxl.load_workbook(sys.argv[1]); "
         "print(json.dumps([[s.title, [[c.value for c in r] for r in s.iter_rows()]] for s in b.worksheets]))",
         stdText(path)});
    EXPECT_EQ(read.status, 0) << read.err;
    return Json::parse(read.out);
}

TEST_F(ResultsTabTest, ExportSavesEveryListAsAWorkbookInTheInterfaceLanguage) {
    const CompetitionRecord record = makeChampionship({.teams = 4, .seed = 7});
    open(record);
    const Table teams = texts(table("teamResultsTable"));
    QTemporaryDir folder;
    for (const char* lang : {"af", "en"}) {
        SCOPED_TRACE(lang);
        language().setLang(lang);
        auto* button = app->find<QWidget>("exportResults")->findChild<QPushButton*>();
        EXPECT_EQ(stdText(button->text()), translate("export", lang));
        const QString path = folder.filePath(QString("%1.xlsx").arg(lang));
        QString proposed;
        answerSaveDialog(proposed, path);
        click(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path) && button->isEnabled(); }, 20000));
        EXPECT_EQ(stdText(proposed), record.name + " - " + translate("results", lang) + ".xlsx");

        const Json sheets = readWorkbook(path);
        std::vector<std::string> names;
        // Each sheet's title is the first element of its entry.
        for (const Json& sheet : sheets) names.push_back(sheet[0]);
        EXPECT_EQ(names, (std::vector<std::string>{translate("teamResults", lang), translate("individual", lang),
                                                   translate("exportZones", lang),
                                                   translate("exportCatches", lang)}));
        // The team sheet holds the tab's team table: the same teams in the same order, the same totals.
        const Json& rows = sheets[0][1];
        // One header row plus one row per team.
        ASSERT_EQ(rows.size(), teams.size() + 1);
        for (size_t r = 0; r < teams.size(); ++r) {
            // The sheet holds positions and points as numbers, which are formatted back to match
            // the tab's text; the last column is the points.
            EXPECT_EQ(formatNumber(rows[r + 1][0].get<double>()), teams[r][0]);
            EXPECT_EQ(rows[r + 1][1], teams[r][1]);
            EXPECT_EQ(formatNumber(rows[r + 1].back().get<double>()), teams[r].back());
        }
    }
    language().setLang("af");
}

TEST_F(ResultsTabTest, ResultsPapersOfAPublishedCompetitionCarryTheCodeOfItsPage) {
    CompetitionRecord record = makeChampionship({.teams = 4, .seed = 7});
    // Without penalties larger than the points no check is open, and nothing is asked first.
    for (CompetitionDay& day : record.competition.days) day.anglerPenalties = {};
    record.competition.publish = PublishInfo{"oewer-2025-1a2b3c4d", "2025-03-01T08:00:00Z", {}};
    open(record);
    // The page address for the publish slug, expected inside the QR code.
    const std::string address = app->services().publish.pageAddress("oewer-2025-1a2b3c4d");
    QTemporaryDir folder;
    for (const char* key : {"teamResults", "trophyList"}) {
        SCOPED_TRACE(key);
        auto* button = app->find<QWidget>((std::string("pdf:") + key).c_str())->findChild<QPushButton*>();
        const QString path = folder.filePath(QString("%1.pdf").arg(QLatin1String(key)));
        QString proposed;
        answerSaveDialog(proposed, path);
        click(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path) && button->isEnabled(); }, 20000));
        const std::string png = stdText(folder.filePath(QLatin1String(key)));
        // Only the first page is rendered, at 150 dpi, to a single PNG named after the key.
        test::popplerOutput("pdftoppm", {"-r", "150", "-f", "1", "-l", "1", "-singlefile", "-png", stdText(path), png});
        // The team results carry the code, and the trophy list carries none, so its scan is empty.
        EXPECT_EQ(test::qrCodesIn(png + ".png"), std::string(key) == "teamResults" ? address + "\n" : "");
    }
}

TEST_F(ResultsTabTest, WhileCardsAreNotDoneTheResultsSaySoAndTheirAnglersAreMuted) {
    CompetitionRecord record = makeChampionship({.teams = 4, .substitutes = false});
    // Day 3 has no catches.
    record.competition.days[2].catches = {};
    CompetitionDay& day1 = record.competition.days[0];
    for (const SubZone& subZone : day1.subZones)
        if (subZone.zone != "A") day1.cardsDone.set(cardKey(subZone.zone, subZone.index), true);
    open(record);
    auto* line = app->find<QLabel>("provisional");
    EXPECT_TRUE(line->isVisible());
    // Days 1 and 2 are listed, each on its own line; day 3, which has no catches, is not.
    EXPECT_EQ(stdText(line->text()),
              "Voorlopig — dag 1: 5 van 6 kaarte klaar\nVoorlopig — dag 2: 0 van 6 kaarte klaar");
    language().setLang("en");
    EXPECT_EQ(stdText(line->text()),
              "Provisional — day 1: 5 of 6 cards done\nProvisional — day 2: 0 of 6 cards done");

    // Only day 2 left: every angler fished a card of it that is not done.
    for (const SubZone& subZone : record.competition.days[0].subZones)
        session().apply(edit::SetCardDone{1, subZone.zone, subZone.index, true});
    // Lets the provisional line update from the queued change.
    QApplication::processEvents();
    EXPECT_EQ(stdText(line->text()), "Provisional — day 2: 0 of 6 cards done");
    chooseSegment(1);
    const ResultsTableModel& model = table("individualTable")->model();
    ASSERT_GT(model.rowCount(), 0);
    const Table before = texts(table("individualTable"));
    // Every listed angler fished an unfinished day-2 card, so each row is muted.
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_TRUE(model.index(r, 0).data(ResultsTableModel::kMutedRole).toBool()) << r;

    for (const SubZone& subZone : record.competition.days[1].subZones)
        session().apply(edit::SetCardDone{2, subZone.zone, subZone.index, true});
    QApplication::processEvents();
    // With every card done, the line hides and no row is muted.
    EXPECT_FALSE(line->isVisible());
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_FALSE(model.index(r, 0).data(ResultsTableModel::kMutedRole).toBool()) << r;
    EXPECT_EQ(texts(table("individualTable")), before) << "the figures stay as computed";
    language().setLang("af");
}

}  // namespace
}  // namespace vb::test
