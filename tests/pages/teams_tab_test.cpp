/*
 * Tests the Teams tab of the competition page through its widgets, the way a scorer or a viewer
 * uses it: adding and removing teams, editing angler rows and reserves, substitutions, the details
 * card, section, division and level, the time zone, the wheel over select lists, screen-reader
 * names, and cards made after the tab shows. Each test stores a record through sync, opens it with
 * openTeams and drives widgets found by object name. It then reads back what the store holds
 * through stored(), which first waits until the session has no save pending.
 */
#include "pages/teams_tab.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <unordered_set>

#include "accessibility.h"
#include "draw/draw_engine.h"
#include "controls/number_field.h"
#include "model/vocabulary.h"
#include "pages/competition_page.h"
#include "session/competition_session.h"
#include "pages/details_card.h"
#include "program_fixture.h"
#include "scoring/scoring_engine.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "wheel.h"

namespace vb::test {
namespace {

constexpr const char* kPassword = "hoek-en-lyn";

// Builds a record named Toets with no teams from a built-in rule set; the id must name a rule set
// that builtInRuleSet finds, since its result is dereferenced.
CompetitionRecord blankRecord(const char* rulesId) {
    const RuleSet& rules = *builtInRuleSet(rulesId);
    return createRecord("Toets", rules, createCompetition("Toets", rules));
}

// Each test gets a scorer and a viewer on its own test server, and makes its own programs that log
// in as one of them.
struct TeamsTabTest : ::testing::Test {
    TeamsTabTest() {
        server.addUser("anna", "scorer", kPassword);
        server.addUser("kyk", "viewer", kPassword);
    }

    // The Teams tab of the stored competition.
    static TeamsTab* openTeams(ProgramFixture& app, const std::string& id) {
        // Waits up to twenty seconds for the session and the tab widget, then up to five more for
        // all the cards. A failed wait is recorded, but the tab, which may be null, is still
        // returned, so callers assert on it before use.
        app.window().navigate({Page::Kind::competition, id});
        auto* page = app.page<CompetitionPage>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
        page->showTab(CompetitionTab::teams);
        // Pending events are handled once so the switch to Teams is done before the tab widget is
        // cast.
        QApplication::processEvents();
        auto* tab = qobject_cast<TeamsTab*>(page->tabWidget());
        EXPECT_TRUE(tab && QTest::qWaitFor([&] { return tab->cardsComplete(); }, 5000));
        return tab;
    }
    static TeamsTab* saveAndOpen(ProgramFixture& app, const CompetitionRecord& record) {
        waitFor(app.services().sync.saveRecord(record));
        return openTeams(app, record.id);
    }

    // The record as the store holds it once the page's save has landed.
    static CompetitionRecord stored(ProgramFixture& app) {
        auto* page = app.page<CompetitionPage>();
        // pending() turns false once the page's delayed save has gone through; reading the store
        // before that point would miss the latest edit.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->session().pending(); }, 20000));
        return *waitFor(app.services().store.get(page->session().id()));
    }

    // Finds a named child of root and records a failure naming it when there is none. It then
    // returns null, so a caller that goes on must assert first.
    template <class T = QWidget>
    static T* in(QWidget* root, const std::string& name) {
        T* found = root->findChild<T*>(QString::fromStdString(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QWidget* card(TeamsTab* tab, const std::string& teamId) { return in(tab, "team:" + teamId); }

    // Answers the open confirmation box with OK.
    static void confirm() {
        // The box is taken from the active modal widget and polled for up to five seconds, because
        // it may open after the click has returned.
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; },
            5000));
        click(box->button(QMessageBox::Ok));
    }

    // Chooses an entry as a user does: the list opened, the entry picked with Enter.
    static void chooseIndex(QComboBox* combo, int index) {
        ASSERT_NE(combo, nullptr);
        // The window is read before the choice, because afterwards the combo may already be gone.
        QWidget* window = combo->window();  // the choice may take the list off the page
        combo->setFocus();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
        list->setCurrentIndex(combo->model()->index(index, 0));
        // Return picks the current entry and closes the list, the same way a user's choice does.
        QTest::keyClick(list, Qt::Key_Return);
        // The closed list leaves the window active again, so focus changes are delivered.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Counts only the visible children whose name begins with prefix, so rows that are made but
    // hidden are left out.
    static int visibleCount(QWidget* root, const QString& prefix) {
        int n = 0;
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->objectName().startsWith(prefix) && w->isVisible()) ++n;
        return n;
    }

