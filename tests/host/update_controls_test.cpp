// The update banner and the settings page's updates card in the running program, against a
// real update service (vangbord-server with minisign-signed installers).

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>

#include "frame/update_banner.h"
#include "host/update_site.h"
#include "pages/program_fixture.h"
#include "pages/settings_page.h"
#include "sync/test_website.h"

namespace vb::test {
namespace {

// The link text that current holds for the build's own version, relative to the root just as
// UpdateSite creates it; comparing against it shows that a refused install left the running
// version in place.
const std::string kCurrent = std::string("versions/") + VB_VERSION;

// InstallButton::State nests optionals: an empty state is the idle label, an engaged but empty
// fraction is the ellipsis, and a fraction becomes a percent rounded to the nearest whole, so
// 500000/2000000 = 0.25 gives 25%, 0.004 gives 0% and 0.996 gives 100%.
TEST(InstallButtonLabel, ShowsTheWholePercentOrAnEllipsis) {
    QTemporaryDir dir;
    Settings settings(dir.filePath("settings.ini"));
    Language language(settings);
    // Fixing the language to English lets the cases compare against English labels whatever else
    // the settings hold.
    language.setLang("en");
    struct Case {
        InstallButton::State progress;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, "Install and restart"},
                                           {std::optional<double>(std::nullopt), "Installing…"},
                                           {500000.0 / 2000000.0, "Installing 25%"},
                                           {0.004, "Installing 0%"},
                                           {0.996, "Installing 100%"}})
        EXPECT_EQ(InstallButton::label(language, c.progress), c.label);
}

struct UpdateControlsTest : ::testing::Test {
    // The program as the user starts it, with the site's update service.
    std::unique_ptr<ProgramFixture> start(UpdaterSettings settings) {
        // Each call makes a new program from the given updater settings; the caller owns it, and
        // the settings decide whether installing is offered.
        auto app = std::make_unique<ProgramFixture>("http://127.0.0.1:9", false, std::move(settings));
        return app;
    }
    QWidget* banner(ProgramFixture& app) { return app.window().findChild<QWidget*>("updateBanner"); }
    // The banner shows once the check at start has come back.
    bool bannerShown(ProgramFixture& app) {
        // Polls the event loop for up to 20 seconds; false means the start-up check never made the
        // banner visible.
        return QTest::qWaitFor([&] { return banner(app)->isVisible(); }, 20000);
    }
    // The settings page is reached only after logging in with the user the constructor registers
    // on the accounts server.
    SettingsPage* settingsPage(ProgramFixture& app) {
        app.logIn("kyk", "net-kyk-1", accounts.url());
        app.window().navigate({Page::Kind::settings, {}});
        return app.page<SettingsPage>();
    }
    // The note after pressing "Check for updates".
    QLabel* check(ProgramFixture& app) {
        auto* button = app.find<QPushButton>("updateCheck");
        click(button);
        // The button being enabled again is taken as the check having finished, so the note is
        // read only after its answer has arrived.
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 20000));
        return app.find<QLabel>("updateNote");
    }

    // The account must exist before any test logs in through settingsPage.
    UpdateControlsTest() { accounts.addUser("kyk", "viewer", "net-kyk-1"); }
    TestServer accounts;  // the website of the session; the update service may be down
    UpdateSite site;
};

