#pragma once
// The Score cards tab: the paper cards typed in, with live placings. It keeps only the
// chosen day and zone; the cards are built when what they show changes shape (day, zone,
// draw, catch columns, teams) and otherwise filled in place on every change.

#include <QStringList>
#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pages/score_cards_cards.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vb {

struct AppServices;
class CompetitionSession;
struct SessionChange;
class PdfButton;
class SegmentedControl;

class ScoreCardsTab : public QWidget {
    Q_OBJECT
  public:
    ScoreCardsTab(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);

  private:
    // Follows the session: the choices, the shape of the cards, then their values.
    void refresh();
    void chooseDay(int index);
    void chooseZone(int index);
    void rebuildCards(const std::vector<const SubZone*>& subZones, const CardColumns& columns);
    void rebuildTeamCard(std::vector<std::string> teamIds);
    void fill();
    // Only the cards whose figures the changed scores move.
    void fillScores(const SessionChange& change);
    void write(const CardEdit& edit);
    void markConflicts();
    void setTabOrder();
    void retranslate();
    // The state of the cards and the open checks on the day and zone buttons, and the day's
    // checks list.
    void showProgress();
    // The open checks of those days (null: every day) again.
    void updateChecks(const std::set<int>* days);
    void showChecks(std::vector<EntryCheck> checks);
    // Shows the check's card and puts the focus in the field it is about.
    void goToCheck(const EntryCheck& check);
    void focusFirstField();
    // Ctrl+PgDn and Ctrl+PgUp (Shift: the day): the next or previous zone or day.
    void step(bool day, int by);
    void markDone(const SubZone& subZone, bool done, bool next);

    AppServices& services_;
    CompetitionSession& session_;
    int day_ = 1;
    int labelledDay_ = 0;     // the day the filled cards' button names
    std::string chosenZone_;  // the user's choice
    std::string zone_;        // the zone shown: the chosen one when the day has it
    std::vector<int> dayNumbers_;
    std::vector<std::string> zones_;

    SegmentedControl* days_;
    SegmentedControl* zoneControl_;
    PdfButton* blankPdf_;
    PdfButton* filledPdf_;
    QLabel* noDraw_;
    QFrame* checksCard_;
    QLabel* checksTitle_;
    QVBoxLayout* checksList_;
    std::map<int, std::vector<EntryCheck>> checks_;  // open, by day
    std::vector<EntryCheck> listedChecks_;
    struct CheckRow {
        QWidget* row;
        QPushButton* go;  // to the field
        QPushButton* accept;
    };
    std::vector<CheckRow> checkRows_;  // the first listedChecks_.size() are shown
    QVBoxLayout* cardColumn_;
    CardColumns columns_;
    std::vector<SubZoneCard*> cards_;
    TeamPointsCard* teamCard_ = nullptr;
};

}  // namespace vb
