#pragma once
// The form in which every member of a rule set is edited, each validation issue beside the
// row it concerns, with a test calculator. It stores nothing: every edit, down to a single
// keystroke, is handed to the owner as a change that replaces one member, and the owner shows
// the form again with the new rule set (setRuleSet), which updates the controls in place.
// Used by the competition's Rules tab and by the rule-set library.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "model/rule_set.h"

namespace vb {

class Language;

class RulesEditor : public QWidget {
    Q_OBJECT
  public:
    using RulesChange = std::function<RuleSet(RuleSet)>;
    using ChangeAction = std::function<void(const RulesChange&)>;

    RulesEditor(Language& language, ChangeAction onChange, QWidget* parent = nullptr);
    ~RulesEditor() override;

    // Shows the rule set with its issues (validateRuleSet). Controls keep the focus and what
    // the user is typing; rows are added and removed at the end of their lists.
    void setRuleSet(const RuleSet& rules, const std::vector<RuleIssue>& issues);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Form;
    std::unique_ptr<Form> form_;
};

}  // namespace vb
