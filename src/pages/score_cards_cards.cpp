/*
 * Builds the cards of one day's scoring page: one card per sub-zone, with a row for each slot, and
 * one card of team points. A DayLookup indexes the teams, the zone's slot results, its anglers and
 * their catches once, and every card's fill reads only from it. cardColumns decides whether the
 * catch columns go by group or form one pair of totals, and each card lays out its grid from that.
 * Edits leave through the CardWrite callback, and the angler id is read from the row at write
 * time, so rebind can reuse a card for another sub-zone whose slot kinds match (checked by fits).
 * retranslate sets the texts that depend on the language, and fill sets those that depend on the
 * data.
 */
#include "pages/score_cards_cards.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "controls/number_field.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/vocabulary.h"
#include "text/number_format.h"

namespace vb {
namespace {

// Used for number headings, computed figures and the conflict mark, so all of them line up on the
// right of their cells.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
// The cards' widths: a card with two catch groups fits a 1024-pixel window.
constexpr int kFigureWidth = 60;
// A weight needs more digits than a count of fish or a penalty, so its field is wider than
// kShortFieldWidth.
constexpr int kFieldWidth = 68;
constexpr int kShortFieldWidth = 48;  // a count of fish or a penalty has a few digits
constexpr int kColumnGap = 6;

// Turns formatNumber's output into a QString; it serves the figures, the helper rating, the
// handicap percentage and the team bonus.
QString number(double value) {
    return qtText(formatNumber(value));
}

// Installs the card's QVBoxLayout. makeGrid and the SubZoneCard constructor cast layout() to
// QVBoxLayout without a check, so this must run first.
void setCardLook(QFrame* card) {
    setStyleRole(card, "card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
}

// The grid goes below whatever the card's column already holds, such as the title or the head row.
QGridLayout* makeGrid(QFrame* card) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(4);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(grid);
    return grid;
}

// Two words ("Catch pts") go on two lines rather than widen the column.
QLabel* makeHeading(QWidget* parent, bool right) {
    // Only number columns are aligned right; the caller passes false for text columns.
    QLabel* label = makeLabel(parent, "muted", true);
    setStyleRole(label, "small");
    setStyleRole(label, "strong");
    if (right) label->setAlignment(kRight);
    return label;
}

// A computed cell: right-aligned, of one width so the columns of the cards line up. Its
// size is fixed: a new text then repaints the cell without laying out the whole tab again.
QLabel* makeFigure(QWidget* parent, bool bold = false) {
    QLabel* label = makeLabel(parent, bold ? "strong" : nullptr);
    label->setAlignment(kRight);
    // The fixed height is the font's line height plus 6 pixels, so the figure is as tall as one
    // line of text with some margin.
    label->setFixedSize(kFigureWidth, label->fontMetrics().height() + 6);
    return label;
}

// An exact comparison: when a fill finds the value the field already shows, the field is not set
// again.
void setValue(NumberField* field, double value) {
    if (field->value() != value) field->setValue(value);
}

// Setting a tool tip or description a widget already has still sends an event through every
// filter of the application: a fill on each keystroke sets only what changed.
void setToolTipText(QWidget* widget, const QString& text) {
    if (widget->toolTip() != text) widget->setToolTip(text);
}
void setDescription(QWidget* widget, const QString& text) {
    if (widget->accessibleDescription() != text) widget->setAccessibleDescription(text);
}

// A figure formatted and set only when its value changed; `shown` remembers the value.
void setFigure(QLabel* label, std::optional<double>& shown, double value) {
    // An empty optional never equals a value, so the first call always sets the text. For example,
    // shown empty and value 0 gives the text for 0, and the next call with 0 returns early.
    if (shown == value) return;
    shown = value;
    label->setText(number(value));
}

}  // namespace

// Per-group pairs when usesGroupColumns says so; otherwise a single fish/weight pair. The helper
// column appears only when the rules have a non-empty helperRating.
CardColumns cardColumns(const RuleView& rules) {
    CardColumns columns;
    columns.groupColumns = usesGroupColumns(rules);
    columns.helper = !rules.helperRating.empty();
    if (columns.groupColumns) {
        for (const CatchGroup& group : rules.groups)
            columns.catches.push_back({group.id, group.name, group.maxFish});
    } else if (rules.groups.empty()) {
        // No groups at all: one pair with an empty group id, no name and no bag limit.
        columns.catches.push_back({});
    } else {
        // One pair for the totals; the mark names the first group's bag limit.
        columns.catches.push_back({rules.groups.front().id, {}, rules.groups.front().maxFish});
    }
    return columns;
}

// Builds each kind's message from its own key. Weights use formatWeight with the rules' weight
// decimals, penalties use formatNumber, and the bag limit count is passed as it is. A check tied
// to a group gets the species name of that group as a prefix.
QString checkText(const EntryCheck& check, const RuleView& rules, const Language& language) {
    const auto kg = [&](double value) { return formatWeight(value, rules.weightDecimals); };
    QString text;
    switch (check.kind) {
        case CheckKind::overBagLimit:
            text = language.text("checkOverBagLimit", {{"value", check.value}, {"limit", check.limit}});
            break;
        case CheckKind::fishWithoutWeight:
            text = language.text("checkFishWithoutWeight");
            break;
        case CheckKind::weightWithoutFish:
            text = language.text("checkWeightWithoutFish");
            break;
        case CheckKind::tooManyDecimals:
            text = language.text("checkTooManyDecimals",
                                 {{"value", formatNumber(check.value, 10)}, {"limit", check.limit}});
            break;
        case CheckKind::heavyFish:
            text = language.text("checkHeavyFish", {{"value", kg(check.value)}, {"limit", kg(check.limit)}});
            break;
        case CheckKind::heavyDay:
            text = language.text("checkHeavyDay", {{"value", kg(check.value)}, {"limit", kg(check.limit)}});
            break;
        case CheckKind::penaltyOverPoints:
            text = language.text("checkPenaltyOverPoints", {{"value", formatNumber(check.value)},
                                                            {"limit", formatNumber(check.limit)}});
            break;
    }
    // A group id that matches no group in the rules leaves the message without a prefix.
    if (check.group.empty()) return text;
    for (const CatchGroup& group : rules.groups)
        if (group.id == check.group)
            return qtText(speciesDisplayName(group.name, language.lang())) + QStringLiteral(": ") + text;
    return text;
}

// The lookup keeps pointers and string views into competition and results, so both must outlive
// it.
DayLookup::DayLookup(const Competition& competition, const RuleView& rules, const Results& results, int day,
                     const std::string& zone)
    : rules(rules), results(results), dayNumber(day) {
    for (const Team& team : competition.teams) teams.emplace(team.id, &team);
    // findDay can return null; day is tested before anything reads through it.
    this->day = findDay(competition, day);
    // When results have no entry for the day, slots stays empty, and fill then hides every row of
    // every card.
    if (auto found = results.slots.find(day); found != results.slots.end())
        for (const SlotResult& slot : found->second)
            if (slot.zone == zone)
                slots.emplace(std::pair<int, std::string_view>(slot.subZone, slot.peg), &slot);
    // Only the zone's anglers: a large championship has thousands more, on every keystroke.
    if (!this->day) return;
    for (const SubZone& subZone : this->day->subZones)
        if (subZone.zone == zone)
            for (const Slot& slot : subZone.slots)
                if (slot.kind == SlotKind::angler) anglers.emplace(slot.anglerId, nullptr);
    for (const Angler& angler : competition.anglers)
        if (auto found = anglers.find(angler.id); found != anglers.end() && !found->second)
            found->second = &angler;  // the first of a repeated id, as everywhere
    // The catches are limited to the zone's anglers, so later lookups search only those.
    for (const auto& [id, entry] : this->day->catches)
        if (anglers.count(id) > 0) catches.emplace(id, &entry);
}

// An unknown team id is shown as the id itself.
QString DayLookup::teamName(std::string_view id) const {
    auto found = teams.find(id);
    return qtText(found != teams.end() ? std::string_view(found->second->name) : id);
}

// ---- A sub-zone's card ------------------------------------------------------------------------

SubZoneCard::SubZoneCard(const SubZone& subZone, const CardColumns& columns, bool readOnly, CardWrite write,
                         QWidget* parent)
    : QFrame(parent), subZone_(subZone), columns_(columns), write_(std::move(write)) {
    // The same object name is built again by rebind, so "subZone:<zone>:<index>" always follows
    // the sub-zone the card shows.
    setObjectName(qtText("subZone:" + subZone.zone + ":" + std::to_string(subZone.index)));
    setCardLook(this);
    auto* head = new QHBoxLayout;
    title_ = makeLabel(this, "strong");
    done_ = new QPushButton(this);
    done_->setObjectName("cardDone");
    done_->setCheckable(true);
    // Tab goes from card to card; the keys for it are Ctrl+Enter, and a click leaves the focus.
    done_->setFocusPolicy(Qt::NoFocus);
    // The tool tip names the shortcut in the platform's own key text.
    done_->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
    head->addWidget(title_);
    head->addStretch(1);
    head->addWidget(done_);
    static_cast<QVBoxLayout*>(layout())->addLayout(head);
    // A click passes the button's new state with the second flag false; the shortcuts always pass
    // true and true, so doneAction_ can tell them apart. Until doneAction_ is set, both do
    // nothing.
    connect(done_, &QPushButton::clicked, this, [this](bool checked) {
        if (doneAction_) doneAction_(checked, false);
    });
    // Ctrl with either the main Return key or the keypad Enter; the context limits the shortcut to
    // focus inside this card.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (doneAction_) doneAction_(true, true);
        });
    }
    // In read-only mode the card's done state can be seen but not changed.
    done_->setEnabled(!readOnly);
    grid_ = makeGrid(this);

    int gridRow = 0;
    // The group headings take a grid row above the column headings, only when the catches have
    // per-group columns.
    if (columns_.groupColumns) addGroupHeadings(gridRow++);
    // Column order: peg, angler, team, optional helper, a fish and weight pair per catch column,
    // then catch points, adjusted, zone points and penalty. With a helper and two groups that is 3
    // + 1 + 4 + 4 = 12 columns.
    std::vector<const char*> keys{"peg", "angler", "team"};
    if (columns_.helper) keys.push_back("helper");
    for (std::size_t i = 0; i < columns_.catches.size(); ++i) {
        keys.push_back("fish");
        keys.push_back("weight");
    }
    for (const char* key : {"catchPoints", "adjusted", "zonePoints", "penalty"}) keys.push_back(key);
    for (int column = 0; column < static_cast<int>(keys.size()); ++column) {
        // Peg, Angler and Team read from the left; the rest are numbers.
        QLabel* heading = makeHeading(this, column >= 3);
        grid_->addWidget(heading, gridRow, column);
        // The keys are kept so that retranslate can set each heading's text again.
        headings_.emplace_back(heading, keys[static_cast<std::size_t>(column)]);
    }
    ++gridRow;
    // Fixed lower widths keep the columns of the cards of a zone in line.
    grid_->setColumnMinimumWidth(0, 40);
    // Column 3 is the helper only when there is one; without it, column 3 is the first fish
    // column.
    if (columns_.helper) grid_->setColumnMinimumWidth(3, 64);
    // The angler and team columns take the spare width; every other column keeps its content's
    // width.
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(2, 1);

    rows_.reserve(subZone_.slots.size());
    // Each slot has a second grid row for its checks, empty (and so without height) until it has one.
    for (const Slot& slot : subZone_.slots) {
        addRow(slot, gridRow, readOnly);
        // Two grid rows per slot: one for the values and one for the checks.
        gridRow += 2;
    }
}

