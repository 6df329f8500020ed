/*
 * Tests for the Score cards tab of a competition page, run against a test server with a logged-in
 * app. Each test builds a championship record, and the fixture's open() stores it and shows the
 * tab. The test then drives the widgets with real key and mouse events. It reads back both the
 * widgets and the record the store holds once stored() has waited out the pending save. Fields are
 * found by object names built from a kind, a peg and sometimes a group, such as
 * "fish:<peg>:yellowfish", so those names are the contract between the tests and the tab. Shown
 * figures are compared against computeResults on the stored record. open() must run before
 * field(), text() or session(), because they all go through page.
 */
#include "pages/score_cards_tab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <map>

#include "accessibility.h"
#include "controls/number_field.h"
#include "controls/segmented.h"
#include "frame/pdf_button.h"
#include "frame_test_support.h"
#include "pages/competition_page.h"
#include "program_fixture.h"
#include "scoring/scoring_engine.h"
#include "session/competition_session.h"
#include "store/competition_store.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "text/number_format.h"

namespace vb::test {
namespace {

// Registered for the test user and used again to log in, so both uses must be the same text.
constexpr const char* kPassword = "hoek-en-lyn";

// Fixture shared by every test: a test server, an app logged in to it in English, and helpers that
// find named widgets and send keys the way a scorer would.
struct ScoreCardsTest : ::testing::Test {
    // The user must exist on the server before logIn uses it, and English is set so that expected
    // texts such as "Zone A" and the tooltips match.
    ScoreCardsTest() {
        server.addUser("anna", "scorer", kPassword);
        app.logIn("anna", kPassword, server.url());
        app.services().language.setLang("en");
    }

    // Stores the record and shows its Score cards tab.
    QWidget* open(const CompetitionRecord& record) {
        // Waits for the save to finish before navigating, so the page opens the stored record
        // rather than racing it.
        waitFor(app.services().sync.saveRecord(record));
        app.window().navigate({Page::Kind::competition, record.id});
        page = app.page<CompetitionPage>();
        // The tab widget appears asynchronously after navigation, so this polls for up to 20 s
        // before the tab is chosen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->tabWidget() != nullptr; }, 20000));
        page->showTab(CompetitionTab::scoreCards);
        // Lets the tab switch settle before its widget is handed back.
        QApplication::processEvents();
        return page->tabWidget();
    }
    CompetitionSession& session() { return page->session(); }

    // The record as the store holds it once the waiting save has landed.
    CompetitionRecord stored() {
        // Waits until the session has no unsaved edit, so the store read reflects the last key
        // typed, then fetches the record by the session's id.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !session().pending(); }, 20000));
        return *waitFor(app.services().store.get(session().id()));
    }

    // Looks only under the current tab widget, so a field on another tab or a zone that is not
    // built is not found. A miss is reported with its name and returns nullptr.
    template <class T = QWidget>
    T* field(const QString& name) {
        auto* found = page->tabWidget()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString& name) { return field<QLabel>(name)->text(); }

    // Focuses a field as Tab does (its text is then selected) and types.
    static void type(QLineEdit* field, const QString& keys) {
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (keys.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, keys);
    }
    // Sends Tab to whichever widget holds focus and then processes events, so the focus move and
    // any commit on leaving have happened before the caller checks.
    static void pressTab(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QApplication::processEvents();
    }
    // Returns an empty string when nothing has focus, so comparisons against a name simply fail
    // instead of crashing.
    static QString focused() {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName() : QString();
    }

