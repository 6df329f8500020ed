// vangbord-cli entries, run as a real process on record files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/json.h"
#include "model/rule_set.h"
#include "support/cli_run.h"

namespace vb {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;

using EntriesCli = test::CliTest;

// One team T, one angler 1234 and a catch on day 1; the record carries no draw yet.
Json smallRecord() {
    // The rules come from the first built-in rule set, so the test compares them against that
    // set's own JSON rather than against a literal. The two empty penalty maps and the empty team
    // bonus map are present, yet the assertions show they produce no entries of their own.
    return {{"id", "rec-1"},
            {"name", "Voorbeeld"},
            {"createdAt", "2025-03-01T08:00:00.000Z"},
            {"updatedAt", "2025-03-02T08:00:00.000Z"},
            {"rules", builtInRuleSets().front().json()},
            {"competition",
             {{"name", "Voorbeeld"},
              {"venue", "Strand"},
              {"teams", {{{"id", "T"}, {"name", "Span"}}}},
              {"anglers",
               {{{"id", "1234"},
                 {"name", "Piet"},
                 {"teamId", "T"},
                 {"helperRating", nullptr},
                 {"nominated", false}}}},
              {"days",
               {{{"day", 1},
                 {"subZones", Json::array()},
                 {"catches", {{"1234", {{"fish", 2}, {"weightKg", 3.5}}}}},
                 {"anglerPenalties", Json::object()},
                 {"teamPenalties", Json::object()},
                 {"teamBonus", Json::object()}}}}}}};
}

// Runs the command-line tool as a separate process on a file written by the fixture, so its text
// output is parsed back and checked key by key.
TEST_F(EntriesCli, PrintsTheFlatteningOfTheRecord) {
    const fs::path file = write("record.json", toJsonText(smallRecord()));
    const CliRun result = runCli("entries " + file.string());
    // A non-zero exit status prints the tool's error output, so the key checks below never run on
    // a failed run.
    ASSERT_EQ(result.status, 0) << result.err;
    const auto map = parseJson(result.out);
    ASSERT_TRUE(map && map->is_object()) << result.out;

    // The expected key order relies on the parsed object keeping the order in which the tool wrote
    // its keys.
    std::vector<std::string> keys;
    for (auto it = map->begin(); it != map->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"meta", "rules", "team:T", "angler:1234", "day:1", "catch:1:1234"}));
    // meta holds the record's name and createdAt and only the competition's plain members; id,
    // updatedAt, teams, anglers and days are absent from it.
    EXPECT_EQ((*map)["meta"], (Json{{"name", "Voorbeeld"},
                                    {"createdAt", "2025-03-01T08:00:00.000Z"},
                                    {"competition", {{"name", "Voorbeeld"}, {"venue", "Strand"}}}}));
    EXPECT_EQ((*map)["rules"], builtInRuleSets().front().json());
    // `_o` is the item's order number; the only team is numbered 0.
    EXPECT_EQ((*map)["team:T"], (Json{{"id", "T"}, {"name", "Span"}, {"_o", 0}}));
    EXPECT_EQ((*map)["angler:1234"]["_o"], 0);
    EXPECT_EQ((*map)["angler:1234"]["teamId"], "T");
    // The day header keeps only its number and sub-zones, because the catch moves to its own
    // catch:1:1234 entry and the empty maps leave nothing.
    EXPECT_EQ((*map)["day:1"], (Json{{"day", 1}, {"subZones", Json::array()}}));
    EXPECT_EQ((*map)["catch:1:1234"], (Json{{"fish", 2}, {"weightKg", 3.5}}));
}

}  // namespace
}  // namespace vb
