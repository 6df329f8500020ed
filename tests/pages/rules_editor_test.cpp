/*
 * Tests the rules editor widget on its own, hosted by an Editor helper that keeps the rule set
 * outside the widget. The editor reports each edit as a change function; the helper applies it to
 * `rules`, counts it, and hands the result back with its validation issues through setRuleSet.
 * Tests drive the form by keyboard, mouse or accessibility actions, finding controls by card
 * object name and accessible name. They compare the stored JSON with the expected JSON and also
 * check focus, cursor, issue labels, tie-breaker lists, groups, handicap tables, the test
 * calculator and the column layout.
 */
#include "pages/rules_editor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "accessibility.h"
#include "frame/language.h"
#include "controls/number_field.h"

namespace vb {
namespace {

using test::accessibleWidget;

// The editor in a window of its own, owned the way its owners own it: every change is applied
// to `rules` and the form is shown again with the result and its issues.
struct Editor {
    // Settings are kept in a file inside this editor's temporary folder, so a language chosen in
    // one test does not reach another. Members are built in declaration order (folder, settings,
    // language), each from the one before.
    Editor() : settings(folder.filePath("settings.ini")), language(settings) {}

    void open(const RuleSet& start, int width = 1200) {
        rules = start;
        // The editor is a child of `window`, which deletes it. The callback receives a change
        // function rather than a new rule set. It applies that function to the current `rules` and
        // refreshes the form at once, as an owner would.
        editor = new RulesEditor(
            language,
            [this](const RulesEditor::RulesChange& change) {
                rules = change(rules);
                ++changes;
                show();
            },
            &window);
        // The form is filled before the window is sized and shown, so every control already exists
        // with its value.
        show();
        window.resize(width, 1400);
        editor->resize(width, 1400);
        window.show();
        window.activateWindow();
        // Key clicks need an active window. ASSERT here ends only open(), so the calling test
        // continues.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Shows rules changed from elsewhere.
    void show() { editor->setRuleSet(rules, validateRuleSet(rules)); }

    QWidget* card(const char* name) {
        auto* found = editor->findChild<QWidget*>(name);
        // Cards are found by object name, for example "rulesCard-catch".
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    template <class T>
    T* control(const char* cardName, QAccessible::Role role, const QString& name) {
        // A control is found within the card by accessible role and name. A missing or wrongly
        // typed control fails the test and yields null.
        QWidget* found = accessibleWidget(card(cardName), role, name);
        EXPECT_NE(qobject_cast<T*>(found), nullptr) << name.toStdString();
        return qobject_cast<T*>(found);
    }
    QLineEdit* box(const char* cardName, const QString& name) {
        return control<QLineEdit>(cardName, QAccessible::EditableText, name);
    }
    QComboBox* combo(const char* cardName, const QString& name) {
        return control<QComboBox>(cardName, QAccessible::ComboBox, name);
    }
    QAbstractButton* button(const char* cardName, QAccessible::Role role, const QString& name) {
        return control<QAbstractButton>(cardName, role, name);
    }
    QString t(const char* key) const { return language.text(key); }
    // A row label is the translated key, a space and a 1-based number. For example, row("species",
    // 3) names the species at list index 2.
    QString row(const char* key, int n) const { return t(key) + ' ' + QString::number(n); }

    // Replaces the text of a box by typing, as a user does after selecting all.
    static void type(QWidget* widget, const QString& text) {
        ASSERT_NE(widget, nullptr);
        widget->setFocus();
        // Ctrl+A selects the whole value so typing replaces it. An empty text becomes Backspace on
        // the selection, since typing nothing would leave the old value in place.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(widget, Qt::Key_Backspace);
        else
            QTest::keyClicks(widget, text);
    }
    // Chooses the entry with `value` from the keyboard, one step at a time.
    static void choose(QComboBox* box, const QString& value) {
        ASSERT_NE(box, nullptr);
        // findData matches item data, not the shown text, so `value` is the stored member value,
        // such as "carp".
        const int wanted = box->findData(value);
        ASSERT_GE(wanted, 0) << value.toStdString();
        box->setFocus();
        // Presses Down or Up once per step toward the wanted index; going from index 0 to 2 takes
        // two Down presses. The count bound stops the loop if the box ignores keys.
        for (int step = 0; step < box->count() && box->currentIndex() != wanted; ++step)
            QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(box->currentIndex(), wanted);
    }
    static void press(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        // Space on a focused button acts the way a user's key press does, rather than setting the
        // state directly.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }

    QTemporaryDir folder;
    Settings settings;
    Language language;
    QWidget window;
    // Owned by `window`; null until open() runs.
    RulesEditor* editor = nullptr;
    // The rule set as its owner holds it after each applied change.
    RuleSet rules;
    // Counts change callbacks, so tests can show that an edit was reported or that showing rules
    // afresh reported nothing.
    int changes = 0;
};

void click(QPushButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Joins the gtest fixture with Editor, so test bodies call open, box and the other helpers
// directly.
struct EditorCase : ::testing::Test, Editor {};

// Equal values with every member in the same place; the difference as a JSON patch otherwise.
void expectSameJson(const RuleSet& actual, const RuleSet& expected) {
    // On a mismatch, prints a JSON patch that turns expected into actual.
    EXPECT_TRUE(actual.json() == expected.json()) << Json::diff(expected.json(), actual.json()).dump();
}

const RuleSet& disabledRules() {
    // The lookup result is dereferenced unchecked, so both ids must name built-in rule sets.
    return *builtInRuleSet("safbaf-disabled");
}
const RuleSet& bankRules() {
    return *builtInRuleSet("safbaf-bank");
}

Json listWith(const RuleSet& rules, const char* path, std::size_t index, const char* key, Json value) {
    // Copies the list at `path` and changes one entry. A discarded value erases `key`; any other
    // value, null included, is stored. For example, index 0 with "notes" discarded drops notes
    // from the first entry.
    Json list = *rules.find(path);
    if (value.is_discarded())
        list[index].erase(key);
    else
        list[index][key] = std::move(value);
    return list;
}

// Every row of every card: the control, what is typed or chosen in it, and the one member that
// changes. The stored rule set must differ from the start in exactly that member, in place.
TEST_F(EditorCase, EveryControlWritesExactlyItsMember) {
    using Act = std::function<void(Editor&)>;
    using Expect = std::function<void(RuleSet&)>;
    // Each case pairs an action on a fresh editor with the same edit applied by hand to a fresh
    // copy of the start rules.
    struct Case {
        const char* what;
        Act act;
        Expect expect;
    };
    // Action builders find a control by card and translated label, then type, choose or tick in
    // it.
    const auto typeIn = [](const char* cardName, const char* key, QString text) -> Act {
        return [=](Editor& c) { type(c.box(cardName, c.t(key)), text); };
    };
    // Row labels need the editor's language to translate, so they are passed as functions of the
    // editor.
    const auto typeInRow = [](const char* cardName, QString (*name)(Editor&), QString text) -> Act {
        return [=](Editor& c) { type(c.box(cardName, name(c)), text); };
    };
    const auto chooseIn = [](const char* cardName, const char* key, QString value) -> Act {
        return [=](Editor& c) { choose(c.combo(cardName, c.t(key)), value); };
    };
    const auto tick = [](const char* cardName, const char* key) -> Act {
        return [=](Editor& c) { press(c.button(cardName, QAccessible::CheckBox, c.t(key))); };
    };
    // Expectation builders write the expected member with RuleSet::set, replacing the value at
    // that path.
    const auto set = [](const char* path, Json value) -> Expect {
        return [=](RuleSet& r) { r.set(path, value); };
    };
    const auto inList = [](const char* path, std::size_t i, const char* key, Json value) -> Expect {
        return [=](RuleSet& r) { r.set(path, listWith(r, path, i, key, value)); };
    };
    // Marks a key for listWith to erase, distinct from a null that is stored.
    const Json removed = Json(Json::value_t::discarded);

    const std::vector<Case> cases = {
        {"name", typeIn("rulesCard-general", "name", "Klubreels"), set("name", "Klubreels")},
        {"version", typeIn("rulesCard-general", "ruleVersion", "2026.2"), set("version", "2026.2")},
        {"effective from", typeIn("rulesCard-general", "effectiveFrom", "2026-03-01"),
         set("effectiveFrom", "2026-03-01")},
        {"effective from cleared", typeIn("rulesCard-general", "effectiveFrom", ""),
         [](RuleSet& r) { r.remove("effectiveFrom"); }},
        {"facet", chooseIn("rulesCard-general", "facet", "carp"), set("facet", "carp")},
        {"notes",
         [](Editor& c) {
             // Notes is a multi-line edit, so the helper `type` does not apply. Select-all and
             // then typing replaces the text.
             auto* notes =
                 c.control<QPlainTextEdit>("rulesCard-general", QAccessible::EditableText, c.t("notes"));
             notes->setFocus();
             notes->selectAll();
             QTest::keyClicks(notes, "Klub");
         },
         set("notes", "Klub")},
        {"notes emptied",
         [](Editor& c) {
             auto* notes =
                 c.control<QPlainTextEdit>("rulesCard-general", QAccessible::EditableText, c.t("notes"));
             notes->setFocus();
             notes->selectAll();
             // Deleting all the text must remove the notes member, not store an empty string.
             QTest::keyClick(notes, Qt::Key_Delete);
         },
         [](RuleSet& r) { r.remove("notes"); }},
        {"days", typeIn("rulesCard-structure", "days", "2"), set("structure.days", 2)},
        {"zones", typeIn("rulesCard-structure", "zones", "a; b  c"), set("structure.zones", {"A", "B", "C"})},
        {"zone shift", typeIn("rulesCard-structure", "zoneShiftPerDay", "1"),
         set("structure.zoneShiftPerDay", 1)},
        {"max sub-zone", typeIn("rulesCard-structure", "maxSubZoneSize", "5"),
         set("structure.maxSubZoneSize", 5)},
        {"short sub-zone", chooseIn("rulesCard-structure", "shortSubZone", "fewerPegs"),
         set("structure.shortSubZone", "fewerPegs")},
        {"filler keeps handicap", tick("rulesCard-structure", "fillerKeepsHandicap"),
         set("structure.fillerKeepsHandicap", true)},
        {"reserves", typeIn("rulesCard-structure", "reserves", "2"), set("structure.reserves", 2)},
        {"session hours", typeIn("rulesCard-structure", "sessionHours", "6,5"),
         set("structure.sessionHours", 6.5)},
        {"catch mode", chooseIn("rulesCard-catch", "catchMode", "fishOnly"), set("catch.mode", "fishOnly")},
        {"points per fish", typeIn("rulesCard-catch", "pointsPerFish", "12"), set("catch.pointsPerFish", 12)},
        {"points per kg", typeIn("rulesCard-catch", "pointsPerKg", "7.5"), set("catch.pointsPerKg", 7.5)},
        {"minimum fish", typeIn("rulesCard-catch", "minQualifyingFish", "0.2"),
         set("catch.minQualifyingFishKg", 0.2)},
        {"weight decimals", typeIn("rulesCard-catch", "weightDecimals", "2"), set("catch.weightDecimals", 2)},
        {"plausible weight per fish", typeIn("rulesCard-catch", "plausibleFishKg", "9,5"),
         set("catch.plausibleFishKg", 9.5)},
        {"plausible weight per day", typeIn("rulesCard-catch", "plausibleDayKg", "40"),
         set("catch.plausibleDayKg", 40)},
        {"group name",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("catchGroup", 1); }, "Geel"),
         inList("catch.groups", 0, "name", "Geel")},
        {"bag limit",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("catchGroup", 2) + " · " + c.t("bagLimit"); },
             "8"),
         inList("catch.groups", 1, "maxFish", 8)},
        {"bag limit cleared",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("catchGroup", 1) + " · " + c.t("bagLimit"); },
             ""),
         inList("catch.groups", 0, "maxFish", nullptr)},
        {"species name",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("species", 3); }, "Karper"),
         inList("catch.species", 2, "name", "Karper")},
        {"species column",
         [](Editor& c) {
             // The group box stores group ids as item data, so the group is chosen by its id.
             choose(c.combo("rulesCard-species", c.row("species", 3) + " · " + c.t("catchGroup")),
                    "yellowfish");
         },
         inList("catch.species", 2, "group", "yellowfish")},
        {"species weighed",
         [](Editor& c) {
             // Species 2 is list index 1; ticking sets weighed there to true.
             press(c.button("rulesCard-species", QAccessible::CheckBox,
                            c.row("species", 2) + " · " + c.t("weighed")));
         },
         inList("catch.species", 1, "weighed", true)},
        {"species min length",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("species", 4) + " · " + c.t("minLength"); },
             "250"),
         inList("catch.species", 3, "minLengthMm", 250)},
        {"species min length cleared",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("species", 1) + " · " + c.t("minLength"); },
             ""),
         inList("catch.species", 0, "minLengthMm", nullptr)},
        {"species notes",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("species", 5) + " · " + c.t("notes"); },
             "Nota"),
         inList("catch.species", 4, "notes", "Nota")},
        {"species notes emptied",
         typeInRow(
             "rulesCard-species", [](Editor& c) { return c.row("species", 1) + " · " + c.t("notes"); }, ""),
         inList("catch.species", 0, "notes", removed)},
        {"helper percentage",
         typeInRow(
             "rulesCard-handicaps", [](Editor& c) { return c.row("helperDeduction", 3) + " · %"; }, "-10"),
         set("handicaps.helperRating", Json::parse(R"({"1":0,"2":-0.05,"3":-0.1,"4":-0.15,"5":-0.15})"))},
        {"category percentage",
         typeInRow(
             "rulesCard-handicaps", [](Editor& c) { return c.row("categoryHandicap", 2) + " · %"; }, "12"),
         set("handicaps.category", Json::parse(R"({"1":0,"2":0.12,"3":0,"4":0,"5":0})"))},
        {"helper key",
         typeInRow(
             "rulesCard-handicaps", [](Editor& c) { return c.row("helperDeduction", 5); }, "7"),
         set("handicaps.helperRating", Json::parse(R"({"1":0,"2":-0.05,"3":-0.09,"4":-0.15,"7":-0.15})"))},
        {"placing", chooseIn("rulesCard-zonePlacing", "placing", "ascending"),
         set("zonePlacing.scheme", "ascending")},
        {"blank catch", chooseIn("rulesCard-zonePlacing", "blankCatch", "lastPlace"),
         set("zonePlacing.blankCatch", "lastPlace")},
        {"zone equal positions", chooseIn("rulesCard-zonePlacing", "equalPositions", "averaged"),
         set("zonePlacing.equalPositions", "averaged")},
        {"zone tie-breaker added",
         [](Editor& c) {
             // Item 0 is the add prompt, so one Down selects the only tie-breaker not yet chosen
             // and appends it to the end of the list.
             QComboBox* add = c.combo("rulesCard-zonePlacing", c.t("tieBreakers"));
             add->setFocus();
             QTest::keyClick(add, Qt::Key_Down);
         },
         set("zonePlacing.tieBreakers", {"adjustedCatchPoints", "fishCount", "weight", "catchPoints"})},
        {"penalty floor", tick("rulesCard-individual", "penaltyFloorZero"),
         set("individual.penaltyFloorZero", false)},
        {"individual equal positions", chooseIn("rulesCard-individual", "equalPositions", "averaged"),
         set("individual.equalPositions", "averaged")},
        {"individual tie-breaker removed",
         [](Editor& c) {
             // The "×" button of totalWeight removes that entry and leaves the other two in order.
             press(c.button("rulesCard-individual", QAccessible::Button, "× " + c.t("tb_totalWeight")));
         },
         set("individual.tieBreakers", {"totalFish", "affiliationNumberDescending"})},
        {"count best", typeIn("rulesCard-team", "countBest", "4"), set("team.countBest", 4)},
        {"bonus name", typeIn("rulesCard-team", "bonusLabel", "Bonus"), set("team.bonus.label", "Bonus")},
        {"bonus by teams cleared",
         [](Editor& c) { press(c.button("rulesCard-team", QAccessible::CheckBox, c.t("numberOfTeams"))); },
         set("team.bonus.points", 0)},
        {"team tie-breaker moved",
         [](Editor& c) {
             // The "↑" button of totalWeight swaps it with the entry above.
             press(c.button("rulesCard-team", QAccessible::Button, "↑ " + c.t("tb_totalWeight")));
         },
         set("team.tieBreakers", {"totalWeight", "totalFish"})},
        {"day equal positions", chooseIn("rulesCard-team", "dayEqualPositions", "shared"),
         set("team.dayEqualPositions", "shared")},
        {"final equal positions", chooseIn("rulesCard-team", "overallEqualPositions", "averaged"),
         set("team.overallEqualPositions", "averaged")},
        {"medals off", tick("rulesCard-medals", "medalsEnabled"), set("medals.enabled", false)},
        {"medals by", chooseIn("rulesCard-medals", "medalRankBy", "totalFish"),
         set("medals.rankBy", "totalFish")},
        {"medal count by", chooseIn("rulesCard-medals", "medalTableOrder", "points"),
         set("medals.tableOrder", "points")},
    };
    // A new Editor per case keeps edits from leaking between cases. changes > 0 shows the edit was
    // reported, and the JSON check shows that only the one member changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor fresh;
        fresh.open(disabledRules());
        c.act(fresh);
        RuleSet expected = disabledRules();
        c.expect(expected);
        EXPECT_GT(fresh.changes, 0);
        expectSameJson(fresh.rules, expected);
    }
}

