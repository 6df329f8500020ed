// vangbord-cli pdf: every document in both languages from a record file, and clear refusals.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/record.h"
#include "pdf_tools.h"
#include "support/championship.h"
#include "support/cli_run.h"

namespace vb {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PdfCommand : public test::CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        record_ = write("record.json", toJsonText(recordToJson(test::makeChampionship({.teams = 6})))).string();
    }
    std::string out(const std::string& name) const { return (dir_ / name).string(); }

    std::string record_;
};

TEST_F(PdfCommand, WritesEveryDocumentInBothLanguages) {
    const std::pair<const char*, const char*> documents[] = {
        {"draw", ""},
        {"score-cards", "--day 1"},
        {"score-cards", "--day 2 --blank"},
        {"team-results", ""},
        {"merit-list", ""},
        {"all-results", ""},
        {"trophy-list", ""},
        {"medals", ""},
        {"catch-summary", ""},
        {"team-stats", ""},
    };
    for (const char* lang : {"af", "en"}) {
        for (const auto& [name, extra] : documents) {
            SCOPED_TRACE(std::string(name) + " " + extra + " " + lang);
            const std::string file = out(std::string(name) + "-" + lang + ".pdf");
            const CliRun run = runCli("pdf '" + record_ + "' --doc " + name + " " + extra + " --lang " +
                                      lang + " -o '" + file + "'");
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("\"file\":\"" + file + "\""), std::string::npos) << run.out;
            const std::string bytes = fileBytes(file);
            EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
            EXPECT_NE(run.out.find("\"bytes\":" + std::to_string(bytes.size())), std::string::npos)
                << run.out;
        }
    }
    test::PdfFile af(fileBytes(out("team-results-af.pdf")));
    EXPECT_NE(af.pages().at(0).find("Bladsy 1 van 1"), std::string::npos);
}

TEST_F(PdfCommand, DrawOfChosenDaysInTheirOrder) {
    const CliRun run =
        runCli("pdf '" + record_ + "' --doc draw --days 2,1 --lang en -o '" + out("draw.pdf") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    test::PdfFile pdf(fileBytes(out("draw.pdf")));
    const auto pages = pdf.pages();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_NE(pages.front().find("Draw · Day 2"), std::string::npos) << pages.front();
    EXPECT_NE(pages.back().find("Page " + std::to_string(pages.size()) + " of"), std::string::npos);
    bool dayOne = false;
    for (const auto& page : pages) dayOne = dayOne || page.find("Draw · Day 1") != std::string::npos;
    EXPECT_TRUE(dayOne);
}

TEST_F(PdfCommand, RefusesBadInputWithAMessage) {
    std::ofstream(out("broken.json")) << "{\"id\": ";
    const std::pair<std::string, const char*> cases[] = {
        {"--doc podium -o X", "unknown document 'podium'"},
        {"--doc draw", "-o OUT"},
        {"-o X", "--doc NAME"},
        {"--doc score-cards -o X", "score-cards needs --day N"},
        {"--doc score-cards --day 0 -o X", "--day needs day numbers of 1 or more, not '0'"},
        {"--doc draw --days 1,x -o X", "not 'x'"},
        {"--doc draw --lang fr -o X", "--lang must be af or en"},
        {"--doc draw -o '" + out("missing/dir/draw.pdf") + "'", "cannot write"},
    };
    for (const auto& [arguments, message] : cases) {
        const CliRun run = runCli("pdf '" + record_ + "' " + arguments);
        EXPECT_EQ(run.status, 1) << arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << arguments << "\n" << run.err;
    }
    const CliRun broken = runCli("pdf '" + out("broken.json") + "' --doc draw -o '" + out("x.pdf") + "'");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("broken.json"), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists(out("x.pdf")));
}

}  // namespace
}  // namespace vb
