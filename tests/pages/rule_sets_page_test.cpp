/*
 * Drives the rule sets page through a logged-in program against a local test server, clicking,
 * typing and answering dialogs the way a user would. Rows are found by object name ("row:" plus
 * the rule set id) and by their visible name labels. The stored library is read straight from the
 * store, so what the page shows can be checked against what was kept. The tests cover built-in
 * rows, duplicating and editing, deleting with confirmation, importing good and bad files, and
 * library changes that arrive through sync.
 */
#include "pages/rule_sets_page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "accessibility.h"
#include "frame/language.h"
#include "frame_test_support.h"
#include "pages/rule_set_files.h"
#include "program_fixture.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Both accounts added by the fixture share this password, so each logIn call passes it back.
constexpr const char* kPassword = "hoek-en-lyn";

// Each test gets its own server with an administrator account and a scorer account, plus a
// temporary folder for the files it writes or exports.
struct RuleSetsPageTest : ::testing::Test {
    RuleSetsPageTest() {
        server.addUser("beheer", "admin", kPassword);
        server.addUser("anna", "scorer", kPassword);
    }

    // The page shown afresh once it lists `rows` rule sets.
    static RuleSetsPage* freshPage(ProgramFixture& app, std::size_t rows) {
        // Navigating away and then back means the page is shown anew even if it was already the
        // current page.
        app.window().navigate({Page::Kind::home, {}});
        app.window().navigate({Page::Kind::ruleSets, {}});
        auto* page = app.page<RuleSetsPage>();
        // Polls for up to 20 seconds because rows may appear after navigation returns. On timeout
        // the failure message prints the count reached, and the page is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(app).size() == rows; }, 20000))
            << rowNames(app).size();
        return page;
    }
    static std::vector<std::string> rowNames(ProgramFixture& app) {
        std::vector<std::string> names;
        // Only labels visible within the main widget are counted, so rows that still exist as
        // hidden children are left out.
        for (auto* label : app.window().mainWidget()->findChildren<QLabel*>("rowName"))
            if (label->isVisibleTo(app.window().mainWidget())) names.push_back(label->text().toStdString());
        return names;
    }
    static QWidget* row(ProgramFixture& app, const std::string& id) {
        // Returns null when no row has that id, which lets tests wait for a row to appear.
        return app.window().mainWidget()->findChild<QWidget*>(QString::fromStdString("row:" + id));
    }
    static std::vector<RuleSet> library(ProgramFixture& app) {
        // Blocks until the store answers, which gives the library as stored, independent of the
        // page.
        return waitFor(app.services().store.listRuleSets());
    }

    QString writeFile(const std::string& name, const std::string& text) {
        // Opening WriteOnly truncates an existing file of that name. The QFile closes when it
        // leaves scope, so the file is complete before its path is used.
        const QString path = files.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    // Clicks Import and chooses `path` in the chooser.
    static void import(ProgramFixture& app, const QString& path) {
        // ASSERT inside a void helper ends only this helper, not the calling test, so callers
        // continue after a failed chooser.
        click(app.find<QPushButton>("importRules"));
        ASSERT_TRUE(answerOpenDialog(path));
    }

    TestServer server;
    QTemporaryDir files;
};

// Logged in as a scorer with an empty library, the page lists only the two built-ins. Each must
// offer duplicate and export but no edit or delete.
TEST_F(RuleSetsPageTest, AnEmptyLibraryOffersTheBuiltInsToDuplicateAndExport) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    // English is selected so that row facts and dialog filters can be compared with fixed strings.
    app.services().language.setLang("en");
    freshPage(app, 2);
    for (const RuleSet& builtIn : builtInRuleSets()) {
        SCOPED_TRACE(builtIn.id());
        QWidget* card = row(app, builtIn.id());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(app.find<QLabel>("rowFacts", card)->text(), "Built-in · Effective from 2025-01-01");
        for (const char* present : {"duplicate", "exportRules"})
            EXPECT_NE(card->findChild<QPushButton*>(present), nullptr);
        for (const char* absent : {"edit", "delete"})
            EXPECT_EQ(card->findChild<QPushButton*>(absent), nullptr);
    }

    // The export suggests the rule set's name and version as a .vbrules file.
    SeenDialog seen;
    const QString target = files.filePath("bank.vbrules");
    // The save dialog is answered in advance with the target path and records the proposed name
    // and filters it was shown.
    answerSaveDialog(seen, target);
    click(app.find<QPushButton>("exportRules", row(app, "safbaf-bank")));
    // Polls for the file, since the export may finish after the click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); }, 10000));
    EXPECT_EQ(seen.proposedName, "SAFBAF Oewerhengel Bank Angling 2025.1.vbrules");
    EXPECT_EQ(seen.filters, QStringList{"Vangbord (*.vbrules)"});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exported file is read back, and its JSON must equal the first built-in's, which is the
    // rule set of the row clicked.
    const auto read = readRuleSetFile(file.readAll().toStdString());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->json(), builtInRuleSets().front().json());
}

