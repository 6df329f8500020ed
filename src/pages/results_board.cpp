/*
 * Draws the open competition's results as full-window pages and turns them on a timer. rebuild
 * builds a results document from the session's record and results, splits it into pages with
 * planBoard and keeps current_ inside the new page count; next, the timer and the arrow keys move
 * current_ through pages_. paintEvent then draws the page at current_: the heading and rule, the
 * page title, the column heads and striped rows, all measured in multiples of bodyPixels. rebuild
 * does nothing while the board is hidden, so showEvent rebuilds before it starts the timer, and
 * hideEvent stops the timer.
 */
#include "pages/results_board.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "frame/app_services.h"
#include "frame/language.h"
#include "frame/theme.h"
#include "publish/results_document.h"
#include "session/competition_session.h"
#include "sync/profile.h"

namespace vb {
namespace {

// Sizes in body-text units, a 30th of the window's height at most.
constexpr double kMargin = 0.6;
constexpr double kSide = 1.2;
constexpr double kLineHeight = 1.25;  // of a heading, in its own size
constexpr double kNameSize = 1.3;
constexpr double kAboveRule = 0.3;  // the rule under the competition's name
constexpr double kBelowRule = 0.4;
constexpr double kTitleSize = 1.15;
constexpr double kUnderTitle = 0.5;
constexpr double kHeadSize = 0.6;
// The column heads take twice the height of their own font.
constexpr double kHeadHeight = 2 * kHeadSize;
// With the sizes above, the heading, rule, title and heads take 6.0625 units, leaving 23.9375 of
// the 30 for rows, so the assertion below holds for at most 15 rows a page.
constexpr double kRowHeight = 1.5;
// Every row of a page fits, so the board never needs to scroll.
static_assert(kMargin + kNameSize * kLineHeight + kAboveRule + kBelowRule + kTitleSize * kLineHeight +
                      kUnderTitle + kHeadHeight + kBoardRowsPerPage * kRowHeight <=
                  30,
              "a board page must fit the window");

// Copies the base font with a whole pixel size of at least 1: for example 0.6 × 21 px gives 12 px.
QFont sized(const QFont& base, double pixels, bool bold = false) {
    QFont font = base;
    font.setPixelSize(std::max(1, static_cast<int>(pixels)));
    font.setBold(bold);
    return font;
}

}  // namespace

// Qt::Window makes a top-level window that still belongs to parent. A change of the session or the
// language lays the pages out again, while a change of theme only repaints, since paintEvent reads
// the colours each time.
ResultsBoard::ResultsBoard(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), session_(session) {
    setObjectName("resultsBoard");
    // paintEvent fills the whole rectangle first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Takes keyboard focus so that Esc, F11 and the arrows reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    connect(&session_, &CompetitionSession::changed, this, &ResultsBoard::rebuild);
    connect(&services_.language, &Language::changed, this, &ResultsBoard::rebuild);
    connect(&services_.theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(&timer_, &QTimer::timeout, this, &ResultsBoard::next);
}

int ResultsBoard::bodyPixels() const {
    // The smaller of height/30 and width × 0.01875, in integer arithmetic. On 1920 × 1080 both
    // give 36 px; on 1280 × 1024 the width gives 24 and the height 34, so the body is 24 px.
    return std::max(1, std::min(height() * 10 / 300, width() * 1875 / 100000));
}

void ResultsBoard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up on every change that arrived while the board was hidden and rebuild skipped it.
    rebuild();
    const QString seconds = services_.profile.settings().value(kBoardSecondsKey).toString();
    // The stored setting is read as text and turned into seconds by boardSeconds; QTimer takes
    // milliseconds.
    timer_.start(boardSeconds(seconds.toStdString()) * 1000);
}

void ResultsBoard::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void ResultsBoard::rebuild() {
    // A hidden board waits: it is laid out afresh when it is shown.
    if (!isVisible()) return;
    const Json document = buildResultsDocument(session_.record(), session_.results());
    pages_ = planBoard(document, services_.language.lang());
    // Keeps the current page in range when the page count shrinks: page 4 of a board that now has
    // 3 pages becomes page 1.
    current_ %= static_cast<int>(pages_.size());
    setWindowTitle(qtText(session_.record().name) + QStringLiteral(" – ") + services_.language.text("board"));
    const BoardPage& page = pages_[current_];
    // The page title becomes the window's accessible name, so assistive tools announce the page
    // being shown.
    setAccessibleName(services_.language.text(page.titleKey, page.titleValues));
    update();
}

void ResultsBoard::next() {
    // Wraps from the last page back to the first.
    current_ = (current_ + 1) % static_cast<int>(pages_.size());
    const BoardPage& page = pages_[current_];
    setAccessibleName(services_.language.text(page.titleKey, page.titleValues));
    update();
}

void ResultsBoard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
        // Closing hides the window, so hideEvent stops the timer.
        close();
        return;
    }
    // The arrows step through the pages by hand, for a speaker at the screen.
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
        const int count = static_cast<int>(pages_.size());
        // Left adds count − 1 rather than subtracting 1, so the sum stays non-negative: from page
        // 0 of 5 it goes to page 4.
        current_ = (current_ + (event->key() == Qt::Key_Right ? 1 : count - 1)) % count;
        // Restarting with the same interval gives a page chosen by hand its full time before the
        // timer moves on.
        timer_.start();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResultsBoard::paintEvent(QPaintEvent*) {
    const ThemeColours& colours = services_.theme.colours();
    const Language& language = services_.language;
    const double unit = bodyPixels();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), colours.window);

    const double left = kSide * unit;
    const double right = width() - kSide * unit;
    double y = kMargin * unit;

    // The heading: the program's name and the competition's.
    const QFont nameFont = sized(font(), kNameSize * unit, true);
    const double nameHeight = kNameSize * unit * kLineHeight;
    painter.setFont(sized(font(), unit, true));
    painter.setPen(colours.accent);
    // The program's name is drawn in the accent colour at body size; one unit is added to its
    // width as the gap before the competition's name.
    const QString brand = QStringLiteral("Vangbord");
    const double brandWidth = painter.fontMetrics().horizontalAdvance(brand) + unit;
    painter.drawText(QRectF(left, y, brandWidth, nameHeight), Qt::AlignLeft | Qt::AlignBottom, brand);
    painter.setFont(nameFont);
    painter.setPen(colours.text);
    const QRectF nameBox(left + brandWidth, y, right - left - brandWidth, nameHeight);
    // Both names are bottom-aligned in boxes of the same height, so the larger competition name
    // sits on the same line; it is cut with an ellipsis to fit the rest of the width.
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(qtText(session_.record().name), Qt::ElideRight,
                                                      static_cast<int>(nameBox.width())));
    y += nameHeight + kAboveRule * unit;
    // The rule is 0.08 units thick and never thinner than one pixel.
    painter.fillRect(QRectF(left, y, right - left, std::max(1.0, 0.08 * unit)), colours.border);
    y += kBelowRule * unit;

    const BoardPage& page = pages_[current_];
    const double titleHeight = kTitleSize * unit * kLineHeight;
    painter.setFont(sized(font(), kTitleSize * unit, true));
    painter.setPen(colours.accent);
    painter.drawText(QRectF(left, y, right - left, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     language.text(page.titleKey, page.titleValues));
    // A page split into parts also shows its part number, right-aligned in the title's own box.
    if (page.parts > 1) {
        painter.setFont(sized(font(), 0.8 * unit));
        painter.setPen(colours.muted);
        painter.drawText(QRectF(left, y, right - left, titleHeight), Qt::AlignRight | Qt::AlignVCenter,
                         language.text("boardPart", {{"part", page.part}, {"parts", page.parts}}));
    }
    y += titleHeight + kUnderTitle * unit;

    // A page without rows shows only the no-results message, with no column heads.
    if (page.rows.empty()) {
        painter.setFont(sized(font(), unit));
        painter.setPen(colours.muted);
        painter.drawText(QRectF(left, y, right - left, kRowHeight * unit), Qt::AlignLeft | Qt::AlignVCenter,
                         language.text("siteNoResults"));
        return;
    }

    // Columns of width 0 are text columns that share what the fixed columns leave: with 1000 px
    // between the sides, 400 px fixed and two text columns, each gets 300 px; a negative remainder
    // becomes 0.
    std::vector<double> widths;
    int textColumns = 0;
    double fixed = 0;
    for (const BoardColumn& column : page.columns) {
        widths.push_back(column.width * unit);
        fixed += column.width * unit;
        if (column.width == 0) ++textColumns;
    }
    const double share = textColumns ? std::max(0.0, (right - left - fixed) / textColumns) : 0;
    for (double& w : widths)
        if (w == 0) w = share;
    const double pad = 0.35 * unit;

    // Lays out cells from left to right in the column widths, stopping at whichever of columns or
    // cells runs out first. Outside the heads, the strong column and the position column are bold;
    // numeric columns align right, and each text is cut to its box.
    auto drawRow = [&](double top, double height, const std::vector<QString>& cells, const QFont& plain,
                       const QFont& strong, const QColor& pen, bool heads) {
        double x = left;
        for (std::size_t c = 0; c < page.columns.size() && c < cells.size(); ++c) {
            const bool bold =
                !heads && (static_cast<int>(c) == page.strongColumn || page.columns[c].key == "position");
            painter.setFont(bold ? strong : plain);
            painter.setPen(pen);
            const QRectF box(x + pad, top, widths[c] - 2 * pad, height);
            const QString shown =
                painter.fontMetrics().elidedText(cells[c], Qt::ElideRight, static_cast<int>(box.width()));
            painter.drawText(
                box, (page.columns[c].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
            x += widths[c];
        }
    };

    std::vector<QString> heads;
    for (const BoardColumn& column : page.columns) heads.push_back(language.text(column.key));
    const double headHeight = kHeadHeight * unit;
    const QFont headFont = sized(font(), kHeadSize * unit, true);
    // The heads use one font for plain and strong cells and the muted colour.
    drawRow(y, headHeight, heads, headFont, headFont, colours.muted, true);
    y += headHeight;

    const QFont rowFont = sized(font(), unit);
    const QFont strongFont = sized(font(), unit, true);
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        const QRectF band(left, y, right - left, kRowHeight * unit);
        // Rows alternate between the card colour for even rows and the soft accent for odd ones.
        painter.fillRect(band, r % 2 ? colours.softAccent : colours.card);
        std::vector<QString> cells;
        for (const std::string& cell : page.rows[r]) cells.push_back(qtText(cell));
        drawRow(y, kRowHeight * unit, cells, rowFont, strongFont, colours.text, false);
        y += kRowHeight * unit;
    }
}

}  // namespace vb
