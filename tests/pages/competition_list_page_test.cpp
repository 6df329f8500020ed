/*
 * Tests the competition list page as users with different roles see it: rows, badges and buttons
 * for each role, creating a competition from the form, screen-reader names, importing a workbook,
 * and deleting after a confirmation. The ListPageTest fixture starts a TestServer with one admin,
 * two scorers and one viewer sharing one password. Its helpers save competitions through the sync
 * engine, reopen the list once its rows are loaded, find rows by competition id and drive combo
 * boxes by keyboard. Tests stop the server when competitions must stay local and unuploaded.
 */
#include "pages/competition_list_page.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <set>

#include "accessibility.h"
#include "frame_test_support.h"
#include "import/safbaf_workbook.h"
#include "pages/competition_page.h"
#include "program_fixture.h"
#include "support/test_server.h"
#include "support/workbook_fixture.h"

namespace vb::test {
namespace {

constexpr const char* kPassword = "hoek-en-lyn";

struct ListPageTest : ::testing::Test {
    ListPageTest() {
        for (auto [name, role] :
             {std::pair{"beheer", "admin"}, {"anna", "scorer"}, {"piet", "scorer"}, {"kyk", "viewer"}})
            server.addUser(name, role, kPassword);
    }

    // A competition stored through the sync engine, as the page stores it.
    static std::string save(ProgramFixture& app, const std::string& name) {
        // Uses the first built-in rule set and waits until the sync engine has stored the record.
        // It returns the record's id, which rows and store lookups use as their key.
        const RuleSet& rules = builtInRuleSets().front();
        const CompetitionRecord record = createRecord(name, rules, createCompetition(name, rules));
        waitFor(app.services().sync.saveRecord(record));
        return record.id;
    }

    // The list page shown afresh, once its rows are loaded.
    CompetitionListPage* freshList(ProgramFixture& app, std::size_t rows) {
        // Navigating to the default page shows the list afresh. The helper then waits up to 20
        // seconds for exactly the expected number of row names and records a failure if they never
        // appear.
        app.window().navigate({});
        auto* list = app.page<CompetitionListPage>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(app).size() == rows; }, 20000));
        return list;
    }

    static QWidget* row(ProgramFixture& app, const std::string& id) {
        // Each row widget is named row: followed by the competition id.
        return app.find<QWidget>(("row:" + id).c_str());
    }
    static std::vector<std::string> rowNames(ProgramFixture& app) {
        std::vector<std::string> names;
        // Names come in findChildren order, which the tests compare with the expected row order.
        for (auto* label : app.window().mainWidget()->findChildren<QLabel*>("rowName"))
            names.push_back(label->text().toStdString());
        return names;
    }
    static bool has(QWidget* in, const char* name) { return in->findChild<QWidget*>(name) != nullptr; }

    static void choose(QComboBox* combo, const QString& data) {
        // Moves by keyboard as a user would: Home to the first item, then Down until the item data
        // matches or the list ends. Ending without a match fails the test.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentData().toString() != data && combo->currentIndex() + 1 < combo->count())
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentData().toString(), data);
    }

    // Chooses `path` in the page's workbook chooser.
    static void chooseWorkbook(ProgramFixture& app, const QString& path) {
        click(app.find<QPushButton>("importWorkbook"));
        // The file dialog that the import button opens is answered with the given path.
        ASSERT_TRUE(answerOpenDialog(path));
    }

    QString writeFile(const std::string& name, const std::string& bytes) {
        // Files go into the fixture's temporary directory, which is removed along with the
        // fixture.
        const QString path = files.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    TestServer server;
    QTemporaryDir files;
};

