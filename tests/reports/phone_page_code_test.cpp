// The QR code of the published results on the results papers: drawn by the PDF writer, rendered
// with pdftoppm and read with zbarimg as a phone's camera would, through vangbord-cli pdf.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "model/record.h"
#include "pdf_tools.h"
#include "reports/qr_code.h"
#include "support/championship.h"
#include "support/cli_run.h"
#include "support/qr_reader.h"

namespace vb {
namespace {

using test::CliRun;
using test::runCli;

// What zbarimg reads off one page of the PDF at `dpi`: the decoded texts, one a line; empty
// when it finds no code.
std::string codesOnPage(const std::string& pdf, int page, int dpi = 150) {
    const std::string png = pdf + "-" + std::to_string(page);
    test::popplerOutput("pdftoppm", {"-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                     std::to_string(page), "-singlefile", "-png", pdf, png});
    return test::qrCodesIn(png + ".png");
}

TEST(QrCode, SizeFollowsTheTextAndImpossibleTextsAreRefused) {
    const QrCode small = qrCode("http://127.0.0.1:8787/c/x");
    const QrCode large = qrCode("https://uitslae.example.org/c/" + std::string(60, 'k') + "-1a2b3c4d");
    EXPECT_EQ((small.size - 17) % 4, 0);  // versions grow by four modules a side
    EXPECT_GT(large.size, small.size);
    EXPECT_EQ(small.modules.size(), static_cast<size_t>(small.size * small.size));
    // The finder patterns' corners: dark at the top left, top right and bottom left only.
    EXPECT_TRUE(small.dark(0, 0));
    EXPECT_TRUE(small.dark(small.size - 1, 0));
    EXPECT_TRUE(small.dark(0, small.size - 1));
    EXPECT_FALSE(small.dark(7, 7));

    EXPECT_THROW(qrCode(""), std::invalid_argument);
    EXPECT_THROW(qrCode(std::string(3000, 'a')), std::invalid_argument);  // more than version 40 holds
}

class PhonePageCode : public test::CliTest {
  protected:
    std::string recordFile(bool published) {
        CompetitionRecord record = test::makeChampionship({.teams = 6});
        if (published)
            record.competition.publish =
                PublishInfo{"kampioenskap-2025-1a2b3c4d", "2025-03-01T08:00:00Z", {}};
        return write(published ? "published.json" : "unpublished.json", toJsonText(recordToJson(record)))
            .string();
    }
    std::string pdf(const std::string& record, const std::string& doc, const std::string& extra) {
        const std::string file = (dir_ / (doc + std::to_string(count_++) + ".pdf")).string();
        const CliRun run = runCli("pdf '" + record + "' --doc " + doc + " " + extra + " -o '" + file + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        return file;
    }
    int count_ = 0;
};

TEST_F(PhonePageCode, ResultsPapersOfAPublishedCompetitionLeadPhonesToItsPage) {
    const std::string published = recordFile(true);
    // Trailing slashes of the site address do not reach the page address.
    const std::string address = "http://127.0.0.1:8787/c/kampioenskap-2025-1a2b3c4d";
    for (const char* doc : {"team-results", "merit-list", "all-results"}) {
        SCOPED_TRACE(doc);
        const std::string file = pdf(published, doc, "--site http://127.0.0.1:8787// --lang en");
        EXPECT_EQ(codesOnPage(file, 1), address + "\n");
        // A coarse print still reads.
        EXPECT_EQ(codesOnPage(file, 1, 72), address + "\n");
        std::ifstream in(file, std::ios::binary);
        const test::PdfFile read(std::string(std::istreambuf_iterator<char>(in), {}));
        const std::vector<std::string> pages = read.pages();
        EXPECT_NE(pages[0].find("Results on your phone:"), std::string::npos);
        EXPECT_NE(pages[0].find(address), std::string::npos);
        if (pages.size() > 1) {
            EXPECT_EQ(codesOnPage(file, 2), "");  // the first page only
        }
    }
}

TEST_F(PhonePageCode, NoCodeWithoutAPublicationOrAPageToPointAt) {
    const std::string published = recordFile(true);
    const std::string unpublished = recordFile(false);
    const struct {
        std::string record, doc, extra;
    } cases[] = {
        {unpublished, "team-results", "--site http://127.0.0.1:8787"},  // not published
        {published, "team-results", ""},                                // no site address known
        {published, "trophy-list", "--site http://127.0.0.1:8787"},     // not a results paper
        {published, "catch-summary", "--site http://127.0.0.1:8787"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record + " " + c.doc + " " + c.extra);
        const std::string file = pdf(c.record, c.doc, c.extra);
        EXPECT_EQ(codesOnPage(file, 1), "");
    }
}

}  // namespace
}  // namespace vb
