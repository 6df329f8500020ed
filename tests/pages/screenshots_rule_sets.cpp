// The rule-set library: the list with a custom rule set that has problems, an import error,
// and the editor of a library rule set, in both themes and languages.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "frame_test_support.h"
#include "pages/rule_set_files.h"
#include "pages/rule_sets_page.h"
#include "program_fixture.h"
#include "shots.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// The broken file, which holds only "{}", is written once into the temporary folder and reused by
// every look. The inner scope closes the file before any import reads it.
TEST(Screenshots, RuleSetLibrary) {
    TestServer server;
    server.addUser("anna", "scorer", "hoek-en-lyn");
    QTemporaryDir files;
    const QString broken = files.filePath("stukkend.vbrules");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        ProgramFixture app(server.url());
        logInWithLook(app, theme, lang, "anna", "hoek-en-lyn", server.url());
        // A copy of the first built-in rule set is renamed and its zones emptied, giving the list
        // a custom rule set with problems.
        RuleSet club = duplicatedRuleSet(builtInRuleSets().front(), "afskrif");
        club.set("name", Json("Wes-Kaap Klubreëls"));
        club.set("structure.zones", Json::array());
        waitFor(app.services().sync.saveLibraryRuleSet(club));
        AppFrame& window = app.window();
        window.navigate({Page::Kind::ruleSets, {}});
        auto* page = app.page<RuleSetsPage>();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return page->findChildren<QLabel*>("rowName").size() == 3; }, 20000));
        shots.take(&window, "rule-sets");

        click(app.find<QPushButton>("importRules"));
        // The open-file dialog is answered with the broken file's path.
        ASSERT_TRUE(answerOpenDialog(broken));
        auto* error = app.find<QLabel>("importError");
        ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 20000));
        shots.take(&window, "rule-sets-import-error");

        // The edit button is looked up inside the row named after the copy's id, so the editor
        // opens the copy and not a built-in rule set.
        click(app.find<QPushButton>("edit",
                                    page->findChild<QWidget*>(QString::fromStdString("row:" + club.id()))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->openRuleSet().has_value(); }, 20000));
        shots.take(&window, "rule-sets-editor");
    });
}

}  // namespace
}  // namespace vb::test