    TestServer server;
};

// A team entered by name shows one add-angler row per zone and, while it has fewer reserves
// than the rules allow, an add-reserve row; the columns follow the rules.
TEST_F(TeamsTabTest, NewTeamRowsAndColumnsFollowTheRules) {
    // Each case names a built-in rule set and says whether its rows show the handicap columns and
    // the region field.
    struct Case {
        const char* rules;
        bool handicapColumns;  // Helper and Category
        bool region;
    };
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    for (const Case& c : {Case{"safbaf-disabled", true, true}, Case{"safbaf-bank", false, false}}) {
        SCOPED_TRACE(c.rules);
        TeamsTab* tab = saveAndOpen(app, blankRecord(c.rules));
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(in(tab, "noTeams")->isVisible());
        auto* field = in<QLineEdit>(tab, "newTeamName");
        auto* add = in<QPushButton>(tab, "addTeam");
        EXPECT_FALSE(add->isEnabled());
        field->setFocus();
        // Blank names are refused: spaces leave Add disabled, and Return stores no team.
        QTest::keyClicks(field, "   ");
        EXPECT_FALSE(add->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(stored(app).competition.teams.empty());

        field->clear();
        QTest::keyClicks(field, " Gauteng A ");
        QTest::keyClick(field, Qt::Key_Return);
        // After a team is added, the field is emptied and keeps the focus, ready for the next
        // name.
        EXPECT_TRUE(field->hasFocus());
        EXPECT_TRUE(field->text().isEmpty());
        const CompetitionRecord record = stored(app);
        ASSERT_EQ(record.competition.teams.size(), 1u);
        EXPECT_EQ(record.competition.teams[0].name, "Gauteng A");
        QWidget* team = card(tab, record.competition.teams[0].id);
        EXPECT_FALSE(in(tab, "noTeams")->isVisible());
        // Six add-angler rows, one for each zone of a team with no anglers yet, in both rule sets.
        EXPECT_EQ(visibleCount(team, "addAngler:"), 6);
        EXPECT_EQ(visibleCount(team, "addReserve"), 1);
        EXPECT_EQ(in(team, "region")->isVisible(), c.region);

        // After a single reserve the add-reserve row is gone, so both rule sets allow one reserve
        // per team.
        click(in<QPushButton>(team, "addReserve"));
        const CompetitionRecord withReserve = stored(app);
        ASSERT_EQ(withReserve.competition.anglers.size(), 1u);
        const Angler& reserve = withReserve.competition.anglers[0];
        // A reserve has a null start zone, and its row shows a substitute list.
        EXPECT_TRUE(reserve.startZone.isNull());
        EXPECT_EQ(visibleCount(team, "addReserve"), 0);
        EXPECT_EQ(visibleCount(team, "substitute:"), 1);
        EXPECT_EQ(visibleCount(team, "helper:"), c.handicapColumns ? 1 : 0);
        EXPECT_EQ(visibleCount(team, "category:"), c.handicapColumns ? 1 : 0);
        // The new row's name field takes the focus.
        EXPECT_TRUE(in(team, "name:" + reserve.id)->hasFocus());
    }
}

// A large competition's tab shows before all its cards are made; a team added and a team
// removed meanwhile are not lost or left behind, and once all have come every team has one card,
// in team order, and Tab runs through them in that order.
TEST_F(TeamsTabTest, CardsMadeAfterTheTabShowsKeepTheTeamsAndTheirOrder) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    // Twenty-one teams are enough that cards are still being made when the tab first shows, which
    // the next two checks rely on.
    const CompetitionRecord record = makeChampionship({.teams = 21, .catches = false});
    waitFor(app.services().sync.saveRecord(record));
    app.window().navigate({Page::Kind::competition, record.id});
    auto* page = app.page<CompetitionPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
    page->showTab(CompetitionTab::teams);
    auto* tab = qobject_cast<TeamsTab*>(page->tabWidget());
    ASSERT_NE(tab, nullptr);
    ASSERT_FALSE(tab->cardsComplete());
    const std::string last = record.competition.teams.back().id;
    EXPECT_EQ(tab->findChild<QWidget*>(QString::fromStdString("team:" + last)), nullptr);

    // The last team is removed before its card exists, and a new team is added while the cards are
    // still being made.
    page->session().apply(edit::RemoveTeam{last});
    auto* field = in<QLineEdit>(tab, "newTeamName");
    field->setFocus();
    QTest::keyClicks(field, "Laat Span");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->cardsComplete(); }, 5000));

    const std::vector<Team>& teams = page->session().competition().teams;
    ASSERT_EQ(teams.size(), 21u);
    EXPECT_EQ(teams.back().name, "Laat Span");
    std::vector<std::string> cards;
    // Walks the focus chain once round from the Add button and collects, in Tab order, the card of
    // each team-name field inside the tab, so it can be compared with the order of the teams.
    for (QWidget* w = in(tab, "addTeam")->nextInFocusChain(); w && w != in(tab, "addTeam");
         w = w->nextInFocusChain())
        if (w->objectName() == "teamName" && tab->isAncestorOf(w))
            cards.push_back(w->parentWidget()->objectName().toStdString());
    std::vector<std::string> expected;
    for (const Team& team : teams) expected.push_back("team:" + team.id);
    EXPECT_EQ(cards, expected);
    EXPECT_EQ(tab->findChild<QWidget*>(QString::fromStdString("team:" + last)), nullptr);
    // Twenty-one cards: twenty of the first twenty-one teams, plus the one added.
    EXPECT_EQ(tab->findChildren<QLineEdit*>("teamName").size(), 21);
    for (const auto& [id, name] : {std::pair{teams[1].id, teams[1].name}, {teams[20].id, teams[20].name}})
        EXPECT_EQ(in<QLineEdit>(card(tab, id), "teamName")->text().toStdString(), name);
}