    TestServer server;
    // Initialised from server.url(), which works because server is declared first and so is
    // constructed before app; swapping the two lines would break that.
    ProgramFixture app{server.url()};
    // Set by open(); every helper that uses it needs open() to have run first.
    CompetitionPage* page = nullptr;
};

// Matches by the day's number field, not its position in the list, and throws when no day has that
// number.
const CompetitionDay& dayOf(const CompetitionRecord& record, int number) {
    for (const CompetitionDay& day : record.competition.days)
        if (day.day == number) return day;
    throw std::runtime_error("no such day");
}
// A sub-zone is identified by its zone letter together with its index within that zone on the
// given day.
const SubZone& subZoneOf(const CompetitionRecord& record, int day, const std::string& zone, int index) {
    for (const SubZone& subZone : dayOf(record, day).subZones)
        if (subZone.zone == zone && subZone.index == index) return subZone;
    throw std::runtime_error("no such sub-zone");
}
// Always reads day 1. The result is find's pointer, which callers compare against nullptr before
// using.
const CatchEntry* catchOf(const CompetitionRecord& record, const std::string& angler) {
    return dayOf(record, 1).catches.find(angler);
}
// Expected label texts are built with formatNumber, so figures are compared as formatted text
// rather than as doubles.
QString shown(double value) {
    return QString::fromStdString(formatNumber(value));
}

// What one typed entry stores, by field: the cases of zone A, sub-zone 1 of day 1.
TEST_F(ScoreCardsTest, EachFieldStoresWhatIsTypedAndRefusesWhatIsNotANumber) {
    CompetitionRecord record = makeChampionship({.teams = 21});
    const SubZone& subZone = subZoneOf(record, 1, "A", 1);
    auto anglerAt = [&](std::size_t slot) { return subZone.slots.at(slot).anglerId; };
    auto pegAt = [&](std::size_t slot) { return QString::fromStdString(subZone.slots.at(slot).peg); };
    CompetitionDay& day1 = record.competition.days.front();
    // A penalty is set beforehand on slot 4 so that clearing it in the "clearing a penalty" case
    // has something to remove.
    day1.anglerPenalties.set(anglerAt(4), 4);
    // Entered while the rules had one column: the totals stand under the last group.
    day1.catches.set(anglerAt(5), CatchEntry{4, 1.5, std::nullopt, Json::object()});
    // A weight near the largest number: a second one would make the total infinite.
    day1.catches.set(anglerAt(6), updateGroupCatch(record.rules, nullptr, "yellowfish", {1, 1e308}));
    open(record);

    using Check = std::function<void(const CompetitionRecord& after, const std::string& angler)>;
    // One typed entry: the text typed, whether the field shows invalid while it still has focus,
    // the text it shows after Tab, and a check of the stored record.
    struct Case {
        const char* name;
        std::size_t slot;
        const char* field;  // object name before the peg; the group after it
        const char* group;
        QString typed;
        bool invalid;
        QString shownAfterLeaving;
        Check check;
    };
    // Reads the "other" group from the record before any typing, so a case can add the untouched
    // group to the typed one to get the expected total.
    const auto other = [&](const std::string& angler) {
        return groupCatch(record.rules, catchOf(record, angler), "other");
    };
    const std::vector<Case> cases{
        {"2,5 as a weight", 0, "weight", "yellowfish", "2,5", false, "2.5",
         [&](const CompetitionRecord& after, const std::string& angler) {
             const CatchEntry* entry = catchOf(after, angler);
             ASSERT_NE(entry, nullptr);
             EXPECT_EQ(groupCatch(after.rules, entry, "yellowfish").weightKg, 2.5);
             // The stored total is the typed 2.5 kg plus the slot's existing other-species weight,
             // rounded with roundWeight4.
             EXPECT_EQ(entry->weightKg, roundWeight4(2.5 + other(angler).weightKg));
         }},
        // Typed key by key, "2" and "2." are whole counts that are written; "2.5" is not.
        {"2.5 as a fish count", 1, "fish", "yellowfish", "2.5", true, "2",
         [&](const CompetitionRecord& after, const std::string& angler) {
             EXPECT_EQ(groupCatch(after.rules, catchOf(after, angler), "yellowfish").fish, 2);
         }},
        {"over the bag limit", 2, "fish", "yellowfish", "11", false, "11",
         [&](const CompetitionRecord& after, const std::string& angler) {
             const CatchEntry* entry = catchOf(after, angler);
             ASSERT_NE(entry, nullptr);
             ASSERT_TRUE(entry->groups.has_value());
             EXPECT_EQ(entry->groups->size(), 2u);
             // The total fish count is the typed 11 plus the untouched other-species count; a
             // count over the limit is still stored.
             EXPECT_EQ(entry->fish, 11 + other(angler).fish);
             const double yellowfish =
                 groupCatch(record.rules, catchOf(record, angler), "yellowfish").weightKg;
             EXPECT_EQ(entry->weightKg, roundWeight4(yellowfish + other(angler).weightKg));
         }},
        {"a negative penalty", 3, "penalty", nullptr, "-3", true, "",
         [&](const CompetitionRecord& after, const std::string& angler) {
             EXPECT_EQ(dayOf(after, 1).anglerPenalties.find(angler),
                       dayOf(record, 1).anglerPenalties.find(angler));
         }},
        {"clearing a penalty", 4, "penalty", nullptr, "", false, "",
         [&](const CompetitionRecord& after, const std::string& angler) {
             // Clearing keeps the entry and stores 0, rather than removing the penalty.
             const double* penalty = dayOf(after, 1).anglerPenalties.find(angler);
             ASSERT_NE(penalty, nullptr);
             EXPECT_EQ(*penalty, 0);
         }},
        {"an entry without groups, changed in the first group", 5, "fish", "yellowfish", "2", false, "2",
         [&](const CompetitionRecord& after, const std::string& angler) {
             const CatchEntry* entry = catchOf(after, angler);
             ASSERT_NE(entry, nullptr);
             ASSERT_TRUE(entry->groups.has_value());
             EXPECT_EQ(groupCatch(after.rules, entry, "yellowfish").fish, 2);
             EXPECT_EQ(groupCatch(after.rules, entry, "other").fish, 4);
             EXPECT_EQ(groupCatch(after.rules, entry, "other").weightKg, 1.5);
             // The old totals, 4 fish and 1.5 kg, move into the "other" group, so the new total is
             // 2 + 4 = 6.
             EXPECT_EQ(entry->fish, 6);
         }},
        // "1e30" is the last text whose total is finite; "1e308" writes nothing.
        {"a total weight too large for a number", 6, "weight", "other", "1e308", false, "1e+30",
         [&](const CompetitionRecord& after, const std::string& angler) {
             const CatchEntry* entry = catchOf(after, angler);
             EXPECT_EQ(groupCatch(after.rules, entry, "other").weightKg, 1e30);
             // The slot already holds 1e308 kg of yellowfish. Typed key by key, "1e30" still gives
             // a finite total, but "1e308" would add 1e308 to 1e308, which passes the largest
             // double and becomes infinite, so the last value written is 1e30.
             EXPECT_EQ(entry->weightKg, roundWeight4(1e308 + 1e30));
         }},
    };

    // Before the change the entry without groups reads as its totals in the last column.
    EXPECT_EQ(field<QLineEdit>("fish:" + pegAt(5) + ":yellowfish")->text(), "");
    // The entry starts with no groups, so its 4 fish and 1.5 kg appear under the last group,
    // "other", and the yellowfish field is blank.
    EXPECT_EQ(field<QLineEdit>("fish:" + pegAt(5) + ":other")->text(), "4");
    EXPECT_EQ(field<QLineEdit>("weight:" + pegAt(5) + ":other")->text(), "1.5");

    // Each case is typed while the field has focus and its invalid mark is checked. Tab then
    // leaves the field, after which the text must show the committed value and the mark must be
    // gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A group is appended only when the case has one, so a penalty field is named
        // "penalty:<peg>" with no group.
        const QString name =
            QString(c.field) + ':' + pegAt(c.slot) + (c.group ? QString(":") + c.group : QString());
        auto* input = field<NumberField>(name);
        type(input, c.typed);
        EXPECT_EQ(input->isInvalid(), c.invalid);
        pressTab();
        // A refused entry falls back to the last value written: "2" after "2.5", and an empty
        // field after "-3".
        EXPECT_EQ(input->text(), c.shownAfterLeaving);
        EXPECT_FALSE(input->isInvalid());
    }
    // Read once after every case, so each check sees the final record with all the edits in it.
    const CompetitionRecord after = stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(after, anglerAt(c.slot));
    }

