#include "pdf_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace vb::test {

std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return out;
}

PdfFile::PdfFile(const std::string& bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vb-report-XXXXXX.pdf").string();
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) throw std::runtime_error("cannot make a temporary file");
    close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

PdfFile::~PdfFile() {
    std::filesystem::remove(path_);
}

std::vector<std::string> PdfFile::pages() const {
    const std::string text = runCommand("pdftotext -layout -enc UTF-8 '" + path_ + "' -");
    std::vector<std::string> pages;
    std::stringstream in(text);
    std::string page;
    while (std::getline(in, page, '\f')) pages.push_back(page);
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
}

std::vector<PdfWord> PdfFile::words() const {
    const std::string html = runCommand("pdftotext -bbox -enc UTF-8 '" + path_ + "' -");
    constexpr double kMmPerPoint = 25.4 / 72;
    static const std::regex item(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        std::string text = m[5];
        for (const auto& [entity, character] :
             {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
            for (size_t at; (at = text.find(entity)) != std::string::npos;)
                text.replace(at, std::string_view(entity).size(), character);
        }
        words.push_back({page, text, std::stod(m[1]) * kMmPerPoint, std::stod(m[2]) * kMmPerPoint,
                         std::stod(m[3]) * kMmPerPoint, std::stod(m[4]) * kMmPerPoint});
    }
    return words;
}

std::string PdfFile::info() const {
    return runCommand("pdfinfo '" + path_ + "'");
}

std::vector<std::string> PdfFile::fonts() const {
    const std::string table = runCommand("pdffonts '" + path_ + "'");
    static const std::regex row(R"(\n(\S+)\s+(\S.*?)\s{2,}(\S+)\s+(yes|no)\s+(yes|no))");
    std::vector<std::string> fonts;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        fonts.push_back((*it)[1].str() + "|" + (*it)[2].str() + "|" + (*it)[3].str() + "|" + (*it)[4].str() +
                        "|" + (*it)[5].str());
    return fonts;
}

int lineOf(const std::string& text, const std::string& needle, int from) {
    std::stringstream in(text);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
        if (i >= from && line.find(needle) != std::string::npos) return i;
    return -1;
}

}  // namespace vb::test