TEST_F(ListPageTest, RowsBadgesAndButtonsFollowTheRole) {
    // Piet puts two competitions on the website.
    std::string shared, remoteOnly;
    {
        // A scorer's program saves two competitions and uploads both in one sync pass before this
        // block closes it.
        ProgramFixture piet(server.url());
        piet.logIn("piet", kPassword, server.url());
        remoteOnly = save(piet, "Net op die webwerf");
        shared = save(piet, "Gedeel");
        waitFor(piet.services().sync.syncPass());
    }
    struct Case {
        const char* user;
        bool writer;
        std::set<std::string> deletable;  // by name
    };
    // Each role gets a fresh program and logs in. Only the shared competition is downloaded; the
    // other appears only as a website row.
    for (const Case& c : {Case{"kyk", false, {}}, Case{"anna", true, {"Plaaslik"}},
                          Case{"beheer", true, {"Plaaslik", "Gedeel"}}}) {
        SCOPED_TRACE(c.user);
        // Restarted because the previous round stopped it.
        server.start();
        ProgramFixture app(server.url());
        app.logIn(c.user, kPassword, server.url());
        waitFor(app.services().sync.downloadRecord(shared));
        // From here on nothing reaches the website, so the local competition stays un-uploaded.
        server.stop();
        const std::string local = save(app, "Plaaslik");
        freshList(app, 3);

        EXPECT_EQ(rowNames(app), (std::vector<std::string>{"Plaaslik", "Gedeel", "Net op die webwerf"}));
        EXPECT_EQ(app.find<QPushButton>("newCompetition")->isVisible(), c.writer);
        EXPECT_EQ(app.find<QPushButton>("importWorkbook")->isVisible(), c.writer);
        // Only writers see the not-uploaded badge on the local competition.
        EXPECT_EQ(has(row(app, local), "notUploaded"), c.writer);
        EXPECT_FALSE(has(row(app, shared), "notUploaded"));
        EXPECT_FALSE(has(row(app, shared), "onServer"));
        // Only the competition held just on the website has the on-server badge, with its hint as
        // tooltip.
        auto* badge = app.find<QLabel>("onServer", row(app, remoteOnly));
        EXPECT_EQ(badge->toolTip(), app.services().language.text("onServerHint"));
        // The updated line of the downloaded row ends with the name of the user who saved it.
        EXPECT_TRUE(app.find<QLabel>("rowUpdated", row(app, shared))->text().endsWith(" deur piet"));
        // No one may delete a competition held only on the website. A scorer may delete the local
        // one, and the admin may also delete the shared one.
        EXPECT_FALSE(has(row(app, remoteOnly), "delete"));
        EXPECT_EQ(has(row(app, local), "delete"), c.deletable.count("Plaaslik") > 0);
        EXPECT_EQ(has(row(app, shared), "delete"), c.deletable.count("Gedeel") > 0);
        for (const std::string& id : {local, shared, remoteOnly}) EXPECT_TRUE(has(row(app, id), "open"));

        // Opening the website-only row moves the window to that competition's page by its id.
        click(app.find<QPushButton>("open", row(app, remoteOnly)));
        EXPECT_EQ(app.window().page(), (Page{Page::Kind::competition, remoteOnly}));
    }
}

TEST_F(ListPageTest, CreatesFromTheFormWithEnterAndTheSectionsRuleSet) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    freshList(app, 0);
    EXPECT_TRUE(app.find<QLabel>("noCompetitions")->isVisible());

    click(app.find<QPushButton>("newCompetition"));
    auto* name = app.find<QLineEdit>("name");
    EXPECT_TRUE(name->hasFocus());
    auto* create = app.find<QPushButton>("create");
    // A name of only spaces keeps Create disabled, and Enter in the field does nothing.
    QTest::keyClicks(name, "   ");
    EXPECT_FALSE(create->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(app.window().page(), Page{});  // a blank name creates nothing
    QTest::keyClicks(name, "Kaapse Kampioenskap ");

    auto* section = app.find<QComboBox>("section");
    auto* division = app.find<QComboBox>("division");
    auto* ruleSet = app.find<QComboBox>("ruleSet");
    // The rule set follows the chosen section: bank at first and for seniors, the disabled set for
    // the disabled section. The division list shows for seniors but not in the other two states.
    EXPECT_EQ(ruleSet->currentData().toString(), "safbaf-bank");
    EXPECT_FALSE(division->isVisible());
    choose(section, "disabled");
    EXPECT_EQ(ruleSet->currentData().toString(), "safbaf-disabled");
    EXPECT_FALSE(division->isVisible());
    choose(section, "seniors");
    EXPECT_EQ(ruleSet->currentData().toString(), "safbaf-bank");
    EXPECT_TRUE(division->isVisible());
    choose(division, "B");
    // The padding around the level is trimmed on save, like the trailing space of the name.
    QTest::keyClicks(app.find<QLineEdit>("level"), " Klub ");

    // Cancel hides the form and keeps what was typed.
    click(app.find<QPushButton>("cancel"));
    EXPECT_FALSE(app.find<QWidget>("createForm")->isVisible());
    click(app.find<QPushButton>("newCompetition"));
    EXPECT_EQ(name->text(), "   Kaapse Kampioenskap ");

    // Enter in the name field submits the form and opens the new competition.
    QTest::keyClick(name, Qt::Key_Return);
    auto* opened = app.page<CompetitionPage>();
    const std::string id = app.window().page().competitionId;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app.find<QLabel>("competitionName", opened)->text() == "Kaapse Kampioenskap"; }, 20000));
    // The stored record holds the trimmed name and level, the section's rule set and the chosen
    // division.
    const auto record = waitFor(app.services().store.get(id));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "Kaapse Kampioenskap");
    EXPECT_EQ(record->rules.id(), "safbaf-bank");
    EXPECT_EQ(record->competition.section, "seniors");
    EXPECT_EQ(record->competition.division, "B");
    EXPECT_EQ(record->competition.level, "Klub");
}

