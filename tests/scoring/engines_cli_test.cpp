// vangbord-cli reapply, draw, problems and results, run as a real process on record files.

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

Json parsed(const std::string& text) {
    auto json = parseJson(text);
    return json ? *json : Json();
}

TEST_F(EnginesCli, ResultsPrintResultsMedalsAndTrophiesOfTheRecord) {
    CompetitionRecord record = test::makeChampionship({8, 3, true, true});
    fs::path file = write("record.json", toJsonText(recordToJson(record)));

    CliRun results = runCli("results " + file.string());
    ASSERT_EQ(results.status, 0) << results.err;
    Results expected = computeResults(record.rules, record.competition);
    Json json = parsed(results.out);
    EXPECT_EQ(json["results"], resultsToJson(expected));
    EXPECT_EQ(json["medals"], medalsToJson(computeMedals(record.rules, record.competition, expected)));
    EXPECT_EQ(json["trophies"]["mostFish"].size(), 3u);
    EXPECT_EQ(json["trophies"]["dayWinners"][2]["day"], 3);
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
    record.competition.drawOrder.reset();
    for (CompetitionDay& day : record.competition.days) day.subZones.clear();
    fs::path file = write("undrawn.json", toJsonText(recordToJson(record)));

    CliRun first = runCli("draw " + file.string() + " --seed 42");
    CliRun second = runCli("--pretty draw --seed 42 " + file.string());
    ASSERT_EQ(first.status, 0) << first.err;
    Json drawn = parsed(first.out);
    EXPECT_EQ(drawn, parsed(second.out));
    EXPECT_EQ(drawn["competition"]["drawOrder"].size(), 3u);
    EXPECT_EQ(drawn["competition"]["days"][0]["subZones"].size(), 6u);

    fs::path drawnFile = write("drawn.json", first.out);
    CliRun reapplied = runCli("reapply " + drawnFile.string());
    ASSERT_EQ(reapplied.status, 0) << reapplied.err;
    EXPECT_EQ(parsed(reapplied.out), drawn);

    CliRun problems = runCli("problems " + drawnFile.string());
    EXPECT_EQ(parsed(problems.out), Json::parse(R"({"problems":[],"teamsNotInDraw":[]})"));
}

// Draw problems are reported, not refused (the draw command refuses to draw with them).
TEST_F(EnginesCli, ProblemsAreReportedNotRefused) {
    const CompetitionRecord record = test::makeChampionship({1, 1, false, false});
    fs::path oneTeam = write("one-team.json", toJsonText(recordToJson(record)));
    CliRun problems = runCli("problems " + oneTeam.string());
    EXPECT_EQ(problems.status, 0);
    EXPECT_EQ(parsed(problems.out)["problems"][0]["kind"], "tooFewTeams");
}

}  // namespace
}  // namespace vb