void SubZoneCard::addGroupHeadings(int gridRow) {
    // Each group heading spans its fish and weight columns, starting after peg, angler, team and
    // the optional helper.
    const int first = columns_.helper ? 4 : 3;
    for (std::size_t i = 0; i < columns_.catches.size(); ++i) {
        auto* heading = new QFrame(this);
        setStyleRole(heading, "groupHeading");
        auto* line = new QHBoxLayout(heading);
        line->setContentsMargins(0, 0, 0, 4);
        line->setSpacing(0);
        QLabel* name = makeLabel(heading, "strong");
        QLabel* limit = makeLabel(heading, "muted");
        setStyleRole(limit, "small");
        line->addStretch(1);
        line->addWidget(name);
        line->addWidget(limit);
        line->addStretch(1);
        grid_->addWidget(heading, gridRow, first + 2 * static_cast<int>(i), 1, 2);
        groupHeadings_.emplace_back(name, limit);
    }
}

void SubZoneCard::addRow(const Slot& slot, int gridRow, bool readOnly) {
    Row row;
    row.slot = slot;
    row.gridRow = gridRow;
    // nameSpan covers the angler, team and helper columns. With a helper and two catch columns:
    // nameSpan 3, firstCatch 4, afterCatch 8, and lastColumn 11 is the penalty column.
    const int nameSpan = columns_.helper ? 3 : 2;
    const int firstCatch = 1 + nameSpan;
    const int afterCatch = firstCatch + 2 * static_cast<int>(columns_.catches.size());
    const int lastColumn = afterCatch + 3;
    // Every cell added through this lambda goes into row.cells, which fill shows or hides as a
    // whole.
    auto add = [&](QWidget* cell, int column, int span = 1) {
        // Fixed-size cells sit in the middle of the row's height.
        const bool fixed = cell->minimumSize() == cell->maximumSize();
        grid_->addWidget(cell, gridRow, column, 1, span, fixed ? kRight : Qt::Alignment());
        row.cells.push_back(cell);
    };

    if (slot.kind == SlotKind::filler) {
        // Added first, so the row's cells lie on top of it.
        auto* band = new QFrame(this);
        setStyleRole(band, "fillerRow");
        band->setMinimumHeight(32);  // as tall as a row of fields
        // The band spans every column, from the peg to the penalty.
        add(band, 0, lastColumn + 1);
    }
    // Empty pegs show their number muted.
    row.peg = makeLabel(this, slot.kind == SlotKind::empty ? "muted" : nullptr);
    if (slot.kind == SlotKind::filler) setStyleRole(row.peg, "filler");
    add(row.peg, 0);

    switch (slot.kind) {
        case SlotKind::empty:
            row.note = makeLabel(this, "muted");
            // Starting at column 1 and spanning lastColumn columns, the note reaches the penalty
            // column.
            add(row.note, 1, lastColumn);
            break;
        case SlotKind::filler:
            // A filler row shows the source peg's catch as text figures, not fields, so nothing
            // can be typed into it.
            row.note = makeLabel(this, "filler");
            add(row.note, 1, nameSpan);
            for (std::size_t i = 0; i < columns_.catches.size(); ++i) {
                for (auto* list : {&row.fishText, &row.weightText}) {
                    QLabel* text = makeFigure(this);
                    setStyleRole(text, "filler");
                    // Within each pair, the weight figure sits one column to the right of the fish
                    // figure.
                    add(text, firstCatch + 2 * static_cast<int>(i) + (list == &row.weightText ? 1 : 0));
                    list->push_back(text);
                }
            }
            break;
        case SlotKind::angler: {
            // One line each: a wrapping text makes every switch of zone or day ask each row's
            // height for its width, which at 210 teams cost more than the rest of the switch.
            row.name = makeLabel(this);
            row.team = makeLabel(this, "muted");
            add(row.name, 1);
            add(row.team, 2);
            if (columns_.helper) {
                row.helper = makeLabel(this);
                row.helper->setAlignment(kRight);
                add(row.helper, 3);
            }
            // The row's angler is read when the field writes: the row may be given another slot.
            const std::size_t r = rows_.size();
            for (std::size_t i = 0; i < columns_.catches.size(); ++i) {
                const std::string& groupId = columns_.catches[i].groupId;
                auto* fish = new NumberField(
                    0,
                    [this, r, groupId](double v) {
                        write_({CardEdit::What::fish, rows_[r].slot.anglerId, groupId, v});
                    },
                    NumberField::Options{.wholeOnly = true}, this);
                auto* weight = new NumberField(
                    0,
                    [this, r, groupId](double v) {
                        write_({CardEdit::What::weight, rows_[r].slot.anglerId, groupId, v});
                    },
                    this);
                fish->setFixedWidth(kShortFieldWidth);
                weight->setFixedWidth(kFieldWidth);
                add(fish, firstCatch + 2 * static_cast<int>(i));
                add(weight, firstCatch + 2 * static_cast<int>(i) + 1);
                row.fish.push_back(fish);
                row.weight.push_back(weight);
            }
            // The penalty field is created here but added to the grid after the figures, at column
            // afterCatch + 3.
            row.penalty = new NumberField(
                0,
                [this, r](double v) {
                    write_({CardEdit::What::anglerPenalty, rows_[r].slot.anglerId, {}, v});
                },
                this);
            row.penalty->setFixedWidth(kShortFieldWidth);
            // Not one of the row's cells: it shows only while the row has checks.
            row.checks = makeLabel(this, "error", true);
            setStyleRole(row.checks, "small");
            row.checks->hide();
            // In the second grid row of the slot, spanning from the angler column to the penalty
            // column.
            grid_->addWidget(row.checks, gridRow + 1, 1, 1, lastColumn);
            break;
        }
    }
    // Empty slots get no figures, so nameRow and fill test catchPoints for null before using the
    // figures.
    if (slot.kind != SlotKind::empty) {
        row.catchPoints = makeFigure(this);
        row.adjusted = makeFigure(this);
        row.zonePoints = makeFigure(this, true);
        add(row.catchPoints, afterCatch);
        add(row.adjusted, afterCatch + 1);
        add(row.zonePoints, afterCatch + 2);
        if (slot.kind == SlotKind::filler)
            for (QLabel* label : {row.catchPoints, row.adjusted, row.zonePoints})
                setStyleRole(label, "filler");
    }
    // Only angler rows create a penalty, so this also limits the read-only setting to angler
    // fields.
    if (row.penalty) {
        add(row.penalty, afterCatch + 3);
        // A viewer reads the fields but types nothing into them.
        for (auto* fields : {&row.fish, &row.weight})
            for (NumberField* field : *fields) field->setReadOnly(readOnly);
        row.penalty->setReadOnly(readOnly);
    }
    // The widgets are named while the row is still local, before it moves into rows_.
    nameRow(row);
    rows_.push_back(std::move(row));
}

