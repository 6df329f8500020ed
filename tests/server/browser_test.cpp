// The published pages in a real browser: the 21-team championship on a real website, opened in
// headless Chromium (skipped where none is installed) and measured as a screen shows it.

#include <gtest/gtest.h>

#include "publish/results_document.h"
#include "scoring/scoring_engine.h"
#include "site_client.h"
#include "support/championship.h"
#include "support/chromium.h"

namespace vb::site {
namespace {

using test::Chromium;

class BrowserTest : public SiteTest {
  protected:
    void SetUp() override {
        if (Chromium::executable().empty()) GTEST_SKIP() << "no chromium";
    }
    // Publishes the championship (with `name` when given) and gives the page's address.
    static std::string publishChampionship(const std::string& name = {}) {
        CompetitionRecord record = test::makeChampionship();
        if (!name.empty()) record.name = name;
        Json doc = buildResultsDocument(record, computeResults(record.rules, record.competition));
        doc["slug"] = "kampioenskap";
        SiteClient site(server());
        const SiteReply reply = site.post("/api/publish.php", doc, session(token("sam")));
        EXPECT_EQ(reply.status, 200) << reply.text;
        return server().url() + "/c/kampioenskap";
    }
};

// For every page of the cycle: the body text's size, and whether everything is inside the
// window (the page hides overflow, so this is what keeps rows from being cut off).
constexpr const char* kMeasureBoard = R"js((() => {
  const board = document.getElementById('board');
  const pages = [...board.querySelectorAll('.page')];
  return pages.map((page, i) => {
    pages.forEach((p, k) => p.classList.toggle('on', k === i));
    const cells = [...page.querySelectorAll('td')];
    return {
      font: parseFloat(getComputedStyle(document.body).fontSize),
      cellFont: cells.length ? parseFloat(getComputedStyle(cells[0]).fontSize) : 0,
      bottom: Math.max(...[...page.querySelectorAll('h2, tr, p')].map(e => e.getBoundingClientRect().bottom)),
      right: Math.max(...[...page.querySelectorAll('table, h2')].map(e => e.getBoundingClientRect().right)),
      cut: cells.filter(c => c.scrollWidth > c.clientWidth + 1 && !/\p{L}/u.test(c.textContent)).length,
      height: innerHeight, width: innerWidth,
      scrolls: document.documentElement.scrollHeight > innerHeight ||
               document.documentElement.scrollWidth > innerWidth
    };
  });
})())js";

TEST_F(BrowserTest, TheBoardsTypeIsLargeAndEveryPageFitsTheScreen) {
    const std::string address = publishChampionship() + "/board";
    // A TV, a laptop on a projector, an old 4:3 projector and a TV on its side.
    for (const auto& [width, height, smallest] :
         {std::tuple{1920, 1080, 36.0}, {1280, 800, 24.0}, {1024, 768, 19.2}, {1080, 1920, 20.25}}) {
        SCOPED_TRACE(width);
        Chromium browser(width, height);
        browser.open(address);
        const Json pages = browser.evaluate(kMeasureBoard);
        ASSERT_GE(pages.size(), 6u);  // teams ×2, individual ×2, zone winners, heavy fish
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const Json& p = pages[i];
            SCOPED_TRACE(p.dump());
            EXPECT_GE(p["font"].get<double>(), smallest - 0.01);
            EXPECT_GE(p["cellFont"].get<double>(), smallest - 0.01);
            EXPECT_LE(p["bottom"].get<double>(), p["height"].get<double>());
            EXPECT_LE(p["right"].get<double>(), p["width"].get<double>());
            EXPECT_EQ(p["cut"], 0);  // no number is cut short
            EXPECT_EQ(p["scrolls"], false);
        }
    }
}

TEST_F(BrowserTest, TheBoardCyclesAndTakesUpANewPublicationWithoutReloading) {
    const std::string address = publishChampionship() + "/board?seconds=3";
    Chromium browser(1920, 1080);
    browser.open(address);
    EXPECT_EQ(browser.evaluate("document.querySelectorAll('#board .page.on').length"), 1);
    EXPECT_EQ(browser.evaluate(
                  "[...document.querySelectorAll('.page')].indexOf(document.querySelector('.page.on'))"),
              0);
    // A mark the page would lose on a reload.
    browser.evaluate("window.stillHere = true");
    ASSERT_TRUE(browser.waitUntil("document.querySelectorAll('.page')[1].classList.contains('on')", 8));
    publishChampionship("Nasionale Kampioenskap 2026");
    EXPECT_TRUE(
        browser.waitUntil("document.querySelector('h1').textContent === 'Nasionale Kampioenskap 2026'", 10));
    EXPECT_EQ(browser.evaluate("window.stillHere === true"), true);
    EXPECT_EQ(browser.evaluate("document.querySelectorAll('#board .page.on').length"), 1);
}

