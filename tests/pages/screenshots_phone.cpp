// The published results page as a phone and a desktop browser show it, light and dark:
// the 21-team championship published to a real website and photographed by headless
// Chromium (skipped where no Chromium is installed).

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "program_fixture.h"
#include "publish/results_document.h"
#include "scoring/scoring_engine.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/publish_client.h"

namespace vb::test {
namespace {

TEST(Screenshots, PhonePageInChromium) {
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) GTEST_SKIP() << "no chromium";
    TestServer server;
    server.addUser("anna", "scorer", "hoek-en-lyn");
    ProgramFixture app(server.url());
    app.logIn("anna", "hoek-en-lyn", server.url());
    const CompetitionRecord record = makeChampionship();
    waitFor(app.services().publish.publish(
        buildResultsDocument(record, computeResults(record.rules, record.competition))));
    const QString address = QString::fromStdString(server.url() + "/c/" + publishSlug(record));

    QDir().mkpath(Shots::folder());
    for (const bool dark : {false, true}) {
        for (const int width : {360, 1280}) {
            const QString file =
                QDir(Shots::folder())
                    .filePath(QString("%1-phone-page-%2.png").arg(dark ? "dark" : "light").arg(width));
            QStringList arguments{"--headless",
                                  "--no-sandbox",
                                  "--disable-gpu",
                                  "--hide-scrollbars",
                                  QString("--window-size=%1,1400").arg(width),
                                  "--screenshot=" + file};
            if (dark)
                arguments << "--force-dark-mode"
                          << "--blink-settings=preferredColorScheme=0";
            arguments << address;
            QProcess browser;
            browser.start(chromium, arguments);
            ASSERT_TRUE(browser.waitForFinished(60000));
            EXPECT_TRUE(QFile::exists(file)) << browser.readAllStandardError().toStdString();
        }
    }
}

}  // namespace
}  // namespace vb::test