// Object names come from the peg and the group id. For example, peg "12" and group "carp" give
// "fish:12:carp"; filler rows show "x" in the peg cell but are named after their own peg.
void SubZoneCard::nameRow(Row& row) {
    const std::string& peg = row.slot.peg;
    row.peg->setText(row.slot.kind == SlotKind::filler ? QStringLiteral("x") : qtText(peg));
    for (std::size_t i = 0; i < columns_.catches.size(); ++i) {
        // With the empty group id of a rule set without groups, the name ends in a bare colon,
        // such as "fish:12:".
        const QString group = qtText(":" + columns_.catches[i].groupId);
        QWidget* fish = nullptr;
        QWidget* weight = nullptr;
        if (!row.fish.empty()) {
            fish = row.fish[i];
            weight = row.weight[i];
        } else if (!row.fishText.empty()) {
            fish = row.fishText[i];
            weight = row.weightText[i];
        }
        if (fish) fish->setObjectName("fish:" + qtText(peg) + group);
        if (weight) weight->setObjectName("weight:" + qtText(peg) + group);
    }
    if (row.penalty) row.penalty->setObjectName(qtText("penalty:" + peg));
    if (row.checks) row.checks->setObjectName(qtText("checks:" + peg));
    if (row.catchPoints) {
        row.catchPoints->setObjectName(qtText("catchPoints:" + peg));
        row.adjusted->setObjectName(qtText("adjusted:" + peg));
        row.zonePoints->setObjectName(qtText("zonePoints:" + peg));
    }
}