    // The bag limit: marked with its hover text, stored and scored as entered.
    auto* over = field<QLineEdit>("fish:" + pegAt(2) + ":yellowfish");
    // 11 fish is more than the limit of 10 named in the tooltip, so the field carries the
    // overBagLimit property and the hover text.
    EXPECT_TRUE(over->property("overBagLimit").toBool());
    EXPECT_EQ(over->toolTip(), "More than 10 fish — the bag limit");
    // Only the group that went over is marked; the same angler's other-species field is not.
    EXPECT_FALSE(field<QLineEdit>("fish:" + pegAt(2) + ":other")->property("overBagLimit").toBool());
    // The labels must show exactly what computeResults gives for the stored record, for the
    // anglers of zone A, sub-zone 1.
    const Results results = computeResults(after.rules, after.competition);
    for (const SlotResult& slot : results.slots.at(1))
        if (slot.zone == "A" && slot.subZone == 1 && slot.kind == SlotKind::angler) {
            SCOPED_TRACE(slot.peg);
            const QString peg = QString::fromStdString(slot.peg);
            EXPECT_EQ(text("catchPoints:" + peg), shown(slot.catchPoints));
            EXPECT_EQ(text("zonePoints:" + peg), shown(slot.zonePoints));
        }
}

// The whole of day 1 typed in by keys alone: Tab walks every field of a zone row by row and
// into the team card, Right on the zone control goes to the next zone.
TEST_F(ScoreCardsTest, AWholeDayTypedByKeysAloneIsStoredAndScoredAsTyped) {
    // With no catches every field starts empty, so the stored record afterwards holds only what
    // was typed.
    const CompetitionRecord record = makeChampionship({.teams = 21, .catches = false});
    QWidget* tab = open(record);
    auto* zones = tab->findChild<SegmentedControl*>("zone");
    const CompetitionDay& day = dayOf(record, 1);

    // Weights are kept as whole tenths and hundredths, so the same integer gives both the typed
    // text and the exact expected kilograms.
    struct Typed {
        int yellowfish, yellowKg10, other, otherKg100, penalty;
    };
    std::map<std::string, Typed> typed;
    std::map<std::string, int> teamPenalty;
    // Counts anglers across every zone, so the typed values change from one row to the next.
    int k = 0;
    for (int zone = 0; zone < zones->count(); ++zone) {
        SCOPED_TRACE(zone);
        // For a later zone, Tab is pressed (at most 500 times) until the previous zone's button
        // has focus, then Right moves to the next zone. This relies on Tab coming back around from
        // the team card to the zone control.
        if (zone > 0) {
            for (int i = 0; i < 500 && QApplication::focusWidget() != zones->button(zone - 1); ++i)
                pressTab();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QApplication::processEvents();
        } else {
            // The first zone's button is focused directly, because nothing has focus yet.
            zones->button(0)->setFocus(Qt::TabFocusReason);
        }
        ASSERT_EQ(zones->current(), zone);
        // From the zone button, Tab passes the zone's other controls and reaches the first fish
        // field within 20 presses.
        for (int i = 0; i < 20 && !focused().startsWith("fish:"); ++i) pressTab();

        // "Zone A", then the state of its cards
        const std::string letter = zones->button(zone)->text().section(' ', 1, 1).toStdString();
        for (const SubZone& subZone : day.subZones) {
            if (subZone.zone != letter) continue;
            for (const Slot& slot : subZone.slots) {
                if (slot.kind != SlotKind::angler) continue;
                // For example, k = 9 gives 4 yellowfish, 0,9 kg, 3 other fish, 3,33 kg and a
                // penalty of 2, since 9 % 9 == 0. Most anglers get no penalty.
                const Typed values{k % 5, k % 13, (k * 3) % 8, (k * 37) % 400, k % 9 == 0 ? 2 : 0};
                ++k;
                typed[slot.anglerId] = values;
                const QString peg = QString::fromStdString(slot.peg);
                // Listed in the tab order that is expected along a row. A zero penalty is typed as
                // nothing, so that field is left empty.
                const std::pair<QString, QString> entries[] = {
                    {"fish:" + peg + ":yellowfish", QString::number(values.yellowfish)},
                    {"weight:" + peg + ":yellowfish",
                     QString("%1,%2").arg(values.yellowKg10 / 10).arg(values.yellowKg10 % 10)},
                    {"fish:" + peg + ":other", QString::number(values.other)},
                    {"weight:" + peg + ":other", QString("%1,%2")
                                                     .arg(values.otherKg100 / 100)
                                                     .arg(values.otherKg100 % 100, 2, 10, QChar('0'))},
                    {"penalty:" + peg, values.penalty ? QString::number(values.penalty) : QString()},
                };
                for (const auto& [name, keys] : entries) {
                    // Checking focus before every entry proves the Tab order as well as what gets
                    // stored.
                    ASSERT_EQ(focused(), name);
                    QTest::keyClicks(QApplication::focusWidget(), keys);
                    pressTab();
                }
            }
        }
        // The team card follows the last sub-zone: the bonus box, then the team penalty.
        for (const Team& team : record.competition.teams) {
            ASSERT_EQ(focused(), QString::fromStdString("bonus:" + team.id));
            pressTab();
            ASSERT_EQ(focused(), QString::fromStdString("teamPenalty:" + team.id));
            // Penalties are typed only in the first zone, on every second team (the map's size
            // counts the teams already seen). "1,5" is kept as 15 tenths; the later zones only Tab
            // through.
            if (zone == 0 && teamPenalty.size() % 2 == 0) {
                QTest::keyClicks(QApplication::focusWidget(), "1,5");
                teamPenalty[team.id] = 15;
            } else if (zone == 0) {
                teamPenalty[team.id] = 0;
            }
            pressTab();
        }
    }

    const CompetitionRecord after = stored();
    const CompetitionDay& saved = dayOf(after, 1);
    for (const auto& [angler, values] : typed) {
        SCOPED_TRACE(angler);
        const CatchEntry* entry = saved.catches.find(angler);
        ASSERT_NE(entry, nullptr);
        const GroupCatch yellowfish = groupCatch(after.rules, entry, "yellowfish");
        const GroupCatch other = groupCatch(after.rules, entry, "other");
        EXPECT_EQ(yellowfish.fish, values.yellowfish);
        EXPECT_EQ(yellowfish.weightKg, values.yellowKg10 / 10.0);
        EXPECT_EQ(other.fish, values.other);
        EXPECT_EQ(other.weightKg, values.otherKg100 / 100.0);
        EXPECT_EQ(entry->fish, values.yellowfish + values.other);
        const double* penalty = saved.anglerPenalties.find(angler);
        // An angler without a stored penalty counts as 0, which matches the typed empty field.
        EXPECT_EQ(penalty ? *penalty : 0, values.penalty);
    }
    for (const auto& [team, penalty] : teamPenalty) {
        const double* stored = saved.teamPenalties.find(team);
        // A team without a stored penalty counts as 0; the others must equal the tenths over ten,
        // so 15 becomes 1.5.
        EXPECT_EQ(stored ? *stored : 0, penalty / 10.0);
    }

    // Every shown figure is the scoring of the stored record.
    const Results results = computeResults(after.rules, after.competition);
    for (int zone = 0; zone < zones->count(); ++zone) {
        click(zones->button(zone));
        // substr(5) skips the "Zone " prefix to leave the letter.
        const std::string letter = zones->button(zone)->text().toStdString().substr(5);
        for (const SlotResult& slot : results.slots.at(1)) {
            // Empty slots have no labels, so they are skipped; filler slots are checked along with
            // the anglers.
            if (slot.zone != letter || slot.kind == SlotKind::empty) continue;
            SCOPED_TRACE(slot.peg);
            const QString peg = QString::fromStdString(slot.peg);
            EXPECT_EQ(text("catchPoints:" + peg), shown(slot.catchPoints));
            EXPECT_EQ(text("adjusted:" + peg), shown(slot.adjustedCatchPoints));
            EXPECT_EQ(text("zonePoints:" + peg), shown(slot.zonePoints));
        }
    }
    // Team labels are compared with each team's first day result.
    for (const TeamResult& team : results.teams) {
        const TeamDayResult& result = team.days.front();
        const QString id = QString::fromStdString(team.teamId.str());
        EXPECT_EQ(text("teamZonePoints:" + id), shown(result.zonePoints));
        EXPECT_EQ(text("teamPoints:" + id), shown(result.points));
        EXPECT_EQ(text("teamPosition:" + id), shown(result.position));
    }
}

