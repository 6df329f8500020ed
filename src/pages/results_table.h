#pragma once
// The read-only tables of the Results tab: a model of ready-made cell texts, updated row by
// row, and a view that the keyboard walks, screen readers read (column heads, and each row
// named by its team or angler), and that copies the selected cells as tab-separated text.

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/id_text.h"
#include "model/record.h"

namespace vb {

class Theme;

// Names of the competition's anglers and teams as the tables show them: the id stands in for
// a missing one.
class ResultNames {
  public:
    explicit ResultNames(const Competition& competition);
    QString angler(std::string_view id) const;
    // Empty without a team.
    QString team(const std::optional<IdText>& id) const;
    const Angler* findAngler(std::string_view id) const;

  private:
    std::unordered_map<std::string_view, const Angler*> anglers_;
    std::unordered_map<std::string_view, const Team*> teams_;
};

struct ResultCell {
    enum class Note { none, muted, error };
    ResultCell() = default;
    ResultCell(QString text, bool bold = false) : text(std::move(text)), bold(bold) {}
    ResultCell(QString text, QString note, Note noteStyle)
        : text(std::move(text)), note(std::move(note)), noteStyle(noteStyle) {}

    QString text;
    QString note;  // shown after the text in small type: "(2)" beside day points, "−2" for a penalty
    Note noteStyle = Note::none;
    bool bold = false;
    QString explanation;  // the cell's tooltip and accessible description; none when empty

    bool operator==(const ResultCell&) const = default;
};

struct ResultRow {
    QString name;  // what a screen reader calls the row
    std::vector<ResultCell> cells;
    bool muted = false;  // its figures may still change: a score card of it is not done

    bool operator==(const ResultRow&) const = default;
};

struct ResultColumn {
    ResultColumn(QString head, bool rightAligned = false, bool stretch = false)
        : head(std::move(head)), rightAligned(rightAligned), stretch(stretch) {}

    QString head;
    bool rightAligned = false;
    bool stretch = false;  // takes the width left over

    bool operator==(const ResultColumn&) const = default;
};

class ResultsTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kTextRole = Qt::UserRole;  // the text without its note
    static constexpr int kNoteRole = Qt::UserRole + 1;
    static constexpr int kNoteStyleRole = Qt::UserRole + 2;
    static constexpr int kMutedRole = Qt::UserRole + 4;

    using QAbstractTableModel::QAbstractTableModel;

    // A different number of columns resets the model; new head texts only tell the views.
    void setColumns(std::vector<ResultColumn> columns);
    // Rows are compared with what is shown: only those that differ are reported changed, and
    // rows are inserted or removed at the end.
    void setRows(std::vector<ResultRow> rows);

    const std::vector<ResultColumn>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<ResultColumn> columns_;
    std::vector<ResultRow> rows_;
};

class ResultsTable : public QTableView {
    Q_OBJECT
  public:
    ResultsTable(const Theme& theme, QWidget* parent = nullptr);

    ResultsTableModel& model() const { return *model_; }
    // The selected cells: rows by line, cells by tab (unselected cells inside the selection's
    // bounds stay empty), as the clipboard gets them.
    QString selectedText() const;
    // The width that shows every column whole.
    int naturalWidth() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void fitHeight();
    void applyColumns();
    // Sizes the columns to their contents at once: left to the header, that happens a moment
    // later and paints the table a second time.
    void fitColumns();
    // Per column, the width its head and every cell need.
    std::vector<int> contentWidths() const;

    ResultsTableModel* model_;
};

}  // namespace vb