// True only when both have the same count of slots and the same kind at each position; the catch
// columns are not compared.
bool SubZoneCard::fits(const SubZone& subZone) const {
    return std::equal(subZone.slots.begin(), subZone.slots.end(), rows_.begin(), rows_.end(),
                      [](const Slot& slot, const Row& row) { return slot.kind == row.slot.kind; });
}

// Assumes fits returned true: the loop indexes the new sub-zone's slots by the row count without a
// check.
void SubZoneCard::rebind(const SubZone& subZone) {
    subZone_ = subZone;
    setObjectName(qtText("subZone:" + subZone.zone + ":" + std::to_string(subZone.index)));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        rows_[r].slot = subZone_.slots[r];
        nameRow(rows_[r]);
    }
}

// A limit label appears only for a column with a bag limit, as " (≤ 5)" for a limit of 5.
void SubZoneCard::retranslate(const Language& language) {
    title_->setText(language.text("zone") + ' ' + qtText(subZone_.zone) + QStringLiteral(" · ") +
                    language.text("subZone") + ' ' + QString::number(subZone_.index));
    for (const auto& [label, key] : headings_) label->setText(language.text(key));
    const std::string& lang = language.lang();
    for (std::size_t i = 0; i < groupHeadings_.size(); ++i) {
        const CatchColumn& column = columns_.catches[i];
        groupHeadings_[i].first->setText(qtText(speciesDisplayName(column.name, lang)));
        groupHeadings_[i].second->setText(column.maxFish ? QStringLiteral(" (≤ %1)").arg(*column.maxFish)
                                                         : QString());
    }
    std::vector<QString> fishNames;
    std::vector<QString> weightNames;
    for (const CatchColumn& column : columns_.catches) {
        const QString group = qtText(speciesDisplayName(column.name, lang));
        // trimmed drops the leading space when the group's display name is empty, as in the
        // single-pair case.
        fishNames.push_back((group + ' ' + language.text("fish")).trimmed());
        weightNames.push_back((group + ' ' + language.text("weight")).trimmed());
    }
    for (Row& row : rows_) {
        if (row.slot.kind == SlotKind::empty) row.note->setText(language.text("emptyPeg"));
        if (row.slot.kind == SlotKind::filler)
            row.note->setText(language.text("filler", {{"peg", row.slot.sourcePeg}}));
        for (std::size_t i = 0; i < row.fish.size(); ++i) {
            row.fish[i]->setAccessibleName(fishNames[i]);
            row.weight[i]->setAccessibleName(weightNames[i]);
        }
        if (row.penalty) row.penalty->setAccessibleName(language.text("penalty"));
    }
}

