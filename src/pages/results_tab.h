#pragma once
// The Results tab: team, individual and medal results, the result documents, and the
// heaviest fish. It shows what the competition session computed; only the heaviest-fish card
// changes the record.

#include <QWidget>
#include <optional>

#include "scoring/results.h"

class QFrame;
class QLabel;
class QPushButton;

namespace vb {

struct AppServices;
class CompetitionSession;
class HeavyFishCard;
class MedalView;
class PdfButton;
class ResultsBoard;
class ResultsTable;
class SegmentedControl;

class ResultsTab : public QWidget {
    Q_OBJECT
  public:
    ResultsTab(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);

    // The big-screen board, full screen (F11); made on first use and kept, following changes.
    void showBoard();
    ResultsBoard* board() const { return board_; }

  private:
    enum class Segment { teams, individual, medals };

    // Everything again from the session: after every change and on a language switch.
    void refresh();
    // Fills the table of the chosen segment (the others wait until they are chosen).
    void showSegment();
    void showTeams();
    void showIndividual();
    void fixTabOrder();
    // The address of the published results, empty while not published.
    std::string phonePage() const;
    void showProvisional();

    AppServices& services_;
    CompetitionSession& session_;
    Segment segment_ = Segment::teams;
    std::optional<MedalResult> medals_;
    SegmentedControl* segments_;
    QPushButton* boardButton_;
    ResultsBoard* board_ = nullptr;
    QLabel* reportsLabel_;
    QLabel* provisional_;
    PdfButton* medalsPdf_;
    QFrame* teamCard_;
    ResultsTable* teamTable_;
    QFrame* individualCard_;
    ResultsTable* individualTable_;
    MedalView* medalView_;
    HeavyFishCard* heavyFish_;
};

}  // namespace vb
