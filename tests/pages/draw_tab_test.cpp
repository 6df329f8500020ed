/*
 * Tests the Draw tab of a competition page through a ProgramFixture logged in to a TestServer. The
 * fixture saves a record, navigates to its competition page, waits for the session to open and
 * clicks the draw tab; `before` keeps the session's copy, and `stored` waits until no change is
 * pending and reads the record back from the store. Most tests check the stored competition
 * against what draw-engine functions such as applyDrawOrder and setSubstitute build from `before`,
 * so the expected result is never written by hand. Selectors are found by the accessible name a
 * screen reader would say, peg and column together.
 */
#include "pages/draw_tab.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "accessibility.h"
#include "draw/draw_engine.h"
#include "controls/choice_box.h"
#include "frame/confirm.h"
#include "frame/language.h"
#include "controls/segmented.h"
#include "pages/competition_page.h"
#include "session/competition_session.h"
#include "program_fixture.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "wheel.h"

namespace vb::test {
namespace {

// Shared by both users the fixture constructor adds, so each test logs in with the same secret.
constexpr const char* kPassword = "hoek-en-lyn";

// The championship's teams and anglers before anything was drawn.
CompetitionRecord undrawn(int teams) {
    // Catches and substitutes are left out so the record holds only teams and anglers.
    CompetitionRecord record = makeChampionship({.teams = teams, .catches = false, .substitutes = false});
    // Both the order and every day's sub-zones are cleared, so neither the drawn order nor the
    // pegs built from it remain.
    record.competition.drawOrder.reset();
    for (CompetitionDay& day : record.competition.days) day.subZones.clear();
    return record;
}

// Days are 1-based: day 2 reads days[1]. Every sub-zone of that day is searched and the first slot
// with the peg wins; null means no slot on that day carries it.
const Slot* slotAt(const Competition& competition, int day, const std::string& peg) {
    for (const SubZone& subZone : competition.days[static_cast<std::size_t>(day) - 1].subZones)
        for (const Slot& slot : subZone.slots)
            if (slot.peg == peg) return &slot;
    return nullptr;
}

// Throws instead of returning null, so a missing id ends the test with its name rather than with a
// bad dereference.
const Angler& anglerOf(const Competition& competition, const std::string& id) {
    for (const Angler& angler : competition.anglers)
        if (angler.id == id) return angler;
    throw std::runtime_error("no angler " + id);
}

// The peg in `zone` on `day` whose slot holds `anglerId`.
std::string pegOf(const Competition& competition, int day, const std::string& zone,
                  const std::string& anglerId) {
    // Only angler slots match, so filler slots never answer; an empty string comes back when the
    // angler has no slot in that zone on that day.
    for (const SubZone& subZone : competition.days[static_cast<std::size_t>(day) - 1].subZones)
        if (subZone.zone == zone)
            for (const Slot& slot : subZone.slots)
                if (slot.kind == SlotKind::angler && slot.anglerId == anglerId) return slot.peg;
    return {};
}

// The vertical scroll bar of the scrolling page that holds `widget`.
QScrollBar* pageScrollBar(QWidget* widget) {
    // Climbs the parent chain to the nearest QScrollArea; null when the widget sits in none.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area->verticalScrollBar();
    return nullptr;
}

// anna is a scorer who may change the draw; kyk is a viewer, used where the draw must stay
// read-only.
struct DrawTabTest : ::testing::Test {
    DrawTabTest() {
        server.addUser("anna", "scorer", kPassword);
        server.addUser("kyk", "viewer", kPassword);
    }

    // Saves the record and opens it on the Draw tab; `before` is the record as the page holds it.
    DrawTab* open(ProgramFixture& app, const CompetitionRecord& record, bool save = true) {
        // Blocks until the save finishes; the viewer test passes false because its record was
        // saved earlier by another user.
        if (save) waitFor(app.services().sync.saveRecord(record));
        app.window().navigate({Page::Kind::competition, record.id});
        page = app.page<CompetitionPage>();
        // Waits up to 20 seconds for the session and its tab widget, since clicking the draw tab
        // before then would find nothing to switch.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
        click(app.find<QPushButton>("tab:draw"));
        // Read from the session after the tab opens, so tests compare against the record as
        // loaded, not the argument they passed in.
        before = page->session().record();
        return tab();
    }
    // Looked up anew on each call rather than kept, so it follows whatever widget the page shows
    // after switching tabs; null if that is not a DrawTab.
    DrawTab* tab() const { return qobject_cast<DrawTab*>(page->tabWidget()); }
    const RuleSet& rules() const { return before.rules; }

