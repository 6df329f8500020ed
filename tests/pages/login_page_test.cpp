/*
 * Tests the login page of a ProgramFixture that starts pointed at an address where nothing
 * listens, with a TestServer holding one scorer. typeSite unfolds the site field when it is folded
 * and replaces its text, typeCredentials replaces the user name and password, and failedAttempt
 * clicks log in, waits up to 20 seconds for the error line and checks that the button can be used
 * again. Tests cover what shows without a session, accessible names, trimming of the address and
 * name, and the errors for a wrong password, an unreachable server and a blocked name.
 */
#include "pages/login_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "accessibility.h"
#include "pages/account_bar.h"
#include "pages/competition_list_page.h"
#include "program_fixture.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Nothing listens here: the default address of these runs, and the "server down" case.
constexpr const char* kNowhere = "http://127.0.0.1:9";

struct LoginPageTest : ::testing::Test {
    LoginPageTest() { server.addUser("anna", "scorer", "vis-en-aas"); }

    void typeSite(const std::string& site) {
        // The site field lives behind the fold checkbox; it is clicked only when not checked, so a
        // second call does not fold it again.
        auto* fold = app.find<QPushButton>("fold");
        if (!fold->isChecked()) click(fold);
        auto* field = app.find<QLineEdit>("siteUrl");
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(site));
    }
    void typeCredentials(const char* user, const char* password) {
        // Each field is cleared first, so the typed text replaces what an earlier call left.
        for (auto [name, text] : {std::pair{"username", user}, std::pair{"password", password}}) {
            auto* field = app.find<QLineEdit>(name);
            field->clear();
            QTest::keyClicks(field, text);
        }
    }
    // The error line after a failed attempt.
    QString failedAttempt() {
        click(app.find<QPushButton>("logIn"));
        auto* error = app.find<QLabel>("loginError");
        EXPECT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 20000));
        EXPECT_TRUE(app.find<QPushButton>("logIn")->isEnabled());
        return error->text();
    }

    TestServer server;
    // The app starts at kNowhere, which is why an unconfigured site field shows that address.
    ProgramFixture app{kNowhere};
};

TEST_F(LoginPageTest, WithoutASessionShowsOnlyTheLogInPage) {
    app.page<LoginPage>();
    // Without a session there is no account bar and the rule sets and settings links are hidden.
    EXPECT_EQ(app.window().accountBar(), nullptr);
    for (const char* link : {"ruleSets", "settings"}) {
        const QString text = app.services().language.text(link);
        for (auto* button : app.window().findChildren<QPushButton*>())
            if (button->text() == text) {
                EXPECT_FALSE(button->isVisible()) << link;
            }
    }
    EXPECT_TRUE(app.find<QLineEdit>("username")->hasFocus());
    EXPECT_EQ(app.find<QLineEdit>("siteUrl")->text(), kNowhere);  // nothing stored yet: the default
    EXPECT_FALSE(app.find<QLineEdit>("siteUrl")->isVisible());
}

TEST_F(LoginPageTest, EveryControlIsNamedForAScreenReader) {
    app.page<LoginPage>();
    // While folded the site field has no accessible entry; after unfolding each control is named
    // in both languages.
    EXPECT_TRUE(accessibleNamed(&app.window(), QAccessible::EditableText, "Webwerfadres").empty());  // folded
    click(app.find<QPushButton>("fold"));
    expectNamedInBothLanguages(&app.window(), app.services().language,
                               {{"username", QAccessible::EditableText, "username"},
                                {"password", QAccessible::EditableText, "password"},
                                {"fold", QAccessible::CheckBox, "siteUrl"},
                                {"siteUrl", QAccessible::EditableText, "siteUrl"},
                                {"logIn", QAccessible::Button, "loginTitle"}});
}

TEST_F(LoginPageTest, EnterLogsInAndTheAddressIsKeptWithoutTrailingSlashes) {
    auto* button = app.find<QPushButton>("logIn");
    // Trailing slashes are typed on purpose; the stored site must come back without them.
    typeSite(server.url() + "//");
    EXPECT_FALSE(button->isEnabled());
    typeCredentials("  ", "x");
    EXPECT_FALSE(button->isEnabled());  // a blank user name
    // Spaces around the name still enable the button, and the account bar later shows just anna.
    typeCredentials(" anna ", "vis-en-aas");
    EXPECT_TRUE(button->isEnabled());

    QTest::keyClick(app.find<QLineEdit>("password"), Qt::Key_Return);
    // While the request runs the button is disabled and says it is logging in.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), app.services().language.text("loggingIn"));

    app.page<CompetitionListPage>();
    ASSERT_NE(app.window().accountBar(), nullptr);
    EXPECT_EQ(app.find<QLabel>("userName", app.window().accountBar())->text(), "anna");
    EXPECT_EQ(app.find<QLabel>("userRole", app.window().accountBar())->text(), QString("Punteskrywer"));
    const auto& session = app.services().accounts.session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->site, server.url());
    // Both the session and the publish settings keep the address without its trailing slashes.
    EXPECT_EQ(app.services().accounts.readPublishSettings().siteUrl, server.url());
}

TEST_F(LoginPageTest, SaysWhyALogInFailedAndKeepsTheFields) {
    const Language& language = app.services().language;
    typeSite(server.url());
    typeCredentials("anna", "wrong");
    // A wrong password keeps the typed fields and counts as the first wrong attempt.
    EXPECT_EQ(failedAttempt(), language.text("loginFailed"));
    EXPECT_EQ(app.find<QLineEdit>("password")->text(), "wrong");

    typeSite(kNowhere);
    // An unreachable address gives its own error and never reaches the server, so it adds no wrong
    // attempt.
    EXPECT_EQ(failedAttempt(), language.text("loginOffline"));

    // The website blocks a name after five wrong passwords: then even the right one is refused.
    typeSite(server.url());
    // Attempts two to five bring the wrong ones to five, after which even the right password gets
    // the too-many error.
    for (int attempt = 2; attempt <= 5; ++attempt) EXPECT_EQ(failedAttempt(), language.text("loginFailed"));
    typeCredentials("anna", "vis-en-aas");
    EXPECT_EQ(failedAttempt(), language.text("loginTooMany"));
    app.services().language.setLang("en");
    // The shown error follows a language switch, and no session was made.
    EXPECT_EQ(app.find<QLabel>("loginError")->text(),
              "Too many wrong attempts. Wait 15 minutes and try again.");
    EXPECT_FALSE(app.services().accounts.session());
}

}  // namespace
}  // namespace vb::test