void SubZoneCard::fill(const DayLookup& lookup, const Language& language) {
    // The card is done when the day's cardsDone holds this card's key; with no day it is never
    // done.
    const bool done = lookup.day && lookup.day->cardsDone.find(cardKey(subZone_.zone, subZone_.index));
    done_->setChecked(done);
    done_->setText(language.text(done ? "cardDone" : "markCardDone"));
    for (Row& row : rows_) {
        auto found = lookup.slots.find({subZone_.index, row.slot.peg});
        // A row shows only when results hold a slot for its sub-zone index and peg.
        const bool shown = found != lookup.slots.end();
        for (QWidget* cell : row.cells)
            if (cell->isHidden() == shown) cell->setVisible(shown);
        if (row.checks) {
            QStringList checks;
            // Checks are listed only for shown rows, and only when the lookup has a list of checks
            // at all.
            if (shown && lookup.checks)
                for (const EntryCheck& check : *lookup.checks)
                    if (check.anglerId == row.slot.anglerId)
                        checks << checkText(check, lookup.rules, language);
            const QString text = checks.join(QStringLiteral(" · "));
            if (row.checks->text() != text) row.checks->setText(text);
            row.checks->setVisible(!checks.isEmpty());
        }
        // A hidden row keeps its old values; only its visibility and checks were updated.
        if (!shown) continue;
        const SlotResult& result = *found->second;
        if (row.slot.kind == SlotKind::angler) fillAngler(row, result, lookup, language);
        if (row.slot.kind == SlotKind::filler) fillFiller(row, result, lookup);
        if (row.catchPoints) {
            setFigure(row.catchPoints, row.shownCatchPoints, result.catchPoints);
            setFigure(row.adjusted, row.shownAdjusted, result.adjustedCatchPoints);
            setFigure(row.zonePoints, row.shownZonePoints, result.zonePoints);
        }
    }
}