TEST_F(EditorCase, PlausibleWeightsShowTheirDefaultsUntilSet) {
    open(disabledRules());
    // The start rules give no plausible weights, so the boxes show defaults: 15 per fish and 60
    // per day.
    EXPECT_EQ(box("rulesCard-catch", t("plausibleFishKg"))->text(), "15");
    EXPECT_EQ(box("rulesCard-catch", t("plausibleDayKg"))->text(), "60");
    type(box("rulesCard-catch", t("plausibleDayKg")), "0");
    RuleSet expected = disabledRules();
    // Typing one weight stores only that member; the other default is not written.
    expected.set("catch.plausibleDayKg", 0);
    expectSameJson(rules, expected);
    // A stored 0 is kept but flagged, because this member must be above zero.
    EXPECT_EQ(validateRuleSet(rules), (std::vector<RuleIssue>{{"catch.plausibleDayKg", "issueAboveZero"}}));
}

TEST_F(EditorCase, UnknownAndUnshownMembersStayWhereTheyAre) {
    RuleSet start = disabledRules();
    start.set("structure.futureMember", Json::object({{"x", 1}}));
    start.set("extension", "kept");
    open(start);
    type(box("rulesCard-structure", t("days")), "2");
    RuleSet expected = start;
    expected.set("structure.days", 2);
    expectSameJson(rules, expected);
}

