#pragma once
// The home page: the competitions on this computer and those only on the website, with
// Open and Delete, the form that creates a competition from a rule set, and the import of
// the federation's workbook. What a user may do follows the session's role.

#include <QFuture>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/app_frame.h"
#include "frame/page_parts.h"
#include "model/rule_set.h"
#include "session/competition_rows.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vb {

class CompetitionListPage : public ScrollPage {
    Q_OBJECT
  public:
    using Navigate = std::function<void(const Page&)>;

    CompetitionListPage(AppServices& services, Navigate navigate, QWidget* parent = nullptr);

  private:
    void reload();
    void showRows();
    QWidget* makeRow(const CompetitionRow& row);
    void setOffered(std::vector<RuleSet> offered);
    void showForm();
    void hideForm();
    void chooseSection();
    void create();
    void chooseWorkbook();
    void importWorkbook(const QString& path);
    void finishImport(const std::optional<std::string>& failure);
    void showError(const QString& text);
    const RuleSet& chosenRuleSet() const;
    void updateControls();
    void retranslate();

    AppServices& services_;
    Navigate navigate_;
    std::vector<CompetitionRow> rows_;
    std::vector<RuleSet> offered_;
    unsigned loadGeneration_ = 0;
    bool importing_ = false;
    bool creating_ = false;
    QString errorText_;
    // The import's failure message: kept apart so a language switch can redraw the line.
    std::optional<std::string> importFailure_;

    QLabel* heading_;
    QPushButton* newButton_;
    QPushButton* importButton_;
    QLabel* error_;
    QFrame* form_;
    QFormLayout* formLayout_;
    QLineEdit* name_;
    QComboBox* section_;
    QComboBox* division_;
    QLineEdit* level_;
    QComboBox* ruleSet_;
    QPushButton* create_;
    QPushButton* cancel_;
    QLabel* empty_;
    QVBoxLayout* rowsLayout_;
};

}  // namespace vb
