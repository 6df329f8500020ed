#pragma once
// The Teams tab: the competition's section, division and level, the details card, the teams and their anglers.

#include <QWidget>

namespace vb {

struct AppServices;
class CompetitionState;

class TeamsTab : public QWidget {
    Q_OBJECT
  public:
    TeamsTab(AppServices& services, CompetitionState& state, QWidget* parent = nullptr);
};

}  // namespace vb