TEST_F(EditorCase, TypingKeepsFocusAndCursorWhileIssuesComeAndGo) {
    open(disabledRules());
    QLineEdit* name = box("rulesCard-general", t("name"));
    auto* nameIssues = card("rulesCard-general")->findChild<QLabel*>("issues:name");
    // Each key refreshes the whole form, yet focus and cursor stay. "ab", then Left, then X gives
    // "aXb" with the cursor at 2, and the Required issue is gone.
    type(name, "");
    EXPECT_TRUE(nameIssues->isVisible());
    EXPECT_EQ(nameIssues->text(), t("issueRequired"));
    QTest::keyClicks(name, "ab");
    QTest::keyClick(name, Qt::Key_Left);
    QTest::keyClick(name, 'X');
    EXPECT_EQ(name->text(), "aXb");
    EXPECT_EQ(name->cursorPosition(), 2);
    EXPECT_TRUE(name->hasFocus());
    EXPECT_FALSE(nameIssues->isVisible());
    EXPECT_EQ(rules.name(), "aXb");

    // Both points at 0 under fish and weight: the issue shows under points per kg.
    auto* kgIssues = card("rulesCard-catch")->findChild<QLabel*>("issues:catch.pointsPerKg");
    // With 0 points per fish and 0 per kg, no catch can score. The issue is placed under points
    // per kg.
    type(box("rulesCard-catch", t("pointsPerFish")), "0");
    QLineEdit* perKg = box("rulesCard-catch", t("pointsPerKg"));
    type(perKg, "0");
    EXPECT_TRUE(kgIssues->isVisible());
    EXPECT_EQ(kgIssues->text(), t("issueNoPoints"));
    // Appending ".5" to "0" gives 0.5, which clears the issue while focus stays in the box.
    QTest::keyClicks(perKg, ".5");
    EXPECT_FALSE(kgIssues->isVisible());
    EXPECT_EQ(perKg->text(), "0.5");
    EXPECT_TRUE(perKg->hasFocus());
}

