// The published results document and its slug.

#include "publish/results_document.h"

#include <gtest/gtest.h>

#include "scoring/scoring_engine.h"
#include "scoring/scoring_fixture.h"

namespace vb {
namespace {

TEST(Slugify, MakesShortAsciiAddressParts) {
    const std::string sixty(60, 'a');
    struct Case {
        std::string name;
        std::string slug;
    } cases[] = {
        {"Kampioenskappe 2025: Bankhengel (Wes)", "kampioenskappe-2025-bankhengel-wes"},
        {"Ête à la Crème — Noord", "ete-a-la-creme-noord"},
        {"  --Straße--  ", "stra-e"},
        {"İzmir", "izmir"},
        {"!!! … ---", "kompetisie"},
        {"", "kompetisie"},
        {"Ærø", "r"},
        {std::string(80, 'A'), sixty},
        {std::string(59, 'a') + " b", std::string(59, 'a')},  // the cut ends in a hyphen: dropped
        {"\xff\xfe bad utf-8", "bad-utf-8"},
    };
    for (const Case& c : cases) EXPECT_EQ(slugify(c.name), c.slug) << c.name;
}

TEST(PublishSlug, KeepsThePublishedSlugElseNameAndId) {
    CompetitionRecord record;
    record.id = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    record.name = "Kampioenskappe 2025: Bankhengel (Wes)";
    EXPECT_EQ(publishSlug(record), "kampioenskappe-2025-bankhengel-wes-1b4e28ba");
    record.name = std::string(80, 'x');
    EXPECT_EQ(publishSlug(record), std::string(60, 'x') + "-1b4e28ba");
    record.id = "ab-c";  // imported ids need not be UUIDs
    EXPECT_EQ(publishSlug(record), std::string(60, 'x') + "-abc");
    record.competition.publish = PublishInfo{"ou-naam-1234", "2025-03-01T08:00:00.000Z", Json::object()};
    EXPECT_EQ(publishSlug(record), "ou-naam-1234");
}

Slot anglerSlot(const std::string& peg, const std::string& angler) {
    return Slot{SlotKind::angler, peg, angler, "", Json::object()};
}

// Two teams, three anglers on day 1 of zone A (one sub-zone with an empty peg and a filler),
// a reserve who never fished, and no draw on the other days.
CompetitionRecord smallCompetition() {
    const RuleSet& rules = builtInRuleSets().front();
    CompetitionRecord record =
        createRecord("Klein Kompetisie", rules, createCompetition("Klein Kompetisie", rules));
    Competition& c = record.competition;
    c.teams = {Team{"T1", "Spoor", "", Json::object()}, Team{"T2", "Vlei", "", Json::object()}};
    auto angler = [](std::string id, std::string name, std::optional<std::string> team) {
        Angler a;
        a.id = std::move(id);
        a.name = std::move(name);
        a.teamId = std::move(team);
        a.startZone = std::string("A");
        a.affiliationNo = 987654;
        a.helperRating = 3;
        return a;
    };
    c.anglers = {angler("a1", "Piet", "T1"), angler("a2", "Sarel", "T2"), angler("a3", "Koos", std::nullopt),
                 angler("r1", "Reserwe", "T1")};
    CompetitionDay& day1 = c.days.at(0);
    day1.subZones = {SubZone{"A",
                             1,
                             {anglerSlot("A1", "a1"), anglerSlot("A2", "a2"), anglerSlot("A3", "a3"),
                              Slot{SlotKind::empty, "A4", "", "", Json::object()},
                              Slot{SlotKind::filler, "x@A1", "", "A1", Json::object()}},
                             Json::object()}};
    day1.catches.set("a1", CatchEntry{4, 12.3456, std::nullopt, Json::object()});
    day1.catches.set("a2", CatchEntry{1, 0.5, std::nullopt, Json::object()});
    c.days.at(1).catches.set("a2", CatchEntry{0, 0, std::nullopt, Json::object()});  // an empty card
    return record;
}

TEST(ResultsDocument, HoldsResultsAndDrawButNoFederationNumbers) {
    CompetitionRecord record = smallCompetition();
    record.competition.days[0].cardsDone.set(cardKey("A", 1), true);  // final results
    const Json doc = buildResultsDocument(record, computeResults(record.rules, record.competition));

    std::vector<std::string> members;
    for (const auto& [name, value] : doc.items()) members.push_back(name);
    EXPECT_EQ(members,
              (std::vector<std::string>{"format", "version", "slug", "name", "rulesName", "bonusLabel",
                                        "weightDecimals", "updatedAt", "days", "daysWithResults", "teams",
                                        "anglers", "draw", "timeZone", "zoneWinners", "heavyFish"}));
    EXPECT_EQ(doc["format"], "vangbord-results");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["slug"], publishSlug(record));
    EXPECT_EQ(doc["rulesName"], record.rules.name());
    EXPECT_EQ(doc["days"], Json::array({1, 2, 3}));
    EXPECT_EQ(doc["daysWithResults"], Json::array({1}));

    // The reserve never fished: not listed. Weights and points are rounded to 3 decimals.
    ASSERT_EQ(doc["anglers"].size(), 3u);
    const Json& best = doc["anglers"][0];
    EXPECT_EQ(best["position"], 1);
    EXPECT_EQ(best["name"], "Piet");
    EXPECT_EQ(best["team"], "Spoor");
    EXPECT_EQ(best["weightKg"], 12.346);
    EXPECT_EQ(best["days"][0]["peg"], "A1");
    EXPECT_TRUE(best["days"][1].is_null());
    EXPECT_EQ(doc["anglers"][2]["team"], "");  // Koos has no team

