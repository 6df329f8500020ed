/*
 * Lays out a competition report on A4 pages through PdfWriter: a header, notes, key-value lists, a
 * QR code and tables, with a footer stamped on each page by finish(). Every section draws at the
 * shared cursor `y`, in mm from the page top, and then advances it. When a section would pass its
 * bottom limit, newPage() adds a page and resets `y` to kTableTop. UTF-8 text goes through
 * winAnsi() before it is measured or drawn, so measured widths match the printed bytes. The
 * constructor adds the first page, and finish() must come last because it numbers every page and
 * saves.
 */
#include "reports/report_document.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>

#include "model/vocabulary.h"
#include "reports/local_time.h"
#include "reports/pdf_text.h"
#include "reports/qr_code.h"

namespace vb {
namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kLineFactor = 1.15;
constexpr double kHeadFontSize = 7.5;
constexpr double kRuleWidth = 0.1;
constexpr Rgb kRuleColour = Rgb::grey(200);
constexpr Rgb kBodyText = Rgb::grey(20);
constexpr Rgb kWhite = Rgb::grey(255);
constexpr double kFitSlack = 1e-9;

// Example: 10 pt gives 10 × 1.15 × 0.3528 ≈ 4.06 mm.
double lineHeight(double fontSize) {
    return fontSize * kLineFactor * kMmPerPoint;
}

// Baseline of a text line below the top of its line box: the letters sit in the middle.
double baselineOffset(double fontSize) {
    // Example: at 10 pt, half the line (2.03 mm) plus 1.06 mm puts the baseline about 3.09 mm
    // below the top of the line box.
    return lineHeight(fontSize) / 2 + 0.3 * fontSize * kMmPerPoint;
}

// Swaps characters first, because toWinAnsi alone would turn a minus sign or an arrow into '?'.
std::string winAnsi(std::string_view utf8) {
    return toWinAnsi(pdfSafeText(utf8));
}

// Always returns at least one piece: an empty text gives one empty view, and two separators in a
// row give an empty piece between them.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Local date and time as 04 Dec 2025, 09:05 (English month names in both languages).
std::string footerDate() {
    // tm_mon runs from 0 to 11, so it indexes this table directly.
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm local = localTime(std::time(nullptr));
    char text[32];
    std::snprintf(text, sizeof text, "%02d %s %04d, %02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return text;
}

}  // namespace

// One laid-out cell: its left edge and width in mm (a spanning cell covers several columns), its
// wrapped lines, and how they are placed. `ruled` draws the cell's outline; an unset `fill` leaves
// the background as it is.
struct ReportDocument::Block {
    enum class VAlign { middle, bottom };
    double x = 0;
    double width = 0;
    std::vector<std::string> lines;  // WinAnsi
    Align align = Align::left;
    VAlign valign = VAlign::middle;
    PdfFont font;
    Rgb textColour = kBodyText;
    std::optional<Rgb> fill;
    bool ruled = true;
    CellPadding padding;
};

// `lines` starts at 1, so a row whose cells are all empty still gets one line of height.
struct ReportDocument::LaidRow {
    std::vector<Block> cells;
    double height = 0;
    double fontSize = 8;
    double paddingV = 0;  // top + bottom padding
    int lines = 1;        // most lines of any cell
};

ReportDocument::ReportDocument(const CompetitionRecord& record, Translate translate)
    : record_(record), translate_(std::move(translate)) {
    // Any answer other than "en" selects "af".
    lang_ = translate_("langCode", Json::object()) == "en" ? "en" : "af";
    // The first page exists before any section draws.
    pdf_.addPage();
}

std::string ReportDocument::translate(std::string_view key, const Json& values) const {
    return translate_(key, values);
}

// ---- Text ----------------------------------------------------------------------------------

std::string ReportDocument::fitWinAnsi(std::string text, double width) const {
    // Measures with the current font_, so callers set it first. In WinAnsi each byte is one
    // character, so each pop_back drops a whole character.
    if (pdf_.textWidth(text, font_) <= width + kFitSlack) return text;
    // The trimming below keeps room for the width measured as `ellipsis` and always keeps at least
    // one byte.
    const double ellipsis = pdf_.textWidth("\x85", font_);
    while (text.size() > 1 && pdf_.textWidth(text, font_) + ellipsis > width + kFitSlack) text.pop_back();
    // Trailing spaces, line breaks and 0xA0 bytes are removed before the dots are added.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\xA0'))
        text.pop_back();
    return text + "...";
}

std::string ReportDocument::fit(std::string_view text, double width) const {
    // Converts back so that the shortened result is UTF-8, like its input.
    return fromWinAnsi(fitWinAnsi(winAnsi(text), width));
}

void ReportDocument::text(std::string_view text, double x, double baseline, Rgb colour, Align align) {
    // Draws in the current font_.
    pdf_.text(winAnsi(text), x, baseline, font_, colour, align);
}

// Greedy word wrap. A word wider than the line stays whole when it fits `wordRoom` (a table
// cell lends it its padding); a longer one is broken between characters.
std::vector<std::string> ReportDocument::wrap(std::string_view text, double width, const PdfFont& font,
                                              double wordRoom) const {
    // The input is WinAnsi, one byte per character, and the character-by-character break below
    // relies on that. Each paragraph adds at least one line, so an empty paragraph becomes an
    // empty line and the result is never empty. Example with width 20 mm and wordRoom 24 mm: a 22
    // mm word gets a line to itself, and a 30 mm word is cut where the next character would pass
    // 20 mm.
    std::vector<std::string> lines;
    for (std::string_view paragraph : splitOn(text, '\n')) {
        std::string line;
        for (std::string_view word : splitOn(paragraph, ' ')) {
            std::string candidate = line.empty() ? std::string(word) : line + ' ' + std::string(word);
            if (pdf_.textWidth(candidate, font) <= width + kFitSlack) {
                line = std::move(candidate);
                continue;
            }
            // A word that does not fit first ends the current line.
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            if (pdf_.textWidth(word, font) <= std::max(width, wordRoom) + kFitSlack) {
                line = word;
                continue;
            }
            for (char c : word) {
                // The first character of a line is always taken, so a character wider than the
                // line cannot stall the loop.
                if (!line.empty() && pdf_.textWidth(line + c, font) > width + kFitSlack) {
                    lines.push_back(std::move(line));
                    line.clear();
                }
                line += c;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---- Header, notes, key-value lines, pages ---------------------------------------------------

void ReportDocument::header(std::string_view title) {
    // The class label is drawn first because the title's room depends on it: the label's width
    // plus 4 mm is kept free. Example: with 180 mm of content, the label is fitted to at most 68.4
    // mm.
    const double w = contentWidth();
    const double right = pageWidth() - kMargin;
    double classRoom = 0;
    const std::string classLine = sectionLabel(record_.competition, lang_);
    if (!classLine.empty()) {
        setFont({true, 9});
        const std::string fitted = fitWinAnsi(winAnsi(classLine), 0.38 * w);
        pdf_.text(fitted, right, 16, font_, Rgb::grey(40), Align::right);
        classRoom = pdf_.textWidth(fitted, font_) + 4;
    }
    setFont({true, 15});
    pdf_.text(fitWinAnsi(winAnsi(title), w - classRoom), kMargin, 16, font_, kAccent);
    setFont({false, 10});
    // The name and the rules name share baseline 22. Their 60% and 38% of the width leave 2%
    // between them.
    pdf_.text(fitWinAnsi(winAnsi(record_.name), 0.6 * w), kMargin, 22, font_, Rgb::grey(40));
    setFont({false, 7.5});
    pdf_.text(fitWinAnsi(winAnsi(record_.rules.name()), 0.38 * w), right, 22, font_, Rgb::grey(110),
              Align::right);
    pdf_.line(kMargin, 25, right, 25, 0.5, kAccent);
    // Sections start 5 mm below the accent line at 25 mm.
    y = 30;
}

void ReportDocument::note(std::string_view text) {
    const PdfFont font{false, 7.5};
    const std::vector<std::string> lines = wrap(winAnsi(text), contentWidth(), font);
    // The note is counted at 3.3 mm per line and moves whole to a new page when it would pass
    // kBottomLimit; it is never split.
    const double height = 3.3 * static_cast<double>(lines.size());
    if (y + height > kBottomLimit) newPage();
    for (size_t i = 0; i < lines.size(); ++i)
        pdf_.text(lines[i], kMargin, y + static_cast<double>(i) * lineHeight(font.size), font, Rgb::grey(60));
    // Example: 3 lines advance y by 9.9 + 2 = 11.9 mm.
    y += height + 2;
}

void ReportDocument::phonePageCode(std::string_view address) {
    constexpr double kSide = 28;  // modules of about 0.75 mm for a site address and a slug
    // qrCode throws std::invalid_argument for an empty or too-long address before anything is
    // drawn.
    const QrCode code = qrCode(address);
    // Example: a code of 37 modules gives modules of about 0.76 mm.
    const double module = kSide / code.size;
    // The code moves whole to a new page when its 28 mm would pass kBottomLimit.
    if (y + kSide > kBottomLimit) newPage();
    // A row's run of dark modules is one box, so that no seam shows between them.
    std::vector<PdfBox> boxes;
    for (int row = 0; row < code.size; ++row) {
        for (int start = 0; start < code.size;) {
            if (!code.dark(start, row)) {
                ++start;
                continue;
            }
            int end = start;
            while (end < code.size && code.dark(end, row)) ++end;
            // Example: dark modules 3 to 7 of a row give one box starting at 3 × module, 5 modules
            // wide.
            boxes.push_back({kMargin + start * module, y + row * module, (end - start) * module, module});
            start = end;
        }
    }
    // All runs are painted in a single fill.
    pdf_.fillRects(boxes, Rgb::grey(0));
    // The text starts 5 mm right of the code, with baselines 11 and 17 mm below the code's top.
    const double textX = kMargin + kSide + 5;
    setFont({true, 10});
    pdf_.text(fitWinAnsi(winAnsi(translate("pdfPhonePage")), contentWidth() - kSide - 5), textX, y + 11,
              font_, Rgb::grey(40));
    setFont({false, 10});
    pdf_.text(fitWinAnsi(winAnsi(address), contentWidth() - kSide - 5), textX, y + 17, font_, kAccent);
    y += kSide + 5;
}

void ReportDocument::keyValues(const std::vector<std::pair<std::string, std::string>>& pairs) {
    const PdfFont keyFont{true, 9};
    const PdfFont valueFont{false, 9};
    // Lines within a pair are spaced by about 3.65 mm, while the pair's height counts 4.2 mm per
    // line.
    const double step = lineHeight(9);
    for (const auto& [key, value] : pairs) {
        // Keys wrap at 39 mm and values start 42 mm in, leaving 3 mm between them. The side with
        // more lines sets the pair's height.
        const auto values = wrap(winAnsi(value), contentWidth() - 42, valueFont);
        const auto keys = wrap(winAnsi(key), 39, keyFont);
        const double height = 4.2 * static_cast<double>(std::max(values.size(), keys.size()));
        // Each pair is checked on its own, so a list may break between pairs but never inside one.
        if (y + height > kBottomLimit) newPage();
        for (size_t i = 0; i < keys.size(); ++i)
            pdf_.text(keys[i], kMargin, y + static_cast<double>(i) * step, keyFont, Rgb::grey(60));
        for (size_t i = 0; i < values.size(); ++i)
            pdf_.text(values[i], kMargin + 42, y + static_cast<double>(i) * step, valueFont, Rgb::grey(20));
        y += height + 0.8;
    }
    y += 3;
}

void ReportDocument::newPage() {
    pdf_.addPage();
    // Continuation pages get no header; their content starts at kTableTop.
    y = kTableTop;
}

std::string ReportDocument::finish() {
    const PdfFont font{false, 7.5};
    // The date is read once, so every page shows the same time. The middle dot goes through
    // winAnsi like any other UTF-8 text.
    const std::string left = winAnsi("Vangbord · " + footerDate());
    // The total is known only now, so the footers are added by revisiting each page with
    // selectPage.
    const int pages = pdf_.pageCount();
    // The footer baseline lies 6 mm above the bottom edge of the page.
    const double baseline = pageHeight() - 6;
    for (int i = 0; i < pages; ++i) {
        pdf_.selectPage(i);
        pdf_.text(left, kMargin, baseline, font, Rgb::grey(120));
        // Example: the second of five pages gets page 2 and pages 5.
        const std::string pageOf = translate_("pageOf", Json{{"page", i + 1}, {"pages", pages}});
        pdf_.text(winAnsi(pageOf), pageWidth() - kMargin, baseline, font, Rgb::grey(120), Align::right);
    }
    return pdf_.save();
}

// ---- Tables ----------------------------------------------------------------------------------

std::vector<double> ReportDocument::columnWidths(const ReportTable& table) {
    const auto& columns = table.columns;
    const auto& padding = table.options.padding;
    const double sidePadding = padding.left + padding.right;
    const double total = contentWidth();
    double fixed = 0;
    for (const auto& c : columns) fixed += c.width.value_or(0);
    // Fixed widths that exceed the content width by more than 0.5 mm are recorded as a layout
    // issue, not an error. Layout goes on, and the shared columns then get zero width.
    if (fixed > total + 0.5) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "fixed column widths add up to %.1f mm, more than %.1f mm",
                      fixed, total);
        issues_.push_back({LayoutIssue::Kind::width, detail});
    }

    // Columns without a width share the rest by their content: each gets at least its
    // longest word where possible, and the room beyond that by how much its text wants.
    std::vector<double> widths(columns.size(), 0);
    std::vector<double> natural(columns.size(), 0);
    std::vector<double> minimum(columns.size(), 0);
    // natural is the widest line and minimum the widest word, each plus the side padding.
    const auto measure = [&](size_t column, std::string_view text, const PdfFont& font) {
        for (std::string_view line : splitOn(text, '\n')) {
            natural[column] = std::max(natural[column], pdf_.textWidth(line, font) + sidePadding);
            for (std::string_view word : splitOn(line, ' '))
                minimum[column] = std::max(minimum[column], pdf_.textWidth(word, font) + sidePadding);
        }
    };
    bool anyShared = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].width) {
            widths[i] = *columns[i].width;
            continue;
        }
        anyShared = true;
        measure(i, winAnsi(columns[i].head), {true, kHeadFontSize});
    }
    if (anyShared) {
        for (const auto& row : table.rows) {
            size_t column = 0;
            for (const auto& cell : row.cells) {
                // Only single-span cells are measured, in their column's font. Any cell advances
                // the column index by its span, and a span below 1 counts as 1; cells past the
                // last column are ignored.
                if (column < columns.size() && cell.span == 1 && !columns[column].width)
                    measure(column, winAnsi(cell.text),
                            {row.bold || columns[column].bold, table.options.fontSize});
                column += static_cast<size_t>(std::max(cell.span, 1));
            }
        }
        const double rest = std::max(0.0, total - fixed);
        double sumNatural = 0, sumMinimum = 0;
        int shared = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].width) continue;
            sumNatural += natural[i];
            sumMinimum += minimum[i];
            ++shared;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].width) continue;
            // Four cases. With no text at all, the columns share equally. When all natural widths
            // fit, each column gets its natural width plus a share of the leftover in proportion
            // to it: rest 100 with natural 20 and 30 gives 40 and 60. When the minimums alone fill
            // the room, they are scaled to the rest. Otherwise each column gets its minimum plus
            // the extra in proportion to what it wants beyond it: rest 60, minimums 10 and 20,
            // natural 40 and 50 give 25 and 35.
            if (sumNatural <= 0)
                widths[i] = rest / shared;
            else if (sumNatural <= rest)
                widths[i] = natural[i] + (rest - sumNatural) * natural[i] / sumNatural;
            else if (sumMinimum >= rest || sumNatural <= sumMinimum)
                widths[i] = rest * minimum[i] / sumMinimum;
            else
                widths[i] =
                    minimum[i] + (rest - sumMinimum) * (natural[i] - minimum[i]) / (sumNatural - sumMinimum);
        }
    }

    const PdfFont headFont{true, kHeadFontSize};
    // Every column is checked, fixed or shared. A head word wider than the room inside the padding
    // is recorded with a 1-based column number.
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string head = winAnsi(columns[i].head);
        for (std::string_view line : splitOn(head, '\n'))
            for (std::string_view word : splitOn(line, ' '))
                if (pdf_.textWidth(word, headFont) > widths[i] - sidePadding + kFitSlack)
                    issues_.push_back({LayoutIssue::Kind::word, "column " + std::to_string(i + 1) + ": \"" +
                                                                    fromWinAnsi(word) +
                                                                    "\" is wider than the column"});
    }
    return widths;
}