TEST_F(EditorCase, ZonesBoxKeepsWhatIsTypedAndTidiesZonesFromElsewhere) {
    open(disabledRules());
    QLineEdit* zones = box("rulesCard-structure", t("zones"));
    // Zones are shown joined by ", ".
    EXPECT_EQ(zones->text(), "A, B, C, D, E, F");
    type(zones, "a, b,");
    // The box keeps the raw typed text, while the stored zones are upper-cased and the empty entry
    // after the trailing comma is dropped.
    EXPECT_EQ(zones->text(), "a, b,");
    EXPECT_EQ(*rules.find("structure.zones"), Json({"A", "B"}));
    rules.set("structure.zones", {"A", "B", "C"});
    // Zones set from elsewhere are shown in the tidy joined form.
    show();
    EXPECT_EQ(zones->text(), "A, B, C");
}

TEST_F(EditorCase, HiddenPointsRowKeepsItsValue) {
    open(disabledRules());
    QLineEdit* perFish = box("rulesCard-catch", t("pointsPerFish"));
    type(perFish, "12");
    // weightOnly hides the points-per-fish row, but its stored 12 stays and is shown again under
    // fishAndWeight.
    choose(combo("rulesCard-catch", t("catchMode")), "weightOnly");
    EXPECT_TRUE(test::accessibleNamed(card("rulesCard-catch"), QAccessible::EditableText, t("pointsPerFish"))
                    .empty());
    EXPECT_EQ(*rules.find("catch.pointsPerFish"), 12);
    choose(combo("rulesCard-catch", t("catchMode")), "fishAndWeight");
    EXPECT_EQ(box("rulesCard-catch", t("pointsPerFish"))->text(), "12");
}