// Typing never loses the field: its text and cursor stay while the placings change around it,
// and the cards are not built again.
TEST_F(ScoreCardsTest, TheFieldKeepsFocusAndCursorWhileThePlacingsChange) {
    const CompetitionRecord record = makeChampionship({.teams = 21});
    QWidget* tab = open(record);
    const Slot& first = subZoneOf(record, 1, "A", 1).slots.front();
    const QString peg = QString::fromStdString(first.peg);
    // QPointer becomes null if the widget is deleted, so the check after each key also catches the
    // cards being built again.
    QPointer<QLineEdit> input = field<QLineEdit>("weight:" + peg + ":other");
    QPointer<QWidget> card = tab->findChild<QWidget*>("subZone:A:1");
    input->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QString typedSoFar;
    // After each key of "12,5" the field keeps focus, its text and a cursor at the end. The catch
    // points are compared with the session's live results, so every key has been committed.
    for (QChar key : QString("12,5")) {
        QTest::keyClick(input, key.toLatin1());
        typedSoFar += key;
        ASSERT_TRUE(input && card);
        EXPECT_EQ(QApplication::focusWidget(), input.data());
        EXPECT_EQ(input->text(), typedSoFar);
        EXPECT_EQ(input->cursorPosition(), typedSoFar.size());
        const std::vector<SlotResult>& slots = session().results().slots.at(1);
        const auto slot =
            std::find_if(slots.begin(), slots.end(), [&](const SlotResult& s) { return s.peg == first.peg; });
        EXPECT_EQ(text("catchPoints:" + peg), shown(slot->catchPoints));
    }
    // The value 12.5 is already in the session before the field is left.
    EXPECT_EQ(groupCatch(session().rules(), dayOf(session().record(), 1).catches.find(first.anglerId), "other")
                  .weightKg,
              12.5);

    // Enter does nothing special; Shift+Tab goes back along the row.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), input.data());
    EXPECT_EQ(input->text(), "12,5");
    pressTab(Qt::ShiftModifier);
    EXPECT_EQ(focused(), "fish:" + peg + ":other");
    pressTab(Qt::ShiftModifier);
    // Shift+Tab goes backwards through the row, and the field it reaches still has its whole text
    // selected.
    EXPECT_EQ(focused(), "weight:" + peg + ":yellowfish");
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->selectedText(),
              qobject_cast<QLineEdit*>(QApplication::focusWidget())->text());
}