// A reserve made the zone C angler for the whole competition takes the former angler's pegs
// on every day; the former angler becomes a reserve.
TEST_F(TeamsTabTest, WholeCompetitionSubstitutionMovesThePegsOfEveryDay) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    // With substitutes turned off, the second team's day-1 zone C angler and its only reserve are
    // read from the record before any change.
    const CompetitionRecord before = makeChampionship({.teams = 4, .catches = false, .substitutes = false});
    TeamsTab* tab = saveAndOpen(app, before);
    ASSERT_NE(tab, nullptr);
    const Team& team = before.competition.teams[1];
    const RuleView rules = viewRules(before.rules);
    const Angler* former = scheduledAngler(rules, before.competition, team.id, "C", 1);
    const std::vector<const Angler*> reserves = teamReserves(rules, before.competition, team.id);
    ASSERT_TRUE(former && reserves.size() == 1);
    const std::string formerId = former->id, reserveId = reserves[0]->id;
    // Returns the peg of the angler's slot on that day, or an empty string when the angler holds
    // none.
    const auto pegOf = [](const CompetitionDay& day, const std::string& angler) {
        for (const SubZone& subZone : day.subZones)
            for (const Slot& slot : subZone.slots)
                if (slot.kind == SlotKind::angler && slot.anglerId == angler) return slot.peg;
        return std::string();
    };

    chooseIndex(in<QComboBox>(card(tab, team.id), "substitute:" + reserveId), 3);  // "→ Zone C"
    const CompetitionRecord after = stored(app);
    for (const Angler& angler : after.competition.anglers) {
        if (angler.id == reserveId) {
            EXPECT_EQ(angler.startZone, OptionalNullable<std::string>("C"));
        }
        if (angler.id == formerId) {
            EXPECT_TRUE(angler.startZone.isNull());
        }
    }
    ASSERT_EQ(after.competition.days.size(), 3u);
    // On each of the three days, the reserve must hold the former angler's old peg, and the former
    // angler must hold none.
    for (std::size_t d = 0; d < 3; ++d) {
        SCOPED_TRACE(d + 1);
        EXPECT_FALSE(pegOf(before.competition.days[d], formerId).empty());
        EXPECT_EQ(pegOf(after.competition.days[d], reserveId), pegOf(before.competition.days[d], formerId));
        EXPECT_EQ(pegOf(after.competition.days[d], formerId), "");
    }
    // The rows follow: the reserve in zone C, the former angler among the reserves.
    QWidget* teamCard = card(tab, team.id);
    EXPECT_TRUE(in(teamCard, "name:" + reserveId)->isVisible());
    EXPECT_TRUE(in(teamCard, "substitute:" + formerId)->isVisible());
    // Still one substitute list: the former angler's, who is now the team's reserve.
    EXPECT_EQ(visibleCount(teamCard, "substitute:"), 1);
}

