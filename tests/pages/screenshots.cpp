// vb_screenshots: renders every page and state of the frame in both themes and both
// languages to PNG files, for looking at them (scripts/screenshots runs it). Not a test.
// The output folder is $VB_SCREENSHOTS_DIR.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "frame_test_support.h"
#include "pages/account_bar.h"
#include "pages/competition_list_page.h"
#include "pages/competition_page.h"
#include "pages/login_page.h"
#include "pages/rule_sets_page.h"
#include "pages/settings_page.h"
#include "program_fixture.h"
#include "shots.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

constexpr const char* kPassword = "hoek-en-lyn";

// Builds a record from the first built-in rule set, with the given section (empty by default) and
// level, blocks until sync has saved it, and returns its id so a later step can download or open
// it.
std::string save(ProgramFixture& app, const std::string& name, const std::string& section = {}) {
    const RuleSet& rules = builtInRuleSets().front();
    const CompetitionRecord record =
        createRecord(name, rules, createCompetition(name, rules, {section, "A", "Klub"}));
    waitFor(app.services().sync.saveRecord(record));
    return record.id;
}

// Shows the list page and polls for up to 20 s until exactly `rows` row-name labels exist; a
// mismatch only fails the expectation, so the caller carries on and still takes its shot.
void waitForRows(ProgramFixture& app, int rows) {
    app.window().navigate({});
    app.page<CompetitionListPage>();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app.window().mainWidget()->findChildren<QLabel*>("rowName").size() == rows; }, 20000));
}

