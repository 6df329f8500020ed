#pragma once
// The Teams tab: the competition's section, division and level, the details card, the teams and their
// anglers.
//
// Each team has a card of its own, kept while the team exists: on every change of the open
// competition a card compares its team with what it shows and updates only the widgets whose
// value changed, and lays out its rows anew only when rows come or go. The field being typed
// in is never set from the record, so typing keeps its text and cursor.
//
// Making and styling every card at once keeps a large competition's tab from showing for a
// long moment: the tab shows with the first cards, and the rest follow one at a time when
// the program is idle.

#include <QWidget>
#include <string>
#include <unordered_map>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vb {

struct AppServices;

class CardFlow;
class CompetitionSession;
class DetailsCard;
class TeamCard;
struct TeamColumns;

class TeamsTab : public QWidget {
    Q_OBJECT
  public:
    TeamsTab(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);
    ~TeamsTab() override;

    DetailsCard* detailsCard() const { return details_; }
    // Whether every team has its card yet.
    bool cardsComplete() const;

  private:
    void refresh();
    void refreshCards();
    void addTeam();
    void retranslate();

    AppServices& services_;
    CompetitionSession& session_;
    QLabel* sectionLabel_;
    QComboBox* section_;
    QLabel* divisionLabel_;
    QComboBox* division_;
    QLabel* levelLabel_;
    QLineEdit* level_;
    DetailsCard* details_;
    QLineEdit* newTeam_;
    QPushButton* addTeam_;
    QLabel* hint_;
    QLabel* noTeams_;
    CardFlow* flow_;
    std::vector<TeamCard*> cards_;  // in team order
    std::unordered_map<std::string, TeamCard*> cardOf_;
    std::size_t cardLimit_;  // cards are made for the first this many teams
    QTimer* moreCards_;
};

}  // namespace vb
