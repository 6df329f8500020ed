#pragma once
// The rule-set library: the built-in rule sets and the library's own, with duplicate, export,
// import, edit and delete; and the editor of one library rule set, saved 400 ms after the
// last change. The library follows synchronisation while the page is shown.

#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "frame/app_frame.h"
#include "frame/page_parts.h"
#include "model/rule_set.h"
#include "session/competition_session.h"

class QPushButton;
class QVBoxLayout;

namespace vb {

class RulesEditor;

class RuleSetsPage : public ScrollPage {
    Q_OBJECT
  public:
    explicit RuleSetsPage(AppServices& services, QWidget* parent = nullptr);
    // Carries out a waiting save.
    ~RuleSetsPage() override;

    // The library rule set open in the editor, if any.
    const std::optional<RuleSet>& openRuleSet() const { return open_; }
    // A change of the open rule set (what the editor form calls).
    void changeOpen(const std::function<RuleSet(RuleSet)>& change);

  private:
    void reload();
    void showList();
    QWidget* makeRow(const RuleSet& rules, bool builtIn);
    void showEditor(RuleSet rules);
    void closeEditor();
    void saveNow();
    void duplicate(const RuleSet& rules);
    void askDelete(const RuleSet& rules);
    void exportRuleSet(const RuleSet& rules);
    void importFile(const QString& path);
    void setImportError(std::optional<std::string> key);
    void clearBody();
    void retranslate();

    AppServices& services_;
    std::vector<RuleSet> library_;
    std::optional<RuleSet> open_;
    std::optional<std::string> importError_;  // a message key
    unsigned loadGeneration_ = 0;
    bool savePending_ = false;
    QTimer saveTimer_;

    // List view
    QLabel* heading_ = nullptr;
    QPushButton* import_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* error_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    // Editor view
    QPushButton* back_ = nullptr;
    QPushButton* exportOpen_ = nullptr;
    RulesEditor* editor_ = nullptr;
};

}  // namespace vb
