#pragma once
// The competition page's list of values this computer sent that other scorers' replaced, each
// with "Keep theirs" and "Use mine". Hidden while there are none; made again only when the
// open conflicts (or the language) change.

#include <QFrame>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vb {

struct AppServices;
class CompetitionSession;

class ConflictsPanel : public QFrame {
    Q_OBJECT
  public:
    ConflictsPanel(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);

  private:
    void rebuild();

    AppServices& services_;
    CompetitionSession& session_;
    QLabel* title_;
    QVBoxLayout* rows_;
    std::vector<QWidget*> shown_;
};

}  // namespace vb
