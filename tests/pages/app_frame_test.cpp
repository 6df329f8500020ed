/*
 * Tests the main window and its account bar through a ProgramFixture. It covers the start and
 * least window sizes, the theme and language switches, and how those choices last across a
 * restart. It also covers the same switches driven through a screen reader's toggle action, the
 * sync button text for each sync state, and logging out while competitions are still waiting to
 * upload. Tests that need a website use a TestServer and stop and start it to put the program
 * offline and back online.
 */
#include "frame/app_frame.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>

#include "accessibility.h"
#include "frame_test_support.h"
#include "pages/account_bar.h"
#include "pages/competition_list_page.h"
#include "pages/login_page.h"
#include "pages/settings_page.h"
#include "program_fixture.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Returns the first visible button with exactly this text. A miss records a test failure and
// returns null rather than ending the test.
QPushButton* buttonWithText(QWidget* in, const QString& text) {
    for (auto* button : in->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

TEST(AppFrame, IsTheOneWindowWithItsSizes) {
    ProgramFixture app("http://127.0.0.1:9");
    AppFrame& window = app.window();
    EXPECT_EQ(window.windowTitle(), "Vangbord");
    // The start size where the screen has room for it, else as much as the screen has, never
    // below the least size (the offscreen screen is 800 × 600).
    const QSize screen = window.screen()->availableSize();
    // On the offscreen screen of 800 × 600 the width is clamp(800, 1024, 1280) = 1024 and the
    // height clamp(560, 700, 800) = 700, giving 1024 × 700.
    if (screen.width() >= 1280 && screen.height() >= 900)
        EXPECT_EQ(window.size(), QSize(1280, 800));
    else
        EXPECT_EQ(window.size(),
                  QSize(std::clamp(screen.width(), 1024, 1280), std::clamp(screen.height() - 40, 700, 800)));
    // A resize below the least size is held at 1024 × 700.
    window.resize(800, 500);
    EXPECT_EQ(window.size(), QSize(1024, 700));
}

TEST(AppFrame, KeepsLanguageAndThemeAcrossARestart) {
    ProgramFixture app("http://127.0.0.1:9", /*systemPrefersDark=*/true);
    EXPECT_EQ(app.services().theme.current(), ThemeName::dark);  // the system's choice, not stored
    EXPECT_EQ(app.services().language.lang(), "af");
    // No theme setting is stored until the user picks one.
    EXPECT_FALSE(app.services().profile.settings().contains("vangbord.theme"));
    click(buttonWithText(&app.window(), "Donker"));  // the highlighted one: a pick all the same
    EXPECT_EQ(app.services().profile.settings().value("vangbord.theme").toString(), "dark");
    auto* login = app.page<LoginPage>();
    click(buttonWithText(&app.window(), "EN"));
    EXPECT_EQ(login->findChild<QPushButton*>("logIn")->text(), "Log in");  // redrawn at once
    click(buttonWithText(&app.window(), "Light"));
    // The application palette follows the theme; its window colour shows the light theme took
    // effect.
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#f4f6f5"));

    // After the restart, the stored language and theme must be in force again and shown as
    // checked.
    app.restart();
    EXPECT_EQ(app.services().language.lang(), "en");
    EXPECT_EQ(app.services().theme.current(), ThemeName::light);  // picked: the system no longer counts
    EXPECT_EQ(app.page<LoginPage>()->findChild<QPushButton*>("logIn")->text(), "Log in");
    EXPECT_TRUE(buttonWithText(&app.window(), "Light")->isChecked());
    EXPECT_TRUE(buttonWithText(&app.window(), "EN")->isChecked());
}

// The switches as a screen reader uses them: its Toggle checks a button without a click.
TEST(AppFrame, SwitchesThemeAndLanguageThroughTheirAccessibleToggle) {
    ProgramFixture app("http://127.0.0.1:9");
    AppServices& services = app.services();
    QWidget* window = &app.window();
    // Finds a switch by role and accessible name and runs its toggle action, as a screen reader
    // would, with no mouse click.
    const auto toggle = [&](const QString& name) {
        QWidget* button = accessibleWidget(window, QAccessible::CheckBox, name);
        EXPECT_TRUE(doAccessibleAction(button, QAccessibleActionInterface::toggleAction()))
            << name.toStdString();
    };
    // A switch counts as checked only if it is found and its accessible state says so.
    const auto checked = [&](const QString& name) {
        QWidget* button = accessibleWidget(window, QAccessible::CheckBox, name);
        return button && QAccessible::queryAccessibleInterface(button)->state().checked;
    };
    EXPECT_TRUE(accessibleWidget(window, QAccessible::Button, "Vangbord"));
    // At start the light theme and Afrikaans are checked, under their Afrikaans names.
    EXPECT_TRUE(checked("Lig"));
    EXPECT_TRUE(checked("AF"));

    toggle("Donker");
    EXPECT_EQ(services.theme.current(), ThemeName::dark);
    // The dark palette's window colour shows that the theme really changed.
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#141917"));
    toggle("EN");
    EXPECT_EQ(services.language.lang(), "en");
    EXPECT_EQ(app.page<LoginPage>()->findChild<QPushButton*>("logIn")->text(), "Log in");
    EXPECT_TRUE(checked("Dark"));  // named in the new language
    EXPECT_FALSE(checked("Light"));
    EXPECT_FALSE(checked("AF"));

    // The current choice stays checked: the group keeps one of the two.
    toggle("EN");
    EXPECT_EQ(services.language.lang(), "en");
    EXPECT_TRUE(checked("EN"));

    toggle("Light");
    EXPECT_EQ(services.theme.current(), ThemeName::light);
    toggle("AF");
    EXPECT_EQ(services.language.lang(), "af");

    // A change made elsewhere moves the switches along.
    services.theme.set(ThemeName::dark);
    services.language.setLang("en");
    EXPECT_TRUE(checked("Dark"));
    EXPECT_FALSE(checked("Light"));
    EXPECT_TRUE(checked("EN"));
    EXPECT_FALSE(checked("AF"));
}

TEST(AccountBar, SyncButtonTextFollowsTheStatus) {
    ProgramFixture app("http://127.0.0.1:9");
    Language& language = app.services().language;
    language.setLang("en");
    // The last sync time is built in local time and passed as UTC ISO text. The button must show
    // it back in local time as 07:04.
    const QDateTime lastSync(QDate(2025, 3, 1), QTime(7, 4));
    const std::string iso = lastSync.toUTC().toString(Qt::ISODateWithMs).toStdString();
    using State = SyncStatus::State;
    // A busy, offline or failed state shows its own text even with 3 waiting. Only an idle status
    // shows the waiting count. With nothing waiting it shows the last sync time, and with no time
    // either the plain sync prompt.
    const std::pair<SyncStatus, const char*> cases[] = {
        {{State::syncing, 3, iso, std::nullopt}, "Syncing…"},
        {{State::offline, 3, iso, std::nullopt}, "Offline"},
        {{State::error, 3, iso, "HTTP 500"}, "Sync failed"},
        {{State::idle, 2, iso, std::nullopt}, "2 waiting to upload"},
        {{State::idle, 0, iso, std::nullopt}, "Synced 07:04"},
        {{State::idle, 0, std::nullopt, std::nullopt}, "Sync now"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(syncButtonText(status, language), text);
}

struct SessionTest : ::testing::Test {
    // The website knows one scorer account, used to log in.
    SessionTest() { server.addUser("anna", "scorer", "vis-en-aas"); }
    TestServer server;
};

TEST_F(SessionTest, LogOutAsksWithThePendingCountAndTheSamePageReturns) {
    ProgramFixture app(server.url());
    app.logIn("anna", "vis-en-aas", server.url());
    app.page<CompetitionListPage>();
    QWidget* bar = app.window().accountBar();
    ASSERT_NE(bar, nullptr);
    auto* sync = app.find<QPushButton>("syncButton", bar);
    // Right after logging in, the button shows the synced text in the default Afrikaans.
    EXPECT_TRUE(sync->text().startsWith("Gesinchroniseer "));
    EXPECT_EQ(sync->toolTip(), app.services().language.text("syncNow"));

    app.window().navigate({Page::Kind::settings, {}});
    app.page<SettingsPage>();
    // With the website down, both competitions saved next stay waiting, so the pending count is 2.
    server.stop();
    for (const char* name : {"Een", "Twee"}) {
        const RuleSet& rules = builtInRuleSets().front();
        waitFor(app.services().sync.saveRecord(createRecord(name, rules, createCompetition(name, rules))));
    }
    // A manual sync cannot reach the website. The button then shows the offline text with its
    // warning property set.
    click(sync);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return sync->text() == app.services().language.text("syncOffline"); }, 20000));
    EXPECT_TRUE(sync->property("warning").toBool());

    click(app.find<QPushButton>("logOut", bar));
    ASSERT_TRUE(QTest::qWaitFor([] { return openMessageBox() != nullptr; }, 20000));
    EXPECT_EQ(openMessageBox()->text(), app.services().language.text("confirmLogOutPending", {{"count", 2}}));
    // Declining keeps the session.
    answerMessageBox(false);
    EXPECT_TRUE(app.services().accounts.session());

    click(app.find<QPushButton>("logOut", bar));
    ASSERT_TRUE(QTest::qWaitFor([] { return openMessageBox() != nullptr; }, 20000));
    answerMessageBox(true);
    app.page<LoginPage>();  // at once, though the website cannot be told
    EXPECT_FALSE(app.services().accounts.session());
    // The account bar goes with the session, but page() still holds the settings page to return
    // to.
    EXPECT_EQ(app.window().accountBar(), nullptr);
    EXPECT_EQ(app.window().page(), (Page{Page::Kind::settings, {}}));

    server.start();
    app.logIn("anna", "vis-en-aas", server.url());
    app.page<SettingsPage>();                                   // the page before logging out
    EXPECT_EQ(waitFor(app.services().sync.pendingCount()), 0);  // the waiting competitions went up

    click(app.find<QPushButton>("logOut", app.window().accountBar()));
    ASSERT_TRUE(QTest::qWaitFor([] { return openMessageBox() != nullptr; }, 20000));
    // With nothing waiting, the confirmation has no count.
    EXPECT_EQ(openMessageBox()->text(), app.services().language.text("confirmLogOut"));
    answerMessageBox(true);
    app.page<LoginPage>();
}

}  // namespace
}  // namespace vb::test
