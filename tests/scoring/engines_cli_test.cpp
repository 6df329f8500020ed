// vangbord-cli reapply, draw, problems, results, checks and cards, run as a real process on record
// files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "draw/draw_engine.h"
#include "model/json.h"
#include "scoring/medals.h"
#include "scoring/results_json.h"
#include "scoring/scoring_engine.h"
#include "scoring/trophy_statistics.h"
#include "support/championship.h"
#include "support/cli_run.h"

namespace vb {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;

using EnginesCli = test::CliTest;

// When parseJson yields nothing, a default Json is returned, so unparsable CLI output fails the
// later comparisons rather than dereferencing an empty result.
Json parsed(const std::string& text) {
    auto json = parseJson(text);
    return json ? *json : Json();
}

TEST_F(EnginesCli, ResultsPrintResultsMedalsAndTrophiesOfTheRecord) {
    CompetitionRecord record = test::makeChampionship({8, 3, true, true});
    fs::path file = write("record.json", toJsonText(recordToJson(record)));

    // The expected values are computed in process with the same engines. A mismatch therefore
    // points at the CLI's reading or printing, not at scoring.
    CliRun results = runCli("results " + file.string());
    ASSERT_EQ(results.status, 0) << results.err;
    Results expected = computeResults(record.rules, record.competition);
    Json json = parsed(results.out);
    EXPECT_EQ(json["results"], resultsToJson(expected));
    EXPECT_EQ(json["medals"], medalsToJson(computeMedals(record.rules, record.competition, expected)));
    EXPECT_EQ(json["trophies"]["mostFish"].size(), 3u);
    // Index 2 holds day 3 because days count from 1.
    EXPECT_EQ(json["trophies"]["dayWinners"][2]["day"], 3);
    // Slot numbers are JSON object keys, so they are looked up as the string "1".
    EXPECT_TRUE(json["results"]["slots"].contains("1"));
    EXPECT_EQ(json["tieBreaks"], toJson(expected.tieBreaks));
    EXPECT_FALSE(json["tieBreaks"]["individual"].empty());

    // Without medals in the rules the member is null, not absent.
    record.rules = *builtInRuleSet("safbaf-bank");
    file = write("bank.json", toJsonText(recordToJson(record)));
    EXPECT_TRUE(parsed(runCli("results " + file.string()).out)["medals"].is_null());
}

TEST_F(EnginesCli, DrawIsRepeatableWithASeedAndReapplyKeepsIt) {
    CompetitionRecord record = test::makeChampionship({5, 1, false, false});
    // Clearing the draw order and every day's sub-zones gives an undrawn record for the draw
    // command.
    record.competition.drawOrder.reset();
    for (CompetitionDay& day : record.competition.days) day.subZones.clear();
    fs::path file = write("undrawn.json", toJsonText(recordToJson(record)));

    CliRun first = runCli("draw " + file.string() + " --seed 42");
    // The seed and the record path may come in either order. --pretty changes only the layout, so
    // the parsed output must match the first run.
    CliRun second = runCli("--pretty draw --seed 42 " + file.string());
    ASSERT_EQ(first.status, 0) << first.err;
    Json drawn = parsed(first.out);
    EXPECT_EQ(drawn, parsed(second.out));
    EXPECT_EQ(drawn["competition"]["drawOrder"].size(), 3u);
    EXPECT_EQ(drawn["competition"]["days"][0]["subZones"].size(), 6u);

    fs::path drawnFile = write("drawn.json", first.out);
    // Reapplying an already drawn record must reproduce it unchanged.
    CliRun reapplied = runCli("reapply " + drawnFile.string());
    ASSERT_EQ(reapplied.status, 0) << reapplied.err;
    EXPECT_EQ(parsed(reapplied.out), drawn);

    // A freshly drawn record has no draw problems and leaves no team out.
    CliRun problems = runCli("problems " + drawnFile.string());
    EXPECT_EQ(parsed(problems.out), Json::parse(R"({"problems":[],"teamsNotInDraw":[]})"));
}

// Draw problems are reported, not refused (the draw command refuses to draw with them).
TEST_F(EnginesCli, ProblemsAreReportedNotRefused) {
    const CompetitionRecord record = test::makeChampionship({1, 1, false, false});
    fs::path oneTeam = write("one-team.json", toJsonText(recordToJson(record)));
    // With one team the record has a problem (tooFewTeams), yet the command still exits with
    // status 0 and reports it.
    CliRun problems = runCli("problems " + oneTeam.string());
    EXPECT_EQ(problems.status, 0);
    EXPECT_EQ(parsed(problems.out)["problems"][0]["kind"], "tooFewTeams");
}

TEST_F(EnginesCli, ChecksListTheOpenChecksInDayAndPegOrderAndCardsTheirStates) {
    CompetitionRecord record = test::makeChampionship({.teams = 4, .catches = false, .substitutes = false});
    const RuleSet& rules = record.rules;
    const SubZone& a = record.competition.days[0].subZones[0];
    const SubZone& b = record.competition.days[0].subZones[1];
    const std::string first = a.slots[0].anglerId, second = b.slots[0].anglerId;
    CompetitionDay& day1 = record.competition.days[0];
    // A null previous entry makes updateGroupCatch start a new entry. The three catches give a bag
    // over 10 yellowfish, fish without weight, and one 99 kg fish.
    day1.catches.set(second, updateGroupCatch(rules, nullptr, "other", {2, 0}));
    day1.catches.set(first, updateGroupCatch(rules, nullptr, "yellowfish", {11, 4.5}));
    record.competition.days[1].catches.set(first, updateGroupCatch(rules, nullptr, "other", {1, 99}));
    // Accepted as entered: left out.
    record.competition.days[1].acceptedChecks.set(first, {{"heavyDay", 99}});
    // Marking the card done does not hide the second angler's open check, which is still expected
    // below.
    day1.cardsDone.set(cardKey(b.zone, b.index), true);
    const fs::path file = write("checks.json", toJsonText(recordToJson(record)));

    const CliRun checks = runCli("checks " + file.string());
    ASSERT_EQ(checks.status, 0) << checks.err;
    // pegOf looks up the angler's peg for a given day, because the draw can seat an angler at a
    // different peg each day.
    const auto pegOf = [&](int day, const std::string& angler) {
        for (const SubZone& subZone : record.competition.days[static_cast<std::size_t>(day) - 1].subZones)
            for (const Slot& slot : subZone.slots)
                if (slot.anglerId == angler) return slot.peg;
        return std::string();
    };
    // Checks come in day order and then peg order: the first angler's bag limit, then the second's
    // weightless fish, then day 2's heavy fish. The default limits appear as 10, 0 and 15.
    EXPECT_EQ(parsed(checks.out), (Json{{"checks",
                                         {{{"day", 1},
                                           {"anglerId", first},
                                           {"peg", a.slots[0].peg},
                                           {"kind", "overBagLimit"},
                                           {"group", "yellowfish"},
                                           {"value", 11},
                                           {"limit", 10}},
                                          {{"day", 1},
                                           {"anglerId", second},
                                           {"peg", b.slots[0].peg},
                                           {"kind", "fishWithoutWeight"},
                                           {"group", "other"},
                                           {"value", 2},
                                           {"limit", 0}},
                                          {{"day", 2},
                                           {"anglerId", first},
                                           {"peg", pegOf(2, first)},
                                           {"kind", "heavyFish"},
                                           {"group", "other"},
                                           {"value", 99},
                                           {"limit", 15}}}}}));
    // --day keeps only that day's checks. Day 0 is refused with a nonzero status.
    const Json dayTwo = parsed(runCli("checks " + file.string() + " --day 2").out);
    ASSERT_EQ(dayTwo["checks"].size(), 1u);
    EXPECT_EQ(dayTwo["checks"][0]["kind"], "heavyFish");
    EXPECT_NE(runCli("checks " + file.string() + " --day 0").status, 0);

    const CliRun cards = runCli("cards " + file.string());
    ASSERT_EQ(cards.status, 0) << cards.err;
    const Json list = parsed(cards.out)["cards"];
    ASSERT_EQ(list.size(), 18u);  // 6 zones of one card, 3 days
    // The first card has one angler with a catch, so it is entering. Its peg count includes only
    // angler slots.
    EXPECT_EQ(list[0], (Json{{"day", 1},
                             {"zone", a.zone},
                             {"subZone", 1},
                             {"state", "entering"},
                             {"entered", 1},
                             {"pegs", std::count_if(a.slots.begin(), a.slots.end(), [](const Slot& s) {
                                  return s.kind == SlotKind::angler;
                              })}}));
    // The second card is the one marked done above, and the third has nothing typed, so it is
    // notStarted.
    EXPECT_EQ(list[1]["state"], "done");
    EXPECT_EQ(list[2]["state"], "notStarted");
    // With six cards a day, index 6 is the first card of day 2.
    EXPECT_EQ(list[6]["day"], 2);

    // The usage text must list both new commands with their arguments.
    const std::string help = runCli("--help").out;
    EXPECT_NE(help.find("checks RECORD [--day N]"), std::string::npos) << help;
    EXPECT_NE(help.find("cards RECORD"), std::string::npos) << help;
}

}  // namespace
}  // namespace vb
