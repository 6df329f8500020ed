/*
 * Supplies the results tables: ResultNames turns ids into display names, ResultsTableModel holds
 * columns and rows, ResultCellDelegate paints each cell's text and note, and ResultsTable is a
 * view sized to its content. A page calls setColumns and then setRows; a changed column count
 * resets the model and drops the rows, while setRows diffs against the shown rows and signals only
 * removals, the changed range and appends. Those signals drive the view to refit column widths and
 * its own fixed height, so it never scrolls vertically. The delegate reads the custom roles that
 * data() serves, while the display role joins text and note, which is what copying with the copy
 * key puts on the clipboard.
 */
#include "pages/results_table.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <optional>

#include "frame/language.h"
#include "frame/theme.h"

namespace vb {
namespace {

// A role private to this file: data() answers it and the delegate reads it to choose the bold
// font.
constexpr int kBoldRole = Qt::UserRole + 3;
// Used both as the delegate's height hint and as the view's row size, which fitHeight multiplies
// by the row count.
constexpr int kRowHeight = 32;
constexpr int kNotePixelSize = 12;

// Paints a cell's text and, after a space, its note in small type: muted for a day position,
// in the error colour for a penalty. It draws the whole cell itself (selection, the line
// under the row, the padding): through the style sheet every cell cost several times more,
// and the tables are repainted whole after every change.
class ResultCellDelegate : public QStyledItemDelegate {
  public:
    ResultCellDelegate(const Theme& theme, QObject* parent) : QStyledItemDelegate(parent), theme_(theme) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Every role is read once into Cell, and the fonts come from the cache built for the
        // view's font.
        const Cell cell(fonts(option.font), index);
        const ThemeColours& colours = theme_.colours();
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        // The selection fill goes under everything, then the line under the row is drawn on every
        // cell.
        if (selected) painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        painter->setPen(colours.border);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

        // The text area is inset by the padding on both sides and by one pixel at the bottom, so
        // text never covers the row line.
        const QRect area = option.rect.adjusted(kPadding, 0, -kPadding, -1);
        const QFontMetrics& metrics = cell.metrics();
        const bool right = cell.alignment & Qt::AlignRight;
        // The text is measured only when needed: for right alignment or to place a following note.
        const int textWidth = right || !cell.note.isEmpty() ? metrics.horizontalAdvance(cell.text) : 0;
        // Right-aligned cells end their text and note at the area's right edge: with area.right()
        // at 100 and a combined width of 30, x is 71.
        int x = right ? area.right() + 1 - cell.width(textWidth) : area.left();
        // Centres the font's height in the area and draws on its baseline, so bold and plain cells
        // line up.
        const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
        // Selection wins over a muted row, and a muted row over the normal text colour.
        const QColor textColour = selected ? option.palette.color(QPalette::HighlightedText)
                                  : index.data(ResultsTableModel::kMutedRole).toBool()
                                      ? colours.muted
                                      : option.palette.color(QPalette::Text);
        // Clipping to the padded area cuts text that is wider than the column.
        painter->setClipRect(area);
        painter->setFont(cell.font());
        painter->setPen(textColour);
        painter->drawText(QPoint(x, baseline), cell.text);
        if (!cell.note.isEmpty()) {
            // The note starts after the text plus one space measured in the text's font.
            x += textWidth + cell.space();
            painter->setFont(cell.fonts.note);
            painter->setPen(selected                                    ? textColour
                            : cell.noteStyle == ResultCell::Note::error ? colours.danger
                                                                        : colours.muted);
            painter->drawText(QPoint(x, baseline), cell.note);
        }
        painter->restore();
    }

    // Width is text plus note plus padding on both sides: text 40 pixels wide with no note gives
    // 56.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Cell cell(fonts(option.font), index);
        return {cell.width(cell.metrics().horizontalAdvance(cell.text)) + 2 * kPadding, kRowHeight};
    }

  private:
    static constexpr int kPadding = 8;

    // The cells' fonts and their measures, made once for the view's font: a font made per
    // cell was looked up in the font database on every paint.
    struct Fonts {
        explicit Fonts(const QFont& base)
            : plain(base),
              bold(withBold(base)),
              note(asNote(base)),
              plainMetrics(plain),
              boldMetrics(bold),
              noteMetrics(note) {}
        static QFont withBold(QFont font) {
            font.setBold(true);
            return font;
        }
        static QFont asNote(QFont font) {
            font.setBold(false);
            font.setPixelSize(kNotePixelSize);
            return font;
        }
        QFont plain, bold, note;
        QFontMetrics plainMetrics, boldMetrics, noteMetrics;
    };
    const Fonts& fonts(const QFont& base) const {
        // Rebuilt only when the view's font differs from the cached one; the cache is mutable
        // because paint and sizeHint are const.
        if (!fonts_ || fonts_->plain != base) fonts_.emplace(base);
        return *fonts_;
    }

