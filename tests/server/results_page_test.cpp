// The published results page, rendered in-process.

#include "results_page.h"

#include <gtest/gtest.h>

#include "publish/board.h"

namespace vb::site {
namespace {

// A results document that the tests copy and change. Team Wes has points for day 3 although only
// days 1 and 2 are in daysWithResults. Oos has a shared position of 2.5 and no days. Jan has a
// null peg on day 2. The draw covers days 1 and 3 and includes an empty peg and a filler in
// sub-zone 2. Editing it moves expectations in most tests below.
const Json kDocument = Json::parse(R"json({"format":"vangbord-results","version":1,"slug":"wes-2025-0a1b2c3d",
  "name":"Wes 2025","rulesName":"SAVOF","bonusLabel":"Bonus","weightDecimals":2,"updatedAt":"2025-03-01T08:15:00.000Z",
  "days":[1,2,3],"daysWithResults":[1,2],
  "teams":[{"position":1,"name":"Wes","days":[{"points":31,"position":2},{"points":12.5,"position":1},{"points":0,"position":1}],
            "fish":12,"weightKg":12.346,"points":43.5},
           {"position":2.5,"name":"Oos","days":[],"fish":0,"weightKg":0,"points":0}],
  "anglers":[{"position":1,"name":"Jan","team":"Wes","days":[{"peg":"A7","points":12.5},{"peg":null,"points":null},{"peg":"B3","points":0}],
              "fish":3,"weightKg":2.5,"points":12.5}],
  "draw":[{"day":1,"zones":[{"zone":"A","pegs":[{"peg":"A7","subZone":1,"team":"Wes","angler":"Jan"},
                                                {"peg":"A8","subZone":1,"team":"","angler":""},
                                                {"peg":"x (A7)","subZone":2,"team":"","angler":"","filler":true}]}]},
          {"day":3,"zones":[{"zone":"B","pegs":[{"peg":"B3","subZone":1,"team":"Wes","angler":"Jan"}]}]}]})json");

// Plain substring search, so each expectation pins only its own fragment and not the layout around
// it.
bool contains(const std::string& html, const std::string& part) {
    return html.find(part) != std::string::npos;
}

// Renders the shared document in English and checks cell formats, the draw's styling and which
// draw days start open, then checks one Afrikaans heading.
TEST(ResultsPage, ShowsTeamsAnglersAndDraw) {
    const std::string html = renderResultsPage(kDocument, "2025-03-01T08:15:00.000Z", PageLanguage::en);
    // Days with results show points and the day position; a day without results shows a dash.
    EXPECT_TRUE(contains(
        html, ">31 <span class=\"dim\">(2)</span></td><td class=\"n\">12.5 <span class=\"dim\">(1)"));
    // Day 3 is not in daysWithResults, so Wes's day-3 points of 0 are shown as a dash and not as
    // 0.
    EXPECT_TRUE(contains(html, "(1)</span></td><td class=\"n\">–</td>"));
    // 12.346 kg with weightDecimals 2 rounds to 12.35.
    EXPECT_TRUE(contains(html, ">12.35</td>"));  // weights with the rules' decimals
    // Jan's 2.5 kg is padded to the same two decimals.
    EXPECT_TRUE(contains(html, ">2.50</td>"));
    // The position 2.5 is printed as given, while the weight 2.5 above becomes 2.50.
    EXPECT_TRUE(contains(html, ">2.5</td>"));                          // a shared position
    EXPECT_TRUE(contains(html, "<span class=\"sub\">Peg B3</span>"));  // the peg of a day still to fish
    // The draw: a filler in its own style after a sub-zone change, an empty peg, and the
    // day still to fish open.
    EXPECT_TRUE(contains(html, "<tr class=\"next filler\"><td class=\"b\">x (A7)</td>"));
    // Peg A8 has no team or angler.
    EXPECT_TRUE(contains(html, "<td class=\"dim\">empty</td>"));
    // Day 1 has results, so its draw starts collapsed.
    EXPECT_TRUE(contains(html, "<details><summary>Day 1</summary>"));
    // Day 3 has no results yet, so its draw is rendered open.
    EXPECT_TRUE(contains(html, "<details open><summary>Day 3</summary>"));
    EXPECT_TRUE(contains(html, "Published 2025-03-01"));
    // Equal first and last positions mean no second "<script" exists. They are also equal when
    // there is none.
    EXPECT_EQ(html.find("<script"), html.rfind("<script"));  // the search field's, no other
    // An empty publish time still renders a page.
    EXPECT_TRUE(contains(renderResultsPage(kDocument, "", PageLanguage::af), "Individuele uitslae"));
}

// The texts of the cells of the row that starts at `at` and ends at `end`, tags left out.
std::vector<std::string> rowCells(const std::string& html, std::size_t at, std::size_t end) {
    // The cell texts are collected in the order their tags appear.
    std::vector<std::string> cells;
    // Starting at at + 1 skips the row's own "<tr", which also begins with "<t". Each later hit is
    // a td or th opening.
    for (std::size_t c = html.find("<t", at + 1); c < end; c = html.find("<t", c + 1)) {
        // The third character tells a th from a td, so the matching closing tag is searched for.
        const std::size_t close = html.find(html[c + 2] == 'h' ? "</th>" : "</td>", c);
        std::string text;
        bool inTag = false;
        // Characters from '<' to '>' are dropped, so "31 <span class=\"dim\">(2)</span>" becomes
        // "31 (2)".
        for (char ch : html.substr(c, close - c)) {
            if (ch == '<' || ch == '>')
                inTag = ch == '<';
            else if (!inTag)
                text += ch;
        }
        cells.push_back(text);
        // The next search starts after this cell's closing tag.
        c = close;
    }
    return cells;
}

// The texts of the cells of the first `rows` rows of the n-th results table (not the draw's),
// tags left out.
std::vector<std::vector<std::string>> tableCells(const std::string& html, int n, int rows) {
    std::size_t at = 0;
    // Runs n + 1 times, each time stepping just past the next literal "<table>". A table opened
    // with attributes, such as class="find", never matches and is not counted.
    for (int i = 0; i <= n; ++i) at = html.find("<table>", at) + 1;
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < rows; ++r) {
        // Row r is the next "<tr" after the previous row's end. Row 0 is the header.
        at = html.find("<tr", at);
        const std::size_t end = html.find("</tr>", at);
        out.push_back(rowCells(html, at, end));
        at = end;
    }
    return out;
}

