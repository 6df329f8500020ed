// vangbord-cli import run as a program on workbooks written to files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "model/json.h"
#include "support/cli_run.h"
#include "support/workbook_fixture.h"

namespace vb {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;
using ::testing::HasSubstr;

using CliImport = test::CliTest;

test::FederationWorkbook workbook(const std::string& classText) {
    test::FederationWorkbook wb;
    wb.classText = classText;
    wb.teams = {{"Gauteng A", {}}, {"Noordwes", {}}};
    wb.anglers = {{101, "Anna", "Gauteng A"}, {201, "Carl", "Noordwes"}};
    for (auto& card : wb.scoreCards) card = {{"A1", 101, 2, 0.5}, {"A2", 201}};
    return wb;
}

TEST_F(CliImport, PrintsTheCompetitionOrAWholeRecord) {
    fs::path seniors = write("seniors.xlsx", workbook("Seniors B").bytes());
    CliRun plain = runCli("import '" + seniors.string() + "'");
    ASSERT_EQ(plain.status, 0) << plain.err;
    auto competition = parseJson(plain.out);
    ASSERT_TRUE(competition);
    EXPECT_EQ((*competition)["name"], "Seniors B");
    EXPECT_EQ((*competition)["teams"].size(), 2u);
    EXPECT_FALSE(competition->contains("rules"));

    struct Case {
        std::string classText, options, rules, name;
    } cases[] = {
        {"Seniors B", "--record --rules safbaf-disabled", "safbaf-bank", "Seniors B"},  // the section decides
        {"Gestremdes", "--record", "safbaf-disabled", "Gestremdes"},
        {"Ladies A", "--record --rules safbaf-disabled", "safbaf-disabled", "Ladies A"},
        {"", "--record", "safbaf-bank", "telling dag 3.xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classText);
        fs::path file = write("telling dag 3.xlsx", workbook(c.classText).bytes());
        CliRun r = runCli("--pretty import '" + file.string() + "' " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        auto record = parseJson(r.out);
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["rules"]["id"], c.rules);
        EXPECT_EQ((*record)["name"], c.name);
        EXPECT_EQ((*record)["id"].get<std::string>().size(), 36u);
        EXPECT_EQ((*record)["competition"]["days"].size(), 3u);
    }
}

TEST_F(CliImport, BadInputIsReportedWithExitStatus1) {
    auto sheets = workbook("Seniors").sheets();
    std::erase_if(sheets, [](const test::FixtureSheet& s) { return s.name == test::kTeamResultsSheet; });
    fs::path missing = write("missing.xlsx", test::writeWorkbook(sheets));
    fs::path good = write("good.xlsx", workbook("Ladies").bytes());
    fs::path notRules = write("not.vbrules", "{\"format\":\"something else\"}");
    struct Case {
        std::string args, message;
    } cases[] = {
        {"import '" + missing.string() + "'", "Werkblad ontbreek / sheet missing: Spanuitslae"},
        {"import '" + (dir_ / "nowhere.xlsx").string() + "'", "cannot read file"},
        {"import '" + write("notes.xlsx", "just text").string() + "'", "not an Excel workbook"},
        {"import '" + good.string() + "' --record --rules '" + notRules.string() + "'", "fileNotRuleSet"},
        {"import", "usage: import WORKBOOK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace vb
