#pragma once
// The Rules tab: the competition's rule set, its toolbar and the rules editor form.

#include <QWidget>

namespace vb {

struct AppServices;
class CompetitionState;

class RulesTab : public QWidget {
    Q_OBJECT
  public:
    RulesTab(AppServices& services, CompetitionState& state, QWidget* parent = nullptr);
};

}  // namespace vb