TEST(ResultsPage, SaysWhichDaysAreProvisionalAndDimsTheRowsThatMayChange) {
    Json doc = kDocument;
    // Each entry gives a day, the cards done and the cards in all. The page repeats these numbers
    // in its note.
    doc["provisional"] =
        Json::array({{{"day", 1}, {"done", 4}, {"cards", 12}}, {{"day", 2}, {"done", 0}, {"cards", 12}}});
    // A pending angler's row is expected to come out dimmed.
    doc["anglers"][0]["pending"] = true;
    const std::string en = renderResultsPage(doc, "", PageLanguage::en);
    EXPECT_TRUE(contains(en, "<p class=\"provisional\">Provisional — day 1: 4 of 12 cards done</p>"));
    EXPECT_TRUE(contains(en, "<p class=\"provisional\">Provisional — day 2: 0 of 12 cards done</p>"));
    // The notes must come before the element with id "spanne".
    EXPECT_LT(en.find("Provisional"), en.find("id=\"spanne\"")) << "above the results";
    EXPECT_TRUE(contains(en, "<tr class=\"dim\"><td class=\"n pos b\">1</td><td class=\"who\">Jan"));
    EXPECT_TRUE(
        contains(renderResultsPage(doc, "", PageLanguage::af), "Voorlopig — dag 1: 4 van 12 kaarte klaar"));
    // A document of final results, or of an older program, has neither.
    const std::string final = renderResultsPage(kDocument, "", PageLanguage::en);
    EXPECT_FALSE(contains(final, "class=\"provisional\""));
    EXPECT_FALSE(contains(final, "<tr class=\"dim\">"));
}

