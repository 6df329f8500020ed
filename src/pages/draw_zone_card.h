#pragma once
// One zone's card on the Draw tab: the pegs of the zone on one day, sub-zone after
// sub-zone, with a team selector and an angler cell per peg. The rows are updated in place
// while the zone keeps the same rows; only a change of its rows builds them again.

#include <QFrame>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "session/competition_session.h"

class QAbstractItemModel;
class QGridLayout;
class QLabel;

namespace vb {

class ChoiceBox;
class Language;

// Lookups of one redraw, shared by the cards; they point into the session's record.
struct DrawLookup {
    std::unordered_map<std::string_view, int> teamIndex;  // team id → position in team order
    std::unordered_map<std::string_view, const Angler*> anglers;
    // By team id, in list order.
    std::unordered_map<std::string_view, std::vector<const Angler*>> anglersOfTeam;
    std::unordered_map<std::string_view, std::vector<const Angler*>> reserves;

    DrawLookup(const RuleView& rules, const Competition& competition, const Language& language);
    // The reserve's option in an angler selector, formatted once per redraw and only for the
    // rows that are updated.
    const QString& reserveOption(const Angler& reserve) const;

  private:
    const Language& language_;
    mutable std::unordered_map<std::string_view, QString> reserveOptions_;
};

class DrawZoneCard : public QFrame {
    Q_OBJECT
  public:
    // `teams` lists the team names in team order (shared by every team selector); `change`
    // hands a change of the competition to the page.
    DrawZoneCard(const Language& language, const CompetitionSession& session, QAbstractItemModel* teams,
                 std::string zone, std::function<void(const Edit&)> change,
                 QWidget* parent = nullptr);

    const std::string& zone() const { return zone_; }
    // Shows the zone on `day` as the session's record has it. With `changedRowsOnly` a row whose
    // team and slot are what it shows already is left alone (the caller knows that nothing
    // else it shows has changed). True when the rows were built anew (the focus order then
    // needs setting again).
    bool showDay(int day, const DrawLookup& lookup, bool changedRowsOnly);
    // The selectors in reading order.
    std::vector<QWidget*> focusOrder() const;

  private:
    struct Row {
        bool filler = false;
        QLabel* peg = nullptr;
        ChoiceBox* team = nullptr;
        QLabel* angler = nullptr;
        ChoiceBox* anglerChoice = nullptr;   // made the first time the peg offers a reserve
        std::vector<std::string> optionIds;  // the angler ids of anglerChoice's entries
        QLabel* fillerText = nullptr;
        int gridRow = 0;
        std::size_t position = 0;  // in the zone's list of the day's draw order
        std::string scheduled;     // the scheduled angler while anglerChoice is shown
        std::optional<std::pair<std::string, Slot>> shown;  // the team and slot last shown
    };
    // What decides the rows' widgets: per slot 'f' (filler), 's' (first of a later
    // sub-zone) or 'r'.
    using Shape = std::string;

    void build(const Shape& shape);
    void updateRow(Row& row, const Slot& slot, const DrawLookup& lookup, bool ifChanged);
    void updateAngler(Row& row, const Slot& slot, const std::string& teamId, const DrawLookup& lookup);
    ChoiceBox* makeAnglerChoice(Row& row, std::size_t index);
    // "Sits out: {name}" for each drawn angler of the zone whose peg a reserve fishes that day.
    void showSitsOut(const DrawLookup& lookup);
    void chooseTeam(std::size_t index, int teamIndex);
    void chooseAngler(std::size_t index, int option);

    const Language& language_;
    const CompetitionSession& session_;
    QAbstractItemModel* teams_;
    std::string zone_;
    std::function<void(const Edit&)> change_;
    int day_ = 0;

    QLabel* heading_;
    QWidget* body_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* sitsOut_ = nullptr;  // under the rows, in body_
    Shape shape_;
    bool madeChoice_ = false;  // an angler selector was made since the last showDay
    std::vector<Row> rows_;
};

}  // namespace vb