void SubZoneCard::fillAngler(Row& row, const SlotResult& result, const DayLookup& lookup,
                             const Language& language) {
    const std::string& id = row.slot.anglerId;
    auto anglerFound = lookup.anglers.find(id);
    const Angler* angler = anglerFound != lookup.anglers.end() ? anglerFound->second : nullptr;
    // An angler missing from the lookup is shown by id, with no team and no helper rating.
    const QString name = qtText(angler ? angler->name : id);
    row.name->setText(name);
    row.team->setText(angler && angler->teamId ? lookup.teamName(*angler->teamId) : QString());
    if (row.helper) {
        QString helper = angler && angler->helperRating ? number(*angler->helperRating) : QString();
        // A non-zero handicap is added as a percentage: 0.05 becomes " (" followed by number(5)
        // and "%)".
        if (result.handicap != 0)
            helper += QStringLiteral(" (") + number(result.handicap * 100) + QStringLiteral("%)");
        row.helper->setText(helper);
    }

    auto entryFound = lookup.catches.find(id);
    const CatchEntry* entry = entryFound != lookup.catches.end() ? entryFound->second : nullptr;
    // The names of the groups over their bag limit for this angler's entry; entry may be null when
    // the angler has no catch yet.
    const std::vector<std::string> over = groupsOverBagLimit(lookup.rules, entry);
    // Which peg and angler a field belongs to, for a screen reader that reads a whole card.
    const QString whose = language.text("peg") + ' ' + qtText(row.slot.peg) + QStringLiteral(" · ") + name;
    for (std::size_t i = 0; i < columns_.catches.size(); ++i) {
        const CatchColumn& column = columns_.catches[i];
        const GroupCatch shown = groupCatch(lookup.rules, entry, column.groupId);
        setValue(row.fish[i], shown.fish);
        setValue(row.weight[i], shown.weightKg);
        // With group columns only the group over its limit is marked; with one pair of totals, the
        // pair is marked when any group is over.
        const bool marked = columns_.groupColumns
                                ? std::find(over.begin(), over.end(), column.groupId) != over.end()
                                : !over.empty();
        setStyleRole(row.fish[i], "overBagLimit", marked);
        // Columns without a bag limit pass 0 as the maximum to the tool tip text.
        setToolTipText(row.fish[i], marked
                                        ? language.text("overBagLimit", {{"max", column.maxFish.value_or(0)}})
                                        : QString());
        setDescription(row.fish[i], whose);
        setDescription(row.weight[i], whose);
    }
    // No day or no penalty entry shows 0.
    const double* penalty = lookup.day ? lookup.day->anglerPenalties.find(id) : nullptr;
    setValue(row.penalty, penalty ? *penalty : 0);
    setDescription(row.penalty, whose);
}

