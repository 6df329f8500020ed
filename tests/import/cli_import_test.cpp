// vangbord-cli import run as a program on workbooks written to files.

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

}  // namespace
}  // namespace vb