// Compares the header and the first data row of the team and angler tables, with tags stripped
// from each cell.
TEST(ResultsPage, PositionNameAndTotalComeBeforeTheDays) {
    // A phone shows the first columns; the days, fish and weight scroll.
    const std::string html = renderResultsPage(kDocument, "", PageLanguage::en);
    using Row = std::vector<std::string>;
    struct Case {
        int table;
        Row head;
        // Angler name and team share one cell, so they join as "JanWes". A day cell with a peg
        // gets the peg appended, as in "12.5Peg A7". Day 2 has null points, so it shows a dash.
        // Day 3 has no results, so it shows a dash plus the peg still to fish.
        Row first;
    } cases[] = {
        {0,
         {"Pos.", "Team", "Points", "Day 1", "Day 2", "Day 3", "Fish", "Weight (kg)"},
         {"1", "Wes", "43.5", "31 (2)", "12.5 (1)", "–", "12", "12.35"}},
        {1,
         {"Pos.", "Angler", "Points", "Day 1", "Day 2", "Day 3", "Fish", "Weight (kg)"},
         {"1", "JanWes", "12.5", "12.5Peg A7", "–", "–Peg B3", "3", "2.50"}},
    };
    for (const Case& c : cases) {
        // Two rows are read: the header and the first team or angler.
        EXPECT_EQ(tableCells(html, c.table, 2), (std::vector<Row>{c.head, c.first})) << c.table;
    }
}

// The rows of the find-your-peg table, cell texts without tags.
std::vector<std::vector<std::string>> findPegRows(const std::string& html) {
    // Only the find-your-peg table is searched, and it is cut off at its first "</table>".
    const std::size_t begin = html.find("<table class=\"find\">");
    // Without that table there are no rows.
    if (begin == std::string::npos) return {};
    std::string table = html.substr(begin, html.find("</table>", begin) - begin);
    std::vector<std::vector<std::string>> rows;
    // Only literal "<tr>" openings count, so a row with attributes is left out.
    for (std::size_t at = table.find("<tr>"); at != std::string::npos; at = table.find("<tr>", at + 1))
        rows.push_back(rowCells(table, at, table.find("</tr>", at)));
    return rows;
}

// Adds a zone C to day 1 with a second Jan in team Oos and an angler whose name needs escaping. It
// then checks the find table's rows, its links, and the page without any draw.
TEST(ResultsPage, FindYourPegListsEveryDrawnAnglerByName) {
    Json doc = kDocument;
    // Two anglers of one name in two teams stay two rows; a filler and an empty peg are nobody.
    doc["draw"][0]["zones"].push_back(
        {{"zone", "C"},
         {"pegs",
          {{{"peg", "C2"}, {"subZone", 3}, {"team", "Oos"}, {"angler", "Jan"}},
           {{"peg", "C3"}, {"subZone", 3}, {"team", "Oos"}, {"angler", "<Abel>"}}}}});
    const std::string html = renderResultsPage(doc, "", PageLanguage::en);
    using Row = std::vector<std::string>;
    // The columns are the draw days 1 and 3, not the result days. Jan of Wes and Jan of Oos stay
    // separate rows. The name "<Abel>" appears escaped. A day without a peg for that angler shows
    // a dash.
    EXPECT_EQ(findPegRows(html),
              (std::vector<Row>{{"Angler", "Day 1", "Day 3"},
                                {"&lt;Abel&gt;Oos", "Peg C3Zone C · Sub-zone 3", "–"},
                                {"JanWes", "Peg A7Zone A · Sub-zone 1", "Peg B3Zone B · Sub-zone 1"},
                                {"JanOos", "Peg C2Zone C · Sub-zone 3", "–"}}));
    // The search field waits for the script that makes it work.
    EXPECT_TRUE(contains(html, "<input id=\"find\" type=\"search\" hidden"));
    EXPECT_TRUE(contains(html, "<a href=\"#pen\">Find your peg</a>"));
    // The board link carries the page's language.
    EXPECT_TRUE(contains(html, "<a href=\"/c/wes-2025-0a1b2c3d/board?lang=en\">Board</a>"));

    // With the draw gone, the find table disappears and an Afrikaans note stands under the "pen"
    // heading.
    doc.erase("draw");
    const std::string none = renderResultsPage(doc, "", PageLanguage::af);
    EXPECT_TRUE(findPegRows(none).empty());
    EXPECT_TRUE(
        contains(none, "<h2 id=\"pen\">Vind jou pen</h2><p class=\"dim\">Nog geen trekking nie.</p>"));
}

