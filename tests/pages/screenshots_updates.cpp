// vb_screenshots: the update banner (available, installing, failed) and the settings page's
// updates card (latest, available, offline, failed, system package), against a real update
// service with signed installers.

#include <gtest/gtest.h>

#include <QLabel>

#include "frame/update_banner.h"
#include "host/update_site.h"
#include "pages/settings_page.h"
#include "program_fixture.h"
#include "shots.h"

namespace vb::test {
namespace {

// Takes screenshots of the update banner and of the settings page's updates card in each look,
// against a local update site whose published installer and signing decide what each program sees.
// A first program finds version 0.2.0 and installs it, with one shot taken partway through the
// download. A second finds an installer signed with another key, so its install fails, first in
// the banner and then from the settings card. The same program then checks against a site offering
// its own version, and then with the server stopped. A last program, whose settings have no
// install root, shows the system-package state.
constexpr const char* kPassword = "hoek-en-lyn";

TEST(Screenshots, UpdateBannerAndCard) {
    TestServer accounts;
    accounts.addUser("anna", "scorer", kPassword);
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        UpdateSite site;
        // Each program gets its look here because its banner is shot before any log-in.
        const auto start = [&](UpdaterSettings settings) {
            auto app = std::make_unique<ProgramFixture>(accounts.url(), false, std::move(settings));
            app->services().theme.set(theme);
            app->services().language.setLang(lang);
            return app;
        };
        const auto banner = [](ProgramFixture& app) {
            auto* found = app.window().findChild<QWidget*>("updateBanner");
            EXPECT_TRUE(QTest::qWaitFor([&] { return found->isVisible(); }, 20000));
            return found;
        };

        site.publish("0.2.0", tarGz(programTree("0.2.0", 8000000)));
        {
            auto app = start(site.settings());
            QWidget* strip = banner(*app);
            shots.take(&app->window(), "update-banner");
            auto* install = strip->findChild<InstallButton*>("updateInstall");
            bool taken = false;
            QObject::connect(install, &InstallButton::stateChanged, [&] {
                // Only one progress text is shot: the first that ends in % with a number of 25 or
                // more. The last space-separated word, less its % sign, is read as that number, so
                // a text ending 31% gives 31 and is shot, while one ending 12% is passed over.
                if (taken || !install->text().endsWith('%')) return;
                if (install->text().section(' ', -1).chopped(1).toInt() < 25) return;
                taken = true;
                // Laid out without turning the event loop: this runs inside the download's
                // signal, and a turn could finish and delete the reply under it.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                shots.takeNow(&app->window(), "update-banner-installing");
            });
            click(install);
            // The install counts as finished once the site records a restart into the new version.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !site.restartedInto.isEmpty(); }, 30000));
        }

        // The same version, now signed with another key, is refused, and the refusal shows as the
        // failed label in the banner.
        site.publish("0.2.0", tarGz(programTree("0.2.0")), UpdateSite::Signing::otherKey);
        auto app = start(site.settings());
        QWidget* strip = banner(*app);
        click(strip->findChild<InstallButton*>("updateInstall"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return strip->findChild<QLabel*>("updateFailed")->isVisible(); }, 20000));
        shots.take(&app->window(), "update-banner-failed");

        app->logIn("anna", kPassword, accounts.url());
        app->window().navigate({Page::Kind::settings, {}});
        auto* page = app->page<SettingsPage>();
        auto* check = app->find<QPushButton>("updateCheck");
        // checkNow waits until the check button is enabled again, which marks the check as
        // finished, and then scrolls it into view so that the card is in the shot.
        const auto checkNow = [&](const char* name) {
            click(check);
            EXPECT_TRUE(QTest::qWaitFor([&] { return check->isEnabled(); }, 20000));
            page->ensureWidgetVisible(check);
            shots.take(&app->window(), name);
        };
        // The banner's Later button is clicked before the card's own check and install are used.
        click(app->find<QPushButton>("updateLater", strip));
        checkNow("updates-available");
        click(app->find<InstallButton>("updateInstall"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->find<QLabel>("updateFailed")->isVisible(); }, 20000));
        shots.take(&app->window(), "updates-failed");
        // Publishing the version that is running leaves the check nothing newer to find.
        site.publish(VB_VERSION, tarGz(programTree(VB_VERSION)));
        checkNow("updates-none");
        site.stopServer();
        checkNow("updates-offline");
        // The server is started again so that the last program can reach the site.
        site.server().start();

        site.publish("0.2.0", tarGz(programTree("0.2.0")));
        UpdaterSettings packaged = site.settings();
        // An empty install root gives the system-package state that the last shot shows.
        packaged.installRoot.clear();
        auto system = start(packaged);
        banner(*system);
        system->logIn("anna", kPassword, accounts.url());
        system->window().navigate({Page::Kind::settings, {}});
        system->page<SettingsPage>();
        auto* systemCheck = system->find<QPushButton>("updateCheck");
        click(systemCheck);
        EXPECT_TRUE(QTest::qWaitFor([&] { return systemCheck->isEnabled(); }, 20000));
        shots.take(&system->window(), "updates-system-package");
    });
}

}  // namespace
}  // namespace vb::test
