// Every document of a national championship (21 teams × 6 zones, 3 days) in both languages:
// real page counts, footers on every page, heads repeated where tables run over.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "pdf_tools.h"
#include "reports/documents.h"
#include "scoring/scoring_engine.h"
#include "support/championship.h"

namespace vb {
namespace {

using test::PdfFile;

class ChampionshipDocuments : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        record_ = new CompetitionRecord(test::makeChampionship());
        results_ = new Results(computeResults(record_->rules, record_->competition));
    }
    static void TearDownTestSuite() {
        delete results_;
        delete record_;
    }
    static CompetitionRecord* record_;
    static Results* results_;
};
CompetitionRecord* ChampionshipDocuments::record_ = nullptr;
Results* ChampionshipDocuments::results_ = nullptr;

// Each page says "Page i of n" with its own number and the real count.
void expectPageNumbers(const std::vector<std::string>& pages, const std::string& lang) {
    const std::string page = lang == "en" ? "Page " : "Bladsy ";
    const std::string of = lang == "en" ? " of " : " van ";
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_NE(pages[i].find(page + std::to_string(i + 1) + of + std::to_string(pages.size())),
                  std::string::npos)
            << "page " << i + 1;
}

TEST_P(ChampionshipDocuments, EveryDocumentReadsBack) {
    const std::string lang = GetParam();
    const Translate translate = test::translateIn(lang);
    const CompetitionRecord& record = *record_;
    const Results& results = *results_;
    struct Document {
        const char* name;
        std::function<std::string()> make;
        size_t minPages;
        const char* head;  // message key of a column head of every table that may run over
    };
    const std::vector<Document> documents = {
        {"draw",
         [&] {
             return drawPdf(record, translate, {1, 2, 3});
         },
         3, "angler"},
        {"blank score cards", [&] { return scoreCardsPdf(record, results, translate, 1, true); }, 6,
         "angler"},
        {"score cards", [&] { return scoreCardsPdf(record, results, translate, 3, false); }, 6, "angler"},
        {"team results", [&] { return teamResultsPdf(record, results, translate); }, 1, "team"},
        {"merit list", [&] { return individualPdf(record, results, translate); }, 3, "angler"},
        {"all results", [&] { return allResultsPdf(record, results, translate); }, 4, "angler"},
        {"trophy list", [&] { return trophyListPdf(record, results, translate); }, 1, "place"},
        {"medals", [&] { return medalsPdf(record, results, translate); }, 1, "medal"},
        {"catch summary", [&] { return catchSummaryPdf(record, results, translate); }, 7, "angler"},
        {"team statistics", [&] { return teamStatsPdf(record, results, translate); }, 5, "angler"},
    };
    for (const Document& document : documents) {
        SCOPED_TRACE(document.name);
        PdfFile pdf(document.make());
        const auto pages = pdf.pages();
        EXPECT_GE(pages.size(), document.minPages);
        EXPECT_NE(pdf.info().find("Pages:           " + std::to_string(pages.size()) + "\n"),
                  std::string::npos);
        expectPageNumbers(pages, lang);
        for (const std::string& font : pdf.fonts())
            EXPECT_TRUE(font == "Helvetica|Type 1|WinAnsi|no|no" ||
                        font == "Helvetica-Bold|Type 1|WinAnsi|no|no")
                << font;
        // A page without the page header is one onto which a table ran over, or the
        // tie-breaks under it: its heads, or their heading, stand at the top.
        const auto words = pdf.words();
        const std::string head = translate(document.head, Json::object());
        const std::string tieBreaks = translate("tieBreakers", Json::object());
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].find(record.name) != std::string::npos) continue;
            const int page = static_cast<int>(i) + 1;
            const bool headAtTop = std::any_of(words.begin(), words.end(), [&](const test::PdfWord& w) {
                return w.page == page && (w.text == head || w.text == tieBreaks) && w.top < 40;
            });
            EXPECT_TRUE(headAtTop) << "page " << page << ":\n" << pages[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ChampionshipDocuments, ::testing::Values("af", "en"));

}  // namespace
}  // namespace vb