// Removing a team after the draw drops its anglers and positions; the pegs of each zone are
// numbered again from the start.
TEST_F(TeamsTabTest, RemovingATeamAfterTheDrawRenumbersThePegs) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const CompetitionRecord before = makeChampionship({.teams = 4, .catches = false, .substitutes = false});
    TeamsTab* tab = saveAndOpen(app, before);
    ASSERT_NE(tab, nullptr);
    const std::string gone = before.competition.teams[0].id;
    // Deleting a team asks for confirmation first; confirm() answers OK.
    click(in<QPushButton>(card(tab, gone), "deleteTeam"));
    confirm();
    const CompetitionRecord after = stored(app);
    EXPECT_EQ(after.competition.teams.size(), 3u);
    for (const Angler& angler : after.competition.anglers) EXPECT_NE(angler.teamId, gone);
    EXPECT_EQ(tab->findChild<QWidget*>(QString::fromStdString("team:" + gone)), nullptr);

    // expected keeps the remaining anglers of each zone and day in their old slot order, so the
    // check also shows that removal kept the order.
    std::unordered_set<std::string> goneAnglers;
    for (const Angler& angler : before.competition.anglers)
        if (angler.teamId == gone) goneAnglers.insert(angler.id);
    for (std::size_t d = 0; d < before.competition.days.size(); ++d) {
        for (const std::string& zone : viewRules(before.rules).zones) {
            SCOPED_TRACE("day " + std::to_string(d + 1) + " zone " + zone);
            std::vector<std::string> expected, pegs, anglers;
            for (const SubZone& subZone : before.competition.days[d].subZones)
                if (subZone.zone == zone)
                    for (const Slot& slot : subZone.slots)
                        if (!goneAnglers.contains(slot.anglerId)) expected.push_back(slot.anglerId);
            for (const SubZone& subZone : after.competition.days[d].subZones)
                if (subZone.zone == zone)
                    for (const Slot& slot : subZone.slots) {
                        pegs.push_back(slot.peg);
                        anglers.push_back(slot.anglerId);
                    }
            EXPECT_EQ(anglers, expected);
            // Four teams less one leave three slots in each zone, numbered by zone and position,
            // for example A1, A2, A3.
            EXPECT_EQ(pegs, (std::vector<std::string>{zone + "1", zone + "2", zone + "3"}));
        }
    }
}

// Angler cells store as typed; a federation number of 0 removes it and the field shows empty.
TEST_F(TeamsTabTest, AnglerCellsAndFederationNumberZero) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const CompetitionRecord before = makeChampionship({.teams = 2, .catches = false});
    TeamsTab* tab = saveAndOpen(app, before);
    ASSERT_NE(tab, nullptr);
    const Angler& angler = before.competition.anglers[0];
    QWidget* team = card(tab, *angler.teamId);

    auto* name = in<QLineEdit>(team, "name:" + angler.id);
    name->setFocus();
    name->setCursorPosition(0);
    // Typing at the start shows the text is taken as typed without the cursor jumping: after four
    // characters it sits at 4.
    QTest::keyClicks(name, "Oom ");
    EXPECT_EQ(name->text().toStdString(), "Oom " + angler.name);
    EXPECT_EQ(name->cursorPosition(), 4);
    auto* number = in<NumberField>(team, "affiliationNo:" + angler.id);
    number->setFocus();
    // Ctrl+A selects the field's text, so 4321 replaces what was there.
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, "4321");
    click(in<QCheckBox>(team, "nominated:" + angler.id));
    chooseIndex(in<QComboBox>(team, "helper:" + angler.id), 2);  // the second key
    // Waits for the save and returns this angler as stored, or a default Angler when it is not
    // found.
    const auto storedAngler = [&] {
        for (const Angler& a : stored(app).competition.anglers)
            if (a.id == angler.id) return a;
        return Angler{};
    };
    Angler edited = storedAngler();
    EXPECT_EQ(edited.name, "Oom " + angler.name);
    EXPECT_EQ(edited.affiliationNo, 4321);
    EXPECT_EQ(edited.nominated, !angler.nominated);
    const HandicapTable helperKeys = viewRules(before.rules).helperRating;
    ASSERT_GE(helperKeys.size(), 2u);
    EXPECT_EQ(edited.helperRating, numberOfKey(std::next(helperKeys.begin())->first));

    number->setFocus();
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    // Zero clears the number instead of storing 0; the field still shows 0 while it has focus, and
    // shows empty once Tab leaves it.
    QTest::keyClicks(number, "0");
    EXPECT_FALSE(storedAngler().affiliationNo.has_value());
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_FALSE(number->hasFocus());
    EXPECT_EQ(number->text(), QString());

    // A screen reader's Toggle sets the nomination as the click did.
    ASSERT_TRUE(doAccessibleAction(in<QCheckBox>(team, "nominated:" + angler.id),
                                   QAccessibleActionInterface::toggleAction()));
    // The toggle flips the nomination back, so it again equals the original value.
    EXPECT_EQ(storedAngler().nominated, angler.nominated);
}

