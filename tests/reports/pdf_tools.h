#pragma once
// Reads the PDFs the tests write with poppler's command-line tools, as a user's PDF reader
// would see them.

#include <string>
#include <vector>

#include "reports/report_document.h"
#include "support/scratch.h"
#include "text/messages.h"

namespace vb::test {

// The interface's translate function in one language.
inline Translate translateIn(const std::string& lang) {
    return [lang](std::string_view key, const Json& values) { return translate(key, values, lang); };
}

struct PdfWord {
    int page = 0;  // from 1
    std::string text;
    double left = 0, top = 0, right = 0, bottom = 0;  // mm from the top left corner
};

// The bytes in a temporary file for as long as the object lives.
class PdfFile {
  public:
    explicit PdfFile(const std::string& bytes);
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    const std::string& path() const { return path_; }
    // `pdftotext -layout`, one text per page.
    std::vector<std::string> pages() const;
    // Every word with its box (`pdftotext -bbox`).
    std::vector<PdfWord> words() const;
    std::string info() const;  // pdfinfo
    // pdffonts, one line per font: name, type, encoding, embedded, subset, e.g.
    // "Helvetica|Type 1|WinAnsi|no|no".
    std::vector<std::string> fonts() const;

  private:
    ScratchFolder folder_;
    std::string path_;
};

// Standard output of one of poppler's tools with `args`; fails the test when it exits with an
// error.
std::string popplerOutput(const std::string& tool, const std::vector<std::string>& args);

// Index of the first line of `text` containing `needle` after line `from`, or -1.
int lineOf(const std::string& text, const std::string& needle, int from = 0);

}  // namespace vb::test