TEST_F(ScoreCardsTest, ScreenReadersFindEveryFieldOfASubZoneByItsName) {
    const CompetitionRecord record = makeChampionship({.teams = 21});
    QWidget* tab = open(record);
    const SubZone& subZone = subZoneOf(record, 1, "A", 2);
    // Each field name must be found once for every angler of the sub-zone, so the expected count
    // is the number of angler slots.
    const auto anglers = static_cast<std::size_t>(
        std::count_if(subZone.slots.begin(), subZone.slots.end(),
                      [](const Slot& slot) { return slot.kind == SlotKind::angler; }));
    QWidget* card = tab->findChild<QWidget*>("subZone:A:2");
    ASSERT_NE(card, nullptr);
    QWidget* teamCard = tab->findChild<QWidget*>("teamPoints");
    ASSERT_NE(teamCard, nullptr);
    Language& language = app.services().language;
    // Names are checked in both languages, built from the translated group name and the translated
    // field word.
    for (const char* lang : {"en", "af"}) {
        SCOPED_TRACE(lang);
        language.setLang(lang);
        const QString fish = language.text("fish");
        const QString weight = language.text("weight");
        const QString yellowfish = lang == std::string("en") ? "Yellowfish" : "Geelvis";
        const QString other = lang == std::string("en") ? "Other species" : "Ander spesies";
        for (const QString& name : {yellowfish + ' ' + fish, yellowfish + ' ' + weight, other + ' ' + fish,
                                    other + ' ' + weight, language.text("penalty")})
            EXPECT_EQ(accessibleNamed(card, QAccessible::EditableText, name).size(), anglers)
                << name.toStdString();
        // Each team has exactly one bonus check box and one penalty field.
        EXPECT_EQ(accessibleNamed(teamCard, QAccessible::CheckBox, language.text("bonus")).size(),
                  record.competition.teams.size());
        EXPECT_EQ(accessibleNamed(teamCard, QAccessible::EditableText, language.text("penalty")).size(),
                  record.competition.teams.size());
    }
    // Walked from the window, as a screen reader does.
    language.setLang("en");
    // Walking the accessibility tree from the whole window must find 21 fields named "Yellowfish
    // Fish".
    EXPECT_EQ(accessibleNamed(&app.window(), QAccessible::EditableText, "Yellowfish Fish").size(), 21u);
}

