#pragma once
// The Results tab: team, individual and medal results and the heaviest fish.

#include <QWidget>

namespace vb {

struct AppServices;
class CompetitionState;

class ResultsTab : public QWidget {
    Q_OBJECT
  public:
    ResultsTab(AppServices& services, CompetitionState& state, QWidget* parent = nullptr);
};

}  // namespace vb
