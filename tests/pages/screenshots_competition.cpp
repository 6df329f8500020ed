// The competition page's own states: downloading, download failed, published (and its QR code
// shown large), and a viewer's page, in both themes and languages.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>

#include "frame/language.h"
#include "pages/competition_page.h"
#include "session/competition_session.h"
#include "program_fixture.h"
#include "shots.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// The scorer account and the viewer account both log in with this password.
constexpr const char* kPassword = "hoek-en-lyn";

// The scorer stores the championship on the server once. For each look, a fresh fixture per
// account opens it, so the page has to download it first.
TEST(Screenshots, CompetitionPageStates) {
    TestServer server;
    server.addUser("anna", "scorer", kPassword);
    server.addUser("kyk", "viewer", kPassword);
    CompetitionRecord championship = makeChampionship();
    championship.competition.section = "disabled";
    const std::string id = championship.id;
    {
        ProgramFixture anna(server.url());
        anna.logIn("anna", kPassword, server.url());
        waitFor(anna.services().sync.saveRecord(championship));
        waitFor(anna.services().sync.syncPass());
    }
    eachLook([&](ThemeName theme, const char* lang, Shots& shots) {
        for (const char* user : {"anna", "kyk"}) {
            // The end of the scorer's run stops the server, so the server is started again before
            // each account's run.
            server.start();
            ProgramFixture app(server.url());
            logInWithLook(app, theme, lang, user, kPassword, server.url());
            AppFrame& window = app.window();
            const bool viewer = std::string(user) == "kyk";

            window.navigate({Page::Kind::competition, id});
            auto* page = app.page<CompetitionPage>();
            auto* note = app.find<QLabel>("statusNote");
            // Waits for either a status note, meaning a download is under way, or an open session.
            // The downloading shot is taken at once so it can catch the note before the download
            // finishes.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !note->text().isEmpty() || page->session().isOpen(); }, 20000));
            if (!viewer) shots.takeNow(&window, "competition-downloading");
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen(); }, 20000));
            shots.take(&window, viewer ? "competition-viewer" : "competition-opened");
            // A viewer's run stops after the opened page; publishing is only tried for the scorer.
            if (viewer) continue;

            click(app.find<QPushButton>("publish"));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return page->session().competition().publish.has_value(); }, 20000));
            shots.take(&window, "competition-published");
            click(app.find<QAbstractButton>("phonePageCode"));
            auto* large = window.findChild<QDialog*>("phonePageDialog");
            ASSERT_TRUE(large);
            shots.take(large, "competition-phone-code");
            large->close();
            click(app.find<QPushButton>("unpublish"));
            // The question is answered by a click; leave it published for the next run.
            if (auto* box = qobject_cast<QWidget*>(QApplication::activeModalWidget())) box->close();

            // With the record deleted and the server stopped, opening it again can only end with
            // the note reading the current language's downloadFailed text. The page and note are
            // looked up again so that the wait watches the page shown after this navigation.
            waitFor(app.services().sync.deleteRecord(id));
            server.stop();
            window.navigate({Page::Kind::competition, id});
            page = app.page<CompetitionPage>();
            note = app.find<QLabel>("statusNote");
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return note->text() == app.services().language.text("downloadFailed"); }, 20000));
            shots.take(&window, "competition-download-failed");
        }
    });
}

}  // namespace
}  // namespace vb::test
