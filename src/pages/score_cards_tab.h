#pragma once
// The Score cards tab: the paper cards typed in, with live placings.

#include <QWidget>

namespace vb {

struct AppServices;
class CompetitionState;

class ScoreCardsTab : public QWidget {
    Q_OBJECT
  public:
    ScoreCardsTab(AppServices& services, CompetitionState& state, QWidget* parent = nullptr);
};

}  // namespace vb