    // What a cell shows, read from the model once.
    struct Cell {
        Cell(const Fonts& fonts, const QModelIndex& index)
            : fonts(fonts),
              text(index.data(ResultsTableModel::kTextRole).toString()),
              note(index.data(ResultsTableModel::kNoteRole).toString()),
              noteStyle(static_cast<ResultCell::Note>(index.data(ResultsTableModel::kNoteStyleRole).toInt())),
              alignment(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>()),
              bold(index.data(kBoldRole).toBool()) {}
        const QFont& font() const { return bold ? fonts.bold : fonts.plain; }
        const QFontMetrics& metrics() const { return bold ? fonts.boldMetrics : fonts.plainMetrics; }
        // Zero without a note, so width() then equals the text width alone.
        int space() const { return note.isEmpty() ? 0 : metrics().horizontalAdvance(QLatin1Char(' ')); }
        // Text and note together, given the text's own width.
        int width(int textWidth) const {
            return note.isEmpty() ? textWidth
                                  : textWidth + space() + fonts.noteMetrics.horizontalAdvance(note);
        }

        // Refers to the delegate's cache, which stays put for the length of one paint or sizeHint
        // call.
        const Fonts& fonts;
        QString text;
        QString note;
        ResultCell::Note noteStyle;
        Qt::Alignment alignment;
        bool bold;
    };

    mutable std::optional<Fonts> fonts_;
    const Theme& theme_;
};

}  // namespace

// Keeps pointers to the competition's anglers and teams, so the competition must outlive these
// names.
ResultNames::ResultNames(const Competition& competition) {
    anglers_.reserve(competition.anglers.size());
    teams_.reserve(competition.teams.size());
    // The first of a repeated id wins, as in the engines.
    for (const Angler& angler : competition.anglers) anglers_.emplace(angler.id, &angler);
    for (const Team& team : competition.teams) teams_.emplace(team.id, &team);
}

// An unknown id is shown as the id itself rather than as nothing.
QString ResultNames::angler(std::string_view id) const {
    const Angler* found = findAngler(id);
    return qtText(found ? std::string_view(found->name) : id);
}

// No team gives an empty name; an unknown team id is shown as the id.
QString ResultNames::team(const std::optional<IdText>& id) const {
    if (!id) return {};
    const auto found = teams_.find(id->view());
    return qtText(found != teams_.end() ? std::string_view(found->second->name) : id->view());
}

const Angler* ResultNames::findAngler(std::string_view id) const {
    const auto found = anglers_.find(id);
    return found != anglers_.end() ? found->second : nullptr;
}

// Identical columns do nothing. A different count resets the model and clears the rows, so setRows
// must follow; the same count with new heads keeps the rows and signals only the headers.
void ResultsTableModel::setColumns(std::vector<ResultColumn> columns) {
    if (columns == columns_) return;
    if (columns.size() != columns_.size()) {
        beginResetModel();
        columns_ = std::move(columns);
        rows_.clear();
        endResetModel();
        return;
    }
    columns_ = std::move(columns);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Three steps: drop surplus rows, replace changed rows in the shared range, append new ones.
// Showing 5 and given 3 removes rows 3–4 and compares 0–2; showing 3 and given 5 compares 0–2 and
// inserts 3–4.
void ResultsTableModel::setRows(std::vector<ResultRow> rows) {
    const int next = static_cast<int>(rows.size());
    if (next < rowCount()) {
        beginRemoveRows({}, next, rowCount() - 1);
        rows_.resize(rows.size());
        endRemoveRows();
    }
    int first = -1, last = -1;
    // After the removal rowCount() is the smaller of the old and new counts, so both vectors are
    // indexed in range.
    for (int i = 0; i < rowCount(); ++i) {
        auto& row = rows[static_cast<std::size_t>(i)];
        auto& shown = rows_[static_cast<std::size_t>(i)];
        // Equal rows are skipped; a single dataChanged then spans first to last, unchanged rows in
        // between included.
        if (row == shown) continue;
        shown = std::move(row);
        if (first < 0) first = i;
        last = i;
    }
    if (first >= 0) {
        Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
        // Row names serve as vertical heads, so the same range of heads is signalled.
        Q_EMIT headerDataChanged(Qt::Vertical, first, last);
    }
    if (next > rowCount()) {
        beginInsertRows({}, rowCount(), next - 1);
        // Moves the rows beyond the old count, which the loop above left untouched.
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin() + rowCount()),
                     std::make_move_iterator(rows.end()));
        endInsertRows();
    }
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    // A row may hold fewer cells than there are columns; the missing ones read as empty.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const ResultRow& row = rows_[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    if (column >= row.cells.size()) return {};
    const ResultCell& cell = row.cells[column];
    switch (role) {
        case Qt::DisplayRole:
            // Text and note joined by a space, e.g. "12 (3)"; selectedText copies this form.
            return cell.note.isEmpty() ? cell.text : cell.text + QLatin1Char(' ') + cell.note;
        case kTextRole:
            return cell.text;
        case kNoteRole:
            return cell.note;
        case kNoteStyleRole:
            return static_cast<int>(cell.noteStyle);
        case kBoldRole:
            return cell.bold;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            // An empty explanation returns no value, so such cells get no tooltip.
            return cell.explanation.isEmpty() ? QVariant() : QVariant(cell.explanation);
        case kMutedRole:
            return row.muted;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (columns_[column].rightAligned ? Qt::AlignRight : Qt::AlignLeft));
        default:
            return {};
    }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Row heads carry the row's name for screen readers; any other vertical role is empty.
        if (role != Qt::DisplayRole || section < 0 || section >= rowCount()) return {};
        return rows_[static_cast<std::size_t>(section)].name;
    }
    if (section < 0 || section >= columnCount()) return {};
    const ResultColumn& column = columns_[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return column.head;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
        default:
            return {};
    }
}

