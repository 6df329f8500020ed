/*
 * GUI tests for the Rules tab of a competition page, run against a real program fixture that is
 * logged into a local test server. Each test saves a record, opens its page on the Rules tab and
 * then acts as the user would: it types into fields found by their translated accessible names,
 * clicks buttons and answers file choosers and message boxes. The tests check four things: how the
 * day count follows the rules, saving to the rule library, exporting, and importing with reset to
 * the template. Results are read back from the session, the store and the status label.
 */
#include "pages/rules_tab.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "accessibility.h"
#include "frame_test_support.h"
#include "pages/competition_page.h"
#include "session/competition_session.h"
#include "program_fixture.h"
#include "store/competition_store.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// The same password registers the user on the server and logs the fixture in, so the two must stay
// equal.
constexpr const char* kPassword = "hoek-en-lyn";

struct RulesTabTest : ::testing::Test {
    // The user must exist before the fixture logs in, and the fixture needs the server's url, so
    // the server is set up first.
    RulesTabTest() {
        server.addUser("anna", "scorer", kPassword);
        app = std::make_unique<ProgramFixture>(server.url());
        app->logIn("anna", kPassword, server.url());
    }

    // The competition saved, its page opened on the Rules tab.
    RulesTab* open(const CompetitionRecord& record) {
        // Blocks until the record is saved, so the page can load it when navigating.
        waitFor(app->services().sync.saveRecord(record));
        app->window().navigate({Page::Kind::competition, record.id});
        page = app->page<CompetitionPage>();
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a failure is recorded and the tab is still looked up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen(); }, 20000));
        click(app->find<QPushButton>("tab:rules"));
        // Null if the current tab widget is not a RulesTab; callers then get null back after the
        // recorded failure.
        auto* tab = qobject_cast<RulesTab*>(page->tabWidget());
        EXPECT_NE(tab, nullptr);
        return tab;
    }
    // A fresh competition on the built-in bank rules, so the rule id is a built-in one and the
    // reset button shows.
    static CompetitionRecord bankCompetition() {
        const RuleSet& rules = *builtInRuleSet("safbaf-bank");
        return createRecord("Klubdag", rules, createCompetition("Klubdag", rules));
    }

    // Expected texts go through the program's own translations, so the checks do not depend on the
    // language.
    QString t(const char* key, const Json& values = Json::object()) const {
        return app->services().language.text(key, values);
    }
    // Null when no editable widget in the card has that label; type() asserts on it.
    QLineEdit* field(const char* cardName, const char* key) {
        return qobject_cast<QLineEdit*>(
            accessibleWidget(app->find<QWidget>(cardName), QAccessible::EditableText, t(key)));
    }
    static void type(QLineEdit* box, const QString& text) {
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // Selecting all first makes the typed text replace the old value instead of being appended
        // to it.
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    QLabel* status() { return app->find<QLabel>("rulesStatus"); }
    const CompetitionSession& session() { return page->session(); }
    // Day numbers in the order the competition stores its days.
    std::vector<int> days() {
        std::vector<int> numbers;
        for (const CompetitionDay& day : session().competition().days) numbers.push_back(day.day);
        return numbers;
    }

    // Chooses `path` in the next file chooser of the tab.
    void chooseFile(const QString& path) {
        click(app->find<QPushButton>("importRules"));
        ASSERT_TRUE(answerOpenDialog(path));
    }
    // Returns the path even if opening failed; the failure is only recorded.
    QString writeFile(const char* name, const std::string& text) {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // Members are destroyed in reverse order, so the fixture goes before the temporary files and
    // the server.
    TestServer server;
    QTemporaryDir files;
    std::unique_ptr<ProgramFixture> app;
    CompetitionPage* page = nullptr;
};

TEST_F(RulesTabTest, DaysFollowTheRulesOnlyWhileTheyHaveNoIssues) {
    // Catches on days 1 and 2 only.
    CompetitionRecord record = makeChampionship({.teams = 6});
    // Index 2 is day 3, so only days 1 and 2 keep catches.
    record.competition.days[2].catches = {};
    open(record);
    EXPECT_FALSE(app->find<QLabel>("rulesWarning")->isVisible());

    // Day 3 has no catches, so it can be dropped and two days remain.
    type(field("rulesCard-structure", "days"), "2");
    EXPECT_EQ(days(), (std::vector<int>{1, 2}));
    type(field("rulesCard-structure", "zoneShiftPerDay"), "1");
    type(field("rulesCard-structure", "days"), "4");
    // Day 4 is newly added, so it has no catches.
    EXPECT_EQ(days(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(hasCatches(session().competition().days[3]));

    // Rules with issues: the days stay, the warning counts the issues, nothing goes to the library.
    type(field("rulesCard-structure", "zones"), "A, A, 1");
    // Three issues: the same zone twice, a zone that is not a letter, and zones repeating over
    // four days.
    const auto issues = validateRuleSet(session().rules());
    // Repeated, not letters, and four days over three zones repeat them too.
    ASSERT_EQ(issues.size(), 3u);
    // Two days: the zones no longer repeat, the other two issues stay.
    type(field("rulesCard-structure", "days"), "2");
    // The rules take the new count even while the stored days stay at four.
    EXPECT_EQ(*session().rules().find("structure.days"), 2);
    EXPECT_EQ(days(), (std::vector<int>{1, 2, 3, 4}));
    auto* warning = app->find<QLabel>("rulesWarning");
    EXPECT_TRUE(warning->isVisible());
    // After the day change only the two zone issues remain, so the warning counts 2.
    EXPECT_EQ(warning->text(), t("rulesHaveIssues", {{"count", 2}}));
    EXPECT_FALSE(app->find<QPushButton>("saveToLibrary")->isEnabled());
    auto* zoneIssues = app->find<QLabel>("issues:structure.zones");
    EXPECT_EQ(zoneIssues->text(), t("issueDuplicateZones") + "\n" + t("issueZoneLetters"));

    // Fixed: the days follow again.
    type(field("rulesCard-structure", "zones"), "A, B, C, D, E, F");
    // With six distinct letters the rules are valid again, and days 3 and 4 have no catches, so
    // both go.
    EXPECT_FALSE(warning->isVisible());
    EXPECT_EQ(days(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(app->find<QPushButton>("saveToLibrary")->isEnabled());

    // A day with catches is never dropped.
    CompetitionRecord full = makeChampionship({.teams = 6});
    // Here all three days have catches, so none is removed, although the rules still say 2.
    open(full);
    type(field("rulesCard-structure", "days"), "2");
    EXPECT_EQ(days(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(*session().rules().find("structure.days"), 2);
}

TEST_F(RulesTabTest, SavesToTheLibraryWithANewIdThenAsksToOverwrite) {
    const CompetitionRecord record = bankCompetition();
    open(record);
    auto* reset = app->find<QPushButton>("resetToTemplate");
    EXPECT_TRUE(reset->isVisible());
    // The first save of a built-in rule set asks nothing; it gets a fresh id and the reset button
    // hides.
    click(app->find<QPushButton>("saveToLibrary"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status()->text().isEmpty(); }, 10000));
    EXPECT_EQ(status()->text(), t("savedToLibrary", {{"name", "SAFBAF Oewerhengel / Bank Angling"}}));
    EXPECT_EQ(openMessageBox(), nullptr);
    const std::string id = session().rules().id();
    EXPECT_NE(id, "safbaf-bank");
    EXPECT_FALSE(reset->isVisible());
    std::vector<RuleSet> library = waitFor(app->services().store.listRuleSets());
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0], session().rules());

    // Again: the same entry, after the question.
    type(field("rulesCard-general", "name"), "Klubreels");
    // Cleared so that an empty status afterwards shows that the declined save reported nothing.
    status()->clear();
    click(app->find<QPushButton>("saveToLibrary"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMessageBox() != nullptr; }, 10000));
    EXPECT_EQ(openMessageBox()->text(),
              t("confirmOverwriteLibrary", {{"name", "SAFBAF Oewerhengel / Bank Angling"}}));
    // Declining keeps the library entry under its old name.
    ASSERT_TRUE(answerMessageBox(false));
    // There is nothing to poll for here, so a fixed short wait gives a stray save time to show.
    QTest::qWait(100);
    EXPECT_TRUE(status()->text().isEmpty());
    EXPECT_EQ(waitFor(app->services().store.listRuleSets())[0].name(), "SAFBAF Oewerhengel / Bank Angling");

    click(app->find<QPushButton>("saveToLibrary"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMessageBox() != nullptr; }, 10000));
    // Accepting overwrites the same entry: the id is kept, the name changes, and there is still
    // one entry.
    ASSERT_TRUE(answerMessageBox(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status()->text().isEmpty(); }, 10000));
    EXPECT_EQ(status()->text(), t("savedToLibrary", {{"name", "Klubreels"}}));
    library = waitFor(app->services().store.listRuleSets());
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0].id(), id);
    EXPECT_EQ(library[0].name(), "Klubreels");
}

