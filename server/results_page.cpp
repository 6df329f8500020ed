/*
 * Turns a competition's results document (JSON) into HTML: the full results page, a full-screen
 * board for a display, an index of publications and a not-found page, plus a check of an uploaded
 * document's top-level shape. ResultsPage reads the document once into its day lists, then appends
 * section after section to out_: provisional notices, teams, anglers, find-your-peg and the draw.
 * Every text taken from the document passes through escape, and every message through
 * Language::text, which escapes the translation. The board page hands the document to planBoard
 * and writes one section per planned page; its script shows them in turn and reloads them when the
 * server's ETag changes. Readers reach every value through member, at and listOf, which give a
 * null or an empty list instead of throwing, so any shape of document renders.
 */
#include "results_page.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>

#include "model/record.h"
#include "publish/board.h"
#include "text/messages.h"
#include "text/time_format.h"
#include "text/tie_break_note.h"

namespace vb::site {
namespace {

// Shared by the results, index and not-found pages through pageStart. The position column is 3rem
// wide and sticky at left 0, and the name column sticks at left 3rem, so both stay in view while a
// wide table scrolls sideways; the find table has no position column, so its name column sticks at
// 0.
constexpr const char* kStyle = R"css(
:root{color-scheme:light dark;--bg:#fff;--fg:#1b2126;--muted:#5c6873;--line:#d9dfe4;--head:#eef2f5;
--alt:#f7f9fa;--accent:#0a6b4c}
@media (prefers-color-scheme:dark){:root{--bg:#12161a;--fg:#e4e8eb;--muted:#98a4ae;--line:#2b333a;
--head:#1c232a;--alt:#171c21;--accent:#5cc995}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;
-webkit-text-size-adjust:100%}
main{max-width:1000px;margin:0 auto;padding:12px 12px 24px}
a{color:var(--accent)}
h1{font-size:1.35rem;line-height:1.25;margin:.3rem 0}
h2{font-size:1.1rem;margin:1.6rem 0 .5rem;color:var(--accent)}
h3{font-size:.95rem;margin:.9rem 0 .4rem}
.meta{color:var(--muted);font-size:.85rem;margin:.15rem 0}
.top{display:flex;justify-content:space-between;align-items:baseline;gap:8px;font-size:.85rem}
nav{display:flex;flex-wrap:wrap;gap:6px 14px;margin:.8rem 0 0;font-size:.9rem}
.scroll{overflow-x:auto;border:1px solid var(--line);border-radius:6px}
table{border-collapse:collapse;width:100%;font-size:.88rem}
th,td{padding:6px 7px;text-align:left;border-bottom:1px solid var(--line);white-space:nowrap;vertical-align:top}
tr:last-child td{border-bottom:0}
th{background:var(--head);font-size:.78rem;font-weight:600}
td{background:var(--bg)}
tbody tr:nth-child(even) td{background:var(--alt)}
.n{text-align:right;font-variant-numeric:tabular-nums}
.b{font-weight:700}
.pos{position:sticky;left:0;z-index:1;width:3rem;min-width:3rem;max-width:3rem;overflow:hidden;
text-overflow:ellipsis}
.who{position:sticky;left:3rem;z-index:1;white-space:normal;overflow-wrap:anywhere;min-width:8.5rem;
max-width:12rem;box-shadow:inset -1px 0 0 var(--line)}
.find td.who{left:0}
.find th.who{left:0}
input[type=search]{font:inherit;width:100%;max-width:24rem;padding:8px 10px;margin:0 0 .6rem;
border:1px solid var(--line);border-radius:6px;background:var(--bg);color:var(--fg)}
.sub{display:block;color:var(--muted);font-size:.75rem;font-weight:400}
.dim{color:var(--muted)}
.provisional{font-weight:600;margin:.5rem 0}
details{border:1px solid var(--line);border-radius:6px;margin:.5rem 0;padding:0 10px}
summary{cursor:pointer;font-weight:600;padding:8px 0}
details .scroll{margin-bottom:10px}
.draw td{white-space:normal}
.draw td:first-child{width:5.5rem;white-space:nowrap}
.draw tr.next td{border-top:2px solid var(--muted)}
.filler td{font-style:italic;color:var(--muted)}
ul.list{list-style:none;padding:0;margin:0}
ul.list li{padding:10px 0;border-bottom:1px solid var(--line)}
footer{color:var(--muted);font-size:.8rem;margin-top:2rem}
)css";

// Shows the search field and hides the rows whose angler's name (not the team's) does not hold
// the text typed.
constexpr const char* kFindPegScript =
    "(function(){var f=document.getElementById('find');if(!f)return;f.hidden=false;"
    "var rows=[].slice.call(document.querySelectorAll('table.find tbody tr')),"
    "none=document.getElementById('find-none');"
    "var names=rows.map(function(r){return r.cells[0].firstChild.textContent.toLowerCase();});"
    "f.addEventListener('input',function(){var q=f.value.trim().toLowerCase(),n=0;"
    "rows.forEach(function(r,i){var ok=names[i].indexOf(q)>=0;r.hidden=!ok;if(ok)n++;});"
    "none.hidden=n>0;});})();";

// Shows one page at a time, the next every data-seconds, and at each turn asks the server
// for the board again (a revalidation: an unchanged board costs a 304), laying the pages of a
// new publication in place, without a reload.
constexpr const char* kBoardScript =
    "(function(){var b=document.getElementById('board');if(!b)return;"
    "var i=0,tag=b.getAttribute('data-tag');b.classList.add('cycling');"
    "function show(){var p=b.querySelectorAll('.page');if(!p.length)return;i%=p.length;"
    "for(var k=0;k<p.length;k++)p[k].classList.toggle('on',k===i);}"
    "function fresh(){fetch(location.href,{cache:'no-cache'}).then(function(r){"
    "return r.ok&&r.headers.get('ETag')!==tag?r.text():null;}).then(function(h){if(!h)return;"
    "var n=new DOMParser().parseFromString(h,'text/html').getElementById('board');"
    "if(!n||n.getAttribute('data-tag')===tag)return;tag=n.getAttribute('data-tag');"
    "b.innerHTML=n.innerHTML;b.setAttribute('data-tag',tag);show();}).catch(function(){});}"
    "show();setInterval(function(){i++;show();fresh();},1000*(+b.getAttribute('data-seconds')||12));})();";

// The board's type follows the screen: 1/30 of its height (36 px at 1080), or less where the
// screen is narrow, so the fixed number of rows per page always fits and nothing scrolls.
constexpr const char* kBoardStyle = R"css(
:root{--u:min(3.334vh,1.875vw);--bg:#f4f6f5;--card:#fff;--fg:#17201c;--muted:#6b7672;--line:#dde3e0;--accent:#1f6f4a;--soft:#e3f1ea}
@media (prefers-color-scheme:dark){:root:not(.light){--bg:#141917;--card:#1d2421;--fg:#e8eeeb;
--muted:#93a09a;--line:#2f3935;--accent:#4fb784;--soft:#23382e}}
:root.dark{--bg:#141917;--card:#1d2421;--fg:#e8eeeb;--muted:#93a09a;--line:#2f3935;--accent:#4fb784;
--soft:#23382e}
*{box-sizing:border-box}
html,body{height:100%;margin:0;overflow:hidden}
body{background:var(--bg);color:var(--fg);font:var(--u)/1.25 Inter,"Segoe UI",Avenir,Helvetica,Arial,
sans-serif;font-variant-numeric:tabular-nums}
#board{height:100%;padding:.6em 1.2em;display:flex;flex-direction:column}
header{display:flex;align-items:baseline;gap:.8em;border-bottom:.08em solid var(--line);padding-bottom:.3em}
header h1{flex:1;font-size:1.3em;margin:0;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
header .brand{color:var(--accent);font-weight:700}
header a{color:var(--muted);font-size:.6em;text-decoration:none}
.page{display:block;flex:1;min-height:0}
.cycling .page{display:none}
.cycling .page.on{display:block}
h2{font-size:1.15em;color:var(--accent);margin:.35em 0 .25em;display:flex;justify-content:space-between}
h2 .part{color:var(--muted);font-weight:400;font-size:.7em;align-self:center}
table{width:100%;border-collapse:collapse;table-layout:fixed;background:var(--card)}
th,td{padding:.12em .35em;text-align:left;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;
border-bottom:.04em solid var(--line)}
th{font-size:.6em;color:var(--muted);font-weight:600;padding:.3em .6em}
tbody tr:nth-child(even) td{background:var(--soft)}
.n{text-align:right}
.b{font-weight:700}
.empty{color:var(--muted);margin-top:1em}
)css";

// Replaces the five characters that HTML gives a meaning to, so the result can stand in element
// content and in double- or single-quoted attributes alike. Any other byte, including UTF-8,
// passes through unchanged.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The page's language: the html lang attribute and the message table take its code.
struct Language {
    // Also decides the message table that translate reads from.
    std::string_view code;
    std::string_view other;  // the language the page links to

    // The text of `key` in this language, escaped for the page.
    std::string text(std::string_view key, const Json& values = Json::object()) const {
        // The translation is escaped here, so a caller must not escape the returned text again
        // before putting it into the page.
        return escape(translate(key, values, code));
    }
};

// English links to Afrikaans; every other value of PageLanguage gives Afrikaans, linking to
// English.
Language languageOf(PageLanguage language) {
    return language == PageLanguage::en ? Language{"en", "af"} : Language{"af", "en"};
}

// Gives a null Json when `object` is not an object or has no such key. The static null keeps the
// returned reference valid after the call, so a lookup never throws.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// A null Json for a non-array or an index past the end, such as day 3 of an angler with only two
// day entries.
const Json& at(const Json& list, std::size_t index) {
    static const Json none;
    return list.is_array() && index < list.size() ? list[index] : none;
}

// An empty array for a missing or non-array member, so a range-for over the result simply does
// nothing.
const Json& listOf(const Json& object, const char* key) {
    static const Json empty = Json::array();
    const Json& value = member(object, key);
    return value.is_array() ? value : empty;
}

// Points and positions: at most two decimals, without trailing zeros (12.50 → 12.5).
std::string formatPoints(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string text = buf;
    // Trailing zeros are stripped only when there is a decimal point: 3.00 gives "3." and then
    // "3", while a "nan" or "inf" text would stay as it is.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A small negative such as -0.001 prints as "-0.00" and is trimmed to "-0", which is shown as
    // "0".
    return text == "-0" ? "0" : text;
}

// Pads to exactly `decimals` places, unlike formatPoints: 12.3456 with 3 decimals gives "12.346",
// and 2 gives "2.000".
std::string formatWeight(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// A member shown as text: strings as they are, numbers as points; anything else is left out.
std::string textOf(const Json& value) {
    // Because days in both days and daysWithResults go through here, a number 2 becomes "2" in
    // each, and the two lists can be matched as text.
    if (value.is_string()) return value.get<std::string>();
    if (auto n = finiteNumber(value)) return formatPoints(*n);
    return {};
}

std::string pointsOf(const Json& value) {
    auto n = finiteNumber(value);
    // An en dash stands for a missing or non-finite value, so the cell is never blank.
    return n ? formatPoints(*n) : "–";
}

// In the competition's time zone (the default one where the document names none), zone named.
std::string formatPublishedAt(const std::string& iso, const std::string& zone, std::string_view lang) {
    // When the time cannot be formatted, the stored ISO text is shown as it is.
    return formatTimeInZone(iso, zone.empty() ? kDefaultTimeZone : zone, lang).value_or(iso);
}

// `title` is HTML: already escaped.
std::string pageStart(const std::string& title, const Language& l) {
    // Opens html, head and main; kPageEnd closes them, so every page built on this must end with
    // kPageEnd.
    std::string out = "<!doctype html><html lang=\"";
    out += l.code;
    out +=
        "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\">"
        "<meta name=\"color-scheme\" content=\"light dark\"><title>";
    out += title;
    out += "</title><style>";
    out += kStyle;
    out += "</style></head><body><main>";
    return out;
}

std::string languageLink(const std::string& path, const Language& l) {
    // `other` is one of the two fixed codes, so only the path needs escaping.
    const std::string other(l.other);
    return "<a href=\"" + escape(path) + "?lang=" + other + "\" hreflang=\"" + other + "\">" +
           l.text("siteOtherLanguage") + "</a>";
}

// Closes the main, body and html that pageStart opened.
constexpr const char* kPageEnd = "<footer>Vangbord</footer></main></body></html>";

// Writes one results page. Make a new instance for each render, because render moves out_ away and
// the constructor is what fills the day lists.
class ResultsPage {
  public:
    ResultsPage(const Json& doc, const Language& l) : doc_(doc), l_(l) {
        // A non-whole value keeps the default of 3, and a whole one is clamped to 0–6: 9 becomes
        // 6, -1 becomes 0.
        if (isWholeNumber(member(doc, "weightDecimals")))
            weightDecimals_ =
                static_cast<int>(std::clamp(member(doc, "weightDecimals").get<double>(), 0.0, 6.0));
        // days_ sets the columns and their order in both result tables; daysWithResults_ decides
        // which of those columns show figures.
        for (const auto& d : listOf(doc, "days")) days_.push_back(textOf(d));
        for (const auto& d : listOf(doc, "daysWithResults")) daysWithResults_.insert(textOf(d));
    }

    // The order of the section calls below is the order on the page, and the nav anchors must
    // match the h2 ids those sections write.
    std::string render(const std::string& publishedAt) {
        const std::string name = textOf(member(doc_, "name"));
        const std::string slug = textOf(member(doc_, "slug"));
        out_ = pageStart(escape(name), l_);
        out_ += "<header><div class=\"top\"><span class=\"dim\">Vangbord</span>";
        out_ += languageLink("/c/" + slug, l_);
        out_ += "</div><h1>" + escape(name) + "</h1>";
        if (auto rules = textOf(member(doc_, "rulesName")); !rules.empty())
            out_ += "<p class=\"meta\">" + l_.text("rules") + ": " + escape(rules) + "</p>";
        // An empty time zone in the document falls back to the default zone inside
        // formatPublishedAt.
        const std::string when = formatPublishedAt(publishedAt, textOf(member(doc_, "timeZone")), l_.code);
        out_ += "<p class=\"meta\">" + l_.text("publishedAt", {{"when", when}}) + "</p>";
        // Only English adds a lang query to the board link; for Afrikaans the link carries none.
        out_ += "<nav><a href=\"#spanne\">" + l_.text("teamResults") + "</a><a href=\"#individueel\">" +
                l_.text("rulesIndividual") + "</a><a href=\"#pen\">" + l_.text("findPeg") +
                "</a><a href=\"#trekking\">" + l_.text("draw") + "</a><a href=\"/c/" + escape(slug) +
                "/board" + (l_.code == "en" ? "?lang=en" : "") + "\">" + l_.text("board") +
                "</a></nav></header>";
        provisional();
        teams();
        anglers();
        findPeg();
        draw();
        // The find script runs after the table it filters, so its element lookups find the rows.
        out_ += "<script>" + std::string(kFindPegScript) + "</script>";
        out_ += kPageEnd;
        // Moving out_ leaves this instance unfit for a second render.
        return std::move(out_);
    }

  private:
    // True only when the index has a day in days_ and that day's text appears among
    // daysWithResults_; an index past days_ gives false.
    bool hasResults(std::size_t dayIndex) const {
        return dayIndex < days_.size() && daysWithResults_.count(days_[dayIndex]) > 0;
    }

    // One heading per day in days_, in the document's order; the rows must write the same number
    // of day cells.
    void dayHeads() {
        for (const auto& d : days_) out_ += "<th class=\"n\">" + l_.text("day") + " " + escape(d) + "</th>";
    }

    void totalPoints(const Json& row) {
        out_ += "<td class=\"n b\">" + pointsOf(member(row, "points")) + "</td>";
    }

    // Also closes the row, so it must be the last cell written for each row.
    void fishAndWeight(const Json& row) {
        out_ += "<td class=\"n\">" + escape(textOf(member(row, "fish"))) + "</td>";
        auto weight = finiteNumber(member(row, "weightKg"));
        // The weight uses weightDecimals_ places, so "2.5" with 3 decimals shows as "2.500"; a
        // missing or non-finite weight shows an en dash.
        out_ += "<td class=\"n\">" + (weight ? formatWeight(*weight, weightDecimals_) : std::string("–")) +
                "</td></tr>";
    }

    // The position; the later of two that a tie-breaker separated gets "=", and its note waits
    // for `tieBreakNotes` under the table.
    void positionCell(const Json& row) {
        const std::string position = textOf(member(row, "position"));
        out_ += "<td class=\"n pos b\">" + escape(position);
        // The "=" marks the row and the note goes into notes_, which tieBreakNotes prints after
        // the table and then clears.
        if (auto note = tieBreakFootnote(row, position)) {
            out_ += "<span class=\"dim\">=</span>";
            notes_.push_back(std::move(*note));
        }
        out_ += "</td>";
    }

    // An uploaded document may hold anything: a note only for a known rule and two numbers.
    std::optional<std::string> tieBreakFootnote(const Json& row, const std::string& position) const {
        const Json& tieBreak = member(row, "tieBreak");
        const Json& rule = member(tieBreak, "rule");
        const Json& values = listOf(tieBreak, "values");
        const auto points = finiteNumber(member(row, "points"));
        // Any failed check gives no note at all: a rule that is not a string or has no "tieBreak_"
        // message, a values list that does not hold exactly two items, or points that are not
        // finite.
        if (!rule.is_string() || !findMessage("tieBreak_" + rule.get<std::string>()) || values.size() != 2 ||
            !points)
            return std::nullopt;
        // Both compared values must be finite numbers as well, or no note is written.
        const auto ahead = finiteNumber(values[0]), behind = finiteNumber(values[1]);
        if (!ahead || !behind) return std::nullopt;
        // The text comes back unescaped; tieBreakNotes escapes it when writing.
        return translate("tieBreakFootnote",
                         {{"position", position},
                          {"ahead", textOf(member(tieBreak, "ahead"))},
                          {"note", tieBreakNote(rule.get<std::string>(), *points, {*ahead, *behind},
                                                weightDecimals_, l_.code)}},
                         l_.code);
    }

    void tieBreakNotes() {
        for (const std::string& note : notes_) out_ += "<p class=\"meta\">" + escape(note) + "</p>";
        // Clearing keeps notes of the teams table from showing again under the anglers table.
        notes_.clear();
    }

    // Position, name and total points come first, so a phone shows them without scrolling;
    // the days, fish and weight follow in the scrolling part.
    void tableHead(const char* whoKey) {
        // The header cells follow the same order as each row: position, who, points, one per day,
        // then fish and weight.
        out_ += "<div class=\"scroll\"><table><thead><tr><th class=\"n pos\">" + l_.text("position") +
                "</th><th class=\"who\">" + l_.text(whoKey) + "</th><th class=\"n\">" + l_.text("points") +
                "</th>";
        dayHeads();
        out_ += "<th class=\"n\">" + l_.text("fish") + "</th><th class=\"n\">" + l_.text("siteWeight") +
                "</th></tr></thead><tbody>";
    }

    void teams() {
        out_ += "<h2 id=\"spanne\">" + l_.text("teamResults") + "</h2>";
        const Json& teams = listOf(doc_, "teams");
        // With no day holding results, the whole table is left out, even when teams are listed.
        if (teams.empty() || daysWithResults_.empty()) {
            out_ += "<p class=\"dim\">" + l_.text("siteNoResults") + "</p>";
            return;
        }
        tableHead("team");
        for (const auto& team : teams) {
            out_ += "<tr>";
            positionCell(team);
            out_ += "<td class=\"who\">" + escape(textOf(member(team, "name"))) + "</td>";
            totalPoints(team);
            const Json& days = listOf(team, "days");
            for (std::size_t i = 0; i < days_.size(); ++i) {
                out_ += "<td class=\"n\">";
                // A day shows figures only when the team's own list reaches that index and the day
                // has results; otherwise an en dash keeps the column aligned.
                if (i < days.size() && hasResults(i)) {
                    out_ += pointsOf(member(days[i], "points"));
                    if (auto p = textOf(member(days[i], "position")); !p.empty())
                        out_ += " <span class=\"dim\">(" + escape(p) + ")</span>";
                } else {
                    out_ += "–";
                }
                out_ += "</td>";
            }
            fishAndWeight(team);
        }
        out_ += "</tbody></table></div>";
        tieBreakNotes();
    }

    void provisional() {
        // Each provisional entry gives one line naming the day and how many of its cards are done.
        for (const auto& day : listOf(doc_, "provisional"))
            out_ += "<p class=\"provisional\">" +
                    escape(l_.text("provisionalDay", {{"day", textOf(member(day, "day"))},
                                                      {"done", textOf(member(day, "done"))},
                                                      {"cards", textOf(member(day, "cards"))}})) +
                    "</p>";
    }

    // Unlike the teams table, this one is written even before any day has results, so the names
    // and pegs show early.
    void anglers() {
        out_ += "<h2 id=\"individueel\">" + l_.text("rulesIndividual") + "</h2>";
        const Json& anglers = listOf(doc_, "anglers");
        if (anglers.empty()) {
            out_ += "<p class=\"dim\">" + l_.text("siteNoResults") + "</p>";
            return;
        }
        tableHead("angler");
        for (const auto& angler : anglers) {
            // Its cards are not all done: the figures may still change.
            out_ += member(angler, "pending") == Json(true) ? "<tr class=\"dim\">" : "<tr>";
            positionCell(angler);
            out_ += "<td class=\"who\">" + escape(textOf(member(angler, "name")));
            if (auto team = textOf(member(angler, "team")); !team.empty())
                out_ += "<span class=\"sub\">" + escape(team) + "</span>";
            out_ += "</td>";
            totalPoints(angler);
            const Json& days = listOf(angler, "days");
            for (std::size_t i = 0; i < days_.size(); ++i) {
                out_ += "<td class=\"n\">";
                // `at` gives null past the end of the angler's days, so a short list still yields
                // one cell per column.
                const Json& day = at(days, i);
                std::string peg = textOf(member(day, "peg"));
                // The peg shows even on a day without results, so an angler can read where they
                // fish before the points come in.
                out_ += hasResults(i) ? pointsOf(member(day, "points")) : "–";
                if (!peg.empty())
                    out_ += "<span class=\"sub\">" + l_.text("peg") + " " + escape(peg) + "</span>";
                out_ += "</td>";
            }
            fishAndWeight(angler);
        }
        out_ += "</tbody></table></div>";
        tieBreakNotes();
    }

    // Every angler of the draw, by name, with the peg, zone and sub-zone of each day. The search
    // field only filters the rows, so without the script the whole list is there to read.
    void findPeg() {
        // Regroups the draw, which is listed by day, zone and peg, into one row per angler with a
        // column per day.
        out_ += "<h2 id=\"pen\">" + l_.text("findPeg") + "</h2>";
        const Json& draw = listOf(doc_, "draw");
        struct Place {
            std::string peg, zone, subZone;
        };
        struct Entry {
            std::string name, team;
            std::vector<std::optional<Place>> days;
        };
        std::vector<std::string> dayNumbers;
        std::vector<Entry> entries;
        std::map<std::string, std::size_t> byName;  // name and team: two anglers may share a name
        for (const auto& day : draw) {
            // The position of this day in draw, used as the index into every entry's days.
            const std::size_t index = dayNumbers.size();
            dayNumbers.push_back(textOf(member(day, "day")));
            for (const auto& zone : listOf(day, "zones"))
                for (const auto& peg : listOf(zone, "pegs")) {
                    const std::string angler = textOf(member(peg, "angler"));
                    // Fillers and pegs with no angler get no row.
                    if (angler.empty() || member(peg, "filler") == Json(true)) continue;
                    const std::string team = textOf(member(peg, "team"));
                    // The first time a name-and-team pair is seen it gets a new entry; later days
                    // find the same entry through byName.
                    auto [it, added] = byName.emplace(angler + '\n' + team, entries.size());
                    if (added) entries.push_back({angler, team, {}});
                    Entry& entry = entries[it->second];
                    // Resizing to the full count of draw days on each hit keeps every index in
                    // range, and days with no peg stay empty and show as an en dash.
                    entry.days.resize(draw.size());
                    entry.days[index] = Place{textOf(member(peg, "peg")), textOf(member(zone, "zone")),
                                              textOf(member(peg, "subZone"))};
                }
        }
        if (entries.empty()) {
            out_ += "<p class=\"dim\">" + l_.text("siteNoDraw") + "</p>";
            return;
        }
        // Stable, so two anglers with the same name keep the order in which the draw first listed
        // them.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.name < b.name; });
        // The field is hidden in the markup and shown only by the script, so a page without the
        // script offers no field that does nothing.
        out_ += "<input id=\"find\" type=\"search\" hidden autocomplete=\"off\" placeholder=\"" +
                l_.text("findPegHint") + "\" aria-label=\"" + l_.text("findPegHint") + "\">";
        out_ += "<p id=\"find-none\" class=\"dim\" hidden>" + l_.text("findPegNone") + "</p>";
        out_ += "<div class=\"scroll\"><table class=\"find\"><thead><tr><th class=\"who\">" +
                l_.text("angler") + "</th>";
        for (const auto& d : dayNumbers) out_ += "<th>" + l_.text("day") + " " + escape(d) + "</th>";
        out_ += "</tr></thead><tbody>";
        for (const Entry& entry : entries) {
            // The name must be the cell's first child, because the script searches that node's
            // text only, leaving out the team line below it.
            out_ += "<tr><td class=\"who\"><b>" + escape(entry.name) + "</b>";
            if (!entry.team.empty()) out_ += "<span class=\"sub\">" + escape(entry.team) + "</span>";
            out_ += "</td>";
            for (std::size_t i = 0; i < dayNumbers.size(); ++i) {
                const auto& place = i < entry.days.size() ? entry.days[i] : std::nullopt;
                if (!place) {
                    out_ += "<td class=\"dim\">–</td>";
                    continue;
                }
                out_ += "<td>" + l_.text("peg") + " <b>" + escape(place->peg) + "</b><span class=\"sub\">" +
                        l_.text("zone") + " " + escape(place->zone) + " · " + l_.text("subZone") + " " +
                        escape(place->subZone) + "</span></td>";
            }
            out_ += "</tr>";
        }
        out_ += "</tbody></table></div>";
    }

    // The draw of the day the anglers most likely look for is open: the first day without
    // results, or the last day once all have them.
    std::string openDay(const Json& draw) const {
        // Days 1, 2 and 3 with results for day 1 only give "2"; with results for all three the
        // loop ends and gives "3".
        std::string last;
        for (const auto& day : draw) {
            last = textOf(member(day, "day"));
            if (!daysWithResults_.count(last)) return last;
        }
        return last;
    }

    void draw() {
        out_ += "<h2 id=\"trekking\">" + l_.text("draw") + "</h2>";
        const Json& draw = listOf(doc_, "draw");
        if (draw.empty()) {
            out_ += "<p class=\"dim\">" + l_.text("siteNoDraw") + "</p>";
            return;
        }
        // draw is not empty here, so open names a real day; days that share a number all open.
        const std::string open = openDay(draw);
        for (const auto& day : draw) {
            const std::string number = textOf(member(day, "day"));
            out_ += number == open ? "<details open>" : "<details>";
            out_ += "<summary>" + l_.text("day") + " " + escape(number) + "</summary>";
            for (const auto& zone : listOf(day, "zones")) {
                out_ += "<h3>" + l_.text("zone") + " " + escape(textOf(member(zone, "zone"))) + "</h3>";
                out_ += "<div class=\"scroll\"><table class=\"draw\"><thead><tr><th>" + l_.text("peg") +
                        "</th><th>" + l_.text("angler") + "</th></tr></thead><tbody>";
                // Holds nothing until the first peg, so the first row of a zone never gets the
                // thicker line.
                std::optional<std::string> subZone;
                for (const auto& peg : listOf(zone, "pegs")) {
                    // A thicker line where the next sub-zone starts.
                    const std::string thisSubZone = textOf(member(peg, "subZone"));
                    // Sub-zones A, A, B mark only the third row as the start of a new sub-zone.
                    const bool next = subZone && *subZone != thisSubZone;
                    subZone = thisSubZone;
                    const bool filler = member(peg, "filler") == Json(true);
                    out_ += next ? (filler ? "<tr class=\"next filler\">" : "<tr class=\"next\">")
                                 : (filler ? "<tr class=\"filler\">" : "<tr>");
                    out_ += "<td class=\"b\">" + escape(textOf(member(peg, "peg"))) + "</td>";
                    const std::string team = textOf(member(peg, "team"));
                    const std::string angler = textOf(member(peg, "angler"));
                    // A filler shows the filler text even when the peg also names an angler.
                    if (filler) {
                        out_ += "<td>" + l_.text("siteFiller") + "</td></tr>";
                    } else if (team.empty() && angler.empty()) {
                        out_ += "<td class=\"dim\">" + l_.text("siteEmptyPeg") + "</td></tr>";
                    } else {
                        out_ += "<td>" + escape(angler);
                        if (!team.empty()) out_ += "<span class=\"sub\">" + escape(team) + "</span>";
                        out_ += "</td></tr>";
                    }
                }
                out_ += "</tbody></table></div>";
            }
            out_ += "</details>";
        }
    }

    // Only a reference: the document must outlive this object, which it does within
    // renderResultsPage.
    const Json& doc_;
    const Language l_;
    std::vector<std::string> notes_;  // of the table being written
    // Places of weight when the document gives no whole number.
    int weightDecimals_ = 3;
    // Day names as text, in the document's order; daysWithResults_ holds the same text for the
    // days with figures.
    std::vector<std::string> days_;
    std::set<std::string> daysWithResults_;
    std::string out_;
};

// One section of the board, which the board script shows or hides as a whole.
std::string boardPage(const BoardPage& page, const Language& l) {
    std::string out =
        "<section class=\"page\"><h2><span>" + l.text(page.titleKey, page.titleValues) + "</span>";
    // The part label appears only when a title was split over more than one page.
    if (page.parts > 1)
        out += "<span class=\"part\">" + l.text("boardPart", {{"part", page.part}, {"parts", page.parts}}) +
               "</span>";
    out += "</h2>";
    if (page.rows.empty()) return out + "<p class=\"empty\">" + l.text("siteNoResults") + "</p></section>";
    out += "<table><thead><tr>";
    for (std::size_t c = 0; c < page.columns.size(); ++c) {
        const BoardColumn& column = page.columns[c];
        out += column.numeric ? "<th class=\"n\"" : "<th";
        if (column.width > 0) {
            char width[64];
            // A width is given in units of --u, the board's font size, so columns scale with the
            // screen: 4.5 gives calc(4.5*var(--u)).
            std::snprintf(width, sizeof width, " style=\"width:calc(%g*var(--u))\">", column.width);
            out += width;
        } else {
            out += ">";
        }
        out += l.text(column.key) + "</th>";
    }
    out += "</tr></thead><tbody>";
    for (const auto& row : page.rows) {
        out += "<tr>";
        // A row longer than the column list is cut to the columns; a shorter row leaves the last
        // cells out.
        for (std::size_t c = 0; c < row.size() && c < page.columns.size(); ++c) {
            // Bold for the one column that planBoard marks as strong, and always for the position
            // column.
            const bool strong = static_cast<int>(c) == page.strongColumn || page.columns[c].key == "position";
            const bool numeric = page.columns[c].numeric;
            out += strong ? (numeric ? "<td class=\"n b\">" : "<td class=\"b\">")
                          : (numeric ? "<td class=\"n\">" : "<td>");
            out += escape(row[c]) + "</td>";
        }
        out += "</tr>";
    }
    return out + "</tbody></table></section>";
}

// A key that is missing passes; one that is present must hold a string.
bool isStringOrAbsent(const Json& doc, const char* key) {
    return !doc.contains(key) || doc[key].is_string();
}

// `kind` is a Json test such as &Json::is_number, applied to each item; a missing key passes, as
// does an empty list.
bool isListOf(const Json& doc, const char* key, bool (Json::*kind)() const noexcept) {
    if (!doc.contains(key)) return true;
    const Json& list = doc[key];
    if (!list.is_array()) return false;
    for (const auto& item : list)
        if (!(item.*kind)()) return false;
    return true;
}

}  // namespace

// Only ASCII letters and digits, '-' and '_', from 1 to 120 characters, starting with a letter or
// digit; "a-1" passes, "-a" and "a.b" fail.
bool isSafeSlug(std::string_view slug) {
    if (slug.empty() || slug.size() > 120) return false;
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (!alnum(slug.front())) return false;
    for (char c : slug)
        if (!alnum(c) && c != '-' && c != '_') return false;
    return true;
}

// Gives the first problem found as a message, or nothing when the top level is acceptable. The
// inner fields of teams, anglers and draw entries are not checked here; the page code reads them
// through member, listOf and textOf.
std::optional<std::string> resultsDocumentProblem(const Json& doc) {
    if (!doc.is_object()) return "The results document must be a JSON object.";
    if (member(doc, "format") != Json("vangbord-results")) return "format must be \"vangbord-results\".";
    // The whole-number check comes first so that get<double> reads only a number.
    if (!isWholeNumber(member(doc, "version")) || member(doc, "version").get<double>() != 1)
        return "version must be 1.";
    const Json& slug = member(doc, "slug");
    if (!slug.is_string() || !isSafeSlug(slug.get<std::string>()))
        return "slug must be 1 to 120 letters, digits, '-' or '_', starting with a letter or digit.";
    if (!member(doc, "name").is_string()) return "name must be a text.";
    for (const char* key : {"rulesName", "bonusLabel", "updatedAt"})
        if (!isStringOrAbsent(doc, key)) return std::string(key) + " must be a text.";
    // Same range as the clamp in ResultsPage, so an accepted document is never clamped.
    if (doc.contains("weightDecimals")) {
        const Json& d = doc["weightDecimals"];
        if (!isWholeNumber(d) || d.get<double>() < 0 || d.get<double>() > 6)
            return "weightDecimals must be a whole number from 0 to 6.";
    }
    // Days must be numbers here even though the page turns each one into text.
    for (const char* key : {"days", "daysWithResults"})
        if (!isListOf(doc, key, &Json::is_number)) return std::string(key) + " must be a list of numbers.";
    for (const char* key : {"teams", "anglers", "draw"})
        if (!isListOf(doc, key, &Json::is_object)) return std::string(key) + " must be a list of objects.";
    return std::nullopt;
}

std::string renderResultsPage(const Json& document, const std::string& publishedAt, PageLanguage language) {
    // A fresh ResultsPage for each call, as render requires.
    return ResultsPage(document, languageOf(language)).render(publishedAt);
}

// The document is not checked here; planBoard and the readers take whatever it holds.
std::string renderBoardPage(const Json& document, const BoardOptions& options) {
    const Language l = languageOf(options.language);
    const std::string name = textOf(member(document, "name"));
    const std::string slug = textOf(member(document, "slug"));
    std::string out = "<!doctype html><html lang=\"";
    out += l.code;
    // A dark or light class on html overrides the colour-scheme media query in kBoardStyle, and
    // the system theme sets no class.
    out += options.theme == BoardTheme::dark    ? "\" class=\"dark"
           : options.theme == BoardTheme::light ? "\" class=\"light"
                                                : "";
    out +=
        "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\">"
        "<meta name=\"color-scheme\" content=\"light dark\"><title>" +
        escape(name) + " – " + l.text("board") + "</title><style>" + kBoardStyle + "</style></head><body>";
    // The script compares data-tag with the ETag of each fresh fetch, so options.tag must be the
    // same text the server sends as ETag, or every turn rebuilds the board.
    out += "<div id=\"board\" data-seconds=\"" + std::to_string(options.seconds) + "\" data-tag=\"" +
           escape(options.tag) + "\">";
    // The other language keeps the board's other choices.
    std::string query = "?lang=" + std::string(l.other);
    // Only values other than the defaults are carried, keeping the link short: a dark board at the
    // standard speed gives "?lang=en&theme=dark".
    if (options.theme != BoardTheme::system)
        query += options.theme == BoardTheme::dark ? "&theme=dark" : "&theme=light";
    if (options.seconds != kBoardSecondsPerPage) query += "&seconds=" + std::to_string(options.seconds);
    // The query is escaped because its '&' sits inside an attribute.
    out += "<header><span class=\"brand\">Vangbord</span><h1>" + escape(name) + "</h1><a href=\"/c/" +
           escape(slug) + "/board" + escape(query) + "\" hreflang=\"" + std::string(l.other) + "\">" +
           l.text("siteOtherLanguage") + "</a></header>";
    // planBoard decides how the document is split into pages; each becomes one section here.
    for (const BoardPage& page : planBoard(document, l.code)) out += boardPage(page, l);
    out += "</div><script>" + std::string(kBoardScript) + "</script></body></html>";
    return out;
}

// The two inline scripts, as views of string literals that last for the whole run of the program.
std::vector<std::string_view> pageScripts() {
    return {kFindPegScript, kBoardScript};
}

// An empty name falls back to the slug, and the empty zone gives the default time zone.
std::string renderIndexPage(const std::vector<Publication>& publications, PageLanguage language) {
    const Language l = languageOf(language);
    const std::string heading = l.text("sitePublishedResults");
    std::string out = pageStart("Vangbord – " + heading, l);
    out += "<header><div class=\"top\"><span class=\"dim\">Vangbord</span>" + languageLink("/", l) +
           "</div><h1>" + heading + "</h1></header>";
    if (publications.empty()) {
        out += "<p class=\"dim\">" + l.text("siteNothingPublished") + "</p>";
    } else {
        out += "<ul class=\"list\">";
        // Only English adds a query to each link, as on the results page.
        std::string query = language == PageLanguage::en ? "?lang=en" : "";
        for (const auto& p : publications) {
            out += "<li><a href=\"/c/" + escape(p.slug) + query + "\">" +
                   escape(p.name.empty() ? p.slug : p.name) + "</a><span class=\"sub\">" +
                   l.text("publishedAt", {{"when", formatPublishedAt(p.publishedAt, "", l.code)}}) +
                   "</span></li>";
        }
        out += "</ul>";
    }
    out += kPageEnd;
    return out;
}

// The heading comes from Language::text, already escaped, so it goes into the title and h1 as it
// is.
std::string renderNotFoundPage(PageLanguage language) {
    const Language l = languageOf(language);
    const std::string heading = l.text("siteNotFound");
    return pageStart(heading, l) + "<h1>" + heading + "</h1><p>" + l.text("siteNotFoundHint") +
           "</p><p><a href=\"/\">" + l.text("sitePublishedResults") + "</a></p>" + kPageEnd;
}

}  // namespace vb::site
