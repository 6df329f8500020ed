// The document builder read back with poppler: fonts, properties, header, tables over pages,
// notes, replacements and footers.

#include "reports/report_document.h"

#include <gtest/gtest.h>

#include <regex>

#include "model/rule_set.h"
#include "pdf_tools.h"

namespace vb {
namespace {

using test::PdfFile;
using test::PdfWord;

// Uses the built-in "safbaf-bank" rule set. withClass fills section, division and level, which the
// header prints as a class line such as "Masters B · Klub".
CompetitionRecord sampleRecord(bool withClass = true) {
    CompetitionRecord record;
    record.name = "Vaaldam League";
    record.rules = *builtInRuleSet("safbaf-bank");
    if (withClass) {
        record.competition.section = "masters";
        record.competition.division = "B";
        record.competition.level = "Klub";
    }
    return record;
}

// Columns are Peg (12 wide), Name (no width given) and Points (20 wide, right-aligned). The group
// head leaves the first two columns blank and puts "Group" over Points. Row i reads P<i>, Angler
// <i>, i*10.
ReportTable numberedTable(int rows, std::optional<std::string> title = "Zone A") {
    ReportTable table;
    table.columns = {{"Peg", 12}, {"Name", std::nullopt}, {"Points", 20, Align::right}};
    table.title = std::move(title);
    table.groupHead = std::vector<TableCell>{TableCell("", 2), TableCell("Group", 1, Align::center)};
    for (int i = 1; i <= rows; ++i)
        table.rows.push_back(
            {"P" + std::to_string(i), "Angler " + std::to_string(i), std::to_string(i * 10)});
    return table;
}

std::vector<PdfWord> wordsOn(const std::vector<PdfWord>& words, int page) {
    std::vector<PdfWord> found;
    for (const PdfWord& w : words)
        if (w.page == page) found.push_back(w);
    return found;
}

// Page 0 means any page. The first match is returned as a pointer into `words`, so it is valid
// only while that vector lives.
const PdfWord* findWord(const std::vector<PdfWord>& words, const std::string& text, int page = 0) {
    for (const PdfWord& w : words)
        if (w.text == text && (page == 0 || w.page == page)) return &w;
    return nullptr;
}

TEST(ReportDocument, UsesTheTwoStandardFontsUnembeddedAndNoProperties) {
    const CompetitionRecord record = sampleRecord();
    ReportDocument doc(record, test::translateIn("en"));
    doc.header("Team results");
    doc.table(numberedTable(3));
    const std::string bytes = doc.finish();
    PdfFile pdf(bytes);

    // Sorted so the check does not depend on the order pdffonts lists the fonts.
    std::vector<std::string> fonts = pdf.fonts();
    std::sort(fonts.begin(), fonts.end());
    EXPECT_EQ(fonts, (std::vector<std::string>{"Helvetica-Bold|Type 1|WinAnsi|no|no",
                                               "Helvetica|Type 1|WinAnsi|no|no"}));

    const std::string info = pdf.info();
    // pdfinfo pads its labels, hence the run of spaces after "Pages:".
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    for (const char* property : {"Title:", "Author:", "Producer:", "Creator:", "Subject:", "CreationDate:"})
        EXPECT_EQ(info.find(property), std::string::npos) << property;
    // Content streams are compressed: no text of the page is readable in the raw file.
    EXPECT_NE(bytes.find("/FlateDecode"), std::string::npos);
    // The record name printed in the header is absent from the raw bytes, which shows the page
    // content is compressed.
    EXPECT_EQ(bytes.find("Vaaldam"), std::string::npos);
}

TEST(ReportDocument, HeaderTitleGivesWayToTheClassLine) {
    const std::string title = "Catch summary · Day 1 · Zone A of the Vaal Dam at Deneysville";
    for (bool withClass : {false, true}) {
        const CompetitionRecord record = sampleRecord(withClass);
        ReportDocument doc(record, test::translateIn("en"));
        doc.header(title);
        // header leaves the cursor at 30 whether or not the class line is drawn.
        EXPECT_EQ(doc.y, 30);
        PdfFile pdf(doc.finish());
        const std::string page = pdf.pages().at(0);
        const auto words = pdf.words();
        if (!withClass) {
            // Without section, division and level the title has the whole width.
            EXPECT_NE(page.find(title), std::string::npos) << page;
            continue;
        }
        EXPECT_NE(page.find("Masters B · Klub"), std::string::npos) << page;
        EXPECT_EQ(page.find("Deneysville"), std::string::npos) << page;
        EXPECT_NE(page.find("..."), std::string::npos) << page;
        const PdfWord* classStart = findWord(words, "Masters");
        ASSERT_NE(classStart, nullptr);
        // Words in the header band (top under 18 mm) that lie left of the class line must end
        // before it starts, so the shortened title never runs into it.
        for (const PdfWord& w : words)
            if (w.top < 18 && w.left < classStart->left) {
                EXPECT_LT(w.right, classStart->left) << w.text;
            }
    }
}

TEST(ReportDocument, FitShortensWithThreeFullStops) {
    const CompetitionRecord record = sampleRecord();
    ReportDocument doc(record, test::translateIn("en"));
    doc.setFont({false, 10});
    EXPECT_EQ(doc.fit("Gauteng A", 50), "Gauteng A");
    // The minus sign and the arrow are swapped for "-" and ">" even when the text fits.
    EXPECT_EQ(doc.fit("Day 1 − Zone A → B", 100), "Day 1 - Zone A > B");
    const std::string shortened = doc.fit("Noord-Kaap Hengelvereniging Kampioenskappe", 30);
    ASSERT_GE(shortened.size(), 4u);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
    EXPECT_NE(shortened[shortened.size() - 4], ' ');  // white space before the stops is dropped
    // A width of 0.1 holds no character, yet the first one is still kept before the stops.
    EXPECT_EQ(doc.fit("Wide", 0.1), "W...");          // never fewer than one character
}

TEST(ReportDocument, TableRunsOverWithEveryHeadRepeatedAndNoPageHeader) {
    const CompetitionRecord record = sampleRecord();
    ReportDocument doc(record, test::translateIn("en"));
    doc.header("Draw · Day 1");
    // Ninety rows cannot fit on one page, so the table must run over.
    doc.table(numberedTable(90));
    PdfFile pdf(doc.finish());
    const auto pages = pdf.pages();
    ASSERT_GE(pages.size(), 2u);
    const auto words = pdf.words();

    // Every row once, in order, across the pages.
    std::string all;
    for (const auto& p : pages) all += p;
    size_t at = 0;
    // Each search starts at the previous match, so the rows must appear in order. The trailing
    // space keeps "Angler 1" from matching inside "Angler 10".
    for (int i = 1; i <= 90; ++i) {
        const size_t found = all.find("Angler " + std::to_string(i) + " ", at);
        ASSERT_NE(found, std::string::npos) << i;
        at = found;
    }
    for (size_t p = 1; p < pages.size(); ++p) {
        const int page = static_cast<int>(p) + 1;
        // Pages after the first have no page header, so the record name must not appear on them.
        EXPECT_EQ(pages[p].find("Vaaldam League"), std::string::npos) << "page " << page << " has a header";
        const PdfWord* title = findWord(words, "Zone", page);
        ASSERT_NE(title, nullptr) << "title not repeated on page " << page;
        EXPECT_NE(findWord(words, "Group", page), nullptr);
        EXPECT_NE(findWord(words, "Peg", page), nullptr);
        // The repeated title row starts at 16 mm (its text sits below the 1 mm padding).
        EXPECT_GT(title->top, 16.5);
        EXPECT_LT(title->top, 19.5);
        // Apart from the footer words, nothing on a continued page may sit above the repeated
        // title. The 0.01 allows for rounding.
        for (const PdfWord& w : wordsOn(words, page))
            if (w.text != "Page" && w.text != "Vangbord") {
                EXPECT_GE(w.top, title->top - 0.01) << w.text;
            }
    }
    // The body stays above the bottom margin.
    for (const PdfWord& w : words)
        if (w.text.rfind("P", 0) == 0 && w.text.size() > 1 &&
            isdigit(static_cast<unsigned char>(w.text[1]))) {
            EXPECT_LT(w.bottom, 279.5) << w.text;
        }
}

TEST(ReportDocument, KeptTogetherTableMovesWholeOthersSplit) {
    for (bool together : {true, false}) {
        const CompetitionRecord record = sampleRecord();
        ReportDocument doc(record, test::translateIn("en"));
        doc.header("Score cards");
        // Starting at 240 leaves too little room for all eight rows on the first page.
        doc.y = 240;
        ReportTable table = numberedTable(8, "Sub-zone 2");
        table.options.keepTogether = together;
        doc.table(table);
        PdfFile pdf(doc.finish());
        const auto words = pdf.words();
        const PdfWord* first = findWord(words, "P1");
        const PdfWord* last = findWord(words, "P8");
        ASSERT_TRUE(first && last);
        EXPECT_EQ(last->page, 2);
        // The last row always lands on page 2. Only a kept-together table takes its first row
        // there too.
        EXPECT_EQ(first->page, together ? 2 : 1);
    }
}

TEST(ReportDocument, RowsAreNeverSplit) {
    const CompetitionRecord record = sampleRecord();
    ReportDocument doc(record, test::translateIn("en"));
    doc.header("Notes");
    // Every row wraps to several lines. Starting at 255 forces a page break somewhere within these
    // rows, and each row's first and last word must still share a page.
    doc.y = 255;
    ReportTable table;
    table.columns = {{"Name", 30}, {"Text", std::nullopt}};
    for (int i = 0; i < 6; ++i)
        table.rows.push_back({"row" + std::to_string(i),
                              "first second third fourth fifth sixth seventh eighth "
                              "ninth tenth eleventh twelfth thirteenth fourteenth "
                              "fifteenth sixteenth seventeenth eighteenth nineteenth "
                              "twentieth twentyfirst twentysecond twentythird end" +
                                  std::to_string(i)});
    doc.table(table);
    PdfFile pdf(doc.finish());
    const auto words = pdf.words();
    for (int i = 0; i < 6; ++i) {
        const PdfWord* name = findWord(words, "row" + std::to_string(i));
        const PdfWord* end = findWord(words, "end" + std::to_string(i));
        ASSERT_TRUE(name && end) << i;
        EXPECT_EQ(name->page, end->page) << "row " << i << " was split";
    }
}

TEST(ReportDocument, NoteThatWouldCrossTheLimitStartsANewPage) {
    const CompetitionRecord record = sampleRecord();
    ReportDocument doc(record, test::translateIn("en"));
    doc.header("Medals");
    doc.note("Fits on the first page.");
    // At 276 the two-line note no longer fits. It moves to page 2, leaving y at 16 + 3.3 × 2 + 2 =
    // 24.6.
    doc.y = 276;
    doc.note("Two lines:\nsecond − last → word");
    EXPECT_NEAR(doc.y, 16 + 3.3 * 2 + 2, 1e-9);
    PdfFile pdf(doc.finish());
    const auto words = pdf.words();
    const PdfWord* moved = findWord(words, "lines:");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->page, 2);
    // The first line of the moved note sits at the top of page 2, within 1.5 mm of 16.
    EXPECT_NEAR(moved->bottom, 16, 1.5);
    const std::string page2 = pdf.pages().at(1);
    EXPECT_NE(page2.find("- last > word"), std::string::npos) << page2;
}

TEST(ReportDocument, MinusDashesAndArrowsPrintAsPlainCharacters) {
    CompetitionRecord record = sampleRecord();
    record.name = "League – Final";
    ReportDocument doc(record, test::translateIn("en"));
    doc.header("Day 1 → Day 2");
    doc.note("Handicap −9% — as set");
    doc.keyValues({{"Dates", "1–3 March"}});
    // The cell "A > B" and the table title must come out mapped just like the header and the note.
    doc.table(
        {{{"Pen.", 20}, {"Arrow", std::nullopt}}, {{"−2", "A → B"}}, {}, "Title − ‘quoted’", std::nullopt});
    PdfFile pdf(doc.finish());
    const std::string page = pdf.pages().at(0);
    for (const char* text :
         {"League - Final", "Day 1 > Day 2", "Handicap -9% - as set", "1-3 March", "-2", "Title - 'quoted'"})
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    EXPECT_NE(findWord(pdf.words(), ">", 1), nullptr);  // "A > B" in the cell
    // None of the original characters may survive, and no "?" either, since "?" is what an
    // unencodable character becomes.
    for (const char* text : {"−", "–", "—", "→", "‘", "?"})
        EXPECT_EQ(page.find(text), std::string::npos) << text;
}

TEST(ReportDocument, EveryPageShowsItsNumberAndTheCount) {
    // Each language is checked with one page and with three pages.
    for (const auto& [lang, pageWord, ofWord] :
         {std::tuple{"en", "Page", "of"}, std::tuple{"af", "Bladsy", "van"}}) {
        for (int pagesWanted : {1, 3}) {
            const CompetitionRecord record = sampleRecord();
            ReportDocument doc(record, test::translateIn(lang));
            doc.header("Title");
            // Empty pages are added after the header page to reach the wanted count.
            for (int i = 1; i < pagesWanted; ++i) doc.newPage();
            PdfFile pdf(doc.finish());
            const auto pages = pdf.pages();
            ASSERT_EQ(pages.size(), static_cast<size_t>(pagesWanted));
            for (int i = 0; i < pagesWanted; ++i) {
                const std::string expected = std::string(pageWord) + " " + std::to_string(i + 1) + " " +
                                             ofWord + " " + std::to_string(pagesWanted);
                EXPECT_NE(pages[static_cast<size_t>(i)].find(expected), std::string::npos) << pages[i];
                // The footer carries "Vangbord ·" followed by a two-digit day, a three-letter
                // month, a four-digit year and a 24-hour time.
                EXPECT_TRUE(
                    std::regex_search(pages[static_cast<size_t>(i)],
                                      std::regex(R"(Vangbord · \d\d [A-Z][a-z]{2} \d{4}, \d\d:\d\d)")))
                    << pages[i];
            }
        }
    }
}

TEST(ReportDocument, RecordsWidthAndWordIssues) {
    const CompetitionRecord record = sampleRecord();
    ReportDocument doc(record, test::translateIn("en"));
    doc.header("Issues");
    doc.table(numberedTable(2));
    EXPECT_TRUE(doc.issues().empty());

    ReportTable tooWide;
    // The issues accumulate across tables. 100 + 86.4 = 186.4 passes, while 100 + 87 = 187 adds
    // one width issue.
    tooWide.columns = {{"A", 100}, {"B", 86.4}};
    tooWide.rows = {{"1", "2"}};
    doc.table(tooWide);  // 186.4 mm still passes
    EXPECT_TRUE(doc.issues().empty());
    tooWide.columns[1].width = 87;
    doc.table(tooWide);
    ASSERT_EQ(doc.issues().size(), 1u);
    EXPECT_EQ(doc.issues()[0].kind, LayoutIssue::Kind::width);

    ReportTable narrow;
    // In a column 9 wide, "Extraordinarily" and "Headwordsarewide" each add a word issue, bringing
    // the total to three.
    narrow.columns = {{"Extraordinarily\nlong Headwordsarewide", 9}, {"Name", std::nullopt}};
    narrow.rows = {{"1", "x"}};
    doc.table(narrow);
    ASSERT_EQ(doc.issues().size(), 3u);
    EXPECT_EQ(doc.issues()[1].kind, LayoutIssue::Kind::word);
    EXPECT_NE(doc.issues()[1].detail.find("Extraordinarily"), std::string::npos);
    EXPECT_NE(doc.issues()[2].detail.find("Headwordsarewide"), std::string::npos);
    // The document is still written.
    EXPECT_EQ(doc.finish().rfind("%PDF", 0), 0u);
}

TEST(ReportDocument, TextOutsideTheEncodingPrintsAsQuestionMarks) {
    CompetitionRecord record = sampleRecord();
    // Greek and CJK characters fall outside the encoding and each prints as one "?". "ë" and "·"
    // in the header fall inside it and survive.
    record.name = "Ωmega 漢字";
    ReportDocument doc(record, test::translateIn("en"));
    doc.header("Leë pen · Vuller");
    PdfFile pdf(doc.finish());
    const std::string page = pdf.pages().at(0);
    EXPECT_NE(page.find("?mega ??"), std::string::npos) << page;
    EXPECT_NE(page.find("Leë pen · Vuller"), std::string::npos) << page;
}

// PdfWriter is driven directly. Its save must report the library's failure as std::runtime_error
// rather than ending the process.
TEST(PdfWriter, LibharuErrorsBecomeAnExceptionNotACrash) {
    PdfWriter pdf;
    pdf.addPage();
    pdf.text(std::string(70000, 'a'), 12, 20, {false, 8}, Rgb::grey(20));  // longer than a PDF string may be
    EXPECT_THROW(pdf.save(), std::runtime_error);
}

}  // namespace
}  // namespace vb