TEST_F(EditorCase, TieBreakerListMovesRemovesAndAddsByKeyboardAndAccessibleActions) {
    open(disabledRules());
    const char* zoneCard = "rulesCard-zonePlacing";
    const auto list = [&] { return *rules.find("zonePlacing.tieBreakers"); };
    QComboBox* add = combo(zoneCard, t("tieBreakers"));
    // Only one tie-breaker is not yet chosen, so the add box holds the prompt and that one item.
    ASSERT_EQ(add->count(), 2);
    EXPECT_EQ(add->itemText(0), "+ " + t("addTieBreaker"));
    EXPECT_EQ(add->itemText(1), t("tb_catchPoints"));
    // The first entry cannot move up and the last cannot move down, so those buttons are disabled.
    EXPECT_FALSE(button(zoneCard, QAccessible::Button, "↑ " + t("tb_adjustedCatchPoints"))->isEnabled());
    EXPECT_FALSE(button(zoneCard, QAccessible::Button, "↓ " + t("tb_weight"))->isEnabled());

    QAbstractButton* up = button(zoneCard, QAccessible::Button, "↑ " + t("tb_weight"));
    // Uses the accessible press action instead of a click; the wait allows the change to land
    // after the action returns.
    ASSERT_TRUE(test::doAccessibleAction(up, QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return list() == Json({"adjustedCatchPoints", "weight", "fishCount"});
    }));
    QLabel* second = nullptr;
    // Positions are shown as labels starting "n. ", so after the move the label starting "2. "
    // names weight.
    for (auto* label : card(zoneCard)->findChildren<QLabel*>())
        if (label->text().startsWith("2. ")) second = label;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), "2. " + t("tb_weight"));

    press(button(zoneCard, QAccessible::Button, "↓ " + t("tb_adjustedCatchPoints")));
    EXPECT_EQ(list(), Json({"weight", "adjustedCatchPoints", "fishCount"}));
    // The focus went with the line that moved.
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), "↓ " + t("tb_adjustedCatchPoints"));

    // Removing fishCount makes it choosable again, so the add box then holds the prompt plus two
    // items.
    press(button(zoneCard, QAccessible::Button, "× " + t("tb_fishCount")));
    EXPECT_EQ(list(), Json({"weight", "adjustedCatchPoints"}));
    add = combo(zoneCard, t("tieBreakers"));
    ASSERT_EQ(add->count(), 3);
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Down);
    EXPECT_EQ(list(), Json({"weight", "adjustedCatchPoints", "catchPoints"}));
    // After each addition the box returns to the prompt, so the next Down adds the next item:
    // catchPoints, then fishCount.
    EXPECT_EQ(add->currentIndex(), 0);
    QTest::keyClick(add, Qt::Key_Down);
    EXPECT_EQ(list(), Json({"weight", "adjustedCatchPoints", "catchPoints", "fishCount"}));
    // All four chosen: no selector.
    EXPECT_TRUE(test::accessibleNamed(card(zoneCard), QAccessible::ComboBox, t("tieBreakers")).empty());
    // The add box is gone once all four are chosen, but focus must still rest on some widget.
    EXPECT_NE(QApplication::focusWidget(), nullptr);
}

