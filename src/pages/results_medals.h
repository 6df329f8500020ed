#pragma once
// The Medals segment: the warning about anglers without a category, the medal count per
// region, and one card per category laid out in as many columns as the width allows.

#include <QWidget>
#include <vector>

#include "scoring/results.h"

class QFrame;
class QGridLayout;
class QLabel;

namespace vb {

class Language;
class ResultNames;
class ResultsTable;
class Theme;

class MedalView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMinColumnWidth = 380;

    MedalView(const Language& language, const Theme& theme, QWidget* parent = nullptr);

    void setMedals(const MedalResult& medals, const ResultNames& names, int weightDecimals);
    // The tables in reading order (for the tab order of the page).
    std::vector<QWidget*> tables() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct CategoryCard {
        QFrame* card;
        QLabel* heading;
        QLabel* empty;
        ResultsTable* table;
    };
    void addCategoryCard();
    void placeCategoryCards();

    const Language& language_;
    const Theme& theme_;
    QLabel* warning_;
    QLabel* tableTitle_;
    ResultsTable* regions_;
    QWidget* categoryArea_;
    QGridLayout* categoryGrid_;
    std::vector<CategoryCard> categories_;
    int placedCards_ = 0;
    int placedColumns_ = 0;
};

}  // namespace vb