// 2,000,000 bytes of random padding keep the archive large, so the download has room to report
// several percentages.
TEST_F(UpdateControlsTest, BannerInstallsWithProgressSwitchesCurrentAndRestarts) {
    site.publish("9.0.0", tarGz(programTree("9.0.0", 2000000)));
    auto app = start(site.settings());
    ASSERT_TRUE(bannerShown(*app));
    EXPECT_EQ(app->find<QLabel>("updateText", banner(*app))->text(), "Vangbord 9.0.0 is beskikbaar.");
    EXPECT_EQ(app->find<QLabel>("updateNotes", banner(*app))->text(), "· Vinniger trekking.");
    EXPECT_FALSE(app->find<QLabel>("updateFailed", banner(*app))->isVisible());

    auto* install = app->find<InstallButton>("updateInstall", banner(*app));
    QStringList labels;
    // clicked records the label right after the press and stateChanged every label the download
    // passes through; both feed one list.
    QObject::connect(install, &QPushButton::clicked, [&] { labels << install->text(); });
    QObject::connect(install, &InstallButton::stateChanged, [&] { labels << install->text(); });
    click(install);
    // While installing, the banner is expected to hide Later.
    EXPECT_FALSE(app->find<QPushButton>("updateLater", banner(*app))->isVisible());
    // The restart hook from UpdateSite::settings records the program instead of restarting, so a
    // non-empty restartedInto marks a finished install; on a 30-second timeout the collected
    // labels are printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !site.restartedInto.isEmpty(); }, 30000))
        << labels.join('|').toStdString();

    // The restart goes through the current link rather than the version folder, and current now
    // names the new version.
    EXPECT_EQ(site.restartedInto, site.root() + "/current/bin/vangbord");
    EXPECT_EQ(site.current(), "versions/9.0.0");
    // Percentages from the announced length, rising to the whole. On a fast loopback the whole
    // file may arrive in one step, so only the first and last labels are certain.
    labels.removeDuplicates();
    ASSERT_GE(labels.size(), 2) << labels.join('|').toStdString();
    EXPECT_EQ(labels.first(), "Installeer…");
    EXPECT_EQ(labels.last(), "Installeer 100%");
    // Starting at -1 lets a first percentage of 0 pass the strictly rising check; labels 0%, 37%,
    // 100% pass, and repeats were already dropped by removeDuplicates.
    int previous = -1;
    for (const QString& label : labels.mid(1)) {
        const auto match = QRegularExpression("^Installeer (\\d+)%$").match(label);
        ASSERT_TRUE(match.hasMatch()) << label.toStdString();
        EXPECT_GT(match.captured(1).toInt(), previous) << labels.join('|').toStdString();
        previous = match.captured(1).toInt();
    }
}

// Each pass publishes a differently spoiled signature over the same file and starts a new program,
// so every refusal is seen from a fresh start-up check.
TEST_F(UpdateControlsTest, RefusedInstallersLeaveTheRunningVersionAndShowTheFailure) {
    for (const auto signing : {UpdateSite::Signing::otherKey, UpdateSite::Signing::truncated,
                               UpdateSite::Signing::alteredComment}) {
        site.publish("9.0.0", tarGz(programTree("9.0.0")), signing);
        auto app = start(site.settings());
        ASSERT_TRUE(bannerShown(*app));
        auto* install = app->find<InstallButton>("updateInstall", banner(*app));
        auto* failed = app->find<QLabel>("updateFailed", banner(*app));
        click(install);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed->isVisible(); }, 20000));
        EXPECT_EQ(failed->text(), "Opdatering het misluk; probeer weer.");
        // After a failure the button is back to its idle, enabled state with its first label and
        // Later shows again, so the user can retry or dismiss.
        EXPECT_TRUE(install->isEnabled());
        EXPECT_EQ(install->text(), "Installeer en herbegin");
        EXPECT_TRUE(app->find<QPushButton>("updateLater", banner(*app))->isVisible());
        // The installation is untouched: current still names the build's version, that version
        // stays the only folder, and no restart was asked for.
        EXPECT_EQ(site.current(), kCurrent);
        EXPECT_EQ(site.versions(), std::vector<std::string>{VB_VERSION});
        EXPECT_TRUE(site.restartedInto.isEmpty());
    }
}

TEST_F(UpdateControlsTest, UnknownLengthShowsAnEllipsisUntilTheEnd) {
    // A website that sends the installer without announcing its length.
    TestWebsite website(site.url());
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        // Only archive requests are handled here; for any other path the handler declines.
        if (!request.path.ends_with(".tar.gz")) return false;
        httplib::Response whole;
        // passOn fetches the real installer from the update site in full, so its bytes can be
        // replayed.
        website.passOn(request, whole);
        // The bytes sit in a shared_ptr copied into the provider, because the provider runs after
        // this handler has returned and must still reach them.
        auto body = std::make_shared<std::string>(whole.body);
        // A chunked response carries no Content-Length, so the updater never learns the
        // installer's size.
        response.set_chunked_content_provider(
            "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                // At most 65536 bytes per call; with 500,000 bytes of random padding the archive
                // goes out in about eight pieces, the last one shorter.
                const size_t n = std::min<size_t>(65536, body->size() - offset);
                sink.write(body->data() + offset, n);
                // done() ends the chunked stream once the offset reaches the end of the body.
                if (offset + n == body->size()) sink.done();
                return true;
            });
        return true;
    });
    // Must come before publish, which writes the installer's address into latest.json at the
    // moment it runs.
    site.announceInstallersAt(website.url());
    site.publish("9.0.0", tarGz(programTree("9.0.0", 500000)));
    auto app = start(site.settings());
    ASSERT_TRUE(bannerShown(*app));
    auto* install = app->find<InstallButton>("updateInstall", banner(*app));
    QStringList labels;
    QObject::connect(install, &InstallButton::stateChanged, [&] { labels << install->text(); });
    click(install);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !site.restartedInto.isEmpty(); }, 30000));
    labels.removeDuplicates();
    // With no length known, every progress report is the ellipsis form and no percentage ever
    // appears.
    EXPECT_EQ(labels, QStringList{"Installeer…"});
}