ReportDocument::LaidRow ReportDocument::layRow(const std::vector<TableCell>& cells,
                                               const std::vector<double>& widths,
                                               const std::vector<TableColumn>* columns, bool bold,
                                               const CellPadding& padding, double fontSize,
                                               double minHeight) const {
    // A null `columns` makes a head row: bold white text on kAccent, set at the bottom of the
    // cell. Body rows take boldness and alignment from the row, the column and the cell.
    LaidRow row;
    row.fontSize = fontSize;
    row.paddingV = padding.top + padding.bottom;
    double x = kMargin;
    size_t column = 0;
    for (const TableCell& cell : cells) {
        // Cells past the last column are dropped, and a span is clipped to the columns that
        // remain.
        if (column >= widths.size()) break;
        const size_t span = std::min(static_cast<size_t>(std::max(cell.span, 1)), widths.size() - column);
        Block block;
        block.x = x;
        // Example: a cell spanning columns of 30 and 20 mm is 50 mm wide.
        block.width = std::accumulate(widths.begin() + static_cast<long>(column),
                                      widths.begin() + static_cast<long>(column + span), 0.0);
        block.padding = padding;
        if (!columns) {
            block.font = {true, fontSize};
            block.textColour = kWhite;
            block.fill = kAccent;
            block.valign = Block::VAlign::bottom;
            block.align = cell.align.value_or(Align::left);
        } else {
            const TableColumn& c = (*columns)[column];
            block.font = {bold || c.bold, fontSize};
            block.align = cell.align.value_or(c.align);
        }
        // Passing the full block width as wordRoom lets a single long word use the padding;
        // drawRow then centres it.
        block.lines =
            wrap(winAnsi(cell.text), block.width - padding.left - padding.right, block.font, block.width);
        row.lines = std::max(row.lines, static_cast<int>(block.lines.size()));
        row.cells.push_back(std::move(block));
        x += row.cells.back().width;
        column += span;
    }
    // Example: 3 lines at 8 pt take 3 × 3.25 ≈ 9.74 mm plus the vertical padding, raised to
    // minHeight if that is larger.
    row.height = std::max(row.lines * lineHeight(fontSize) + row.paddingV, minHeight);
    return row;
}