// A change from elsewhere (here a reserve that synchronisation might bring) rebuilds the card
// while the user is in an angler's name field: the field is found again holding the name, so
// the next keystroke adds to it rather than replacing it.
TEST_F(TeamsTabTest, ACardRebuiltAroundTheFocusedNameFieldKeepsTheName) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const CompetitionRecord before = makeChampionship({.teams = 2, .catches = false});
    TeamsTab* tab = saveAndOpen(app, before);
    ASSERT_NE(tab, nullptr);
    const Angler& angler = before.competition.anglers[0];
    QWidget* team = card(tab, *angler.teamId);
    QPointer<QLineEdit> name = in<QLineEdit>(team, "name:" + angler.id);
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());

    auto* page = app.page<CompetitionPage>();
    // A reserve added through the session stands in for one that synchronisation brings; it
    // changes the team, so the team's card is rebuilt.
    Angler reserve;
    reserve.id = "nuwe-reserwe";
    reserve.name = "Sarel";
    reserve.teamId = angler.teamId;
    reserve.startZone = OptionalNullable<std::string>::null();
    page->session().apply(edit::AddAngler{reserve});
    QApplication::processEvents();
    // The old field has been either deleted or hidden, so the field found again below is a new
    // widget.
    ASSERT_TRUE(name.isNull() || !name->isVisible());  // the rows were made anew
    auto* again = in<QLineEdit>(team, "name:" + angler.id);
    EXPECT_TRUE(again->hasFocus());
    EXPECT_EQ(again->text().toStdString(), angler.name);
    // The stored name ending in s shows the new field got both the name and a cursor after it.
    QTest::keyClicks(again, "s");
    const std::vector<Angler> anglers = stored(app).competition.anglers;
    const auto typed =
        std::find_if(anglers.begin(), anglers.end(), [&](const Angler& a) { return a.id == angler.id; });
    ASSERT_NE(typed, anglers.end());
    EXPECT_EQ(typed->name, angler.name + "s");
}

