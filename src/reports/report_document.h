#pragma once
// The one builder of every PDF the program makes: A4 portrait in millimetres with a running
// cursor, the page header, notes, key-value lines, ruled tables that continue over pages with
// their heads repeated, and the footer. Texts are UTF-8; every text that reaches a page goes
// through pdfSafeText and is printed in WinAnsi.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/json.h"
#include "model/record.h"
#include "reports/pdf_writer.h"

namespace vb {

// Message lookup of the interface: a message key and its placeholder values to text.
using Translate = std::function<std::string(std::string_view key, const Json& values)>;

struct TableCell {
    std::string text;
    int span = 1;                // columns the cell covers
    std::optional<Align> align;  // a group-head cell may ask to be centred
    TableCell() = default;
    TableCell(std::string t) : text(std::move(t)) {}
    TableCell(const char* t) : text(t) {}
    TableCell(std::string t, int columns, std::optional<Align> alignment = std::nullopt)
        : text(std::move(t)), span(columns), align(alignment) {}
};

struct TableRow {
    std::vector<TableCell> cells;
    bool bold = false;
    TableRow() = default;
    TableRow(std::vector<TableCell> c, bool isBold = false) : cells(std::move(c)), bold(isBold) {}
    TableRow(std::initializer_list<TableCell> c) : cells(c) {}
};

struct TableColumn {
    std::string head;             // a line break starts a new line in the head cell
    std::optional<double> width;  // mm; columns without one share what the others leave
    Align align = Align::left;    // body cells only: heads stay left-aligned
    bool bold = false;            // body cells in bold
};

struct CellPadding {
    double top = 1.2, right = 1.2, bottom = 1.2, left = 1.2;
};

struct TableOptions {
    double fontSize = 8;  // body cells
    CellPadding padding;
    double minRowHeight = 0;    // every row but the title, heads included
    bool keepTogether = false;  // start on a new page rather than split, unless longer than a page
};

struct ReportTable {
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
    TableOptions options;
    std::optional<std::string> title;
    std::optional<std::vector<TableCell>> groupHead;
};

// A table that cannot be laid out as the document asks: fixed widths wider than the page,
// or a head word wider than its column. Kept on the document, not printed.
struct LayoutIssue {
    enum class Kind { width, word };
    Kind kind;
    std::string detail;
};

class ReportDocument {
  public:
    static constexpr double kMargin = 12;
    static constexpr double kBottomLimit = 279;  // notes and key-value lines stay above it
    static constexpr double kTableTop = 16;      // where a table continues on a new page
    static constexpr double kTableBottomMargin = 18;
    static constexpr Rgb kAccent{31, 111, 74};
    static constexpr Rgb kRowTint{244, 248, 246};

    ReportDocument(const CompetitionRecord& record, Translate translate);

    // Title, class line, competition and rule-set names and the rule below them.
    void header(std::string_view title);
    void note(std::string_view text);
    // The QR code of the published results page with its address beside it.
    void phonePageCode(std::string_view address);
    void keyValues(const std::vector<std::pair<std::string, std::string>>& pairs);
    void table(const ReportTable& table);
    void newPage();
    // Footer on every page; the document as PDF bytes.
    std::string finish();

    // The text shortened with "..." to fit `width` mm in the current font.
    std::string fit(std::string_view text, double width) const;
    void setFont(PdfFont font) { font_ = font; }
    // One line in the current font with its baseline at y.
    void text(std::string_view text, double x, double y, Rgb colour, Align align = Align::left);

    std::string translate(std::string_view key, const Json& values = Json::object()) const;
    // "en" when the interface is English, else "af".
    const std::string& lang() const { return lang_; }
    const CompetitionRecord& record() const { return record_; }
    double pageWidth() const { return pdf_.pageWidth(); }
    double pageHeight() const { return pdf_.pageHeight(); }
    double contentWidth() const { return pageWidth() - 2 * kMargin; }
    int pageCount() const { return pdf_.pageCount(); }
    const std::vector<LayoutIssue>& issues() const { return issues_; }

    double y = 12;  // the running cursor

  private:
    struct Block;
    struct LaidRow;
    // Body cells take font and alignment from `columns`; without columns the cells are heads.
    LaidRow layRow(const std::vector<TableCell>& cells, const std::vector<double>& widths,
                   const std::vector<TableColumn>* columns, bool bold, const CellPadding& padding,
                   double fontSize, double minHeight) const;
    void drawRow(const LaidRow& row, double top, int firstLine, int lineCount, double height);
    std::vector<double> columnWidths(const ReportTable& table);
    std::vector<std::string> wrap(std::string_view winAnsi, double width, const PdfFont& font,
                                  double wordRoom = 0) const;
    std::string fitWinAnsi(std::string winAnsi, double width) const;

    const CompetitionRecord& record_;
    Translate translate_;
    std::string lang_;
    PdfWriter pdf_;
    PdfFont font_{false, 10};
    std::vector<LayoutIssue> issues_;
};

}  // namespace vb