    // The record as the store has it once the change is saved.
    CompetitionRecord stored(ProgramFixture& app) {
        // Waiting for no pending change first keeps the read from racing the save; after a failed
        // lookup an empty record is returned so the test can go on reporting.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->session().pending(); }, 20000));
        const auto record = waitFor(app.services().store.get(before.id));
        EXPECT_TRUE(record);
        return record.value_or(CompetitionRecord{});
    }

    QPushButton* button(const char* name) const { return tab()->findChild<QPushButton*>(name); }
    ConfirmDialog* confirmation(ProgramFixture& app) {
        // Lets the click that may open the dialog take effect first; a hidden or absent dialog
        // gives null, which tests expect when no question is asked.
        QApplication::processEvents();
        auto* dialog = app.window().findChild<ConfirmDialog*>("drawConfirmation");
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    void chooseDay(int day) const {
        // Segment buttons are 0-based while days are 1-based, so day 1 is button 0.
        QTest::mouseClick(tab()->findChild<SegmentedControl*>("daySelector")->button(day - 1),
                          Qt::LeftButton);
    }
    // A selector by the name a screen reader says: the peg and the column.
    ChoiceBox* selector(ProgramFixture& app, const std::string& peg, const char* column) const {
        // In Afrikaans the team column of peg A1 is named "A1 Span", as the reading-order test
        // expects.
        const QString name = QString::fromStdString(peg) + ' ' + app.services().language.text(column);
        return qobject_cast<ChoiceBox*>(accessibleWidget(tab(), QAccessible::ComboBox, name));
    }
    bool hasSelector(ProgramFixture& app, const std::string& peg, const char* column) const {
        const QString name = QString::fromStdString(peg) + ' ' + app.services().language.text(column);
        // Checks only that a combo box with the name exists, without requiring it to be a
        // ChoiceBox.
        return !accessibleNamed(tab(), QAccessible::ComboBox, name).empty();
    }
    // Picks the option in the open list and confirms it with Enter, as a user does.
    static void pickFromList(QComboBox* combo, int index) {
        // Focus comes first and the choice is confirmed with Return, because moving the list's
        // current index alone does not commit it.
        combo->setFocus();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        list->setCurrentIndex(list->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
    }
    static int teamIndex(const Competition& competition, const std::string& id) {
        // The position in team order, which is also the index a team selector shows; -1 when no
        // team has the id.
        for (std::size_t i = 0; i < competition.teams.size(); ++i)
            if (competition.teams[i].id == id) return static_cast<int>(i);
        return -1;
    }

    TestServer server;
    // Set by open; null until a test opens a record.
    CompetitionPage* page = nullptr;
    CompetitionRecord before;
};

// With no draw yet the button offers a first draw, no document buttons show, and drawing asks
// nothing because there is nothing to replace.
TEST_F(DrawTabTest, WithoutADrawMakesTheFirstAtOnceWithNothingToUndo) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const Language& language = app.services().language;
    open(app, undrawn(5));
    EXPECT_EQ(button("drawButton")->text(), language.text("makeDraw"));
    EXPECT_TRUE(tab()->findChild<QLabel*>("noDrawYet")->isVisible());
    EXPECT_FALSE(tab()->findChild<QWidget*>("allDaysPdf")->isVisible());
    EXPECT_FALSE(tab()->findChild<QWidget*>("dayPdf")->isVisible());

    click(button("drawButton"));
    // A first draw opens no confirmation dialog.
    EXPECT_EQ(confirmation(app), nullptr);
    const CompetitionRecord after = stored(app);
    ASSERT_TRUE(after.competition.drawOrder);
    // Every zone of every day lists every team once, and the days are built from that order.
    for (const DayDrawOrder& day : *after.competition.drawOrder)
        for (const auto& [zone, teams] : day) EXPECT_EQ(teams.size(), 5u) << zone;
    // Whatever order was drawn, the days must equal what applyDrawOrder builds from that stored
    // order and the undrawn competition.
    EXPECT_EQ(after.competition, applyDrawOrder(rules(), before.competition, *after.competition.drawOrder));
    // The first draw leaves nothing to undo, so its undo button stays hidden.
    EXPECT_FALSE(button("undoDraw")->isVisible());
    EXPECT_EQ(button("drawButton")->text(), language.text("redraw"));
    EXPECT_FALSE(tab()->findChild<QLabel*>("noDrawYet")->isVisible());
    EXPECT_TRUE(tab()->findChild<QWidget*>("dayPdf")->isVisible());
    EXPECT_TRUE(tab()->findChild<QWidget*>("allDaysPdf")->isVisible());
}

TEST_F(DrawTabTest, NewDrawAsksFirstAndUndoBringsBackEveryDay) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const Language& language = app.services().language;
    enum class Answer { cancelButton, escape, enter, confirmButton };
    struct Case {
        bool catches;
        Answer answer;
        const char* question;
        bool draws;
    };
    // Catches only choose the question's wording; cancel and Escape keep the draw, Enter and the
    // confirm button replace it.
    for (const Case& c : {Case{false, Answer::cancelButton, "confirmNewDraw", false},
                          Case{true, Answer::escape, "confirmRedraw", false},
                          Case{true, Answer::enter, "confirmRedraw", true},
                          Case{false, Answer::confirmButton, "confirmNewDraw", true}}) {
        SCOPED_TRACE(c.question + std::string(c.draws ? " drawn" : " kept"));
        // Each case saves and opens a fresh record, so `before` is reset every time round.
        open(app, makeChampionship({.teams = 8, .catches = c.catches}));
        click(button("drawButton"));
        ConfirmDialog* dialog = confirmation(app);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->accessibleName(), language.text("redraw"));
        EXPECT_EQ(dialog->accessibleDescription(), language.text(c.question));
        EXPECT_EQ(dialog->confirmButton()->text(), language.text("redraw"));
        switch (c.answer) {
            case Answer::cancelButton:
                click(dialog->cancelButton());
                break;
            case Answer::escape:
                // Keys go to the focused widget, which is inside the open dialog.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Answer::enter:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                break;
            case Answer::confirmButton:
                click(dialog->confirmButton());
                break;
        }
        EXPECT_EQ(confirmation(app), nullptr);
        if (!c.draws) {
            // A declined redraw leaves nothing pending and the stored competition as it was.
            EXPECT_FALSE(page->session().pending());
            EXPECT_EQ(stored(app).competition, before.competition);
            EXPECT_FALSE(button("undoDraw")->isVisible());
            continue;
        }
        const CompetitionRecord drawn = stored(app);
        ASSERT_TRUE(drawn.competition.drawOrder);
        // A replaced draw must carry a different order from the one it replaced.
        EXPECT_NE(drawn.competition.drawOrder, before.competition.drawOrder);
        EXPECT_EQ(drawn.competition,
                  applyDrawOrder(rules(), before.competition, *drawn.competition.drawOrder));
        // A redraw moves teams but keeps each day's catches untouched.
        for (std::size_t d = 0; d < before.competition.days.size(); ++d)
            EXPECT_EQ(drawn.competition.days[d].catches, before.competition.days[d].catches);