// The pointer passes over the cards' select lists on its way down the page: a wheel turned
// there scrolls the page and stores nothing. A list the user has focused takes the wheel as it
// takes the arrow keys.
TEST_F(TeamsTabTest, AWheelOverASelectListScrollsThePageUnlessTheListHasTheFocus) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    CompetitionRecord record = makeChampionship({.teams = 6, .catches = false});
    // Section and the first angler's helper rating are cleared, so that one notch down on a
    // focused list moves to the first real entry, as the cases expect.
    record.competition.section.clear();
    const Angler& angler = record.competition.anglers[0];
    record.competition.anglers[0].helperRating.reset();
    const auto reserve = std::find_if(record.competition.anglers.begin(), record.competition.anglers.end(),
                                      [](const Angler& a) { return a.startZone.get() == nullptr; });
    ASSERT_NE(reserve, record.competition.anglers.end());
    const std::string reserveId = reserve->id;
    TeamsTab* tab = saveAndOpen(app, record);
    ASSERT_NE(tab, nullptr);
    QScrollBar* scroll = nullptr;
    // The scroll bar is that of the nearest scroll area above the tab; the page must be taller
    // than its view for any scroll to show.
    for (QWidget* w = tab; w && !scroll; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) scroll = area->verticalScrollBar();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->maximum(), 0);

    struct Case {
        std::string list;
        // What one notch down stores when the list has the focus.
        std::function<void(const Competition&)> expectStored;
    };
    const auto anglerIn = [](const Competition& c, const std::string& id) -> const Angler& {
        return *std::find_if(c.anglers.begin(), c.anglers.end(), [&](const Angler& a) { return a.id == id; });
    };
    const std::vector<Case> cases = {
        {"section", [](const Competition& c) { EXPECT_EQ(c.section, sections()[0].id); }},
        {"helper:" + angler.id,
         [&](const Competition& c) {
             const HandicapTable keys = viewRules(record.rules).helperRating;
             ASSERT_FALSE(keys.empty());
             EXPECT_EQ(anglerIn(c, angler.id).helperRating, numberOfKey(keys.begin()->first));
         }},
        {"substitute:" + reserveId,
         [&](const Competition& c) {
             const std::string* zone = anglerIn(c, reserveId).startZone.get();
             ASSERT_NE(zone, nullptr);
             EXPECT_EQ(*zone, viewRules(record.rules).zones.front());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const CompetitionRecord start = stored(app);
        QPointer<QComboBox> list = in<QComboBox>(tab, c.list);
        ASSERT_NE(list, nullptr);
        // The focus is put elsewhere first, so the list starts without it.
        in<QLineEdit>(tab, "newTeamName")->setFocus();
        scroll->setValue(0);
        const int shown = list->currentIndex();
        test::turnWheelDown(list);
        EXPECT_GT(scroll->value(), 0);
        EXPECT_FALSE(list->hasFocus());
        EXPECT_EQ(list->currentIndex(), shown);
        // Nothing is stored: the whole record equals the one read before the wheel turned.
        EXPECT_EQ(stored(app), start);
        ASSERT_FALSE(list.isNull());  // a substitution would have made the rows anew

        scroll->setValue(0);
        list->setFocus();
        test::turnWheelDown(list);
        // Once focused, the list takes the notch and the page stays at the top.
        EXPECT_EQ(scroll->value(), 0);
        c.expectStored(stored(app).competition);
    }
}

// The details card: venue and dates stored trimmed while the field keeps what is typed,
// organisers split when the field is left, officials added and removed.
TEST_F(TeamsTabTest, DetailsCard) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    TeamsTab* tab = saveAndOpen(app, blankRecord("safbaf-disabled"));
    ASSERT_NE(tab, nullptr);
    DetailsCard* details = tab->detailsCard();
    EXPECT_FALSE(details->isOpen());
    EXPECT_FALSE(in(details, "venue")->isVisible());
    click(in<QPushButton>(details, "detailsToggle"));
    auto* venue = in<QLineEdit>(details, "venue");
    ASSERT_TRUE(venue->isVisible());

    venue->setFocus();
    // Typed one letter at a time, so at one point the text ends in a space. The field must keep
    // that space even though the stored value is trimmed, or the text would end up as VaalDam.
    for (QChar letter : QStringLiteral("Vaal Dam")) QTest::keyClicks(venue, letter);
    EXPECT_EQ(venue->text(), "Vaal Dam");
    EXPECT_EQ(stored(app).competition.venue, "Vaal Dam");
    QTest::keyClicks(in<QLineEdit>(details, "dates"), "1-3 Mei");
    // The summary joins a venue and dates that are not empty with a middle dot; with the venue
    // blank, only the dates remain, as checked below.
    EXPECT_EQ(in<QLabel>(details, "detailsSummary")->text(), "Vaal Dam · 1-3 Mei");
    venue->setFocus();
    venue->selectAll();
    QTest::keyClicks(venue, "   ");
    EXPECT_EQ(venue->text(), "   ");
    EXPECT_EQ(stored(app).competition.venue, "");
    EXPECT_EQ(in<QLabel>(details, "detailsSummary")->text(), "1-3 Mei");

    auto* organisers = in<QLineEdit>(details, "organisers");
    organisers->setFocus();
    QTest::keyClicks(organisers, "Jan, ,Piet ");
    EXPECT_TRUE(stored(app).competition.organisers.empty());  // stored when the field is left
    QTest::keyClick(organisers, Qt::Key_Tab);
    EXPECT_EQ(stored(app).competition.organisers, (std::vector<std::string>{"Jan", "Piet"}));
    // On leaving, the field is rewritten from the stored list, joined with a comma and a space.
    EXPECT_EQ(organisers->text(), "Jan, Piet");

    auto* addOfficial = in<QPushButton>(details, "addOfficial");
    click(addOfficial);
    click(addOfficial);
    std::vector<Official> officials = stored(app).competition.officials;
    ASSERT_EQ(officials.size(), 2u);
    // The first two officials added get the roles chief and then zone.
    EXPECT_EQ(officials[0].role, "chief");
    EXPECT_EQ(officials[1].role, "zone");
    QList<QLineEdit*> names = details->findChildren<QLineEdit*>("officialName");
    ASSERT_EQ(names.size(), 2);
    QTest::keyClicks(names[1], "Sarie");
    chooseIndex(details->findChildren<QComboBox*>("officialRole")[1], 3);  // Computer
    // Removing the first official leaves the second, with its name and the Computer role.
    click(details->findChildren<QPushButton*>("removeOfficial")[0]);
    officials = stored(app).competition.officials;
    ASSERT_EQ(officials.size(), 1u);
    EXPECT_EQ(officials[0].role, "computer");
    EXPECT_EQ(officials[0].name, "Sarie");
    click(details->findChildren<QPushButton*>("removeOfficial")[0]);
    EXPECT_TRUE(stored(app).competition.officials.empty());
}