void SubZoneCard::fillFiller(Row& row, const SlotResult& result, const DayLookup& lookup) {
    // The scored catch of the source peg, read by column as an entry is.
    const CatchEntry scored{
        static_cast<int>(std::min<double>(result.fish, INT_MAX)), result.weightKg, result.groups, {}};
    for (std::size_t i = 0; i < columns_.catches.size(); ++i) {
        const GroupCatch shown = groupCatch(lookup.rules, &scored, columns_.catches[i].groupId);
        // The figures are set on every fill, not only when they change, unlike setFigure.
        row.fishText[i]->setText(QString::number(shown.fish));
        row.weightText[i]->setText(qtText(formatWeight(shown.weightKg, lookup.rules.weightDecimals)));
    }
}

// Row by row: each catch column's fish and weight field, then the penalty; filler and empty rows
// add nothing.
std::vector<QWidget*> SubZoneCard::fields() const {
    std::vector<QWidget*> fields;
    for (const Row& row : rows_) {
        for (std::size_t i = 0; i < row.fish.size(); ++i) {
            fields.push_back(row.fish[i]);
            fields.push_back(row.weight[i]);
        }
        if (row.penalty) fields.push_back(row.penalty);
    }
    return fields;
}

void SubZoneCard::markConflicts(const std::map<std::string, QString, std::less<>>& notices) {
    for (Row& row : rows_) {
        // Notices are keyed by angler id, so only angler rows can show a mark.
        auto found = row.slot.kind == SlotKind::angler ? notices.find(row.slot.anglerId) : notices.end();
        if (found == notices.end()) {
            if (row.conflict) row.conflict->hide();
            continue;
        }
        // The mark is created the first time a row has a notice and is then reused, hidden while
        // there is no notice.
        if (!row.conflict) {
            row.conflict = makeLabel(this, "warning");
            row.conflict->setText(QStringLiteral("⚠"));
            // Over the right end of the peg cell: no column of its own for a rare mark.
            grid_->addWidget(row.conflict, row.gridRow, 0, kRight);
        }
        // Named again on every call, because rebind can give the row another peg.
        row.conflict->setObjectName(qtText("conflictMark:" + row.slot.peg));
        row.conflict->setToolTip(found->second);
        row.conflict->setAccessibleName(found->second);
        row.conflict->setAccessibleDescription(found->second);
        // The mark follows the peg cell, so a row that fill hid does not show it.
        row.conflict->setVisible(!row.peg->isHidden());
    }
}

// ---- The team points of the day ---------------------------------------------------------------