        // A single undo restores the whole competition, every day at once, and then hides itself.
        click(button("undoDraw"));
        EXPECT_EQ(stored(app).competition, before.competition);
        EXPECT_FALSE(button("undoDraw")->isVisible());
    }
}

// The undo offer lives only while the tab is shown: leaving for the teams tab and coming back
// hides it.
TEST_F(DrawTabTest, UndoGoesWithTheTab) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    open(app, makeChampionship({.teams = 4}));
    click(button("drawButton"));
    click(confirmation(app)->confirmButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return button("undoDraw")->isVisible(); }, 5000));
    click(app.find<QPushButton>("tab:teams"));
    click(app.find<QPushButton>("tab:draw"));
    QApplication::processEvents();
    EXPECT_FALSE(button("undoDraw")->isVisible());
}

TEST_F(DrawTabTest, ProblemsDisableTheDrawButtonAndAreNamed) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const Language& language = app.services().language;
    struct Case {
        const char* name;
        std::function<void(CompetitionRecord&)> spoil;
        std::vector<QString> warnings;
    };
    // Used only for the first team's name in the expected warning; each case spoils its own fresh
    // undrawn(3), built the same way.
    const CompetitionRecord sample = undrawn(3);
    const Case cases[] = {
        {"one team",
         [](CompetitionRecord& r) {
             // Keeps only the first team and drops the anglers of every other team.
             r.competition.teams.resize(1);
             std::erase_if(r.competition.anglers,
                           [&](const Angler& a) { return a.teamId != r.competition.teams[0].id; });
         },
         {language.text("problemTooFewTeams")}},
        {"two anglers in zone C",
         [](CompetitionRecord& r) { r.competition.anglers[1].startZone = std::string("C"); },
         {language.text("problemDuplicateZone",
                        {{"team", sample.competition.teams[0].name}, {"zone", "C"}})}},
        {"zones repeat",
         [](CompetitionRecord& r) { r.rules.set("structure.zoneShiftPerDay", 0); },
         {language.text("problemZoneRepeats")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompetitionRecord record = undrawn(3);
        c.spoil(record);
        open(app, record);
        EXPECT_FALSE(button("drawButton")->isEnabled());
        std::vector<QString> shown;
        // Collected in widget order and compared as a vector, so each case must show exactly its
        // listed warnings in that order.
        for (QLabel* warning : tab()->findChildren<QLabel*>("drawProblem")) shown.push_back(warning->text());
        EXPECT_EQ(shown, c.warnings);
    }
}

TEST_F(DrawTabTest, ChoosingTheTeamAtAnotherPegSwapsThemOnThatDayOnly) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    open(app, makeChampionship({.teams = 21}));
    chooseDay(2);
    ASSERT_EQ(tab()->selectedDay(), 2);
    // drawOrder is 0-based by day, so index 1 is day 2; within a zone, index 2 is peg A3 and index
    // 4 is peg A5.
    const DayDrawOrder& day2 = (*before.competition.drawOrder)[1];
    const std::string a3 = (*day2.find("A"))[2], a5 = (*day2.find("A"))[4];

    QComboBox* atA3 = selector(app, "A3", "team");
    ASSERT_NE(atA3, nullptr);
    // Choosing A5's team at A3 is expected to swap the two teams rather than put one team at two
    // pegs.
    pickFromList(atA3, teamIndex(before.competition, a5));

    DrawOrder swapped = *before.competition.drawOrder;
    // The expected order: zone A of day 2 with positions 2 and 4 swapped, every other day
    // untouched.
    std::swap((*swapped[1].find("A"))[2], (*swapped[1].find("A"))[4]);
    const CompetitionRecord after = stored(app);
    EXPECT_EQ(after.competition, applyDrawOrder(rules(), before.competition, swapped));
    EXPECT_EQ(after.competition.days[0], before.competition.days[0]);
    EXPECT_EQ(after.competition.days[2], before.competition.days[2]);
    // The anglers follow their teams; what they caught stays with them.
    EXPECT_EQ(anglerOf(after.competition, slotAt(after.competition, 2, "A3")->anglerId).teamId, a5);
    EXPECT_EQ(anglerOf(after.competition, slotAt(after.competition, 2, "A5")->anglerId).teamId, a3);
    EXPECT_EQ(after.competition.days[1].catches, before.competition.days[1].catches);
    EXPECT_EQ(atA3->currentIndex(), teamIndex(before.competition, a5));
    EXPECT_EQ(selector(app, "A5", "team")->currentIndex(), teamIndex(before.competition, a3));

    // The arrow keys choose too: the next team in team order comes to A3.
    const int next = teamIndex(before.competition, a5) + 1;
    ASSERT_LT(next, static_cast<int>(before.competition.teams.size()));
    const std::string nextId = before.competition.teams[static_cast<std::size_t>(next)].id;
    // The popup left the window inactive, and focus cannot be given back until it is reactivated.
    QApplication::setActiveWindow(&app.window());  // the list took it
    atA3->setFocus();
    ASSERT_TRUE(atA3->hasFocus());
    QTest::keyClick(atA3, Qt::Key_Down);
    // Expected order: the next team's old place gets a5, and A3 gets the next team, another swap.
    auto& zoneA = *swapped[1].find("A");
    *std::find(zoneA.begin(), zoneA.end(), nextId) = a5;
    zoneA[2] = nextId;
    EXPECT_EQ(stored(app).competition, applyDrawOrder(rules(), before.competition, swapped));
    EXPECT_TRUE(atA3->hasFocus());

    // A change that moves no team still shows in the rows it touches: a renamed angler.
    const std::string fishesA3 = slotAt(page->session().competition(), 2, "A3")->anglerId;
    for (Angler angler : page->session().competition().anglers)
        if (angler.id == fishesA3) {
            angler.name = "Nuwe Naam";
            page->session().apply(edit::SetAngler{angler, "name"});
        }
    QComboBox* anglerAtA3 = selector(app, "A3", "angler");
    ASSERT_NE(anglerAtA3, nullptr);
    EXPECT_TRUE(anglerAtA3->currentText().contains("Nuwe Naam")) << anglerAtA3->currentText().toStdString();
}