// The time zone the published times are shown in: the default until one is chosen, stored as
// chosen, and a zone this computer does not list still shown as it is.
TEST_F(TeamsTabTest, TimeZoneOfTheCompetition) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    TeamsTab* tab = saveAndOpen(app, blankRecord("safbaf-disabled"));
    ASSERT_NE(tab, nullptr);
    DetailsCard* details = tab->detailsCard();
    click(in<QPushButton>(details, "detailsToggle"));
    auto* zone = in<QComboBox>(details, "timeZone");
    EXPECT_EQ(zone->currentData().toString(), "Africa/Johannesburg");
    EXPECT_TRUE(stored(app).competition.timeZone.empty());
    EXPECT_EQ(zone->findData("Etc/GMT+2"), -1);  // places only
    const int windhoek = zone->findData("Africa/Windhoek");
    ASSERT_GE(windhoek, 0);
    chooseIndex(zone, windhoek);
    EXPECT_EQ(stored(app).competition.timeZone, "Africa/Windhoek");
    // Undo clears the stored zone and also puts the list back on the default.
    app.page<CompetitionPage>()->session().undo();
    EXPECT_TRUE(stored(app).competition.timeZone.empty());
    EXPECT_EQ(zone->currentData().toString(), "Africa/Johannesburg");

    CompetitionRecord elsewhere = blankRecord("safbaf-disabled");
    // A zone that is not in the list is still shown by its text.
    elsewhere.competition.timeZone = "Mars/Olympus";
    details = saveAndOpen(app, elsewhere)->detailsCard();
    EXPECT_EQ(in<QComboBox>(details, "timeZone")->currentText(), "Mars/Olympus");
}

// Section, division and level are stored at once and removed when emptied.
TEST_F(TeamsTabTest, SectionDivisionAndLevel) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    TeamsTab* tab = saveAndOpen(app, blankRecord("safbaf-disabled"));
    ASSERT_NE(tab, nullptr);
    // Index 0 of each list is the empty choice, so index 1 of section stores sections()[0] and
    // index 2 of division stores divisions()[1].
    chooseIndex(in<QComboBox>(tab, "section"), 1);
    chooseIndex(in<QComboBox>(tab, "division"), 2);
    auto* level = in<QLineEdit>(tab, "level");
    level->setFocus();
    QTest::keyClicks(level, "Klub ");
    Competition competition = stored(app).competition;
    EXPECT_EQ(competition.section, sections()[0].id);
    EXPECT_EQ(competition.division, divisions()[1]);
    // Level is stored as typed, trailing space included, unlike the details card's fields.
    EXPECT_EQ(competition.level, "Klub ");
    EXPECT_EQ(level->completer()->popup()->objectName(), "vb-levels-edit");

    chooseIndex(in<QComboBox>(tab, "section"), 0);
    chooseIndex(in<QComboBox>(tab, "division"), 0);
    level->clear();
    competition = stored(app).competition;
    EXPECT_EQ(competition.section, "");
    EXPECT_EQ(competition.division, "");
    EXPECT_EQ(competition.level, "");
}