// Converts the same UTC publish time under the default zone, a named zone and a non-string zone.
TEST(ResultsPage, TimesAreInTheCompetitionsTimeZone) {
    Json doc = kDocument;
    const char* at = "2025-03-01T08:15:00.000Z";
    // The default zone shows 08:15 UTC as 10:15, two hours ahead.
    EXPECT_TRUE(contains(renderResultsPage(doc, at, PageLanguage::en),
                         "Published 2025-03-01 10:15 (South Africa Standard Time)"));
    // London is at UTC+0 in early March, so the clock stays at 08:15.
    doc["timeZone"] = "Europe/London";
    EXPECT_TRUE(contains(renderResultsPage(doc, at, PageLanguage::en),
                         "Published 2025-03-01 08:15 (Greenwich Mean Time)"));
    // A number is not a zone name, so the default zone's 10:15 comes back.
    doc["timeZone"] = 5;  // read leniently: the default zone
    EXPECT_TRUE(contains(renderResultsPage(doc, at, PageLanguage::af),
                         "Gepubliseer 2025-03-01 10:15 (Suid-Afrika-standaardtyd)"));
}

// Renders the board with explicit choices and then with defaults. It checks the section count,
// escaping, and the link to the other language.
TEST(BoardPage, HoldsEveryPageOfTheCycleAndKeepsItsChoicesAcrossLanguages) {
    Json doc = kDocument;
    doc["name"] = "Wes <2025>";
    // The 5 and the quoted tag come back as data-seconds and data-tag on the board element.
    const std::string html =
        renderBoardPage(doc, {PageLanguage::en, BoardTheme::dark, 5, "\"0123456789abcdef\""});
    std::size_t sections = 0;
    for (std::size_t at = html.find("<section class=\"page\">"); at != std::string::npos;
         at = html.find("<section class=\"page\">", at + 1))
        ++sections;
    // There must be one page section per entry that planBoard returns for English.
    EXPECT_EQ(sections, planBoard(doc, "en").size());
    EXPECT_TRUE(contains(html, "<html lang=\"en\" class=\"dark\">"));
    // The tag's double quotes are escaped as &quot; inside the attribute.
    EXPECT_TRUE(
        contains(html, "<div id=\"board\" data-seconds=\"5\" data-tag=\"&quot;0123456789abcdef&quot;\">"));
    EXPECT_TRUE(contains(html, "<h1>Wes &lt;2025&gt;</h1>"));
    // The Afrikaans link keeps the theme and seconds, with & escaped as &amp;.
    EXPECT_TRUE(contains(html, "href=\"/c/wes-2025-0a1b2c3d/board?lang=af&amp;theme=dark&amp;seconds=5\""));
    EXPECT_TRUE(contains(html, "<h2><span>Team results</span></h2>"));
    EXPECT_TRUE(contains(html,
                         "<td class=\"n b\">1</td><td>Wes</td><td class=\"n\">12</td><td "
                         "class=\"n\">12.35</td><td class=\"n b\">43.5</td>"));

    // The default options give Afrikaans, no theme class, and a plain English link without theme
    // or seconds.
    const std::string plain = renderBoardPage(doc, {});
    EXPECT_TRUE(contains(plain, "<html lang=\"af\">"));
    EXPECT_TRUE(contains(plain, "href=\"/c/wes-2025-0a1b2c3d/board?lang=en\""));
    EXPECT_TRUE(contains(plain, "<h2><span>Spanuitslae</span></h2>"));
}