// The pointer passes over hundreds of selectors on its way down the draw: a wheel turned
// there scrolls the page and changes nothing. A selector the user has focused takes the wheel
// as it takes the arrow keys.
TEST_F(DrawTabTest, AWheelOverASelectorScrollsThePageUnlessTheSelectorHasTheFocus) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    open(app, makeChampionship({.teams = 21}));
    QScrollBar* scroll = pageScrollBar(tab());
    ASSERT_NE(scroll, nullptr);
    // A peg whose team is not the last in team order, so that the wheel has a next one.
    const std::vector<std::string>& zoneA = *(*before.competition.drawOrder)[0].find("A");
    // The first day-1 zone A position whose team is not last in team order, so index+1 exists for
    // the wheel to move to.
    const auto peg = std::find_if(zoneA.begin(), zoneA.end(), [&](const std::string& id) {
        return teamIndex(before.competition, id) + 1 < static_cast<int>(before.competition.teams.size());
    });
    ASSERT_NE(peg, zoneA.end());
    const std::size_t position = static_cast<std::size_t>(peg - zoneA.begin());
    // Peg names are 1-based: position 0 is A1.
    QComboBox* selectorHere = selector(app, "A" + std::to_string(position + 1), "team");
    ASSERT_NE(selectorHere, nullptr);
    const int shown = selectorHere->currentIndex();

    // Unfocused, the wheel scrolls the page, takes no focus, and leaves the selection, the session
    // and the store unchanged.
    test::turnWheelDown(selectorHere);
    EXPECT_GT(scroll->value(), 0);
    EXPECT_FALSE(selectorHere->hasFocus());
    EXPECT_EQ(selectorHere->currentIndex(), shown);
    EXPECT_FALSE(page->session().pending());
    EXPECT_EQ(page->session().record(), before);
    EXPECT_EQ(stored(app), before);

    // Scroll is reset so that a zero value afterwards proves the focused selector kept the wheel.
    scroll->setValue(0);
    selectorHere->setFocus();
    ASSERT_TRUE(selectorHere->hasFocus());
    test::turnWheelDown(selectorHere);
    EXPECT_EQ(scroll->value(), 0);
    const std::string next = before.competition.teams[static_cast<std::size_t>(shown) + 1].id;
    // Day 1, zone A, at the same position now holds the next team in team order.
    EXPECT_EQ((*(*stored(app).competition.drawOrder)[0].find("A"))[position], next);
    EXPECT_EQ(selectorHere->currentIndex(), shown + 1);
}