// firstLine and lineCount select the slice of each cell's lines to draw, and height is the slice's
// box height, so a tall row can be drawn over several pages. Fills come first, then outlines, then
// text, so the text lies on top.
void ReportDocument::drawRow(const LaidRow& row, double top, int firstLine, int lineCount, double height) {
    // Neighbouring cells of one fill are filled as one box.
    for (size_t i = 0; i < row.cells.size();) {
        const Block& first = row.cells[i];
        double width = first.width;
        size_t next = i + 1;
        // Cells without a fill also compare equal, but such a run draws nothing.
        for (; next < row.cells.size() && row.cells[next].fill == first.fill; ++next)
            width += row.cells[next].width;
        if (first.fill) pdf_.fillRect({first.x, top, width, height}, *first.fill);
        i = next;
    }
    std::vector<PdfBox> rules;
    for (const Block& cell : row.cells)
        if (cell.ruled) rules.push_back({cell.x, top, cell.width, height});
    pdf_.strokeRects(rules, kRuleWidth, kRuleColour);
    const double step = lineHeight(row.fontSize);
    for (const Block& cell : row.cells) {
        // A cell with fewer lines than the start of the slice shows nothing in that slice.
        const int last = std::min(static_cast<int>(cell.lines.size()), firstLine + lineCount);
        const int shown = std::max(0, last - firstLine);
        if (shown == 0) continue;
        const double block = shown * step;
        // Bottom-aligned text rests on the bottom padding. Middle-aligned text is centred in the
        // space between the top and bottom padding.
        const double textTop =
            cell.valign == Block::VAlign::bottom
                ? top + height - cell.padding.bottom - block
                : top + cell.padding.top + (height - cell.padding.top - cell.padding.bottom - block) / 2;
        const double room = cell.width - cell.padding.left - cell.padding.right;
        double x = cell.x + cell.padding.left;
        if (cell.align == Align::right)
            x = cell.x + cell.width - cell.padding.right;
        else if (cell.align == Align::center)
            x = cell.x + cell.width / 2;
        for (int i = 0; i < shown; ++i) {
            const std::string& line = cell.lines[static_cast<size_t>(firstLine + i)];
            const double baseline = textTop + i * step + baselineOffset(row.fontSize);
            // A word that only fits by using the padding sits in the middle of the cell.
            if (pdf_.textWidth(line, cell.font) > room + kFitSlack)
                pdf_.text(line, cell.x + cell.width / 2, baseline, cell.font, cell.textColour, Align::center);
            else
                pdf_.text(line, x, baseline, cell.font, cell.textColour, cell.align);
        }
    }
}