// Each case overwrites members of kDocument with wrong types or extreme numbers, and the rendering
// must still finish.
TEST(ResultsPage, OddMemberTypesRenderWithoutFailing) {
    const char* odd[] = {
        R"({"teams":[{"position":"x","name":7,"days":{"a":1},"fish":null,"weightKg":"heavy","points":[1]}]})",
        R"({"anglers":[{"days":[5,null,{"peg":{"x":1}}]}],"days":[1],"daysWithResults":[1]})",
        R"({"draw":[{"day":null,"zones":[{"pegs":[null,7,{"filler":"yes"}]}]},{"zones":5}]})",
        R"({"weightDecimals":1e300,"teams":[{"weightKg":1e308}],"daysWithResults":[1]})",
        R"({"weightDecimals":-4,"days":[{"a":1}],"daysWithResults":"1"})",
    };
    for (const char* text : odd) {
        Json doc = kDocument;
        // update merges the odd members over the copy and leaves the rest valid.
        doc.update(Json::parse(text));
        const std::string html = renderResultsPage(doc, "not a time", PageLanguage::af);
        // Reaching "</html>" shows the renderer ran to the end instead of throwing.
        EXPECT_TRUE(contains(html, "</html>")) << text;
    }
}

// Oos stands behind Wes on equal points: its position is marked and a note under the team
// table names the rule and both values, in the page's language.
TEST(ResultsPage, TieBreaksAreMarkedAndExplainedUnderTheTable) {
    Json doc = kDocument;
    // Oos ties Wes on 43.5 points and takes position 2, with a tieBreak naming the rule and both
    // values.
    doc["teams"][1]["points"] = 43.5;
    doc["teams"][1]["position"] = 2;
    doc["teams"][1]["tieBreak"] = {{"ahead", "Wes"}, {"rule", "totalFish"}, {"values", {12, 10}}};
    const std::string en = renderResultsPage(doc, "", PageLanguage::en);
    EXPECT_TRUE(
        contains(en, "<td class=\"n pos b\">2<span class=\"dim\">=</span></td><td class=\"who\">Oos"));
    EXPECT_TRUE(contains(en, "<td class=\"n pos b\">1</td><td class=\"who\">Wes"));
    const std::size_t note =
        en.find("<p class=\"meta\">2= behind Wes: 43.5 points each; more fish: 12 v 10</p>");
    ASSERT_NE(note, std::string::npos);
    // The note must sit after the team table and before the element with id "individueel".
    EXPECT_LT(en.find("</table>"), note);
    EXPECT_LT(note, en.find("id=\"individueel\""));
    EXPECT_TRUE(contains(renderResultsPage(doc, "", PageLanguage::af),
                         ">2= agter Wes: 43.5 punte elk; meer vis: 12 teen 10</p>"));

    // What the page cannot read as a tie-break it leaves out: no mark, no note.
    const Json odd[] = {
        {{"ahead", "Wes"}, {"rule", "<script>"}, {"values", {12, 10}}},
        {{"ahead", "Wes"}, {"rule", "totalFish"}, {"values", {12}}},
        {{"ahead", "Wes"}, {"rule", "totalFish"}, {"values", {"12", 10}}},
        {{"ahead", "Wes"}, {"rule", 3}, {"values", {12, 10}}},
        "totalFish",
    };
    // Each malformed tieBreak must drop both the "=" mark and the note. The single-script check
    // shows that the rule text "<script>" never reaches the page.
    for (const Json& tieBreak : odd) {
        doc["teams"][1]["tieBreak"] = tieBreak;
        const std::string html = renderResultsPage(doc, "", PageLanguage::en);
        EXPECT_FALSE(contains(html, "<span class=\"dim\">=</span>")) << tieBreak;
        EXPECT_FALSE(contains(html, "behind")) << tieBreak;
        // The page's own script, and no other.
        EXPECT_EQ(html.find("<script"), html.rfind("<script")) << tieBreak;
    }
}