ResultsTable::ResultsTable(const Theme& theme, QWidget* parent)
    : QTableView(parent), model_(new ResultsTableModel(this)) {
    setModel(model_);
    setItemDelegate(new ResultCellDelegate(theme, this));
    setStyleRole(this, "resultsTable");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the table; the arrow keys walk it.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    // The tab scrolls as a whole: the table is as high as its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A fixed vertical policy, so the height set by fitHeight is what the layout gives the table.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rows are named for screen readers through the model's row heads; on screen the
    // position column does that job.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);

    // A reset can change the column count, so resize modes are set again per column.
    connect(model_, &QAbstractItemModel::modelReset, this, &ResultsTable::applyColumns);
    // Inserted or removed rows change both the needed height and the widest content.
    for (auto rowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model_, rowsChanged, this, &ResultsTable::fitHeight);
        connect(model_, rowsChanged, this, &ResultsTable::fitColumns);
    }
    connect(model_, &QAbstractItemModel::dataChanged, this, &ResultsTable::fitColumns);
    // The row heads change with the rows' data, which is measured already.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation) {
        if (orientation == Qt::Horizontal) fitColumns();
    });
    // A horizontal scroll bar appearing or vanishing changes the height the table needs.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ResultsTable::fitHeight);
    fitHeight();
}

void ResultsTable::applyColumns() {
    const auto& columns = model_->columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        horizontalHeader()->setSectionResizeMode(
            static_cast<int>(i), columns[i].stretch ? QHeaderView::Stretch : QHeaderView::Fixed);
    fitColumns();
    fitHeight();
}

void ResultsTable::fitColumns() {
    const std::vector<int> widths = contentWidths();
    const auto& columns = model_->columns();
    // Only fixed columns are sized, and only when their width differs, avoiding needless header
    // relayouts.
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (!columns[c].stretch && horizontalHeader()->sectionSize(static_cast<int>(c)) != widths[c])
            horizontalHeader()->resizeSection(static_cast<int>(c), widths[c]);
}

std::vector<int> ResultsTable::contentWidths() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<int> widths;
    for (int c = 0; c < model_->columnCount(); ++c) {
        // Starts from the header's own hint so the head is never clipped, then takes the widest
        // delegate hint over every row; the cost grows with rows times columns.
        int width = horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < model_->rowCount(); ++r)
            width = std::max(width, itemDelegate()->sizeHint(option, model_->index(r, c)).width());
        widths.push_back(width);
    }
    return widths;
}

void ResultsTable::fitHeight() {
    // Header plus rows at a fixed height, plus a scroll bar only when the content overflows
    // sideways, plus the frame: ten rows add 320 pixels.
    const int rows = model_->rowCount() * verticalHeader()->defaultSectionSize();
    const int scrollBar =
        horizontalScrollBar()->maximum() > 0 ? horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(horizontalHeader()->sizeHint().height() + rows + scrollBar + 2 * frameWidth());
}

QString ResultsTable::selectedText() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return {};
    // Finds the bounding rectangle of the selection; unselected cells inside it stay empty
    // strings, so scattered selections keep their places.
    int top = selected.front().row(), bottom = top, left = selected.front().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    std::vector<QStringList> grid(static_cast<std::size_t>(bottom - top + 1),
                                  QStringList(right - left + 1, QString()));
    for (const QModelIndex& index : selected)
        grid[static_cast<std::size_t>(index.row() - top)][index.column() - left] = index.data().toString();
    QStringList lines;
    for (const QStringList& cells : grid) lines << cells.join(QLatin1Char('\t'));
    // Tab-separated cells and newline-separated rows paste into a spreadsheet as a grid.
    return lines.join(QLatin1Char('\n'));
}

int ResultsTable::naturalWidth() const {
    // Sums the content widths of every column, stretch columns included, plus the frame on both
    // sides.
    int width = 2 * frameWidth();
    for (int column : contentWidths()) width += column;
    return width;
}

void ResultsTable::keyPressEvent(QKeyEvent* event) {
    // QKeySequence::Copy matches the platform's copy shortcut; the event is accepted even when
    // nothing is copied.
    if (event == QKeySequence::Copy) {
        // Nothing selected leaves the clipboard alone.
        if (const QString text = selectedText(); !text.isEmpty()) QApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace vb