TEST_F(DrawTabTest, ReservesAreOfferedWhereTheyAreFreeAndMarkedWhereTheyFish) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    // The first team's reserve fishes day 2 for its zone-A angler, who is in zone C that day.
    CompetitionRecord record = makeChampionship({.teams = 7});
    open(app, record);
    const Competition& competition = before.competition;
    const Team& team = competition.teams[0];
    const RuleView view = viewRules(rules());
    const Angler& reserve = *teamReserves(view, competition, team.id).front();
    const Angler& starter = *scheduledAngler(view, competition, team.id, "A", 1);
    // Precondition from the championship: on day 2 the starter is replaced by the reserve.
    ASSERT_EQ((*competition.days[1].substitutes->find(starter.id)), reserve.id);
    const Language& language = app.services().language;
    const QString reserveText = language.text("reserveOption", {{"name", reserve.name}});

    chooseDay(2);
    // The reserve fishes in zone C on day 2 at the starter's place, so its selector is found by
    // the reserve's id.
    const std::string standsIn = pegOf(competition, 2, "C", reserve.id);
    ChoiceBox* marked = selector(app, standsIn, "angler");
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->currentText(), reserveText);
    EXPECT_TRUE(marked->marked());
    // Elsewhere that day the reserve is taken: the team's other pegs show plain names.
    for (const std::string zone : {"A", "B", "D"}) {
        const Angler& due = *scheduledAngler(view, competition, team.id, zone, 2);
        EXPECT_FALSE(hasSelector(app, pegOf(competition, 2, zone, due.id), "angler")) << zone;
    }
    // The zone card says who sits out (the shown text of its note, none where nobody does).
    const auto sitsOut = [&](const char* zone) {
        QString text;
        for (QLabel* note :
             tab()->findChild<QWidget*>(QStringLiteral("zone:") + zone)->findChildren<QLabel*>("sitsOut"))
            if (note->isVisibleTo(tab())) text += note->text();
        return text;
    };
    const auto sitsOutText = [&](const Angler& angler) {
        return language.text("sitsOut", {{"name", angler.name}});
    };
    const Angler& dueInC = *scheduledAngler(view, competition, team.id, "C", 2);
    // The angler due in C on day 2 is the starter, whose note in zone C says they sit out.
    EXPECT_EQ(dueInC.id, starter.id);
    EXPECT_EQ(sitsOut("C"), sitsOutText(starter));
    EXPECT_EQ(sitsOut("A"), "");

    // On day 1 the reserve is free: chosen at zone B by the arrow key, cleared again.
    chooseDay(1);
    const Angler& dueInB = *scheduledAngler(view, competition, team.id, "B", 1);
    ChoiceBox* atB = selector(app, pegOf(competition, 1, "B", dueInB.id), "angler");
    ASSERT_NE(atB, nullptr);
    EXPECT_EQ(atB->currentText(), QString::fromStdString(dueInB.name));
    EXPECT_FALSE(atB->marked());
    atB->setFocus();
    QTest::keyClick(atB, Qt::Key_Down);
    // Down moves to the reserve, which must store what setSubstitute gives for day 1 with the
    // reserve standing in for the angler due in B.
    const Competition chosen = setSubstitute(rules(), competition, 1, dueInB.id, reserve.id);
    EXPECT_EQ(stored(app).competition, chosen);
    EXPECT_EQ(atB->currentText(), reserveText);
    EXPECT_TRUE(atB->marked());
    EXPECT_EQ(sitsOut("B"), sitsOutText(dueInB));
    // Up goes back to the angler due there, clearing the substitute as setSubstitute with nullopt
    // does.
    QTest::keyClick(atB, Qt::Key_Up);
    EXPECT_EQ(stored(app).competition, setSubstitute(rules(), chosen, 1, dueInB.id, std::nullopt));
    EXPECT_FALSE(atB->marked());
    EXPECT_EQ(sitsOut("B"), "");
}