// Every page in both languages: its own texts, and a link to the other language.
TEST(PublicPages, SpeakTheirLanguage) {
    // Only the four members that resultsDocumentProblem needs, so the pages fall back to their "no
    // results" and "no draw" texts.
    const Json bare = {{"format", "vangbord-results"}, {"version", 1}, {"slug", "a"}, {"name", "A"}};
    const std::vector<Publication> one = {{"wes", "Wes", "{}", "2025-03-01T08:15:00.000Z"}};
    const PageLanguage af = PageLanguage::af, en = PageLanguage::en;
    struct Case {
        std::string html;
        std::vector<std::string> parts;
    } cases[] = {
        {renderResultsPage(kDocument, "", af),
         {"<html lang=\"af\">", "?lang=en\" hreflang=\"en\">English</a>", "Reëls: SAVOF", "Gepubliseer ",
          ">Spanuitslae<", ">Individuele uitslae<", ">Trekking<", ">Pos.<", ">Span<", ">Hengelaar<",
          ">Punte<", ">Dag 1<", ">Vis<", ">Gewig (kg)<", "Pen A7", ">Sone A<", ">vuller<", ">leeg<"}},
        {renderResultsPage(kDocument, "", en),
         {"<html lang=\"en\">", "?lang=af\" hreflang=\"af\">Afrikaans</a>", "Rules: SAVOF", "Published ",
          ">Team results<", ">Individual results<", ">Draw<", ">Team<", ">Angler<", ">Points<", ">Day 1<",
          ">Fish<", ">Weight (kg)<", "Peg A7", ">Zone A<", ">filler<", ">empty<"}},
        {renderResultsPage(bare, "", af), {">Nog geen uitslae nie.<", ">Nog geen trekking nie.<"}},
        {renderResultsPage(bare, "", en), {">No results yet.<", ">No draw yet.<"}},
        {renderIndexPage({}, af),
         {"<title>Vangbord – Gepubliseerde uitslae</title>", ">Nog niks gepubliseer nie.<"}},
        {renderIndexPage({}, en),
         {"<title>Vangbord – Published results</title>", ">Nothing published yet.<"}},
        {renderIndexPage(one, af), {"<a href=\"/c/wes\">Wes</a><span class=\"sub\">Gepubliseer 2025-03-01"}},
        {renderIndexPage(one, en),
         {"<a href=\"/c/wes?lang=en\">Wes</a><span class=\"sub\">Published 2025-03-01"}},
        {renderNotFoundPage(af),
         {"<h1>Nie gevind nie</h1><p>Hierdie uitslae is nie (meer) gepubliseer nie.</p>",
          ">Gepubliseerde uitslae<"}},
        {renderNotFoundPage(en),
         {"<h1>Not found</h1><p>These results are not published (any more).</p>", ">Published results<"}},
    };
    // Each fragment is reported on its own, so one missing text names itself.
    for (const Case& c : cases)
        for (const std::string& part : c.parts) EXPECT_TRUE(contains(c.html, part)) << part;
}

TEST(ResultsDocument, AcceptsTheDocumentAndNamesTheFirstProblem) {
    EXPECT_EQ(resultsDocumentProblem(kDocument), std::nullopt);
    // A version of 1.0 and an empty name are still accepted.
    Json minimal = {{"format", "vangbord-results"}, {"version", 1.0}, {"slug", "a"}, {"name", ""}};
    EXPECT_EQ(resultsDocumentProblem(minimal), std::nullopt);
    // Anything that is not an object is rejected.
    EXPECT_NE(resultsDocumentProblem(Json::array()), std::nullopt);
    // From these samples, ASCII letters, digits, '-' and '_' are accepted, but a leading '_' is
    // not. Empty, '/', '.', non-ASCII, a space and percent-escapes are all rejected.
    for (const char* slug : {"A-b_9", "kompetisie"}) EXPECT_TRUE(isSafeSlug(slug)) << slug;
    for (const char* slug : {"", "_a", "a/b", "a.b", "ê", "a b", "a%2F"})
        EXPECT_FALSE(isSafeSlug(slug)) << slug;
}

}  // namespace
}  // namespace vb::site