TEST_F(RulesTabTest, ExportsWithTheSuggestedName) {
    open(bankCompetition());
    const QString path = files.filePath("uit.vbrules");
    SeenDialog seen;
    // An empty answer cancels the chooser, while the proposed name and filters are still recorded.
    answerSaveDialog(seen, QString());
    click(app->find<QPushButton>("exportRules"));
    QTest::qWait(200);
    // The proposed name is the rule set name without the slash, with a suffix and the extension.
    EXPECT_EQ(seen.proposedName, "SAFBAF Oewerhengel Bank Angling 2025.1.vbrules");
    EXPECT_EQ(seen.filters, QStringList{"Vangbord (*.vbrules)"});
    EXPECT_TRUE(status()->text().isEmpty());

    answerSaveDialog(seen, path);
    click(app->find<QPushButton>("exportRules"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status()->text().isEmpty(); }, 10000));
    EXPECT_EQ(status()->text(), t("exported"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds exactly what the rule set writer produces for the current rules.
    EXPECT_EQ(file.readAll().toStdString(), writeRuleSetFile(session().rules()));
}

TEST_F(RulesTabTest, ImportsAfterAskingWhenThereAreCatchesAndReportsBadFiles) {
    CompetitionRecord record = makeChampionship({.teams = 6});
    const RuleSet bank = *builtInRuleSet("safbaf-bank");
    // Bank rules on a record with catches, so that an import has to ask first.
    record.rules = bank;
    open(record);

    // Files that are no rule set change nothing.
    struct Bad {
        const char* name;
        std::string text;
        const char* key;
    };
    for (const Bad& bad :
         {Bad{"lys.vbrules", "[]", "fileNotRuleSet"},
          Bad{"nuut.vbrules", R"({"format":"vangbord-rules","schemaVersion":2})", "fileNewerVersion"}}) {
        SCOPED_TRACE(bad.name);
        status()->clear();
        chooseFile(writeFile(bad.name, bad.text));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !status()->text().isEmpty(); }, 10000));
        EXPECT_EQ(status()->text(), t(bad.key));
        // The status is marked as an error, and the rules stay as they were.
        EXPECT_TRUE(status()->property("error").toBool());
        EXPECT_EQ(session().rules(), bank);
    }

    RuleSet disabled = *builtInRuleSet("safbaf-disabled");
    // Renamed but still carrying the built-in id.
    disabled.set("name", "Gestremd");
    const QString good = writeFile("gestremd.vbrules", writeRuleSetFile(disabled));
    chooseFile(good);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMessageBox() != nullptr; }, 10000));
    EXPECT_EQ(openMessageBox()->text(), t("confirmReplaceRules"));
    // Declining the question leaves the rules untouched.
    ASSERT_TRUE(answerMessageBox(false));
    EXPECT_EQ(session().rules(), bank);

    chooseFile(good);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMessageBox() != nullptr; }, 10000));
    ASSERT_TRUE(answerMessageBox(true));
    EXPECT_EQ(session().rules(), disabled);
    EXPECT_EQ(status()->text(), t("rulesImported", {{"name", "Gestremd"}}));
    EXPECT_FALSE(status()->property("error").toBool());

    // Its id is a built-in one: the disabled rules are its template.
    auto* reset = app->find<QPushButton>("resetToTemplate");
    EXPECT_TRUE(reset->isVisible());
    click(reset);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMessageBox() != nullptr; }, 10000));
    // The question names the template, not the imported name.
    EXPECT_EQ(openMessageBox()->text(),
              t("confirmResetRules", {{"name", "SAFBAF Gestremde Hengelaars / Disabled Anglers"}}));
    ASSERT_TRUE(answerMessageBox(true));
    EXPECT_EQ(session().rules(), *builtInRuleSet("safbaf-disabled"));

    // Stored with the record.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session().pending(); }, 10000));
    EXPECT_EQ(waitFor(app->services().store.get(record.id))->rules, *builtInRuleSet("safbaf-disabled"));
}

TEST_F(RulesTabTest, ImportsWithoutAskingWhenThereAreNoCatches) {
    open(bankCompetition());
    RuleSet other = *builtInRuleSet("safbaf-bank");
    // A non-built-in id, so after the import there is no template to reset to.
    other.set("id", "f2a3f0a8-5a8e-4d8c-9a57-2f0f3c1f6b11");
    other.set("name", "Liga");
    // A .json file name is accepted too.
    chooseFile(writeFile("liga.json", writeRuleSetFile(other)));
    // With no catches the import happens without any question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().rules() == other; }, 10000));
    EXPECT_EQ(openMessageBox(), nullptr);
    EXPECT_FALSE(app->find<QPushButton>("resetToTemplate")->isVisible());
}

}  // namespace
}  // namespace vb::test