TEST_F(EditorCase, GroupsGetNewIdsAndCannotBeDeletedWhileInUse) {
    open(disabledRules());
    const char* species = "rulesCard-species";
    // Group 1 is used by species, so its delete button is disabled, and its tooltip gives the
    // reason.
    QAbstractButton* deleteYellow = button(species, QAccessible::Button, row("catchGroup", 1) + " · ×");
    EXPECT_FALSE(deleteYellow->isEnabled());
    EXPECT_EQ(deleteYellow->toolTip(), t("groupInUse"));

    click(card(species)->findChild<QPushButton*>("addGroup"));
    const Json& groups = *rules.find("catch.groups");
    ASSERT_EQ(groups.size(), 3u);
    // A new group is appended with an empty name and no bag limit, and focus moves to its name
    // box. With two groups its id is group3; the next case shows that an id already taken is
    // skipped.
    EXPECT_EQ(groups[2], Json::parse(R"({"id":"group3","name":"","maxFish":null})"));
    EXPECT_TRUE(box(species, row("catchGroup", 3))->hasFocus());
    QAbstractButton* deleteNew = button(species, QAccessible::Button, row("catchGroup", 3) + " · ×");
    EXPECT_TRUE(deleteNew->isEnabled());

    // Two groups, one of them already group3: the next is group4.
    RuleSet two = disabledRules();
    two.set("catch.groups", Json::parse(R"([{"id":"group3","name":"A","maxFish":null},
                                            {"id":"other","name":"B","maxFish":null}])"));
    rules = two;
    show();
    click(card(species)->findChild<QPushButton*>("addGroup"));
    EXPECT_EQ((*rules.find("catch.groups"))[2]["id"], "group4");

    // The group added at position 3 is not in use, so it can be deleted.
    press(button(species, QAccessible::Button, row("catchGroup", 3) + " · ×"));
    EXPECT_EQ(rules.find("catch.groups")->size(), 2u);

    // A new species goes into the last column.
    click(card(species)->findChild<QPushButton*>("addSpecies"));
    // A new species goes into the last group, "other", weighed and without a minimum length.
    EXPECT_EQ(rules.find("catch.species")->back(),
              Json::parse(R"({"name":"","group":"other","weighed":true,"minLengthMm":null})"));
}

