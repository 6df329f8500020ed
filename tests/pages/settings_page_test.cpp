/*
 * Tests the settings page as seen by a logged-in viewer. The site address and the upload token are
 * stored trimmed on every edit, and the board's seconds per page is stored only as a whole number.
 * Every control has a screen-reader name in both languages. The connection test reports a refused
 * session, then an accepted token, then an offline server. The fixture logs in against a local
 * test server and opens the settings page before each test.
 */
#include "pages/settings_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "accessibility.h"
#include "controls/number_field.h"
#include "pages/results_board.h"
#include "program_fixture.h"
#include "support/test_server.h"
#include "sync/profile.h"

namespace vb::test {
namespace {

struct SettingsPageTest : ::testing::Test {
    SettingsPageTest() {
        server.addUser("kyk", "viewer", "net-kyk-1");
        app.logIn("kyk", "net-kyk-1", server.url());
        app.window().navigate({Page::Kind::settings, {}});
        app.page<SettingsPage>();
    }
    // Clicks Test connection and checks that the button is disabled and shows the making text
    // while the test runs. It then waits up to twenty seconds for the button to come back and
    // returns the note the test left.
    QString test() {
        auto* button = app.find<QPushButton>("testConnection");
        click(button);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->text(), app.services().language.text("making"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 20000));
        return app.find<QLabel>("testNote")->text();
    }

    TestServer server;
    // This start address is what the site field falls back to when it is emptied, as the first
    // test checks.
    ProgramFixture app{"http://127.0.0.1:9"};
};

TEST_F(SettingsPageTest, StoresEveryEditTrimmedAndNeverAnEmptyAddress) {
    Accounts& accounts = app.services().accounts;
    auto* site = app.find<QLineEdit>("siteUrl");
    EXPECT_EQ(site->text(), QString::fromStdString(server.url()));  // from the log-in
    site->selectAll();
    QTest::keyClick(site, Qt::Key_Backspace);
    // An emptied field never stores an empty address; the stored value falls back to the fixture's
    // start address.
    EXPECT_EQ(accounts.readPublishSettings().siteUrl, "http://127.0.0.1:9");
    QTest::keyClicks(site, " https://uitslae.example ");
    EXPECT_EQ(accounts.readPublishSettings().siteUrl, "https://uitslae.example");

    auto* token = app.find<QLineEdit>("uploadToken");
    auto* show = app.find<QPushButton>("showToken");
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    // The show and hide labels are checked in their Afrikaans wording.
    EXPECT_EQ(show->text(), "Wys");
    QTest::keyClicks(token, "  geheim ");
    EXPECT_EQ(accounts.readPublishSettings().token, "geheim");
    click(show);
    EXPECT_EQ(token->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(show->text(), "Versteek");
}

TEST_F(SettingsPageTest, EveryControlIsNamedForAScreenReader) {
    expectNamedInBothLanguages(&app.window(), app.services().language,
                               {{"siteUrl", QAccessible::EditableText, "siteUrl"},
                                {"uploadToken", QAccessible::EditableText, "uploadToken"},
                                {"showToken", QAccessible::CheckBox, "show"},
                                {"testConnection", QAccessible::Button, "testConnection"},
                                {"boardSeconds", QAccessible::EditableText, "boardSeconds"}});
}

TEST_F(SettingsPageTest, StoresTheSecondsPerPageOfTheBoard) {
    Settings& settings = app.services().profile.settings();
    auto* seconds = app.find<NumberField>("boardSeconds");
    EXPECT_EQ(seconds->text(), "12");  // the default, before anything is stored
    EXPECT_FALSE(settings.contains(kBoardSecondsKey));
    seconds->setFocus();
    seconds->selectAll();
    QTest::keyClicks(seconds, "20");
    EXPECT_EQ(settings.value(kBoardSecondsKey).toInt(), 20);
    // Typing .5 after 20 would give 20.5, which is not a whole number, so the stored 20 stays.
    QTest::keyClicks(seconds, ".5");  // whole seconds only: the last valid value stays
    EXPECT_EQ(settings.value(kBoardSecondsKey).toInt(), 20);
}

TEST_F(SettingsPageTest, TestsTheConnectionWithTokenOrSession) {
    const Language& language = app.services().language;
    // A viewer's session may not publish, so the website refuses it.
    EXPECT_EQ(test(), language.text("publishBadToken"));
    EXPECT_TRUE(app.find<QLabel>("testNote")->property("error").toBool());

    // With a token the server created typed in, the same test passes where the viewer's session
    // alone was refused.
    QTest::keyClicks(app.find<QLineEdit>("uploadToken"), QString::fromStdString(server.createUploadToken()));
    EXPECT_EQ(app.find<QLabel>("testNote")->text(), "");  // an edit clears the note
    EXPECT_EQ(test(), language.text("connectionOk"));
    EXPECT_FALSE(app.find<QLabel>("testNote")->property("error").toBool());

    // Once the server is stopped, the same test reports the site as offline.
    server.stop();
    EXPECT_EQ(test(), language.text("publishOffline"));
}

}  // namespace
}  // namespace vb::test