TEST_F(ListPageTest, EveryControlWithTheFormOpenIsNamedForAScreenReader) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    // Offline, so the saved competition stays local and its row offers the scorer a delete button.
    server.stop();
    save(app, "Bly");
    freshList(app, 1);
    click(app.find<QPushButton>("newCompetition"));
    // Choosing seniors makes the division list visible, so it can be checked too.
    choose(app.find<QComboBox>("section"), "seniors");  // the division list shows
    expectNamedInBothLanguages(&app.window(), app.services().language,
                               {{nullptr, QAccessible::Button, "ruleSets"},
                                {nullptr, QAccessible::Button, "settings"},
                                {"logOut", QAccessible::Button, "logOut"},
                                {"newCompetition", QAccessible::Button, "newCompetition"},
                                {"importWorkbook", QAccessible::Button, "importWorkbook"},
                                {"name", QAccessible::EditableText, "name"},
                                {"section", QAccessible::ComboBox, "section"},
                                {"division", QAccessible::ComboBox, "division"},
                                {"level", QAccessible::EditableText, "level"},
                                {"ruleSet", QAccessible::ComboBox, "ruleSet"},
                                {"create", QAccessible::Button, "create"},
                                {"cancel", QAccessible::Button, "cancel"},
                                {"open", QAccessible::Button, "open"},
                                {"delete", QAccessible::Button, "delete"}});
    // Every row has the same buttons: the competition's name tells them apart.
    for (const char* button : {"open", "delete"}) {
        // With one row there is one such button, and its accessible description is the competition
        // name.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(app.find<QPushButton>(button));
        EXPECT_EQ(node->text(QAccessible::Description), "Bly") << button;
    }
}

TEST_F(ListPageTest, ImportsAWorkbookAndSaysWhyABrokenOneFailed) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    freshList(app, 0);

    // A sheet missing: the import's own message after the importFailed text; nothing stored.
    const std::string broken = writeWorkbook({FixtureSheet{"Leeg", {}}});
    chooseWorkbook(app, writeFile("broken.xlsx", broken));
    auto* error = app.find<QLabel>("listError");
    EXPECT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 20000));
    // Loading the same bytes directly gives the message the page must show after its prefix.
    const auto expected = loadSafbafWorkbook(broken);
    ASSERT_FALSE(expected);
    EXPECT_EQ(error->text(), "Kon nie die werkboek invoer nie: " + QString::fromStdString(expected.error()));
    auto* importButton = app.find<QPushButton>("importWorkbook");
    // After the failure the import button is usable again with its usual text.
    EXPECT_TRUE(importButton->isEnabled());
    EXPECT_EQ(importButton->text(), app.services().language.text("importWorkbook"));
    EXPECT_TRUE(waitFor(app.services().store.list()).empty());

    // A section the program does not know: the rule set chosen in the hidden form.
    click(app.find<QPushButton>("newCompetition"));
    // Cancel hides the form but keeps this choice. The import falls back on it when it meets the
    // unknown class text.
    choose(app.find<QComboBox>("ruleSet"), "safbaf-disabled");
    click(app.find<QPushButton>("cancel"));
    // A championship workbook with four teams, whose class text no section alias matches.
    FederationWorkbook workbook = championshipWorkbook(4);
    workbook.classText = "Onbekende klas";
    chooseWorkbook(app, writeFile("kampioenskap.xlsx", workbook.bytes()));
    app.page<CompetitionPage>();
    const auto record = waitFor(app.services().store.get(app.window().page().competitionId));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->rules.id(), "safbaf-disabled");
    EXPECT_EQ(record->competition.teams.size(), 4u);
    // The stored competition equals what the loader makes from the same bytes.
    EXPECT_EQ(record->competition, loadSafbafWorkbook(workbook.bytes()).value());
}

TEST_F(ListPageTest, DeletesOnlyAfterOk) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    server.stop();
    const std::string keep = save(app, "Bly");
    const std::string gone = save(app, "Weg");
    freshList(app, 2);

    // The first answer is No, so the row and the stored record both remain.
    click(app.find<QPushButton>("delete", row(app, gone)));
    ASSERT_NE(openMessageBox(), nullptr);
    EXPECT_EQ(openMessageBox()->text(), app.services().language.text("confirmDelete"));
    answerMessageBox(false);
    EXPECT_EQ(rowNames(app).size(), 2u);
    EXPECT_TRUE(waitFor(app.services().store.get(gone)));

    click(app.find<QPushButton>("delete", row(app, gone)));
    // After OK the row disappears. Only the deleted record is gone from the store.
    answerMessageBox(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(app) == std::vector<std::string>{"Bly"}; }, 20000));
    EXPECT_FALSE(waitFor(app.services().store.get(gone)));
    EXPECT_TRUE(waitFor(app.services().store.get(keep)));
}

}  // namespace
}  // namespace vb::test