// A second scorer first saves two competitions and syncs them to the server, then closes. After
// that, each theme and language pair gets a fresh fixture that walks from login through list, sync
// bar, settings and competition to two restarts.
TEST(Screenshots, EveryPageAndStateInBothThemesAndLanguages) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    server.addUser("piet", "scorer", kPassword);
    // Id of the seniors competition, which every run downloads into its own fixture.
    std::string shared;
    {
        // Scoped so this fixture is destroyed before the runs create theirs.
        ProgramFixture piet(server.url());
        piet.logIn("piet", kPassword, server.url());
        save(piet, "Oos-Kaap Oewerhengel 2025", "masters");
        shared = save(piet, "SAVOF Nasionale Kampioenskap", "seniors");
        waitFor(piet.services().sync.syncPass());
    }

    // Bumped on each run, so each failed login uses a new username: gas1 up to gas4.
    int series = 0;
    for (ThemeName theme : {ThemeName::light, ThemeName::dark}) {
        for (const char* lang : {"af", "en"}) {
            SCOPED_TRACE(lang);
            Shots shots(theme, lang);
            // Each run stops the server partway through, so it is started again here.
            server.start();
            ProgramFixture app(server.url());
            app.services().theme.set(theme);
            app.services().language.setLang(lang);
            AppFrame& window = app.window();

            auto* login = app.page<LoginPage>();
            shots.take(&window, "login");
            QTest::keyClicks(login->findChild<QLineEdit*>("username"), "gas" + QString::number(++series));
            QTest::keyClicks(login->findChild<QLineEdit*>("password"), "verkeerd");
            click(login->findChild<QPushButton*>("fold"));
            // The site field is cleared and given this run's server address, so the failed attempt
            // goes to this run's server.
            auto* site = login->findChild<QLineEdit*>("siteUrl");
            site->clear();
            QTest::keyClicks(site, QString::fromStdString(server.url()));
            click(login->findChild<QPushButton*>("logIn"));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return login->findChild<QLabel*>("loginError")->isVisible(); }, 20000));
            shots.take(&window, "login-error");

            // A fresh fixture holds no local records, so the list starts with zero rows.
            app.logIn("anna", kPassword, server.url());
            waitForRows(app, 0);
            shots.take(&window, "list-empty");
            click(app.find<QPushButton>("newCompetition"));
            QTest::keyClicks(app.find<QLineEdit>("name"), "Vrystaat Klubkampioenskap");
            auto* section = app.find<QComboBox>("section");
            // setCurrentIndex alone does not emit activated, which Qt only sends on user
            // interaction, so the signal is emitted by hand for the form to react to the choice.
            section->setCurrentIndex(1);
            Q_EMIT section->activated(1);
            QTest::keyClicks(app.find<QLineEdit>("level"), "Klub");
            shots.take(&window, "create-form");

            // Brings in the shared competition and runs a pass, then stops the server, so the next
            // save exists only locally and the list reaches three rows.
            waitFor(app.services().sync.downloadRecord(shared));
            waitFor(app.services().sync.syncPass());
            server.stop();
            save(app, "Gauteng Interklub");
            waitForRows(app, 3);
            shots.take(&window, "list-full");
            shots.take(window.accountBar(), "bar-synced");

            auto* sync = app.find<QPushButton>("syncButton", window.accountBar());
            // With the server stopped, the bar is shot at once while the pass runs, and again once
            // the button is enabled, which marks the end of the failed pass.
            click(sync);
            shots.take(window.accountBar(), "bar-syncing");
            EXPECT_TRUE(QTest::qWaitFor([&] { return sync->isEnabled(); }, 20000));
            shots.take(window.accountBar(), "bar-offline");

            // The server runs again so that the connection test gets an answer; the shot waits
            // until the test note has text.
            window.navigate({Page::Kind::settings, {}});
            app.page<SettingsPage>();
            server.start();
            click(app.find<QPushButton>("testConnection"));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !app.find<QLabel>("testNote")->text().isEmpty(); }, 20000));
            shots.take(&window, "settings");
            window.navigate({Page::Kind::competition, shared});
            app.page<CompetitionPage>();
            shots.take(&window, "competition");

            // After a restart with a stored session, the waiting competition is counted before
            // the first pass finds the website gone.
            server.stop();
            // Saved while the server is down, so after the restart this record is still waiting to
            // be sent.
            save(app, "Wes-Kaap Liga");
            // That moment comes before the frame shows its account bar, so an account bar of
            // its own, on the app bar's background, shows it.
            bool pendingShot = false;
            // The hook receives the new services and subscribes before the restarted program
            // starts its first pass, so it sees the early idle status with pending > 0.
            app.restart([&](AppServices& services) {
                services.sync.onStatusChange(&services.sync, [&](const SyncStatus& status) {
                    if (pendingShot || status.state != SyncStatus::State::idle || status.pending == 0) return;
                    pendingShot = true;
                    // A widget on the stack that lives only until the callback returns; that is
                    // why the shot is taken inside the callback. The object name and
                    // WA_StyledBackground let the style sheet paint the app bar's background on
                    // this plain QWidget.
                    QWidget appBar;
                    appBar.setObjectName("appBar");
                    appBar.setAttribute(Qt::WA_StyledBackground);
                    auto* row = new QHBoxLayout(&appBar);
                    row->setContentsMargins(16, 8, 16, 8);
                    row->addWidget(new AccountBar(services, &appBar));
                    // Style and size are settled before the grab, because the widget is never
                    // shown or laid out by the frame.
                    appBar.ensurePolished();
                    appBar.adjustSize();
                    shots.takeNow(&appBar, "bar-pending");
                });
            });
            // With the server still stopped, the first pass after the restart ends offline.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return app.services().sync.status().state == SyncStatus::State::offline; }, 20000));

            // A website address that answers with an error: the pass fails.
            server.start();
            // Rewrites the stored session so its site points at a path on the running server; the
            // restarted pass then reaches the server but gets an error back. The dereference
            // expects the login earlier in this run to have stored a session.
            Settings& settings = app.services().profile.settings();
            Json stored = *parseJson(settings.value(kSessionKey).toString().toStdString());
            stored["site"] = server.url() + "/nowhere";
            settings.setValue(kSessionKey, QString::fromStdString(toJsonText(stored)));
            app.restart();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return app.services().sync.status().state == SyncStatus::State::error; }, 20000));
            app.page<CompetitionListPage>();
            shots.take(app.window().accountBar(), "bar-error");
            shots.take(&app.window(), "list-sync-error");
        }
    }
}

}  // namespace
}  // namespace vb::test
