// vangbord-cli refuses bad input: exit status 1, nothing on stdout, a message on stderr that
// names the problem, and no file written. One table of refused command lines for every command.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "model/json.h"
#include "support/championship.h"
#include "support/cli_run.h"
#include "support/test_server.h"
#include "support/workbook_fixture.h"

namespace vb {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;
using ::testing::HasSubstr;

// The headless client's commands are built with the Qt parts only.
constexpr bool kClientBuilt = VB_CLI_CLIENT;

// Whose profile a command line runs in: none, one never logged in, or one logged in on the
// test website (the scorer's holds the competition {id}).
enum class As { noProfile, loggedOut, scorer, viewer };

// One refused command line and a fragment its stderr must hold; `as` picks the profile flag placed
// in front of it, and rows that need a profile are skipped when the client is not built.
struct Refusal {
    std::string args;     // {dir}: the scratch folder, {site}: the website, {id}: a competition
    std::string message;  // part of the message on stderr, with the same placeholders
    As as = As::noProfile;
};

// Replaces every occurrence of each key, searching the whole text again after each replacement;
// for example, "{dir}/cut.json" with {dir} set to /tmp/x gives "/tmp/x/cut.json".
std::string filled(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values)
        for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    return text;
}

// Lists only the folder's own entries, not the contents of subfolders such as the profile folders.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

using CliRefusals = test::CliTest;