TEST_F(DrawTabTest, ATeamWithoutReservesShowsNamesAndAFillerHasNoSelectors) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    // Nine teams: zone A has sub-zones of five and four pegs, the second with a filler.
    CompetitionRecord record = makeChampionship({.teams = 9, .catches = false, .substitutes = false});
    const std::string teamId = record.competition.teams[0].id;
    // The first team's anglers without a start zone are removed.
    std::erase_if(record.competition.anglers,
                  [&](const Angler& a) { return a.teamId == teamId && a.startZone.isNull(); });
    // The draw is rebuilt over the changed anglers before saving.
    record.competition = reapplyDraw(record.rules, record.competition);
    open(app, record);
    const Angler& due = *scheduledAngler(viewRules(rules()), before.competition, teamId, "A", 1);
    // The peg gets a team selector but no angler selector.
    EXPECT_FALSE(hasSelector(app, pegOf(before.competition, 1, "A", due.id), "angler"));
    EXPECT_TRUE(hasSelector(app, pegOf(before.competition, 1, "A", due.id), "team"));

    // Exactly one filler label is expected in zone A, for peg A5.
    const QString filler = app.services().language.text("filler", {{"peg", "A5"}});
    QWidget* zoneA = tab()->findChild<QWidget*>("zone:A");
    std::vector<QString> fillers;
    for (QLabel* label : zoneA->findChildren<QLabel*>("fillerText")) fillers.push_back(label->text());
    EXPECT_EQ(fillers, std::vector<QString>{filler});
    EXPECT_FALSE(hasSelector(app, "x@A2", "team"));
}