// Walking the accessibility tree from the window finds every control of a team card by the
// name a screen reader says, in both languages.
TEST_F(TeamsTabTest, TeamCardControlsAreNamedInTheAccessibilityTree) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    CompetitionRecord record = blankRecord("safbaf-disabled");
    Competition& c = record.competition;
    // One team with one zone-A angler and one reserve; the counts below follow from these.
    c.teams.push_back({"t1", "Gauteng A", {}, Json::object()});
    for (const char* zone : std::initializer_list<const char*>{"A", nullptr}) {
        Angler angler;
        angler.id = zone ? "zone-a" : "reserve";
        angler.name = zone ? "Koos" : "Sarel";
        angler.teamId = "t1";
        angler.startZone = zone ? OptionalNullable<std::string>(zone) : OptionalNullable<std::string>::null();
        c.anglers.push_back(angler);
    }
    TeamsTab* tab = saveAndOpen(app, record);
    ASSERT_NE(tab, nullptr);
    QWidget* team = card(tab, "t1");
    Language& language = app.services().language;
    struct Named {
        QAccessible::Role role;
        QString key;
        int count;
    };
    for (const char* lang : {"af", "en"}) {
        language.setLang(lang);
        const auto plus = [&](const char* key) { return "+ " + language.text(key); };
        // Name, number, helper, category and nominated appear once per angler, so twice. The
        // substitute list appears only for the reserve. The three delete buttons are the team's
        // and each angler's, and the five add-angler buttons are the six zones less zone A.
        for (const Named& n : {Named{QAccessible::EditableText, language.text("team"), 1},
                               {QAccessible::EditableText, language.text("name"), 2},
                               {QAccessible::EditableText, language.text("affiliationNo"), 2},
                               {QAccessible::EditableText, language.text("region"), 1},
                               {QAccessible::ComboBox, language.text("helper"), 2},
                               {QAccessible::ComboBox, language.text("category"), 2},
                               {QAccessible::ComboBox, language.text("substitute"), 1},
                               {QAccessible::CheckBox, language.text("nominated"), 2},
                               {QAccessible::Button, language.text("delete"), 3},
                               {QAccessible::Button, plus("addAngler"), 5}}) {
            SCOPED_TRACE(n.key.toStdString());
            int inCard = 0;
            // Only nodes whose widget lies inside this card are counted, which leaves out the
            // new-team field and any other controls.
            for (QAccessibleInterface* node : accessibleNamed(&app.window(), n.role, n.key))
                if (auto* widget = qobject_cast<QWidget*>(node->object());
                    widget && team->isAncestorOf(widget))
                    ++inCard;
            EXPECT_EQ(inCard, n.count);
        }
        EXPECT_NE(accessibleWidget(&app.window(), QAccessible::EditableText, language.text("newTeamName")),
                  nullptr);
        EXPECT_NE(accessibleWidget(&app.window(), QAccessible::Button, plus("addTeam")), nullptr);
    }
}

// A viewer sees the tab, but nothing typed or clicked there changes the stored record.
TEST_F(TeamsTabTest, AViewersEditsChangeNothing) {
    const CompetitionRecord record = makeChampionship({.teams = 2, .catches = false});
    {
        ProgramFixture anna(server.url());
        anna.logIn("anna", kPassword, server.url());
        waitFor(anna.services().sync.saveRecord(record));
        waitFor(anna.services().sync.syncPass());
    }
    ProgramFixture app(server.url());
    app.logIn("kyk", kPassword, server.url());
    waitFor(app.services().sync.downloadRecord(record.id));
    const CompetitionRecord before = *waitFor(app.services().store.get(record.id));
    TeamsTab* tab = openTeams(app, record.id);
    ASSERT_NE(tab, nullptr);
    const Angler& angler = before.competition.anglers[0];
    QWidget* team = card(tab, *angler.teamId);

    auto* field = in<QLineEdit>(tab, "newTeamName");
    field->setFocus();
    QTest::keyClicks(field, "Vrystaat");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(in<QLineEdit>(team, "teamName"), "x");
    QTest::keyClicks(in<QLineEdit>(team, "name:" + angler.id), "y");
    chooseIndex(in<QComboBox>(team, "helper:" + angler.id), 1);
    in<QCheckBox>(team, "nominated:" + angler.id)->click();
    const std::string reserveId = teamReserves(before.rules, before.competition, *angler.teamId).at(0)->id;
    chooseIndex(in<QComboBox>(team, "substitute:" + reserveId), 2);
    click(in<QPushButton>(team, "deleteTeam"));
    confirm();
    // Waits past the save delay, with a margin, so that any save the edits had queued would have
    // landed before the check.
    QTest::qWait(kEditSaveDelayMs + 200);
    EXPECT_FALSE(app.page<CompetitionPage>()->session().pending());
    // After adding a team, typing, choosing, substituting and deleting, the stored record is still
    // the one the viewer started with.
    EXPECT_EQ(*waitFor(app.services().store.get(record.id)), before);
}

}  // namespace
}  // namespace vb::test