TEST_F(EditorCase, SpeciesShowInTheProgramsLanguageAndStoreWhatIsTyped) {
    open(disabledRules());
    const char* species = "rulesCard-species";
    // Built-in species names are shown in the program's language and follow a language change
    // without the rules being reopened.
    EXPECT_EQ(box(species, row("species", 1))->text(), "Kleinbekgeelvis");
    language.setLang("en");
    QLineEdit* first = box(species, row("species", 1));
    EXPECT_EQ(first->text(), "Smallmouth yellowfish");
    EXPECT_EQ(box(species, row("catchGroup", 1))->text(), "Yellowfish");
    EXPECT_EQ(combo(species, row("species", 1) + " · " + t("catchGroup"))->currentText(), "Yellowfish");
    // A typed name is stored as typed and shown as is, and focus stays in the box.
    type(first, "Karp");
    EXPECT_EQ((*rules.find("catch.species"))[0]["name"], "Karp");
    EXPECT_EQ(first->text(), "Karp");
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(EditorCase, HandicapTablesShowPercentagesMergeRenamedKeysAndAddRows) {
    RuleSet start = disabledRules();
    setHandicapEntry(start, "category", "2", 0.12345);
    open(start);
    const char* handicaps = "rulesCard-handicaps";
    // Handicaps are stored as fractions and shown as percentages with up to two decimals: -0.09
    // shows "-9" and 0.12345 shows "12.35".
    EXPECT_EQ(box(handicaps, row("helperDeduction", 3) + " · %")->text(), "-9");
    EXPECT_EQ(box(handicaps, row("categoryHandicap", 2) + " · %")->text(), "12.35");
    EXPECT_EQ(box(handicaps, row("categoryHandicap", 1) + " · %")->text(), "0");

    // Renaming key 2 onto 3: one row, with the value of the later row (3).
    QLineEdit* key = box(handicaps, row("helperDeduction", 2));
    // Renaming key 2 to 3 leaves one row 3, holding the later row's -0.09, and focus stays on the
    // row-2 key box.
    type(key, "3");
    EXPECT_EQ(*rules.find("handicaps.helperRating"), Json::parse(R"({"1":0,"3":-0.09,"4":-0.15,"5":-0.15})"));
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), row("helperDeduction", 2));

    // A key typed past the others moves its row; the focus and the cursor go with it.
    QLineEdit* first = box(handicaps, row("helperDeduction", 1));
    first->setFocus();
    first->end(false);
    // Typing 9 after 1 gives key 19, which sorts after 5, so the row moves to the end. Focus and
    // the cursor at 2 move with it to that row's box.
    QTest::keyClick(first, '9');
    EXPECT_EQ(*rules.find("handicaps.helperRating"),
              Json::parse(R"({"3":-0.09,"4":-0.15,"5":-0.15,"19":0})"));
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(), "19");
    EXPECT_EQ(focused->cursorPosition(), 2);

    // After 19 the new key is 20, with value 0. An empty table, as the next case shows, starts at
    // 1.
    click(card(handicaps)->findChild<QPushButton*>("add:helperRating"));
    EXPECT_EQ(*rules.find("handicaps.helperRating"),
              Json::parse(R"({"3":-0.09,"4":-0.15,"5":-0.15,"19":0,"20":0})"));

    // The bank rules have no category entries, so adding one gives key 1.
    RuleSet empty = bankRules();
    rules = empty;
    show();
    click(card(handicaps)->findChild<QPushButton*>("add:category"));
    EXPECT_EQ(*rules.find("handicaps.category"), Json::parse(R"({"1":0})"));
    // Typed 12 stores 0.12.
    type(box(handicaps, row("categoryHandicap", 1) + " · %"), "12");
    EXPECT_EQ(*rules.find("handicaps.category"), Json::parse(R"({"1":0.12})"));
}

TEST_F(EditorCase, CountBestBonusAndMedals) {
    open(bankRules());
    const char* team = "rulesCard-team";
    QLineEdit* best = box(team, t("countBest"));
    type(best, "1");
    EXPECT_EQ(*rules.find("team.countBest"), 1);
    // Clearing count best stores null rather than removing the member, and a hint is shown.
    type(best, "");
    EXPECT_TRUE(rules.find("team.countBest")->is_null());
    EXPECT_EQ(test::accessibleNamed(card(team), QAccessible::StaticText, t("countBestHint")).size(), 1u);

    QAbstractButton* byTeams = button(team, QAccessible::CheckBox, t("numberOfTeams"));
    // Unticking "number of teams" stores 0 and shows a points box. Ticking it again restores the
    // string "numberOfTeams" and hides the box.
    press(byTeams);
    EXPECT_EQ(*rules.find("team.bonus.points"), 0);
    QLineEdit* points = box(team, t("bonusPoints"));
    EXPECT_EQ(points->text(), "0");
    press(byTeams);
    EXPECT_EQ(*rules.find("team.bonus.points"), "numberOfTeams");
    EXPECT_TRUE(test::accessibleNamed(card(team), QAccessible::EditableText, t("bonusPoints")).empty());

    // Medals switched on where there were none: created at the end, in this order.
    const char* medals = "rulesCard-medals";
    EXPECT_TRUE(test::accessibleNamed(card(medals), QAccessible::ComboBox, t("medalRankBy")).empty());
    press(button(medals, QAccessible::CheckBox, t("medalsEnabled")));
    // Turning medals on appends the object as the last top-level member with rankBy, tableOrder
    // and enabled. Turning them off keeps the object with enabled false.
    EXPECT_EQ(rules.json().back(),
              Json::parse(R"({"rankBy":"individualResult","tableOrder":"goldFirst","enabled":true})"));
    EXPECT_NE(combo(medals, t("medalRankBy")), nullptr);
    press(button(medals, QAccessible::CheckBox, t("medalsEnabled")));
    EXPECT_EQ(*rules.find("medals"),
              Json::parse(R"({"rankBy":"individualResult","tableOrder":"goldFirst","enabled":false})"));
}

