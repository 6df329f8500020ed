#pragma once
// The Draw tab: making, redoing and adjusting the peg draw.

#include <QWidget>

namespace vb {

struct AppServices;
class CompetitionState;

class DrawTab : public QWidget {
    Q_OBJECT
  public:
    DrawTab(AppServices& services, CompetitionState& state, QWidget* parent = nullptr);
};

}  // namespace vb