// A team added after the draw is not in the draw order; a warning names it until a new draw
// includes every team and hides the warning.
TEST_F(DrawTabTest, ATeamAddedAfterTheDrawIsNamedUntilANewDraw) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    CompetitionRecord record = makeChampionship({.teams = 4, .catches = false});
    Team late;
    late.id = "laat";
    late.name = "Laatkommers";
    record.competition.teams.push_back(late);
    open(app, record);
    auto* warning = tab()->findChild<QLabel*>("teamsNotDrawn");
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), app.services().language.text("teamsNotDrawn", {{"teams", "Laatkommers"}}));
    click(button("drawButton"));
    click(confirmation(app)->confirmButton());
    EXPECT_TRUE(teamsNotInDraw(stored(app).competition).empty());
    EXPECT_FALSE(warning->isVisible());
}

TEST_F(DrawTabTest, TabWalksTheSelectorsInReadingOrderAndNamesFollowTheLanguage) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    Language& language = app.services().language;
    open(app, makeChampionship({.teams = 4}));
    chooseDay(3);  // the day's document button is made anew for the day
    // Starts at the all-days document button so the next Tab stops are the first selectors, in
    // Afrikaans names.
    QWidget* allDays = tab()->findChild<QWidget*>("allDaysPdf")->findChild<QPushButton*>();
    allDays->setFocus(Qt::TabFocusReason);
    for (const char* expected : {"A1 Span", "A1 Hengelaar", "A2 Span"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->accessibleName(), expected);
    }
    // After switching to English the same selectors must be found by their English names, and
    // button texts follow.
    language.setLang("en");
    EXPECT_NE(selector(app, "A1", "team"), nullptr);
    EXPECT_NE(selector(app, "B4", "angler"), nullptr);
    EXPECT_EQ(button("drawButton")->text(), "New draw");
    EXPECT_EQ(tab()->findChild<QWidget*>("dayPdf")->findChild<QPushButton*>()->text(), "PDF: Day 3");
    language.setLang("af");
}

TEST_F(DrawTabTest, AViewerCanReadButNotChangeTheDraw) {
    CompetitionRecord record = makeChampionship({.teams = 4});
    {
        ProgramFixture anna(server.url());
        anna.logIn("anna", kPassword, server.url());
        waitFor(anna.services().sync.saveRecord(record));
        waitFor(anna.services().sync.syncPass());
    }
    ProgramFixture app(server.url());
    app.logIn("kyk", kPassword, server.url());
    // The viewer does not save; the record is already on the server.
    open(app, record, false);
    EXPECT_FALSE(button("drawButton")->isEnabled());
    QComboBox* atA1 = selector(app, "A1", "team");
    ASSERT_NE(atA1, nullptr);
    const int shown = atA1->currentIndex();
    atA1->setFocus();
    // Down on a focused selector changes nothing for a viewer.
    QTest::keyClick(atA1, Qt::Key_Down);
    EXPECT_EQ(atA1->currentIndex(), shown);
    // The wheel scrolls the page, even over the focused selector.
    test::turnWheelDown(atA1);
    EXPECT_EQ(atA1->currentIndex(), shown);
    EXPECT_GT(pageScrollBar(tab())->value(), 0);
    // Nothing pending and the session record equal to `before`: the viewer's keys and wheel left
    // the draw unchanged.
    EXPECT_FALSE(page->session().pending());
    EXPECT_EQ(page->session().record(), before);
}

}  // namespace
}  // namespace vb::test
