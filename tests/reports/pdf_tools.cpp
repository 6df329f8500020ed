/*
 * Wraps poppler's command-line tools so tests can read back PDF bytes. PdfFile's constructor
 * writes the bytes to report.pdf inside its own scratch folder, and each accessor runs one tool on
 * that path through popplerOutput, which fails the running test when the tool exits non-zero.
 * pages splits the layout text at form feeds. words parses the bbox HTML into per-page word boxes
 * in millimetres. fonts turns the pdffonts table into pipe-joined rows, and lineOf searches text
 * line by line.
 */
#include "pdf_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/process.h"

namespace vb::test {

// The tool is run from /usr/bin. EXPECT rather than ASSERT lets the caller go on with whatever
// output came back.
std::string popplerOutput(const std::string& tool, const std::vector<std::string>& args) {
    const ProcessResult run = runProcess("/usr/bin/" + tool, args);
    EXPECT_EQ(run.status, 0) << tool << ": " << run.err;
    return run.out;
}

// folder_ is declared before path_, so it is built first and path_ can name a file inside it.
PdfFile::PdfFile(const std::string& bytes) : folder_("vb-report-"), path_((folder_.path() / "report.pdf").string()) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any tool reads it.
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> PdfFile::pages() const {
    // "-" sends the text to standard output.
    const std::string text = popplerOutput("pdftotext", {"-layout", "-enc", "UTF-8", path_, "-"});
    std::vector<std::string> pages;
    std::stringstream in(text);
    std::string page;
    while (std::getline(in, page, '\f')) pages.push_back(page);
    // pdftotext ends each page with a form feed. A trailing piece that holds only spaces and
    // newlines is therefore not a page and is dropped.
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
}

std::vector<PdfWord> PdfFile::words() const {
    const std::string html = popplerOutput("pdftotext", {"-bbox", "-enc", "UTF-8", path_, "-"});
    // 25.4 mm per inch over 72 points per inch. For example, 72 pt becomes 25.4 mm.
    constexpr double kMmPerPoint = 25.4 / 72;
    // The "<page " branch leaves every group unmatched and only marks a page boundary. The word
    // branch captures the four box coordinates and the text.
    static const std::regex item(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    // Starts at 0 and rises at each page tag, so words on the first page get page 1.
    int page = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        std::string text = m[5];
        // Turns the XML entities in the word text back into their characters.
        for (const auto& [entity, character] :
             {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
            // Repeats until no occurrence of the entity is left in the text.
            for (size_t at; (at = text.find(entity)) != std::string::npos;)
                text.replace(at, std::string_view(entity).size(), character);
        }
        words.push_back({page, text, std::stod(m[1]) * kMmPerPoint, std::stod(m[2]) * kMmPerPoint,
                         std::stod(m[3]) * kMmPerPoint, std::stod(m[4]) * kMmPerPoint});
    }
    return words;
}

std::string PdfFile::info() const {
    return popplerOutput("pdfinfo", {path_});
}

std::vector<std::string> PdfFile::fonts() const {
    const std::string table = popplerOutput("pdffonts", {path_});
    // A row starts after a newline. The name has no spaces, the type may contain single spaces and
    // ends at two or more spaces, and then come the encoding and the embedded and subset yes/no
    // pair. The heading and the dash line hold no such pair, so they do not match.
    static const std::regex row(R"(\n(\S+)\s+(\S.*?)\s{2,}(\S+)\s+(yes|no)\s+(yes|no))");
    std::vector<std::string> fonts;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        fonts.push_back((*it)[1].str() + "|" + (*it)[2].str() + "|" + (*it)[3].str() + "|" + (*it)[4].str() +
                        "|" + (*it)[5].str());
    return fonts;
}

// Indices count from 0, and line `from` itself is searched too.
int lineOf(const std::string& text, const std::string& needle, int from) {
    std::stringstream in(text);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
        if (i >= from && line.find(needle) != std::string::npos) return i;
    return -1;
}

}  // namespace vb::test
