#pragma once
// The Rules tab: the competition's own rule set in the rules editor, with the toolbar that
// moves it to the library, to and from a file and back to its built-in template.

#include <QWidget>
#include <string>

#include "model/json.h"

class QLabel;
class QPushButton;

namespace vb {

struct AppServices;
class CompetitionSession;
class RuleSet;
class RulesEditor;

class RulesTab : public QWidget {
    Q_OBJECT
  public:
    RulesTab(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);

  private:
    void saveToLibrary();
    void storeInLibrary(const RuleSet& rules, bool newId);
    void exportRules();
    void chooseImport();
    void importFile(const QString& path);
    void resetToTemplate();
    // The status text: a message key with its values, or a failure's own text.
    void showStatus(std::string key, Json values = Json::object(), bool error = false);
    void showFailure(const std::exception_ptr& failure);
    void update();
    void retranslate();

    AppServices& services_;
    CompetitionSession& session_;
    QPushButton* save_;
    QPushButton* export_;
    QPushButton* import_;
    QPushButton* reset_;
    QLabel* status_;
    QLabel* hint_;
    QLabel* warning_;
    RulesEditor* editor_;
    std::string statusKey_;
    Json statusValues_;
    QString statusText_;  // a failure's own text, when there is no key
    bool statusError_ = false;
    int issueCount_ = 0;
};

}  // namespace vb