TEST_F(ScoreCardsTest, TheTeamBonusAndPenaltyAreStoredAndCounted) {
    CompetitionRecord record = makeChampionship({.teams = 21});
    CompetitionDay& day1 = record.competition.days.front();
    const std::string withBonus = record.competition.teams.at(0).id;
    const std::string withPenalty = record.competition.teams.at(1).id;
    day1.teamBonus.set(withBonus, true);
    // The second team is stored with an explicit false, so only its penalty changes.
    day1.teamBonus.set(withPenalty, false);
    open(record);
    const QString bonusTeam = QString::fromStdString(withBonus);
    const QString penaltyTeam = QString::fromStdString(withPenalty);
    // With the bonus ticked the amount label reads " +21", leading space included.
    EXPECT_EQ(text("bonusAmount:" + bonusTeam), " +21");

    auto* box = field<QCheckBox>("bonus:" + bonusTeam);
    box->setFocus(Qt::TabFocusReason);
    // Space unticks the box, and the amount label empties straight away.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(text("bonusAmount:" + bonusTeam), "");
    type(field<QLineEdit>("teamPenalty:" + penaltyTeam), "3");

    const CompetitionRecord after = stored();
    const CompetitionDay& saved = dayOf(after, 1);
    ASSERT_NE(saved.teamBonus.find(withBonus), nullptr);
    // Unticking stores false rather than removing the team's entry.
    EXPECT_FALSE(*saved.teamBonus.find(withBonus));
    ASSERT_NE(saved.teamPenalties.find(withPenalty), nullptr);
    EXPECT_EQ(*saved.teamPenalties.find(withPenalty), 3);
    const Results results = computeResults(after.rules, after.competition);
    for (std::size_t t : {0u, 1u}) {
        const TeamDayResult& day = results.teams.at(t).days.front();
        const QString id = QString::fromStdString(results.teams.at(t).teamId.str());
        // Neither team earns a bonus now: the first was unticked and the second never had one.
        EXPECT_EQ(day.bonus, 0);
        EXPECT_EQ(text("teamPoints:" + id), shown(day.points));
        EXPECT_EQ(text("teamPosition:" + id), shown(day.position));
    }
    EXPECT_EQ(results.teams.at(1).days.front().penalty, 3);

    // A screen reader's Toggle ticks the box as well.
    ASSERT_TRUE(doAccessibleAction(box, QAccessibleActionInterface::toggleAction()));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(text("bonusAmount:" + bonusTeam), " +21");
    const CompetitionRecord ticked = stored();
    const CompetitionDay& toggled = dayOf(ticked, 1);
    ASSERT_NE(toggled.teamBonus.find(withBonus), nullptr);
    EXPECT_TRUE(*toggled.teamBonus.find(withBonus));
}

// A filler repeats its source peg's catch, follows it as it is typed, and has its own zone
// points; an empty peg has no fields.
TEST_F(ScoreCardsTest, AFillerRowRepeatsItsSourcePeg) {
    CompetitionRecord record = makeChampionship({.teams = 20, .seed = 2});
    // The third sub-zone of day 1. Its second slot is made empty by changing the kind and clearing
    // the angler.
    SubZone& last = record.competition.days.front().subZones.at(2);
    last.slots.at(1).kind = SlotKind::empty;
    last.slots.at(1).anglerId.clear();
    const Slot filler = last.slots.back();
    // Under seed 2 with 20 teams, the last slot of this sub-zone is a filler.
    ASSERT_EQ(filler.kind, SlotKind::filler);
    const QString emptyPeg = QString::fromStdString(last.slots.at(1).peg);
    QWidget* tab = open(record);
    const QString peg = QString::fromStdString(filler.peg);
    const QString source = QString::fromStdString(filler.sourcePeg);

    type(field<QLineEdit>("fish:" + source + ":yellowfish"), "7");
    type(field<QLineEdit>("weight:" + source + ":yellowfish"), "3,25");
    // The filler shows its source's catch as labels: the weight typed as "3,25" appears as
    // "3.250", and the count as "7".
    EXPECT_EQ(text("fish:" + peg + ":yellowfish"), "7");
    EXPECT_EQ(text("weight:" + peg + ":yellowfish"), "3.250");
    EXPECT_EQ(text("fish:" + peg + ":other"), field<QLineEdit>("fish:" + source + ":other")->text());
    // A filler has no penalty field, and an empty peg has neither fields nor a zone points label.
    EXPECT_EQ(tab->findChild<QLineEdit*>("penalty:" + peg), nullptr);
    EXPECT_EQ(tab->findChild<QLineEdit*>("fish:" + emptyPeg + ":yellowfish"), nullptr);
    EXPECT_EQ(tab->findChild<QLabel*>("zonePoints:" + emptyPeg), nullptr);
    // The filler's own zone points come from the session's results for its peg.
    for (const SlotResult& slot : session().results().slots.at(1))
        if (slot.peg == filler.peg) {
            EXPECT_EQ(text("zonePoints:" + peg), shown(slot.zonePoints));
        }
}