TeamPointsCard::TeamPointsCard(const std::vector<std::string>& teamIds, bool readOnly, CardWrite write,
                               QWidget* parent)
    : QFrame(parent), teamIds_(teamIds) {
    // The rows follow teamIds_ by index; fill relies on row i belonging to teamIds_[i].
    setObjectName("teamPoints");
    setCardLook(this);
    title_ = makeLabel(this, "strong");
    layout()->addWidget(title_);
    QGridLayout* grid = makeGrid(this);
    grid->setColumnStretch(0, 1);
    // The null key marks the bonus heading; fill sets its text with the rules' bonus label instead
    // of retranslate.
    const char* keys[] = {"team", "zonePoints", nullptr, "penalty", "points", "position"};
    for (int column = 0; column < 6; ++column) {
        QLabel* heading = makeHeading(this, column > 0);
        // The bonus heading is aligned left so it sits over the check boxes, which start at the
        // left of their cell.
        grid->addWidget(heading, 0, column, column == 2 ? Qt::AlignLeft : Qt::Alignment());
        if (keys[column])
            headings_.emplace_back(heading, keys[column]);
        else
            bonusHeading_ = heading;
    }
    int gridRow = 1;
    for (const std::string& id : teamIds_) {
        Row row;
        row.name = makeLabel(this);
        row.zonePoints = makeFigure(this);
        row.zonePoints->setObjectName(qtText("teamZonePoints:" + id));
        auto* bonusCell = new QWidget(this);
        auto* bonusLine = new QHBoxLayout(bonusCell);
        bonusLine->setContentsMargins(0, 0, 0, 0);
        bonusLine->setSpacing(0);
        row.bonus = new QCheckBox(bonusCell);
        row.bonus->setObjectName(qtText("bonus:" + id));
        row.bonusAmount = makeLabel(bonusCell, "muted");
        row.bonusAmount->setObjectName(qtText("bonusAmount:" + id));
        bonusLine->addWidget(row.bonus);
        bonusLine->addWidget(row.bonusAmount);
        bonusLine->addStretch(1);
        // write and id are copied into the closure; a toggle writes 1.0 for checked and 0.0 for
        // unchecked.
        connect(row.bonus, &QCheckBox::toggled, this, [write, id](bool checked) {
            write({CardEdit::What::teamBonus, id, {}, checked ? 1.0 : 0.0});
        });
        row.penalty = new NumberField(
            0,
            [write, id](double v) {
                write({CardEdit::What::teamPenalty, id, {}, v});
            },
            this);
        row.penalty->setObjectName(qtText("teamPenalty:" + id));
        row.penalty->setReadOnly(readOnly);
        row.points = makeFigure(this, true);
        row.points->setObjectName(qtText("teamPoints:" + id));
        row.position = makeFigure(this);
        row.position->setObjectName(qtText("teamPosition:" + id));
        grid->addWidget(row.name, gridRow, 0);
        grid->addWidget(row.zonePoints, gridRow, 1, kRight);
        grid->addWidget(bonusCell, gridRow, 2);
        grid->addWidget(row.penalty, gridRow, 3, Qt::AlignRight);
        grid->addWidget(row.points, gridRow, 4, kRight);
        grid->addWidget(row.position, gridRow, 5, kRight);
        // Row is copied into rows_; it holds only widget pointers and shown values.
        rows_.push_back(row);
        ++gridRow;
    }
}

void TeamPointsCard::retranslate(const Language& language) {
    title_->setText(language.text("teamPointsForDay"));
    for (const auto& [label, key] : headings_) label->setText(language.text(key));
    for (const Row& row : rows_) {
        row.bonus->setAccessibleName(language.text("bonus"));
        row.penalty->setAccessibleName(language.text("penalty"));
    }
}

// The bonus heading is set on each fill because its label comes from the rules in the lookup.
void TeamPointsCard::fill(const DayLookup& lookup, const Language& language) {
    bonusHeading_->setText(language.text("bonus") + QStringLiteral(" (") +
                           qtText(lookup.rules.team.bonusLabel) + ')');
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const std::string& id = teamIds_[i];
        const QString name = lookup.teamName(id);
        // The name and the two accessible descriptions are set only when the team's name changed.
        if (name != row.name->text()) {
            row.name->setText(name);
            row.bonus->setAccessibleDescription(name);
            row.penalty->setAccessibleDescription(name);
        }
        TeamDayResult result;
        // A team without a result for the day shows zero figures with position 0.
        result.position = 0;
        // The result is used only when results list the team at the same index as teamIds_;
        // otherwise the row keeps the defaults.
        if (i < lookup.results.teams.size() && lookup.results.teams[i].teamId == id)
            for (const TeamDayResult& day : lookup.results.teams[i].days)
                if (day.day == lookup.dayNumber) result = day;
        const bool* bonus = lookup.day ? lookup.day->teamBonus.find(id) : nullptr;
        // The fill sets the box without writing it back.
        const QSignalBlocker quiet(row.bonus);
        row.bonus->setChecked(bonus && *bonus);
        const double* penalty = lookup.day ? lookup.day->teamPenalties.find(id) : nullptr;
        setValue(row.penalty, penalty ? *penalty : 0);
        setFigure(row.zonePoints, row.shownZonePoints, result.zonePoints);
        // The bonus amount shows as " +" followed by the number only when it is non-zero, and it
        // is set only when it changed.
        if (row.shownBonus != result.bonus) {
            row.shownBonus = result.bonus;
            row.bonusAmount->setText(result.bonus != 0 ? QStringLiteral(" +") + number(result.bonus)
                                                       : QString());
        }
        setFigure(row.points, row.shownPoints, result.points);
        setFigure(row.position, row.shownPosition, result.position);
    }
}

// Per team, its bonus box and then its penalty field, in the order of teamIds_.
std::vector<QWidget*> TeamPointsCard::fields() const {
    std::vector<QWidget*> fields;
    for (const Row& row : rows_) {
        fields.push_back(row.bonus);
        fields.push_back(row.penalty);
    }
    return fields;
}

}  // namespace vb
