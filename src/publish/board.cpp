/*
 * Turns a published results document into the board's pages, in the order they cycle. `Planner`
 * keeps the document, the language and the weight decimals read from the document, and appends
 * pages to `pages_`: team results, top anglers and zone winners only when `daysWithResults` is a
 * non-empty array, then heavy fish in every case. Each list goes through `addList`, which splits
 * it into pages. Missing or wrongly typed members read as empty text or a dash through `member`,
 * `text`, `number` and `weight`. `boardSeconds` separately turns the page-time setting into
 * seconds.
 */
#include "publish/board.h"

#include <algorithm>
#include <charconv>

#include "model/vocabulary.h"
#include "text/number_format.h"

namespace vb {
namespace {

// Gives a reference to one shared null value when `object` is not an object or has no `key`.
// Callers can then chain lookups without checks, and the reference stays valid because the null is
// static.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// The objects of a list member; anything else in it is no row.
std::vector<const Json*> listOf(const Json& object, const char* key) {
    std::vector<const Json*> items;
    const Json& value = member(object, key);
    if (value.is_array())
        for (const Json& item : value)
            if (item.is_object()) items.push_back(&item);
    return items;
}

// The document is read leniently, as the website receives it: a wrong type shows as empty.
std::string text(const Json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A missing or non-numeric value shows as a dash rather than as empty text, so a blank count is
// visible on the board.
std::string number(const Json& value) {
    return value.is_number() ? formatNumber(value.get<double>()) : std::string("–");
}

// `strongColumn` is an index into `columns`; -1 makes no column bold.
BoardPage pageOf(std::string titleKey, std::vector<BoardColumn> columns, int strongColumn,
                 Json titleValues = Json::object()) {
    BoardPage page;
    page.titleKey = std::move(titleKey);
    page.titleValues = std::move(titleValues);
    page.columns = std::move(columns);
    page.strongColumn = strongColumn;
    return page;
}

class Planner {
  public:
    // A numeric `weightDecimals` has its fraction dropped and is held to 0..6: 2.9 gives 2, 10
    // gives 6 and -1 gives 0. When the member is absent or not a number, the default of 3 stays.
    Planner(const Json& doc, std::string_view lang) : doc_(doc), lang_(lang) {
        const Json& decimals = member(doc, "weightDecimals");
        if (decimals.is_number())
            weightDecimals_ = std::clamp(static_cast<int>(decimals.get<double>()), 0, 6);
    }

    // Pages are appended in cycle order, and `pages_` is moved out. A Planner therefore plans only
    // once, which is why `planBoard` makes a fresh one each time.
    std::vector<BoardPage> plan() {
        const Json& daysWithResults = member(doc_, "daysWithResults");
        if (daysWithResults.is_array() && !daysWithResults.empty()) {
            teams();
            anglers();
            zoneWinners();
        }
        heavyFish();
        // When no list had rows, a single team page with no rows is produced. Column 4, the
        // points, is the bold one.
        if (pages_.empty()) pages_.push_back(pageOf("teamResults", teamColumns(), 4));
        return std::move(pages_);
    }

  private:
    std::string weight(const Json& value) const {
        return value.is_number() ? formatWeight(value.get<double>(), weightDecimals_) : std::string("–");
    }

    static std::vector<BoardColumn> teamColumns() {
        return {{"position", true, kBoardShortWidth},
                {"team", false},
                {"fish", true, kBoardNumberWidth},
                {"weight", true, kBoardNumberWidth},
                {"points", true, kBoardNumberWidth}};
    }

    // One list split into pages of kBoardRowsPerPage rows.
    void addList(BoardPage page, std::vector<std::vector<std::string>> rows) {
        if (rows.empty()) return;
        // Ceiling division. For example, 25 rows give (25 + 11) / 12 = 3 parts, holding rows 0–11,
        // 12–23 and 24. Each part copies the template page and is numbered 1 to 3 of 3.
        const int parts = static_cast<int>((rows.size() + kBoardRowsPerPage - 1) / kBoardRowsPerPage);
        for (int part = 0; part < parts; ++part) {
            BoardPage p = page;
            p.part = part + 1;
            p.parts = parts;
            const auto begin = rows.begin() + part * kBoardRowsPerPage;
            const auto end =
                rows.begin() + std::min<std::size_t>(rows.size(), (part + 1) * kBoardRowsPerPage);
            p.rows.assign(begin, end);
            pages_.push_back(std::move(p));
        }
    }

    void teams() {
        std::vector<std::vector<std::string>> rows;
        for (const Json* team : listOf(doc_, "teams"))
            rows.push_back({number(member(*team, "position")), text(member(*team, "name")),
                            number(member(*team, "fish")), weight(member(*team, "weightKg")),
                            number(member(*team, "points"))});
        addList(pageOf("teamResults", teamColumns(), 4), std::move(rows));
    }

    void anglers() {
        std::vector<std::vector<std::string>> rows;
        for (const Json* angler : listOf(doc_, "anglers")) {
            // Takes at most the first 20 anglers in document order. With 12 rows per page, a full
            // list becomes two pages of 12 and 8 rows.
            if (static_cast<int>(rows.size()) == kBoardTopAnglers) break;
            rows.push_back({number(member(*angler, "position")), text(member(*angler, "name")),
                            text(member(*angler, "team")), number(member(*angler, "fish")),
                            weight(member(*angler, "weightKg")), number(member(*angler, "points"))});
        }
        addList(pageOf("boardTopAnglers",
                       {{"position", true, kBoardShortWidth},
                        {"angler", false},
                        {"team", false},
                        {"fish", true, kBoardNumberWidth},
                        {"weight", true, kBoardNumberWidth},
                        {"points", true, kBoardNumberWidth}},
                       5, {{"count", kBoardTopAnglers}}),
                std::move(rows));
    }

    // The winners of the last day with results: the day the room is waiting for.
    void zoneWinners() {
        // Each day that has winners replaces `last`, so the day kept is the last in list order
        // with a non-empty winners list. Days with no winners never count.
        const Json* last = nullptr;
        for (const Json* day : listOf(doc_, "zoneWinners"))
            if (!listOf(*day, "winners").empty()) last = day;
        if (!last) return;
        std::vector<std::vector<std::string>> rows;
        for (const Json* w : listOf(*last, "winners"))
            rows.push_back({text(member(*w, "zone")) + number(member(*w, "subZone")), text(member(*w, "peg")),
                            text(member(*w, "angler")), text(member(*w, "team")), number(member(*w, "fish")),
                            weight(member(*w, "weightKg"))});
        const Json& day = member(*last, "day");
        addList(pageOf("boardZoneWinners",
                       {{"zone", false, kBoardShortWidth},
                        {"peg", false, kBoardShortWidth},
                        {"angler", false},
                        {"team", false},
                        {"fish", true, kBoardNumberWidth},
                        {"weight", true, kBoardNumberWidth}},
                       5, {{"day", day.is_number() ? day : Json("")}}),
                std::move(rows));
    }

    // Runs whether or not any day has results, so heaviest fish can show before the first results.
    // Species names are given in `lang_`.
    void heavyFish() {
        std::vector<std::vector<std::string>> rows;
        for (const Json* fish : listOf(doc_, "heavyFish"))
            rows.push_back({speciesDisplayName(text(member(*fish, "species")), lang_),
                            text(member(*fish, "angler")), text(member(*fish, "team")),
                            weight(member(*fish, "weightKg"))});
        addList(
            pageOf(
                "heavyFishTitle",
                {{"species", false}, {"angler", false}, {"team", false}, {"weight", true, kBoardNumberWidth}},
                3),
            std::move(rows));
    }

    // Both the document and the language are held by reference, so a Planner must not outlive the
    // arguments given to `planBoard`.
    const Json& doc_;
    std::string_view lang_;
    int weightDecimals_ = 3;
    std::vector<BoardPage> pages_;
};

}  // namespace

std::vector<BoardPage> planBoard(const Json& document, std::string_view lang) {
    return Planner(document, lang).plan();
}

// Accepts only a complete decimal integer. "30" gives 30, "1" rises to 3 and "1000" falls to 300.
// "12s", " 12", an empty string and a value too large for int all give the default 12. A leading
// minus sign is accepted, so "-5" gives 3.
int boardSeconds(const std::string& setting) {
    int seconds = 0;
    auto [end, ec] = std::from_chars(setting.data(), setting.data() + setting.size(), seconds);
    if (setting.empty() || ec != std::errc() || end != setting.data() + setting.size())
        return kBoardSecondsPerPage;
    return std::clamp(seconds, kBoardMinSeconds, kBoardMaxSeconds);
}

}  // namespace vb