// The chosen zone is kept on days that have it; a day without a draw shows its note and the
// team card, and no zones or PDFs.
TEST_F(ScoreCardsTest, TheChosenZoneStaysAcrossDaysAndADayWithoutADrawSaysSo) {
    CompetitionRecord record = makeChampionship({.teams = 21});
    CompetitionDay& day3 = record.competition.days.at(2);
    // Clearing day 3's sub-zones and catches leaves that day without a draw.
    day3.subZones.clear();
    day3.catches = {};
    QWidget* tab = open(record);
    auto* days = tab->findChild<SegmentedControl*>("day");
    auto* zones = tab->findChild<SegmentedControl*>("zone");
    struct Step {
        int day;        // the day button pressed
        int zone;       // the zone button pressed then, -1 for none
        QString shown;  // the zone shown afterwards ("" for none)
    };
    // Zone C chosen on day 1 stays on day 2. Day 3 shows no zones, day 1 still shows C, and E
    // chosen on day 2 is kept when going back to day 1.
    const std::vector<Step> steps{
        {0, 2, "Zone C"},  {1, -1, "Zone C"}, {2, -1, ""},
        {0, -1, "Zone C"}, {1, 4, "Zone E"},  {0, -1, "Zone E"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.day);
        click(days->button(step.day));
        if (step.zone >= 0) click(zones->button(step.zone));
        QApplication::processEvents();
        EXPECT_EQ(zones->isVisible(), !step.shown.isEmpty());
        if (!step.shown.isEmpty()) {
            // section(' ', 0, 1) keeps "Zone X" and drops any markers after it.
            EXPECT_EQ(zones->button(zones->current())->text().section(' ', 0, 1), step.shown);
            const std::string letter = step.shown.toStdString().substr(5);
            // The first sub-zone card of the zone shown must exist.
            EXPECT_NE(tab->findChild<QWidget*>(QString::fromStdString("subZone:" + letter + ":1")), nullptr);
        }
    }

    // Day 3 has no draw.
    click(days->button(2));
    EXPECT_TRUE(field<QLabel>("noDraw")->isVisible());
    EXPECT_EQ(field<QLabel>("noDraw")->text(), "There is no draw for this day yet.");
    EXPECT_FALSE(field("blankScoreCards")->isVisible());
    EXPECT_FALSE(field("filledScoreCards")->isVisible());
    for (QFrame* card : tab->findChildren<QFrame*>(QRegularExpression("^subZone:")))
        EXPECT_FALSE(card->isVisible());
    // With no draw, each team's zone points read "0".
    for (const Team& team : record.competition.teams)
        EXPECT_EQ(text(QString::fromStdString("teamZonePoints:" + team.id)), "0");
    click(days->button(1));
    // The PDF button's label names the day that is shown.
    EXPECT_EQ(field<PdfButton>("filledScoreCards")->button()->text(), "PDF: Score cards Day 2");
    click(days->button(0));
    EXPECT_FALSE(field<QLabel>("noDraw")->isVisible());
    EXPECT_TRUE(field("filledScoreCards")->isVisible());
    EXPECT_EQ(field<PdfButton>("filledScoreCards")->button()->text(), "PDF: Score cards Day 1");
}

// A lost decimal point and a count without its weight: told in the row, counted on the
// buttons, listed with a way to the field, and closed by "Correct as entered".
TEST_F(ScoreCardsTest, ChecksAreToldInTheRowCountedOnTheButtonsAndListed) {
    const CompetitionRecord record = makeChampionship({.teams = 4, .catches = false, .substitutes = false});
    QWidget* tab = open(record);
    const SubZone& a = subZoneOf(record, 1, "A", 1);
    const QString peg = QString::fromStdString(a.slots[0].peg);
    const QString second = QString::fromStdString(a.slots[1].peg);
    auto* zones = tab->findChild<SegmentedControl*>("zone");
    auto* days = tab->findChild<SegmentedControl*>("day");
    EXPECT_FALSE(field("checks")->isVisible());
    EXPECT_EQ(zones->button(0)->text(), "Zone A");

    // One fish of 9999 kg raises two checks: per fish over 15 kg and for the day over 60 kg. Three
    // yellowfish without a weight raise a third check, so zone A and day 1 both show ⚠3.
    type(field<QLineEdit>("fish:" + peg + ":other"), "1");
    type(field<QLineEdit>("weight:" + peg + ":other"), "9999");
    type(field<QLineEdit>("fish:" + second + ":yellowfish"), "3");
    QApplication::processEvents();
    EXPECT_TRUE(field("checks:" + peg)->isVisible());
    EXPECT_EQ(
        text("checks:" + peg),
        "Other species: 9999.000 kg per fish, over 15.000 kg · 9999.000 kg for the day, over 60.000 kg");
    EXPECT_EQ(text("checks:" + second), "Yellowfish: Fish without weight");
    EXPECT_EQ(zones->button(0)->text(), "Zone A ⚠3");
    EXPECT_EQ(zones->button(1)->text(), "Zone B");
    EXPECT_EQ(days->button(0)->text(), "Day 1 ⚠3");
    EXPECT_TRUE(field("checks")->isVisible());

    // An item of the list shows its zone and puts the focus in its field.
    click(zones->button(2));
    EXPECT_TRUE(focused().startsWith("fish:C"));
    // A check button is named "check:<peg>:<kind>:<group>". The heavy-day check has no group, so
    // its name ends with a colon.
    click(field<QPushButton>("check:" + second + ":fishWithoutWeight:yellowfish"));
    EXPECT_EQ(zones->current(), 0);
    EXPECT_EQ(focused(), "fish:" + second + ":yellowfish");
    click(field<QPushButton>("check:" + peg + ":heavyDay:"));
    EXPECT_EQ(focused(), "weight:" + peg + ":yellowfish");

    // Confirmed against the paper: the check closes, the value stays, the record keeps the acceptance.
    click(field<QPushButton>("accept:" + peg + ":heavyDay:"));
    QApplication::processEvents();
    EXPECT_EQ(text("checks:" + peg), "Other species: 9999.000 kg per fish, over 15.000 kg");
    EXPECT_EQ(zones->button(0)->text(), "Zone A ⚠2");
    EXPECT_EQ(tab->findChild<QPushButton*>("accept:" + peg + ":heavyDay:"), nullptr);
    const CompetitionRecord after = stored();
    const CompetitionDay& day = dayOf(after, 1);
    EXPECT_EQ(day.catches.find(a.slots[0].anglerId)->weightKg, 9999);
    // The weight stays 9999, and the record keeps the accepted value under "heavyDay".
    EXPECT_EQ(*day.acceptedChecks.find(a.slots[0].anglerId)->find("heavyDay"), 9999);

    // The zone's one card done: a tick beside the checks still open; the day counts its cards.
    click(field<QFrame>("subZone:A:1")->findChild<QPushButton*>("cardDone"));
    QApplication::processEvents();
    EXPECT_EQ(zones->button(0)->text(), "Zone A ✓ ⚠2");
    EXPECT_EQ(days->button(0)->text(), "Day 1 1/6 ⚠2");
}