TEST_F(CliRefusals, BadInputGivesExitStatus1AMessageAndNoOutput) {
    const CompetitionRecord championship = test::makeChampionship({.teams = 6});
    // This record is the base of three fixtures: one-team.json as it is, no-rules.json without its
    // rules key, and broken-rules.json with its zones emptied.
    CompetitionRecord oneTeam = test::makeChampionship({1, 1, false, false});
    write("championship.json", toJsonText(recordToJson(championship)));
    write("one-team.json", toJsonText(recordToJson(oneTeam)));
    Json noRules = recordToJson(oneTeam);
    noRules.erase("rules");
    write("no-rules.json", toJsonText(noRules));
    // The rules are changed only after one-team.json and no-rules.json are written, so those two
    // keep the original rules.
    oneTeam.rules.set("structure.zones", Json::array());
    write("broken-rules.json", toJsonText(recordToJson(oneTeam)));
    // cut.json stops partway through an object and array.json is valid JSON of the wrong shape;
    // the command rows expect both to be refused as not a competition record.
    write("cut.json", "{\"id\": ");
    write("array.json", "[1, 2]");
    // A text file with an .xlsx name, which import must refuse as not an Excel workbook.
    write("notes.xlsx", "just text");
    write("not.vbrules", "{\"format\":\"something else\"}");
    const test::FederationWorkbook workbook = test::championshipWorkbook(3);
    write("good.xlsx", workbook.bytes());
    auto sheets = workbook.sheets();
    // The same workbook without its team results sheet; the refusal names the missing sheet in
    // both languages.
    std::erase_if(sheets, [](const test::FixtureSheet& s) { return s.name == test::kTeamResultsSheet; });
    write("no-team-results.xlsx", test::writeWorkbook(sheets));

    // Each row runs once with its profile; messages are matched as substrings, so a short fragment
    // such as "--seed" is enough.
    const Refusal refusals[] = {
        {"messages --lang de", "--lang must be af or en, not 'de'"},
        {"messages --lang", "--lang must be af or en, not ''"},
        {"messages extra", "takes no arguments"},

        {"entries {dir}/missing.json", "cannot read file: {dir}/missing.json"},
        {"entries {dir}/cut.json", "{dir}/cut.json: not a competition record"},
        {"entries {dir}/no-rules.json", "not a competition record"},
        {"entries", "usage: entries RECORD"},

        {"results {dir}/missing.json", "cannot read file"},
        {"results {dir}/cut.json", "not a competition record"},
        {"results {dir}/array.json", "not a competition record"},
        {"results", "one record file"},
        {"results {dir}/one-team.json --lang de", "--lang"},
        {"draw {dir}/one-team.json --seed -3", "--seed"},
        {"draw {dir}/one-team.json --seed 12abc", "--seed"},
        {"draw {dir}/one-team.json", "tooFewTeams"},
        {"draw {dir}/broken-rules.json", "structure.zones"},
        {"reapply {dir}/broken-rules.json", "rules have issues"},
        {"checks", "one record file"},
        {"checks {dir}/one-team.json --day x", "--day must be a whole number from 1, not 'x'"},
        {"cards {dir}/cut.json", "not a competition record"},

        {"import {dir}/no-team-results.xlsx", "Werkblad ontbreek / sheet missing: Spanuitslae"},
        {"import {dir}/nowhere.xlsx", "cannot read file"},
        {"import {dir}/notes.xlsx", "not an Excel workbook"},
        {"import {dir}/good.xlsx --record --rules {dir}/not.vbrules", "fileNotRuleSet"},
        {"import", "usage: import WORKBOOK"},

        {"pdf {dir}/championship.json --doc podium -o {dir}/out.pdf", "unknown document 'podium'"},
        {"pdf {dir}/championship.json --doc draw", "-o OUT"},
        {"pdf {dir}/championship.json -o {dir}/out.pdf", "--doc NAME"},
        {"pdf {dir}/championship.json --doc score-cards -o {dir}/out.pdf", "score-cards needs --day N"},
        {"pdf {dir}/championship.json --doc score-cards --day 0 -o {dir}/out.pdf",
         "--day needs day numbers of 1 or more, not '0'"},
        {"pdf {dir}/championship.json --doc draw --days 1,x -o {dir}/out.pdf", "not 'x'"},
        {"pdf {dir}/championship.json --doc draw --lang fr -o {dir}/out.pdf", "--lang must be af or en"},
        {"pdf {dir}/championship.json --doc draw -o {dir}/missing/dir/draw.pdf", "cannot write"},
        {"pdf {dir}/cut.json --doc draw -o {dir}/out.pdf", "{dir}/cut.json"},

        {"export {dir}/championship.json -o {dir}/out.xlsx", "export needs --format xlsx or --format csv"},
        {"export {dir}/championship.json --format ods -o {dir}/out.ods", "not 'ods'"},
        {"export {dir}/championship.json --format csv -o {dir}/out.csv", "a CSV file holds one list"},
        {"export {dir}/championship.json --format csv --list medals -o {dir}/out.csv",
         "--list must be one of teams|individual|zones|catches, not 'medals'"},
        {"export {dir}/championship.json --format xlsx", "-o OUT"},
        {"export {dir}/championship.json --format xlsx --lang fr -o {dir}/out.xlsx",
         "--lang must be af or en"},
        {"export {dir}/championship.json --format xlsx -o {dir}/missing/dir/out.xlsx",
         "cannot write {dir}/missing/dir/out.xlsx"},
        {"export {dir}/cut.json --format xlsx -o {dir}/out.xlsx", "{dir}/cut.json"},
        {"export --format xlsx -o {dir}/out.xlsx", "export needs one RECORD file"},

        {"sync", "not logged in", As::loggedOut},
        {"follow x", "not logged in", As::loggedOut},
        {"follow", "usage: follow ID [--timeout SECONDS]", As::scorer},
        {"follow {id} --timeout soon", "--timeout must be a whole number", As::scorer},
        {"follow {id} --timeout -1", "--timeout must be a whole number", As::scorer},
        {"login --site {site} --user ann --password x", "login failed (auth)", As::loggedOut},
        {"set {id} catch:1:A1 '{fish:'", "not JSON", As::scorer},
        {"set {id} deleted true", "not an entry key", As::scorer},
        {"set {id} catch:1:A1 '\"heavy\"'", "cannot hold", As::scorer},
        {"set {id} meta null", "cannot hold", As::scorer},
        {"show no-such-id", "no competition no-such-id", As::scorer},
        {"create '   '", "name is empty", As::scorer},
        {"create X --rules nope", "no usable rule set nope", As::scorer},
        {"import-workbook {dir}/missing.xlsx", "cannot read file", As::scorer},
        {"import-workbook {dir}/notes.xlsx", "could not import the workbook", As::scorer},
        {"create Nuut", "viewer", As::viewer},
        {"set x pen:1:a 1", "viewer", As::viewer},
        {"delete x", "viewer", As::viewer},
        {"publish x", "viewer", As::viewer},
        {"card-done {id} 1 A", "usage: card-done ID DAY ZONE SUBZONE", As::scorer},
        {"card-done {id} 0 A 1", "DAY must be a whole number from 1, not '0'", As::scorer},
        {"card-done {id} 1 A 1", "day 1 has no card of zone A sub-zone 1", As::scorer},
        {"card-done x 1 A 1", "viewer", As::viewer},
    };

    // The client's profiles, made through the program itself on a real website.
    std::unique_ptr<TestServer> server;
    // Placeholders are filled from this map; {site} and {id} are added only when the client is
    // built, and every row that uses them runs as a profile.
    std::map<std::string, std::string> values = {{"{dir}", dir_.string()}};
    // The trailing space on each flag lets the command be appended directly; noProfile adds
    // nothing.
    const std::map<As, std::string> profiles = {
        {As::noProfile, ""},
        {As::loggedOut, "--profile " + (dir_ / "nobody").string() + " "},
        {As::scorer, "--profile " + (dir_ / "ann").string() + " "},
        {As::viewer, "--profile " + (dir_ / "vic").string() + " "}};
    // The profile folders exist in every build, so the listing taken before the refusals holds
    // them either way.
    for (const char* folder : {"nobody", "ann", "vic"}) fs::create_directories(dir_ / folder);
    if (kClientBuilt) {
        server = std::make_unique<TestServer>();
        server->addUser("ann", "scorer", "pw-ann-1");
        server->addUser("vic", "viewer", "pw-vic-1");
        values["{site}"] = server->url();
        // Logs in the scorer and the viewer through the program itself, each with the password its
        // account was given above; the logged-out profile never logs in.
        for (const auto& [as, user] : {std::pair{As::scorer, "ann"}, std::pair{As::viewer, "vic"}}) {
            const std::string password = std::string("pw-") + user + "-1";
            const CliRun in = runCli(profiles.at(as) + filled("login --site {site} --user ", values) + user +
                                     " --password " + password);
            ASSERT_EQ(in.status, 0) << in.err;
        }
        // The scorer creates one competition whose id fills {id}; the id is empty when the output
        // is not JSON or holds no id.
        const CliRun created = runCli(profiles.at(As::scorer) + "create Slegte-Invoer");
        ASSERT_EQ(created.status, 0) << created.err;
        values["{id}"] = parseJson(created.out).value_or(Json::object()).value("id", "");
    }

    // Taken after all setup, so only files written by the refused commands can change it.
    const std::set<std::string> before = namesIn(dir_);
    for (const Refusal& refusal : refusals) {
        // Rows run as a profile need the headless client and are skipped without it.
        if (refusal.as != As::noProfile && !kClientBuilt) continue;
        const std::string args = filled(refusal.args, values);
        SCOPED_TRACE(args);
        const CliRun run = runCli(profiles.at(refusal.as) + args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The expected message is filled from the same map, so {dir} in an expected path matches
        // the real scratch folder.
        EXPECT_THAT(run.err, HasSubstr(filled(refusal.message, values)));
        // Comparing against the listing after every row catches a file left by any single refusal,
        // such as out.pdf or out.xlsx in the folder.
        EXPECT_EQ(namesIn(dir_), before);
    }
}

}  // namespace
}  // namespace vb
