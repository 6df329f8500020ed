// The published pages as browsers show them, light and dark: the 21-team championship
// published to a real website and photographed by headless Chromium (skipped where none is
// installed). The phone page at 360 and 1280 px (the top and the bottom of the team and
// individual tables, find-your-peg with a name typed) and the board at 1920 × 1080, every page
// of its cycle.

#include <gtest/gtest.h>

#include <QDir>

#include "program_fixture.h"
#include "publish/results_document.h"
#include "scoring/scoring_engine.h"
#include "shots.h"
#include "support/championship.h"
#include "support/chromium.h"
#include "support/test_server.h"
#include "sync/publish_client.h"

namespace vb::test {
namespace {

// Publishes the championship and gives its page's address.
std::string publishChampionship(TestServer& server, ProgramFixture& app) {
    app.logIn("anna", "hoek-en-lyn", server.url());
    const CompetitionRecord record = makeChampionship();
    waitFor(app.services().publish.publish(
        buildResultsDocument(record, computeResults(record.rules, record.competition))));
    return server.url() + "/c/" + publishSlug(record);
}

std::string shot(const char* theme, const std::string& name) {
    return QDir(Shots::folder())
        .filePath(QString("%1-%2.png").arg(theme, QString::fromStdString(name)))
        .toStdString();
}

TEST(Screenshots, PhonePageInChromium) {
    if (Chromium::executable().empty()) GTEST_SKIP() << "no chromium";
    TestServer server;
    server.addUser("anna", "scorer", "hoek-en-lyn");
    ProgramFixture app(server.url());
    const std::string address = publishChampionship(server, app);
    QDir().mkpath(Shots::folder());
    // Where each picture is taken: the element scrolled to the top of the window, or to its end.
    const std::pair<const char*, const char*> places[] = {
        {"teams-top", "document.getElementById('spanne').scrollIntoView()"},
        {"teams-bottom",
         "document.querySelector('#spanne + .scroll tbody tr:last-child').scrollIntoView({block:'end'})"},
        {"individual-top", "document.getElementById('individueel').scrollIntoView()"},
        {"individual-bottom",
         "document.querySelector('#individueel + .scroll tbody tr:last-child').scrollIntoView({block:'end'})"},
        {"individual-scrolled",
         "(s => { s.scrollIntoView(); s.scrollLeft = s.scrollWidth; })"
         "(document.querySelector('#individueel + .scroll'))"},
        {"find-peg", "document.getElementById('pen').scrollIntoView()"},
        {"find-peg-typed",
         "(f => { f.value = '17-'; f.dispatchEvent(new Event('input')); "
         "document.getElementById('pen').scrollIntoView(); })(document.getElementById('find'))"},
    };
    for (const int width : {360, 1280}) {
        Chromium browser(width, 780);
        for (const bool dark : {false, true}) {
            browser.setDark(dark);
            browser.open(address + (width == 1280 ? "?lang=en" : ""));
            for (const auto& [name, scroll] : places) {
                browser.evaluate(std::string(scroll) + "; 0");
                browser.screenshot(
                    shot(dark ? "dark" : "light", "phone-page-" + std::to_string(width) + "-" + name));
            }
        }
    }
}

TEST(Screenshots, BoardInChromium) {
    if (Chromium::executable().empty()) GTEST_SKIP() << "no chromium";
    TestServer server;
    server.addUser("anna", "scorer", "hoek-en-lyn");
    ProgramFixture app(server.url());
    const std::string address = publishChampionship(server, app) + "/board";
    QDir().mkpath(Shots::folder());
    Chromium browser(1920, 1080);
    for (const bool dark : {false, true}) {
        browser.setDark(dark);
        for (const char* lang : {"af", "en"}) {
            browser.open(address + "?lang=" + lang);
            const int pages = browser.evaluate("document.querySelectorAll('.page').length").get<int>();
            ASSERT_GE(pages, 6);
            for (int i = 0; i < pages; ++i) {
                browser.evaluate(
                    "document.querySelectorAll('.page').forEach((p, k) => p.classList.toggle('on', k === " +
                    std::to_string(i) + ")); 0");
                browser.screenshot(shot(dark ? "dark" : "light",
                                        std::string(lang) + "-site-board-1920-" + std::to_string(i + 1)));
            }
        }
    }
}

}  // namespace
}  // namespace vb::test
