#pragma once
// The heaviest-fish card under every segment of the Results tab: the heavy fish reported at
// the scales, one row of real controls per entry, for the trophy list. The only part of the
// tab that changes the record.

#include <QFrame>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QStandardItemModel;

namespace vb {

struct AppServices;
class CompetitionSession;
class NumberField;
class SelectList;

class HeavyFishCard : public QFrame {
    Q_OBJECT
  public:
    HeavyFishCard(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);

    // Shows the session's heavy fish, row by row; rows are added or removed at the end only.
    void refresh();
    // The controls in reading order.
    std::vector<QWidget*> focusOrder() const;

  private:
    struct Row {
        SelectList* species;
        SelectList* angler;
        QLabel* team;
        NumberField* weight;
        QLabel* star;
        QPushButton* remove;
    };
    void addRow();
    void removeLastRow();

    AppServices& services_;
    CompetitionSession& session_;
    QLabel* title_;
    QLabel* hint_;
    QLabel* empty_;
    QWidget* rowArea_;
    QGridLayout* grid_;
    QLabel* speciesHead_;
    QLabel* anglerHead_;
    QLabel* teamHead_;
    QLabel* weightHead_;
    // The choices of every row's select lists, held once: a list of every angler in every row
    // would cost rows × anglers items.
    QStandardItemModel* speciesChoices_;
    QStandardItemModel* anglerChoices_;
    std::vector<Row> rows_;
    QPushButton* add_;
};

}  // namespace vb