// Duplicating a built-in opens an editable copy under a new id, with " (copy)" appended to its
// name.
TEST_F(RuleSetsPageTest, DuplicatesOpenTheCopyAndEditsAreKeptOnBack) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    app.services().language.setLang("en");
    RuleSetsPage* page = freshPage(app, 2);
    click(app.find<QPushButton>("duplicate", row(app, "safbaf-bank")));
    const std::string copyName = builtInRuleSets().front().name() + " (copy)";
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->openRuleSet().has_value(); }, 10000));
    EXPECT_EQ(page->openRuleSet()->name(), copyName);
    EXPECT_NE(page->openRuleSet()->id(), "safbaf-bank");
    EXPECT_EQ(app.find<QLabel>("ruleSetName")->text().toStdString(), copyName);

    // Clearing the name: the form says it is required, and Back at once still stores it.
    auto* name = qobject_cast<QLineEdit*>(
        accessibleWidget(app.find<QWidget>("rulesCard-general"), QAccessible::EditableText, "Name"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Select-all followed by Backspace clears the box. The checks below show that the open rule
    // set and the heading follow each key at once.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(page->openRuleSet()->name(), "");
    EXPECT_EQ(app.find<QLabel>("ruleSetName")->text(), "");
    auto* required = app.find<QLabel>("issues:name");
    EXPECT_TRUE(required->isVisible());
    EXPECT_EQ(required->text(), "Required");
    click(app.find<QPushButton>("back"));
    // After Back, the list holds the two built-ins plus the saved copy: three rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(app).size() == 3; }, 10000));
    ASSERT_EQ(library(app).size(), 1u);
    EXPECT_EQ(library(app).front().name(), "");
    const std::string id = library(app).front().id();
    // The copy has an empty name, so its row is found by id, and it carries an issues marker.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row(app, id) && row(app, id)->findChild<QLabel*>("hasIssues"); },
                                10000));
    EXPECT_EQ(app.find<QLabel>("rowFacts", row(app, id))->text(), "Custom · Effective from 2025-01-01");

    // Delete asks first; Cancel keeps it.
    click(app.find<QPushButton>("delete", row(app, id)));
    // Answering false cancels, so the copy stays in the library.
    ASSERT_TRUE(answerMessageBox(false));
    EXPECT_EQ(library(app).size(), 1u);
    click(app.find<QPushButton>("delete", row(app, id)));
    ASSERT_TRUE(answerMessageBox(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(app).size() == 2; }, 10000));
    EXPECT_TRUE(library(app).empty());
}

// Each import of a valid file adds a new custom entry with a fresh id, even when the file is the
// same. Files that are empty, not an object, or of a newer schema show an error and add nothing.
TEST_F(RuleSetsPageTest, ImportsKeepEveryFileAndRefuseWhatIsNoRuleSet) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    RuleSetsPage* page = freshPage(app, 2);
    const Language& language = app.services().language;
    // The file holds a built-in as written by writeRuleSetFile, so it carries a built-in id that
    // the import must not keep.
    const QString disabled = writeFile("gestremdes.vbrules", writeRuleSetFile(builtInRuleSets().back()));

    // Imported twice: two entries, neither under the built-in's id.
    for (std::size_t n = 1; n <= 2; ++n) {
        import(app, disabled);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->openRuleSet().has_value(); }, 10000));
        click(app.find<QPushButton>("back"));
        // After the n-th import the list shows the 2 built-ins plus n copies: 3 rows, then 4.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(app).size() == 2 + n; }, 10000));
    }
    const std::vector<RuleSet> kept = library(app);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(kept[0].id(), kept[1].id());
    for (const RuleSet& rules : kept) EXPECT_FALSE(isBuiltInRuleSetId(rules.id()));

    Json newer = Json::parse(writeRuleSetFile(builtInRuleSets().front()));
    // A schema version above the one the program reads must be refused as newer, not as "not a
    // rule set".
    newer["schemaVersion"] = 99;
    struct Case {
        const char* file;
        std::string text;
        const char* key;
    };
    for (const Case& c :
         {Case{"leeg.vbrules", "", "fileNotRuleSet"}, Case{"lys.json", "[1, 2]", "fileNotRuleSet"},
          Case{"nuut.vbrules", newer.dump(), "fileNewerVersion"}}) {
        SCOPED_TRACE(c.file);
        import(app, writeFile(c.file, c.text));
        auto* error = app.find<QLabel>("importError");
        EXPECT_TRUE(QTest::qWaitFor([&] { return error->text() == language.text(c.key); }, 10000));
        EXPECT_TRUE(error->isVisible());
        EXPECT_FALSE(page->openRuleSet());
        // The two copies imported above are still the whole library.
        EXPECT_EQ(library(app).size(), 2u);
    }
}

// Entries the administrator saves reach the scorer's open page through sync, but a scorer's own
// library save is not seen by the administrator.
TEST_F(RuleSetsPageTest, TheOpenListFollowsAnAdministratorsChangesFromTheWebsite) {
    ProgramFixture beheer(server.url());
    beheer.logIn("beheer", kPassword, server.url());
    RuleSet shared = duplicatedRuleSet(builtInRuleSets().front(), "afskrif");
    waitFor(beheer.services().sync.saveLibraryRuleSet(shared));
    // Saved and synced before the scorer logs in, so the scorer's page opens with 3 rows: the 2
    // built-ins and the shared copy.
    waitFor(beheer.services().sync.syncPass());

    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    freshPage(app, 3);

    shared.set("name", Json("Klubreëls 2026"));
    waitFor(beheer.services().sync.saveLibraryRuleSet(shared));
    waitFor(beheer.services().sync.syncPass());
    // The administrator's pass pushes the rename and the scorer's pass pulls it. The open page
    // must then show the new name without navigating.
    waitFor(app.services().sync.syncPass());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto names = rowNames(app);
            return std::find(names.begin(), names.end(), "Klubreëls 2026") != names.end();
        },
        10000));

    // A scorer's own library edit stays on this computer.
    RuleSet mine = duplicatedRuleSet(builtInRuleSets().back(), "afskrif");
    waitFor(app.services().sync.saveLibraryRuleSet(mine));
    waitFor(app.services().sync.syncPass());
    waitFor(beheer.services().sync.syncPass());
    // The administrator still has only its own entry, so the scorer's copy did not travel up.
    EXPECT_EQ(library(beheer).size(), 1u);
}

}  // namespace
}  // namespace vb::test
