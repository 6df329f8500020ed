/*
 * Builds one zone's card for a day. The card is a grid with a header row, then one row per slot in
 * that zone's sub-zones of the day, each showing the peg, a team selector and either the angler's
 * name or an angler selector, plus a line for anglers sitting out. DrawLookup is built once per
 * refresh and indexes teams, anglers, each team's anglers and its reserves, so the cards can read
 * them without searching. showDay works out from the slot kinds whether the grid must be rebuilt,
 * then updateRow and updateAngler fill each row. Selector choices become MoveTeamToPeg or
 * SetPegAngler edits handed to the change callback.
 */
#include "pages/draw_zone_card.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <optional>

#include "draw/draw_engine.h"
#include "controls/choice_box.h"
#include "frame/language.h"
#include "frame/theme.h"

namespace vb {
namespace {

// The zone's list of team ids in the day's draw order, or nullptr.
const std::vector<std::string>* zoneOrder(const Competition& competition, int day, std::string_view zone) {
    // Days are 1-based, so day 1 reads drawOrder[0]. Day 0, a negative day or a day past the
    // stored ones gives nullptr.
    if (!competition.drawOrder || day < 1 || static_cast<std::size_t>(day) > competition.drawOrder->size())
        return nullptr;
    return (*competition.drawOrder)[static_cast<std::size_t>(day) - 1].find(zone);
}

// The peg's position in the zone's list: the number after the zone name, less one.
std::size_t pegPosition(std::string_view peg, std::string_view zone) {
    // Example: peg "A3" in zone "A" reads 3 and gives position 2. A peg not starting with the zone
    // name, with no digits, or numbered 0 leaves number at 0 and gives 0.
    std::size_t number = 0;
    if (peg.substr(0, zone.size()) == zone) {
        const std::string_view digits = peg.substr(zone.size());
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    }
    return number > 0 ? number - 1 : 0;
}

// An angler with no name shows as "?".
QString nameOrQuestionMark(const Angler& angler) {
    return angler.name.empty() ? QStringLiteral("?") : qtText(angler.name);
}

}  // namespace

DrawLookup::DrawLookup(const RuleView& rules, const Competition& competition, const Language& language)
    : language_(language) {
    // Maps each team id to its position in competition.teams, which is also its row in the tab's
    // team-name model.
    teamIndex.reserve(competition.teams.size());
    for (std::size_t i = 0; i < competition.teams.size(); ++i)
        teamIndex.emplace(competition.teams[i].id, static_cast<int>(i));
    anglers.reserve(competition.anglers.size());
    for (const Angler& angler : competition.anglers) {
        // The stored pointers point into competition.anglers, so the lookup holds only while that
        // list is unchanged.
        anglers.emplace(angler.id, &angler);
        // Anglers without a team are indexed by id only.
        if (!angler.teamId) continue;
        anglersOfTeam[*angler.teamId].push_back(&angler);
        // As teamReserves has them, in one pass for all teams.
        if (isReserve(angler, rules)) reserves[*angler.teamId].push_back(&angler);
    }
}

const QString& DrawLookup::reserveOption(const Angler& reserve) const {
    // The text is built once per reserve id and then served from the cache for as long as the
    // lookup lives.
    auto [option, added] = reserveOptions_.try_emplace(reserve.id);
    if (added)
        option->second = language_.text("reserveOption", {{"name", stdText(nameOrQuestionMark(reserve))}});
    return option->second;
}

DrawZoneCard::DrawZoneCard(const Language& language, const CompetitionSession& session, QAbstractItemModel* teams,
                           std::string zone,
                           std::function<void(const Edit&)> change,
                           QWidget* parent)
    : QFrame(parent),
      language_(language),
      session_(session),
      teams_(teams),
      zone_(std::move(zone)),
      change_(std::move(change)),
      heading_(new QLabel(this)) {
    setStyleRole(this, "card");
    setObjectName(QStringLiteral("zone:") + qtText(zone_));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(8);
    setStyleRole(heading_, "title");
    column->addWidget(heading_);
}

bool DrawZoneCard::showDay(int day, const DrawLookup& lookup, bool changedRowsOnly) {
    day_ = day;
    // The heading is set on every showing, so a language change reaches it.
    heading_->setText(language_.text("zone") + QLatin1Char(' ') + qtText(zone_));
    const Competition& competition = session_.competition();
    std::vector<const Slot*> slots;
    Shape shape;
    if (const CompetitionDay* d = findDay(competition, day)) {
        bool firstSubZone = true;
        for (const SubZone& subZone : d->subZones) {
            if (subZone.zone != zone_) continue;
            for (std::size_t i = 0; i < subZone.slots.size(); ++i) {
                const Slot& slot = subZone.slots[i];
                slots.push_back(&slot);
                // Each slot adds one letter to the shape: f for a filler, s for the first slot of
                // any sub-zone after the first, and r otherwise. Example: two sub-zones of two
                // anglers give "rrsr".
                shape += slot.kind == SlotKind::filler ? 'f' : i == 0 && !firstSubZone ? 's' : 'r';
            }
            firstSubZone = false;
        }
    }
    // The grid is rebuilt only on the first showing or when the shape changes. The same shape
    // reuses the rows.
    const bool rebuilt = !body_ || shape != shape_;
    if (rebuilt) build(shape);
    // makeAnglerChoice sets this while the rows are updated.
    madeChoice_ = false;
    // Each row shown or hidden would otherwise lay the whole card out again at once.
    grid_->setEnabled(false);
    // rows_ and slots each have one entry per shape letter, so their indexes line up.
    for (std::size_t i = 0; i < rows_.size(); ++i) updateRow(rows_[i], *slots[i], lookup, changedRowsOnly);
    showSitsOut(lookup);
    grid_->setEnabled(true);
    grid_->invalidate();
    // True tells the tab that widgets were made, so its flow and focus order need redoing.
    return rebuilt || madeChoice_;
}

std::vector<QWidget*> DrawZoneCard::focusOrder() const {
    std::vector<QWidget*> order;
    for (const Row& row : rows_) {
        // Filler rows have neither selector.
        if (row.team) order.push_back(row.team);
        if (row.anglerChoice) order.push_back(row.anglerChoice);
    }
    return order;
}

void DrawZoneCard::build(const Shape& shape) {
    // The old rows go later: a selector whose choice led here is still in its signal.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    shape_ = shape;
    rows_.clear();
    body_ = new QWidget(this);
    // The body sits under the heading in the card's column.
    layout()->addWidget(body_);
    grid_ = new QGridLayout(body_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(4);
    // Reserve texts are the longest.
    grid_->setColumnStretch(1, 2);
    grid_->setColumnStretch(2, 3);

    const char* heads[] = {"peg", "team", "angler"};
    for (int c = 0; c < 3; ++c) {
        auto* head = new QLabel(language_.text(heads[c]), body_);
        head->setObjectName(QStringLiteral("columnHead"));
        setStyleRole(head, "muted");
        setStyleRole(head, "small");
        grid_->addWidget(head, 0, c);
    }
    auto* headRule = new QFrame(body_);
    setStyleRole(headRule, "drawRule");
    headRule->setFixedHeight(1);
    // A one-pixel rule under the heads spans all three columns, and rows start at grid row 2.
    grid_->addWidget(headRule, 1, 0, 1, 3);

    int gridRow = 2;
    for (char kind : shape) {
        // A sub-zone rule takes its own grid row ahead of the slot's row.
        if (kind == 's') {
            auto* rule = new QFrame(body_);
            rule->setObjectName(QStringLiteral("subZoneRule"));
            setStyleRole(rule, "subZoneRule");
            rule->setFixedHeight(2);
            grid_->addWidget(rule, gridRow++, 0, 1, 3);
        }
        Row row;
        row.filler = kind == 'f';
        if (row.filler) {
            // The shade goes first so the texts lie on it.
            auto* shade = new QFrame(body_);
            setStyleRole(shade, "fillerShade");
            grid_->addWidget(shade, gridRow, 0, 1, 3);
            row.peg = new QLabel(body_);
            row.fillerText = new QLabel(body_);
            row.fillerText->setObjectName(QStringLiteral("fillerText"));
            for (QLabel* label : {row.peg, row.fillerText}) setStyleRole(label, "fillerText");
            grid_->addWidget(row.peg, gridRow, 0);
            grid_->addWidget(row.fillerText, gridRow, 1, 1, 2);
        } else {
            // index is the row's place in rows_, which the selector's handler captures.
            const std::size_t index = rows_.size();
            row.peg = new QLabel(body_);
            row.peg->setObjectName(QStringLiteral("peg"));
            row.team = new ChoiceBox(12, body_);
            row.team->setObjectName(QStringLiteral("teamChoice"));
            // All cards share the tab's model, so item i of the selector is team i.
            row.team->setModel(teams_);
            row.team->setPlaceholderText(QStringLiteral("–"));
            row.angler = new QLabel(body_);
            row.angler->setObjectName(QStringLiteral("anglerName"));
            grid_->addWidget(row.peg, gridRow, 0);
            grid_->addWidget(row.team, gridRow, 1);
            grid_->addWidget(row.angler, gridRow, 2);
            connect(row.team, &QComboBox::activated, this,
                    [this, index](int team) { chooseTeam(index, team); });
        }
        row.gridRow = gridRow++;
        rows_.push_back(std::move(row));
    }
    // The sitting-out line takes the last grid row and stays hidden until showSitsOut gives it
    // text.
    sitsOut_ = new QLabel(body_);
    sitsOut_->setObjectName(QStringLiteral("sitsOut"));
    sitsOut_->setWordWrap(true);
    setStyleRole(sitsOut_, "muted");
    sitsOut_->hide();
    grid_->addWidget(sitsOut_, gridRow, 0, 1, 3);
}

void DrawZoneCard::showSitsOut(const DrawLookup& lookup) {
    QStringList lines;
    if (const CompetitionDay* day = findDay(session_.competition(), day_))
        for (const std::string& drawn : sittingOut(*day, zone_)) {
            const auto found = lookup.anglers.find(drawn);
            const Angler* angler = found == lookup.anglers.end() ? nullptr : found->second;
            lines << language_.text(
                "sitsOut", {{"name", stdText(angler ? nameOrQuestionMark(*angler) : qtText(drawn))}});
        }
    sitsOut_->setText(lines.join(QLatin1Char('\n')));
    sitsOut_->setVisible(!lines.isEmpty());
}

void DrawZoneCard::updateRow(Row& row, const Slot& slot, const DrawLookup& lookup, bool ifChanged) {
    std::string teamId;
    if (!row.filler) {
        // The team comes from the zone's draw order at the peg's position, so peg A3 reads the
        // third team id.
        row.position = pegPosition(slot.peg, zone_);
        if (const auto* order = zoneOrder(session_.competition(), day_, zone_);
            order && row.position < order->size())
            teamId = (*order)[row.position];
    }
    const auto team = lookup.teamIndex.find(teamId);
    // Fillers, empty positions and unknown ids get -1, which clears the selector.
    const int teamIndex = team == lookup.teamIndex.end() ? -1 : team->second;
    // A selector the user changed without the record following must be set back.
    if (ifChanged && row.shown && row.shown->first == teamId && row.shown->second == slot &&
        (row.filler || row.team->currentIndex() == teamIndex))
        return;
    // The team and slot are remembered, so a later update with ifChanged set can skip this row.
    row.shown.emplace(teamId, slot);
    if (row.filler) {
        row.peg->setText(QStringLiteral("x"));
        row.fillerText->setText(language_.text("filler", {{"peg", slot.sourcePeg}}));
        return;
    }
    const QString peg = qtText(slot.peg);
    row.peg->setText(peg);
    if (row.team->currentIndex() != teamIndex) row.team->setCurrentIndex(teamIndex);
    // A selector is named by the peg and its column ("A3 Team").
    row.team->setSpokenName(peg + QLatin1Char(' ') + language_.text("team"));
    // An id not among the teams counts as no team for the angler column.
    updateAngler(row, slot, teamIndex < 0 ? std::string() : teamId, lookup);
}

void DrawZoneCard::updateAngler(Row& row, const Slot& slot, const std::string& teamId,
                                const DrawLookup& lookup) {
    const Competition& competition = session_.competition();
    const RuleView& rules = session_.ruleView();
    const CompetitionDay* day = findDay(competition, day_);
    // Only an angler slot names an angler. Any other kind counts as none.
    const std::string slotAngler = slot.kind == SlotKind::angler ? slot.anglerId : std::string();

    const auto team = teamId.empty() ? lookup.anglersOfTeam.end() : lookup.anglersOfTeam.find(teamId);
    const Angler* scheduled =
        team == lookup.anglersOfTeam.end() ? nullptr : scheduledAmong(rules, team->second, zone_, day_);
    std::vector<const Angler*> offered;
    if (scheduled) {
        // An angler stands in on this day when any substitute entry maps to their id.
        const auto standsIn = [&](const std::string& id) {
            if (!day || !day->substitutes) return false;
            return std::any_of(day->substitutes->begin(), day->substitutes->end(),
                               [&](const auto& entry) { return entry.second == id; });
        };
        if (const auto reserves = lookup.reserves.find(teamId); reserves != lookup.reserves.end())
            for (const Angler* reserve : reserves->second)
                if (reserve->id == slotAngler || !standsIn(reserve->id)) offered.push_back(reserve);
    }

    // Without options, the label shows the slot's angler, or the empty-peg text, and is muted only
    // when no angler is found.
    if (!scheduled || offered.empty()) {
        row.scheduled.clear();
        if (row.anglerChoice) row.anglerChoice->hide();
        const auto found = lookup.anglers.find(slotAngler);
        const Angler* angler = found == lookup.anglers.end() ? nullptr : found->second;
        row.angler->setText(angler && !angler->name.empty() ? qtText(angler->name)
                                                            : language_.text("emptyPeg"));
        setStyleRole(row.angler, "muted", angler == nullptr);
        row.angler->show();
        return;
    }

    row.scheduled = scheduled->id;
    // &row - rows_.data() gives the row's index, which the new selector's handler keeps.
    ChoiceBox* choice = row.anglerChoice
                            ? row.anglerChoice
                            : makeAnglerChoice(row, static_cast<std::size_t>(&row - rows_.data()));
    // The options: the scheduled angler, then the reserves offered at this peg. Entries are
    // changed in place: clearing and filling the list costs more than the rest.
    row.optionIds.assign(1, scheduled->id);
    for (const Angler* reserve : offered) row.optionIds.push_back(reserve->id);
    const int count = static_cast<int>(row.optionIds.size());
    while (choice->count() > count) choice->removeItem(choice->count() - 1);
    for (int i = 0; i < count; ++i) {
        const QString text = i == 0 ? nameOrQuestionMark(*scheduled)
                                    : lookup.reserveOption(*offered[static_cast<std::size_t>(i) - 1]);
        if (i == choice->count())
            choice->addItem(text);
        else if (choice->itemText(i) != text)
            choice->setItemText(i, text);
    }
    const auto chosen = std::find(row.optionIds.begin(), row.optionIds.end(), slotAngler);
    // The slot's angler selects their option. An angler not in the list falls back to 0, the
    // scheduled angler.
    const int selected = chosen == row.optionIds.end() ? 0 : static_cast<int>(chosen - row.optionIds.begin());
    if (choice->currentIndex() != selected) choice->setCurrentIndex(selected);
    // The selector is marked when someone other than the scheduled angler holds the peg.
    choice->setMarked(!slotAngler.empty() && slotAngler != scheduled->id);
    choice->setSpokenName(qtText(slot.peg) + QLatin1Char(' ') + language_.text("angler"));
    row.angler->hide();
    choice->show();
}

ChoiceBox* DrawZoneCard::makeAnglerChoice(Row& row, std::size_t index) {
    // This tells showDay that a widget was made, so the tab redoes its tab order.
    madeChoice_ = true;
    // Long reserve texts shorten rather than widen the card.
    row.anglerChoice = new ChoiceBox(16, body_);
    row.anglerChoice->setObjectName(QStringLiteral("anglerChoice"));
    // The selector goes in the angler column of the row's grid line, where the name label is now
    // hidden.
    grid_->addWidget(row.anglerChoice, row.gridRow, 2);
    connect(row.anglerChoice, &QComboBox::activated, this,
            [this, index](int option) { chooseAngler(index, option); });
    return row.anglerChoice;
}

void DrawZoneCard::chooseTeam(std::size_t index, int teamIndex) {
    const Competition& competition = session_.competition();
    // Ignores a stale row index, a cleared selector (-1) and an index past the teams.
    if (index >= rows_.size() || teamIndex < 0 ||
        static_cast<std::size_t>(teamIndex) >= competition.teams.size())
        return;
    const std::string teamId = competition.teams[static_cast<std::size_t>(teamIndex)].id;
    // The edit names the peg by its position in the zone, not by the peg text.
    change_(edit::MoveTeamToPeg{day_, zone_, rows_[index].position, teamId});
}

void DrawZoneCard::chooseAngler(std::size_t index, int option) {
    if (index >= rows_.size() || rows_[index].scheduled.empty() || option < 0 ||
        static_cast<std::size_t>(option) >= rows_[index].optionIds.size())
        return;
    // Copied out, because handling the edit can rebuild rows_.
    const std::string scheduled = rows_[index].scheduled;
    std::optional<std::string> chosen;
    // Option 0, the scheduled angler, is sent as no chosen angler. Any other option sends that
    // reserve's id.
    if (option > 0) chosen = rows_[index].optionIds[static_cast<std::size_t>(option)];
    change_(edit::SetPegAngler{day_, scheduled, chosen});
}

}  // namespace vb