// A screen reader's Toggle ticks a check box without clicking it: every check box of the form
// hands over its member all the same. Rules shown afresh set the boxes and hand nothing over.
TEST_F(EditorCase, CheckBoxesTickThroughTheirAccessibleToggle) {
    // Each case names a check box, the path it writes, and that member's value after one toggle.
    // For species the whole list is expected, because the flag lives in a list entry.
    struct Case {
        const char* card;
        QString (*name)(Editor&);
        const char* path;
        Json ticked;  // the member's value once toggled
    };
    const std::vector<Case> cases = {
        {"rulesCard-structure", [](Editor& c) { return c.t("fillerKeepsHandicap"); },
         "structure.fillerKeepsHandicap", true},
        {"rulesCard-species", [](Editor& c) { return c.row("species", 2) + " · " + c.t("weighed"); },
         "catch.species", listWith(disabledRules(), "catch.species", 1, "weighed", true)},
        {"rulesCard-individual", [](Editor& c) { return c.t("penaltyFloorZero"); },
         "individual.penaltyFloorZero", false},
        {"rulesCard-team", [](Editor& c) { return c.t("numberOfTeams"); }, "team.bonus.points", 0},
        {"rulesCard-medals", [](Editor& c) { return c.t("medalsEnabled"); }, "medals.enabled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Editor fresh;
        fresh.open(disabledRules());
        QAbstractButton* box = fresh.button(c.card, QAccessible::CheckBox, c.name(fresh));
        ASSERT_NE(box, nullptr);
        const bool before = box->isChecked();
        // Exactly one change must be reported for a single accessible toggle.
        EXPECT_TRUE(test::doAccessibleAction(box, QAccessibleActionInterface::toggleAction()));
        EXPECT_EQ(fresh.changes, 1);
        RuleSet expected = disabledRules();
        expected.set(c.path, c.ticked);
        expectSameJson(fresh.rules, expected);

        // Showing the start rules again must reset the box without any callback, so changes stays
        // at 1 and the rules stay as they started.
        fresh.rules = disabledRules();
        fresh.show();
        EXPECT_EQ(box->isChecked(), before);
        EXPECT_EQ(fresh.changes, 1);
        expectSameJson(fresh.rules, disabledRules());
    }
}

QString plainText(QLabel* label) {
    // Labels hold rich text; rendering it through QTextDocument leaves the visible text for
    // comparison.
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

TEST_F(EditorCase, TestCalculatorShowsCatchPointsAndTheHelpersHandicap) {
    language.setLang("en");
    open(disabledRules());
    const char* calculator = "rulesCard-calculator";
    auto* result = card(calculator)->findChild<QLabel*>("calculation");
    EXPECT_EQ(plainText(result), "Catch pts: 150");
    choose(combo(calculator, t("helper")), "3");
    // Helper 3 carries -9%, so 150 × 0.91 = 136.5. With 0 fish only 50 catch points remain, and 50
    // × 0.91 = 45.5.
    EXPECT_EQ(plainText(result), "Catch pts: 150 · -9% → Adjusted: 136.5");
    type(box(calculator, t("fish")), "0");
    EXPECT_EQ(plainText(result), "Catch pts: 50 · -9% → Adjusted: 45.5");

    rules = bankRules();
    show();
    QComboBox* helper = combo(calculator, t("helper"));
    // The bank rules have no helper table, so the helper box offers only "–" and no adjustment is
    // shown.
    EXPECT_EQ(helper->count(), 1);
    EXPECT_EQ(helper->itemText(0), "–");
    EXPECT_EQ(plainText(result), "Catch pts: 50");
}

TEST_F(EditorCase, TabWalksTheRowsInReadingOrderAndColumnsFollowTheWidth) {
    open(disabledRules(), 1200);
    QLineEdit* name = box("rulesCard-general", t("name"));
    name->setFocus();
    QStringList walked;
    // Records what a screen reader would say at each of seven focus stops: the control's
    // accessible name, or the name of the label that labels it.
    for (int i = 0; i < 7; ++i) {
        QWidget* at = QApplication::focusWidget();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(at);
        QString said = node->text(QAccessible::Name);
        for (const auto& [label, relation] : node->relations(QAccessible::Label))
            said = label->text(QAccessible::Name);
        walked << said;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    EXPECT_EQ(walked, QStringList({t("name"), t("ruleVersion"), t("effectiveFrom"), t("facet"), t("notes"),
                                   t("days"), t("zones")}));

    // A species row added later is walked after the row before it.
    click(card("rulesCard-species")->findChild<QPushButton*>("addSpecies"));
    // The start rules list 14 species, so the added one is row 15. Tab from the last old row's
    // delete button must reach the new row's name box.
    QWidget* lastDelete = button("rulesCard-species", QAccessible::Button, row("species", 14) + " · ×");
    lastDelete->setFocus();
    QTest::keyClick(lastDelete, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), row("species", 15));

    const auto columns = [&] {
        // processEvents lets the layout apply the resize before the cards' x positions are read.
        // The number of distinct x positions is the number of columns.
        QApplication::processEvents();
        std::set<int> lefts;
        for (QWidget* cardWidget : editor->findChildren<QFrame*>(QRegularExpression("^rulesCard-")))
            lefts.insert(cardWidget->x());
        return lefts.size();
    };
    // At 1200 wide the cards form 2 columns; at 1700, 3 columns; at 700, a single column.
    EXPECT_EQ(columns(), 2u);
    editor->resize(1700, 1400);
    EXPECT_EQ(columns(), 3u);
    editor->resize(700, 1400);
    EXPECT_EQ(columns(), 1u);
}

}  // namespace
}  // namespace vb
