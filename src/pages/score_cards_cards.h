#pragma once
// The cards of the Score cards tab: one per sub-zone with its rows of fields, and the team
// points of the day. Each card builds its widgets once and then only updates them in place
// (fill), so typing never loses the focused field or its cursor.

#include <QFrame>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/record.h"
#include "scoring/entry_checks.h"
#include "scoring/results.h"
#include "scoring/scoring_engine.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace vb {

class Language;
class NumberField;

// One write of a field into the chosen day.
struct CardEdit {
    enum class What { fish, weight, anglerPenalty, teamBonus, teamPenalty };
    What what;
    std::string id;       // angler id, or team id for the team fields
    std::string groupId;  // fish and weight: the column's catch group
    double value = 0;     // the bonus: 1 ticked, 0 not
};
using CardWrite = std::function<void(const CardEdit&)>;

// The catch columns of a card: one pair per catch group with group columns, else one pair.
struct CatchColumn {
    std::string groupId;
    std::string name;            // stored group name; empty for the single pair
    std::optional<int> maxFish;  // the bag limit the mark names
    bool operator==(const CatchColumn&) const = default;
};

struct CardColumns {
    bool groupColumns = false;
    std::vector<CatchColumn> catches;
    bool helper = false;
    bool operator==(const CardColumns&) const = default;
};
CardColumns cardColumns(const RuleView& rules);

// What a check says, short: "Geelvis: 11 fish, over the bag limit of 10".
QString checkText(const EntryCheck& check, const RuleView& rules, const Language& language);

// What the cards read while they fill, looked up once per change for the chosen day.
struct DayLookup {
    DayLookup(const Competition& competition, const RuleView& rules, const Results& results, int day,
              const std::string& zone);

    const RuleView& rules;
    const Results& results;
    int dayNumber;
    const CompetitionDay* day = nullptr;  // null when the chosen day does not exist
    AnglersById anglers;
    std::unordered_map<std::string_view, const Team*> teams;
    std::unordered_map<std::string_view, const CatchEntry*> catches;
    // The chosen zone's slot results by sub-zone index and peg.
    std::map<std::pair<int, std::string_view>, const SlotResult*> slots;
    const std::vector<EntryCheck>* checks = nullptr;  // the day's open ones, when the caller has them

    // The team's name, else its id.
    QString teamName(std::string_view id) const;
};

class SubZoneCard : public QFrame {
    Q_OBJECT
  public:
    SubZoneCard(const SubZone& subZone, const CardColumns& columns, bool readOnly, CardWrite write,
                QWidget* parent = nullptr);

    const SubZone& subZone() const { return subZone_; }
    // Whether the rows can show `subZone`: the same kinds of slot in the same order.
    bool fits(const SubZone& subZone) const;
    // Shows another sub-zone in the same rows (another zone or day of the same shape), which
    // spares making and styling every widget again; retranslate and fill follow.
    void rebind(const SubZone& subZone);
    void retranslate(const Language& language);
    void fill(const DayLookup& lookup, const Language& language);
    // The fields in reading order.
    std::vector<QWidget*> fields() const;
    // Marks the rows whose catch or penalty another scorer's value replaced, with the notice
    // of each by angler id; the mark is made only for a row that needs one.
    void markConflicts(const std::map<std::string, QString, std::less<>>& notices);

    // The card's "Mark done" button (outside the Tab order); `action(done, next)` runs on a click
    // (next: false) and on Ctrl+Enter within the card (done and on to the next card).
    QPushButton* doneButton() const { return done_; }
    void setDoneAction(std::function<void(bool done, bool next)> action) { doneAction_ = std::move(action); }

  private:
    struct Row {
        Slot slot;
        int gridRow = 0;
        QLabel* conflict = nullptr;   // made the first time the row has a conflict
        std::vector<QWidget*> cells;  // every widget of the row, shown or hidden together
        QLabel* peg = nullptr;
        QLabel* name = nullptr;
        QLabel* team = nullptr;
        QLabel* helper = nullptr;
        QLabel* note = nullptr;  // empty peg and filler text
        std::vector<NumberField*> fish;
        std::vector<NumberField*> weight;
        std::vector<QLabel*> fishText;  // filler
        std::vector<QLabel*> weightText;
        QLabel* catchPoints = nullptr;
        QLabel* adjusted = nullptr;
        QLabel* zonePoints = nullptr;
        NumberField* penalty = nullptr;
        QLabel* checks = nullptr;  // under the row, while it has open checks
        // The figures shown, so that a fill formats only those that changed.
        std::optional<double> shownCatchPoints;
        std::optional<double> shownAdjusted;
        std::optional<double> shownZonePoints;
    };

    void addGroupHeadings(int row);
    void addRow(const Slot& slot, int gridRow, bool readOnly);
    // The peg's text and the object names that carry the peg.
    void nameRow(Row& row);
    void fillAngler(Row& row, const SlotResult& result, const DayLookup& lookup, const Language& language);
    void fillFiller(Row& row, const SlotResult& result, const DayLookup& lookup);

    SubZone subZone_;
    CardColumns columns_;
    CardWrite write_;
    QLabel* title_;
    QPushButton* done_;
    std::function<void(bool, bool)> doneAction_;
    QGridLayout* grid_;
    std::vector<std::pair<QLabel*, QLabel*>> groupHeadings_;  // name and bag limit
    std::vector<std::pair<QLabel*, const char*>> headings_;   // label and message key
    std::vector<Row> rows_;
};

class TeamPointsCard : public QFrame {
    Q_OBJECT
  public:
    TeamPointsCard(const std::vector<std::string>& teamIds, bool readOnly, CardWrite write,
                   QWidget* parent = nullptr);

    const std::vector<std::string>& teamIds() const { return teamIds_; }
    void retranslate(const Language& language);
    void fill(const DayLookup& lookup, const Language& language);
    std::vector<QWidget*> fields() const;

  private:
    struct Row {
        QLabel* name;
        QLabel* zonePoints;
        QCheckBox* bonus;
        QLabel* bonusAmount;
        NumberField* penalty;
        QLabel* points;
        QLabel* position;
        std::optional<double> shownZonePoints;
        std::optional<double> shownBonus;
        std::optional<double> shownPoints;
        std::optional<double> shownPosition;
    };

    std::vector<std::string> teamIds_;
    QLabel* title_;
    std::vector<std::pair<QLabel*, const char*>> headings_;
    QLabel* bonusHeading_;
    std::vector<Row> rows_;
};

}  // namespace vb