void ReportDocument::table(const ReportTable& table) {
    const TableOptions& options = table.options;
    const std::vector<double> widths = columnWidths(table);

    // The heads are the optional title, the optional group head and the column heads, in that
    // order. All of them are repeated at the top of each continuation page.
    std::vector<LaidRow> heads;
    if (table.title) {
        // The title spans every column and is laid out as a head row. It then loses its fill and
        // outline and takes the body text colour.
        LaidRow title = layRow({TableCell(*table.title, static_cast<int>(widths.size()))}, widths, nullptr,
                               true, {1, 0, 1.5, 0}, 10.5, 0);
        for (Block& cell : title.cells) {
            cell.fill.reset();
            cell.ruled = false;
            cell.textColour = kBodyText;
        }
        heads.push_back(std::move(title));
    }
    if (table.groupHead)
        heads.push_back(layRow(*table.groupHead, widths, nullptr, true, options.padding, kHeadFontSize,
                               options.minRowHeight));
    std::vector<TableCell> headCells;
    for (const auto& c : table.columns) headCells.emplace_back(c.head);
    heads.push_back(
        layRow(headCells, widths, nullptr, true, options.padding, kHeadFontSize, options.minRowHeight));

    std::vector<LaidRow> body;
    body.reserve(table.rows.size());
    for (const auto& row : table.rows)
        body.push_back(layRow(row.cells, widths, &table.columns, row.bold, options.padding, options.fontSize,
                              options.minRowHeight));

    double headHeight = 0;
    for (const auto& h : heads) headHeight += h.height;
    double bodyHeight = 0;
    for (const auto& r : body) bodyHeight += r.height;
    const double bottom = pageHeight() - kTableBottomMargin;
    const double pageRoom = bottom - kTableTop;

    // What must fit below the cursor before the table starts here: the whole table when it
    // is to be kept together (and can be), else the heads with the first row, so that a head
    // never stands alone at the foot of a page.
    double needed = headHeight + (body.empty() ? 0 : body.front().height);
    if (options.keepTogether && headHeight + bodyHeight <= pageRoom) needed = headHeight + bodyHeight;
    // The y > kTableTop test stops a table that cannot fit even an empty page from breaking a page
    // that is already empty.
    if (y + needed > bottom && y > kTableTop) newPage();

    const auto drawHeads = [&] {
        for (const auto& h : heads) {
            drawRow(h, y, 0, h.lines, h.height);
            y += h.height;
        }
    };
    drawHeads();
    for (size_t i = 0; i < body.size(); ++i) {
        LaidRow& row = body[i];
        // Body rows 0, 2, 4 and so on are tinted, counting from the first row of this table. The
        // tint is set on the laid row just before it is drawn.
        if (i % 2 == 0)
            for (Block& cell : row.cells) cell.fill = kRowTint;
        if (y + row.height <= bottom) {
            drawRow(row, y, 0, row.lines, row.height);
            y += row.height;
            continue;
        }
        // A row that fits under the heads on a fresh page moves there whole.
        if (headHeight + row.height <= pageRoom) {
            newPage();
            drawHeads();
            drawRow(row, y, 0, row.lines, row.height);
            y += row.height;
            continue;
        }
        // A row taller than a page goes on in slices of whole lines.
        const double step = lineHeight(row.fontSize);
        int line = 0;
        bool freshPage = false;
        while (line < row.lines) {
            // Example: bottom 280, y 250, paddingV 2 and step 3.25 give floor(28 / 3.25) = 8
            // lines.
            int fits = static_cast<int>(std::floor((bottom - y - row.paddingV) / step + kFitSlack));
            // freshPage allows only one page break before a slice is drawn. On a new page at least
            // one line is always drawn, even if it overflows, so the loop always ends.
            if (fits < 1 && !freshPage) {
                newPage();
                drawHeads();
                freshPage = true;
                continue;
            }
            freshPage = false;
            fits = std::max(fits, 1);
            fits = std::min(fits, row.lines - line);
            // Each slice repeats the row's vertical padding.
            const double height = fits * step + row.paddingV;
            drawRow(row, y, line, fits, height);
            y += height;
            line += fits;
        }
    }
    // Every table is followed by a 5 mm gap.
    y += 5;
}

}  // namespace vb