    ASSERT_EQ(doc["teams"].size(), 2u);
    EXPECT_EQ(doc["teams"][0]["name"], "Spoor");
    EXPECT_EQ(doc["teams"][0]["days"].size(), 3u);

    // Only day 1 has a draw; its zone A lists every peg in order, the filler by its source.
    ASSERT_EQ(doc["draw"].size(), 1u);
    EXPECT_EQ(doc["draw"][0]["day"], 1);
    ASSERT_EQ(doc["draw"][0]["zones"].size(), 1u);
    const Json& pegs = doc["draw"][0]["zones"][0]["pegs"];
    EXPECT_EQ(doc["draw"][0]["zones"][0]["zone"], "A");
    EXPECT_EQ(toJsonText(pegs[0]), R"({"peg":"A1","subZone":1,"team":"Spoor","angler":"Piet"})");
    EXPECT_EQ(toJsonText(pegs[3]), R"({"peg":"A4","subZone":1,"team":"","angler":""})");
    EXPECT_EQ(toJsonText(pegs[4]), R"j({"peg":"x (A1)","subZone":1,"team":"","angler":"","filler":true})j");

    const std::string text = toJsonText(doc);
    EXPECT_EQ(text.find("987654"), std::string::npos);
    EXPECT_EQ(text.find("helperRating"), std::string::npos);
}

// What the board shows besides the lists: the sub-zone winners of each day with results, the
// heaviest fish of each species, and the time zone the page shows times in.
TEST(ResultsDocument, NamesZoneWinnersHeaviestFishAndTimeZone) {
    CompetitionRecord record = smallCompetition();
    record.competition.heavyFish = {
        HeavyFishEntry{"h1", "a2", "Karp", 2.5, Json::object()},
        HeavyFishEntry{"h2", "a1", "karp ", 3.25, Json::object()},  // the same species, heavier
        HeavyFishEntry{"h3", "a1", "Geelvis", 0, Json::object()},   // nothing weighed: left out
        HeavyFishEntry{"h4", "gone", "Baber", 1.23456, Json::object()}};
    Json doc = buildResultsDocument(record, computeResults(record.rules, record.competition));

    EXPECT_EQ(doc["timeZone"], "Africa/Johannesburg");
    // Day 2 has only an empty card and day 3 nothing: day 1 alone has winners.
    ASSERT_EQ(doc["zoneWinners"].size(), 1u);
    EXPECT_EQ(doc["zoneWinners"][0]["day"], 1);
    EXPECT_EQ(
        toJsonText(doc["zoneWinners"][0]["winners"]),
        R"([{"zone":"A","subZone":1,"peg":"A1","angler":"Piet","team":"Spoor","fish":4,"weightKg":12.346}])");
    EXPECT_EQ(toJsonText(doc["heavyFish"]),
              R"([{"species":"karp ","angler":"Piet","team":"Spoor","weightKg":3.25},)"
              R"({"species":"Baber","angler":"","team":"","weightKg":1.235}])");

    record.competition.timeZone = "Europe/London";
    doc = buildResultsDocument(record, computeResults(record.rules, record.competition));
    EXPECT_EQ(doc["timeZone"], "Europe/London");
}

// The later of two that a tie-breaker separated carries, last, whom it stands behind and why;
// weights rounded as elsewhere in the document.
TEST(ResultsDocument, TheLaterOfATieBreakSaysWhomItStandsBehindAndWhy) {
    test::ScoringFixture f;
    f.team("t1", "Spoor");
    f.team("t2", "Hoek");
    f.angler("a", "t1").name = "Anna";
    f.angler("b", "t2").name = "Bea";
    f.subZone(1, "A", {"a"});
    f.subZone(1, "B", {"b"});
    f.caught(1, "a", 2, 1.23456);
    f.caught(1, "b", 2, 1.2);
    CompetitionRecord record = smallCompetition();
    record.competition = f.competition;
    for (const SubZone& card : record.competition.days[0].subZones)  // final, not pending
        record.competition.days[0].cardsDone.set(cardKey(card.zone, card.index), true);
    const Json doc = buildResultsDocument(record, computeResults(record.rules, record.competition));

    EXPECT_FALSE(doc["teams"][0].contains("tieBreak"));
    EXPECT_EQ(toJsonText(doc["teams"][1]["tieBreak"]),
              R"({"ahead":"Spoor","rule":"totalWeight","values":[1.235,1.2]})");
    std::vector<std::string> members;
    for (const auto& [name, value] : doc["anglers"][1].items()) members.push_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{"position", "name", "team", "days", "fish", "weightKg",
                                                 "points", "tieBreak"}));
    EXPECT_EQ(doc["anglers"][1]["tieBreak"]["ahead"], "Anna");
    EXPECT_EQ(doc["anglers"][1]["tieBreak"]["rule"], "totalWeight");
}

TEST(ResultsDocument, SaysWhileCardsAreNotDoneAndWhoseFiguresMayChange) {
    CompetitionRecord record = smallCompetition();
    // Day 2 has its one card typed, but no catch: only day 1 is provisional.
    record.competition.days[1].subZones = record.competition.days[0].subZones;
    const auto build = [&] {
        return buildResultsDocument(record, computeResults(record.rules, record.competition));
    };
    Json doc = build();
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["provisional"], (Json::array({{{"day", 1}, {"done", 0}, {"cards", 1}}})));
    for (const Json& angler : doc["anglers"]) EXPECT_EQ(angler["pending"], true) << angler["name"];

    record.competition.days[0].cardsDone.set(cardKey("A", 1), true);
    doc = build();
    EXPECT_FALSE(doc.contains("provisional"));
    for (const Json& angler : doc["anglers"]) EXPECT_FALSE(angler.contains("pending")) << angler["name"];
}

}  // namespace
}  // namespace vb
