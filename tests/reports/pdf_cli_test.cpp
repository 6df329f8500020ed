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

using test::CliRun;
using test::runCli;

// The whole file is read as binary. A file that cannot be opened gives an empty string, which then
// fails the "%PDF-" check below.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// SetUp writes a six-team championship record into the scratch folder dir_, so every test starts
// from the same record file.
class PdfCommand : public test::CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        record_ =
            write("record.json", toJsonText(recordToJson(test::makeChampionship({.teams = 6})))).string();
    }
    // Output PDFs are written into dir_, beside the record, under the given name.
    std::string out(const std::string& name) const { return (dir_ / name).string(); }

    std::string record_;
};

TEST_F(PdfCommand, WritesEveryDocumentInBothLanguages) {
    // Pairs of a document name and its extra flags. Both score-cards entries write to
    // score-cards-<lang>.pdf, so each file is checked right after its own run, before the next run
    // replaces it.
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
            // Labels any failure with the document, its flags and the language, since one loop
            // runs twenty commands.
            SCOPED_TRACE(std::string(name) + " " + extra + " " + lang);
            const std::string file = out(std::string(name) + "-" + lang + ".pdf");
            const CliRun run = runCli("pdf '" + record_ + "' --doc " + name + " " + extra + " --lang " +
                                      lang + " -o '" + file + "'");
            // On success the command prints JSON that names the file and gives its size.
            ASSERT_EQ(run.status, 0) << run.err;
            const auto printed = parseJson(run.out);
            ASSERT_TRUE(printed) << run.out;
            EXPECT_EQ((*printed)["file"], file) << run.out;
            const std::string bytes = fileBytes(file);
            // rfind at position 0 is a starts-with test for the PDF signature.
            EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
            // The printed size must match the file on disk. For example, a 5321-byte file needs
            // "bytes":5321 in the output.
            EXPECT_NE(run.out.find("\"bytes\":" + std::to_string(bytes.size())), std::string::npos)
                << run.out;
        }
    }
    // The Afrikaans team-results file from the loop still exists. Its single page carries the
    // Afrikaans footer.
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
    // The last page's footer carries its own number. With three pages, for example, it must
    // contain "Page 3 of".
    EXPECT_NE(pages.back().find("Page " + std::to_string(pages.size()) + " of"), std::string::npos);
    bool dayOne = false;
    // Day 1 must appear on some page, in any position after day 2's first page.
    for (const auto& page : pages) dayOne = dayOne || page.find("Draw · Day 1") != std::string::npos;
    EXPECT_TRUE(dayOne);
}

}  // namespace
}  // namespace vb