// The site first announces the build's own version, so the start-up check finds nothing newer and
// the banner stays hidden.
TEST_F(UpdateControlsTest, CardSaysNoneOfflineOrAvailableAndLaterHidesTheBanner) {
    site.publish(VB_VERSION, tarGz(programTree(VB_VERSION)));
    auto app = start(site.settings());
    SettingsPage* page = settingsPage(*app);
    ASSERT_TRUE(page);
    EXPECT_FALSE(banner(*app)->isVisible());
    // The note is empty until the check button is pressed, and the package-manager label stays
    // hidden because these settings carry an install root.
    EXPECT_EQ(app->find<QLabel>("updateNote")->text(), "");
    EXPECT_FALSE(app->find<QLabel>("updateSystemPackage")->isVisible());
    QLabel* note = check(*app);
    EXPECT_EQ(note->text(), "Jy het die nuutste weergawe.");
    EXPECT_FALSE(app->find<InstallButton>("updateInstall")->isVisible());

    // Republishing rewrites latest.json under the running program, so the next manual check sees
    // the new version without a restart.
    site.publish("9.0.0", tarGz(programTree("9.0.0")));
    note = check(*app);
    EXPECT_EQ(note->text(), "Vangbord 9.0.0 is beskikbaar.");
    EXPECT_TRUE(app->find<InstallButton>("updateInstall")->isVisible());
    // The error property flags the note as a failure; an available update is not one.
    EXPECT_FALSE(note->property("error").toBool());

    // With the server stopped the check fails with a message naming the unreachable host, and the
    // note is flagged as an error.
    site.stopServer();
    note = check(*app);
    EXPECT_EQ(note->text(), "Kon nie 127.0.0.1 bereik nie.");
    EXPECT_TRUE(note->property("error").toBool());
    EXPECT_FALSE(banner(*app)->isVisible());  // the check at start found nothing

    // The next start finds the update again; Later hides it for that run.
    site.server().start();
    // Restarting server and program repeats the start-up check, which finds the newer version
    // because latest.json still announces it.
    app->restart();
    ASSERT_TRUE(bannerShown(*app));
    click(app->find<QPushButton>("updateLater", banner(*app)));
    EXPECT_FALSE(banner(*app)->isVisible());
}

TEST_F(UpdateControlsTest, ASystemPackageOnlyTellsAndOffersNoInstall) {
    site.publish("9.0.0", tarGz(programTree("9.0.0")));
    UpdaterSettings packaged = site.settings();
    // An empty install root describes a program the updater does not own.
    packaged.installRoot.clear();
    auto app = start(packaged);
    ASSERT_TRUE(bannerShown(*app));
    EXPECT_FALSE(app->find<InstallButton>("updateInstall", banner(*app))->isVisible());
    EXPECT_TRUE(app->find<QPushButton>("updateLater", banner(*app))->isVisible());

    settingsPage(*app);
    EXPECT_EQ(app->find<QLabel>("updateSystemPackage")->text(),
              "Hierdie installasie kry sy opdaterings deur die stelsel se pakketbestuurder.");
    EXPECT_TRUE(app->find<QLabel>("updateSystemPackage")->isVisible());
    EXPECT_EQ(check(*app)->text(), "Vangbord 9.0.0 is beskikbaar.");
    // The card still reports the newer version but, as in the banner, offers no install.
    EXPECT_FALSE(app->find<InstallButton>("updateInstall")->isVisible());
}

// Stopping the server before the program starts makes the start-up check fail, and a failed check
// shows no banner, only the card's error note.
TEST_F(UpdateControlsTest, WebsiteDownMeansNoBanner) {
    site.stopServer();
    auto app = start(site.settings());
    // The check at start has failed by the time the card's own check has.
    settingsPage(*app);
    EXPECT_EQ(check(*app)->text(), "Kon nie 127.0.0.1 bereik nie.");
    EXPECT_FALSE(banner(*app)->isVisible());
}

}  // namespace
}  // namespace vb::test