TEST_F(ScoreCardsTest, ResultsLeaveOnlyAfterTheScorerIsToldOfOpenChecks) {
    CompetitionRecord record = makeChampionship({.teams = 4, .catches = false, .substitutes = false});
    const SubZone& a = subZoneOf(record, 1, "A", 1);
    // Two anglers are stored with 1.5 kg of other species and 0 fish; the dialogs below expect
    // that to leave two checks open.
    for (std::size_t i = 0; i < 2; ++i)
        record.competition.days[0].catches.set(a.slots[i].anglerId,
                                               updateGroupCatch(record.rules, nullptr, "other", {0, 1.5}));
    open(record);
    auto* publish = app.find<QPushButton>("publish");
    click(publish);
    QMessageBox* box = openMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "2 checks are open. Publish anyway?");
    // Answering no to the question stops publishing, so the competition's publish flag stays
    // false.
    ASSERT_TRUE(answerMessageBox(false));
    QApplication::processEvents();
    EXPECT_FALSE(session().competition().publish) << "Cancel publishes nothing";

    // The all-results PDF on the results tab asks the same kind of question before saving.
    page->showTab(CompetitionTab::results);
    QApplication::processEvents();
    auto* pdf = page->tabWidget()->findChild<PdfButton*>("pdf:allResults");
    ASSERT_NE(pdf, nullptr);
    click(pdf->button());
    box = openMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "2 checks are open. Save anyway?");
    ASSERT_TRUE(answerMessageBox(true));
    test::SeenDialog seen;
    // The save dialog is answered with an empty choice; seen.opened records that the dialog was
    // reached.
    answerSaveDialog(seen, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.opened; }, 5000)) << "OK goes on to the save dialog";
}

TEST_F(ScoreCardsTest, ACardMarkedDoneOpensAgainOnAChangeAndCtrlEnterMovesOn) {
    const CompetitionRecord record = makeChampionship({.teams = 21, .substitutes = false});
    QWidget* tab = open(record);
    auto* zones = tab->findChild<SegmentedControl*>("zone");
    const SubZone& first = subZoneOf(record, 1, "A", 1);
    const SubZone& next = subZoneOf(record, 1, "A", 2);
    const QString peg = QString::fromStdString(first.slots[0].peg);
    auto* card = field<QFrame>("subZone:A:1");
    auto* done = card->findChild<QPushButton*>("cardDone");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), "Mark done");

    click(done);
    QApplication::processEvents();
    EXPECT_EQ(done->text(), "Done ✓");
    EXPECT_TRUE(done->isChecked());
    // With 21 teams zone A has three cards, so one done reads "1/3".
    EXPECT_TRUE(zones->button(0)->text().startsWith("Zone A 1/3"));
    EXPECT_TRUE(dayOf(stored(), 1).cardsDone.find(cardKey("A", 1)));

    // A change to the card, typed or not, opens it.
    type(field<QLineEdit>("weight:" + peg + ":other"), "3");
    QApplication::processEvents();
    EXPECT_EQ(done->text(), "Mark done");
    EXPECT_FALSE(dayOf(stored(), 1).cardsDone.find(cardKey("A", 1)));

    // Ctrl+Enter in a field marks the card done and goes on to the next card's first field.
    field<QLineEdit>("weight:" + peg + ":other")->setFocus();
    // Ctrl+Return marks the card done and moves to the next card's first fish field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(done->isChecked());
    EXPECT_EQ(focused(), QString::fromStdString("fish:" + next.slots[0].peg + ":yellowfish"));
    // Undo takes the mark back.
    session().undo();
    QApplication::processEvents();
    EXPECT_FALSE(done->isChecked());
}

TEST_F(ScoreCardsTest, ZonesAndDaysAreChosenByKeysThatLeaveTheFieldsAlone) {
    const CompetitionRecord record = makeChampionship({.teams = 4});
    QWidget* tab = open(record);
    auto* zones = tab->findChild<SegmentedControl*>("zone");
    auto* days = tab->findChild<SegmentedControl*>("day");
    // Choosing a zone puts the focus in its first fish field, so the page keys below are sent from
    // inside a field.
    click(zones->button(1));
    EXPECT_EQ(focused(),
              QString::fromStdString("fish:" + subZoneOf(record, 1, "B", 1).slots[0].peg + ":yellowfish"))
        << "choosing a zone puts the focus in its first fish field";
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    };
    // Ctrl+PageDown moves to the next zone, and Ctrl+PageUp moves back one, stopping at zone 0.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(zones->current(), 2);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);  // no zone before the first
    EXPECT_EQ(zones->current(), 0);
    // Adding Shift changes the day instead; the zone goes back to the first one and the focus
    // stays in a fish field.
    press(Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(days->current(), 1);
    EXPECT_EQ(zones->current(), 0);
    EXPECT_TRUE(focused().startsWith("fish:"));
    press(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(days->current(), 0);
    // Only moving between zones and days happened, so there is nothing to undo.
    EXPECT_FALSE(session().canUndo()) << "the keys typed nothing";
}

}  // namespace
}  // namespace vb::test