TEST_F(BrowserTest, TheBoardFollowsTheScreensColourSchemeUnlessTheAddressChoosesOne) {
    const std::string address = publishChampionship() + "/board";
    const char* background = "getComputedStyle(document.body).backgroundColor";
    Chromium browser(1280, 720);
    struct Case {
        bool dark;
        const char* query;
        const char* colour;
    } cases[] = {
        {false, "", "rgb(244, 246, 245)"},
        {true, "", "rgb(20, 25, 23)"},
        {true, "?theme=light", "rgb(244, 246, 245)"},
        {false, "?theme=dark", "rgb(20, 25, 23)"},
    };
    for (const Case& c : cases) {
        browser.setDark(c.dark);
        browser.open(address + c.query);
        EXPECT_EQ(browser.evaluate(background), c.colour) << c.dark << c.query;
    }
}

// Every row of every table: its first two cells (stuck to the left) on the row's line, the
// second starting where the first ends, while the table is scrolled to its right end.
constexpr const char* kMeasureRows = R"js((() => {
  const out = [];
  for (const scroll of document.querySelectorAll('.scroll')) {
    scroll.scrollLeft = scroll.scrollWidth;
    for (const row of scroll.querySelectorAll('tr')) {
      const cells = [...row.cells].map(c => c.getBoundingClientRect());
      const last = cells[cells.length - 1], box = scroll.getBoundingClientRect();
      if (cells.length < 3 || !row.querySelector('.pos')) continue;
      out.push(Math.abs(cells[0].top - last.top) < 0.5 && Math.abs(cells[1].bottom - last.bottom) < 0.5 &&
               Math.abs(cells[0].left - box.left - 1) < 1.5 && Math.abs(cells[1].left - cells[0].right) < 0.5);
    }
  }
  return {rows: out.length, inLine: out.filter(x => x).length,
          scrolled: document.querySelector('.scroll').scrollLeft};
})())js";

TEST_F(BrowserTest, ThePhonePagesFirstColumnsStayInLineAndFindYourPegFilters) {
    const std::string address = publishChampionship();
    Chromium browser(360, 780);
    browser.open(address);
    const Json rows = browser.evaluate(kMeasureRows);
    EXPECT_GT(rows["scrolled"].get<double>(), 0);  // the columns do scroll at 360 px
    EXPECT_GE(rows["rows"].get<int>(), 22 + 1);    // the teams with their head, and more
    EXPECT_EQ(rows["inLine"], rows["rows"]);

    EXPECT_EQ(browser.evaluate("document.getElementById('find').hidden"), false);
    const Json counts = browser.evaluate(R"js((() => {
      const find = document.getElementById('find');
      const rows = [...document.querySelectorAll('table.find tbody tr')];
      const first = rows[0].cells[0].querySelector('b').textContent;
      const typed = q => { find.value = q; find.dispatchEvent(new Event('input'));
                           return rows.filter(r => !r.hidden).length; };
      const some = typed(first.slice(0, 3).toUpperCase());
      const expected = rows.filter(r => r.cells[0].firstChild.textContent.toLowerCase().includes(first.slice(0, 3).toLowerCase())).length;
      const none = typed('zzzqqq');
      const noneShown = !document.getElementById('find-none').hidden;
      const all = typed('');
      return {rows: rows.length, some, expected, none, noneShown, all};
    })())js");
    SCOPED_TRACE(counts.dump());
    EXPECT_EQ(counts["some"], counts["expected"]);
    EXPECT_GE(counts["some"].get<int>(), 1);
    EXPECT_EQ(counts["none"], 0);
    EXPECT_EQ(counts["noneShown"], true);
    EXPECT_EQ(counts["all"], counts["rows"]);
    EXPECT_GE(counts["rows"].get<int>(), 21 * 6);  // every angler of the draw
    EXPECT_EQ(browser.evaluate("[...document.querySelectorAll('.meta')].some("
                               "m => m.textContent.includes('(Suid-Afrika-standaardtyd)'))"),
              true);
}

}  // namespace
}  // namespace vb::site
