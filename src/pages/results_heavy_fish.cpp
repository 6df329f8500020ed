/*
 * Edits the competition's heavy-fish entries as one grid row of controls per entry, matched to the
 * entries by position. refresh sets the texts, adds or removes rows at the end until the counts
 * match, fills two choice models shared by every row only when their contents differ, then sets
 * each row's values with signals blocked and marks the heaviest entry of each species. Each
 * control sends its change to the session as an edit command with a new copy of the entry it shows
 * at that moment; the rows themselves change only when refresh runs again.
 */
#include "pages/results_heavy_fish.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "controls/select_list.h"
#include "frame/app_services.h"
#include "frame/language.h"
#include "text/number_format.h"
#include "controls/number_field.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/ids.h"
#include "model/text.h"
#include "model/vocabulary.h"
#include "session/competition_session.h"
#include "pages/results_table.h"
#include "scoring/trophy_statistics.h"

namespace vb {
namespace {

// Shown text and stored value of each choice of a select list.
using Choices = std::vector<std::pair<QString, QString>>;

// The weighed species of the rules in their order, then the species of entries the rules no
// longer list, so that an entry keeps its species.
std::vector<std::string> speciesChoices(const RuleView& rules, const std::vector<HeavyFishEntry>& entries) {
    // Names are kept once each, in first-seen order: rules weighing pike and perch and an entry
    // holding bream give pike, perch, bream.
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const SpeciesRule& species : rules.species)
        if (species.weighed) add(species.name);
    for (const HeavyFishEntry& entry : entries) add(entry.species);
    return names;
}

// The choices stay as they are when nothing changed, so an open list is not disturbed.
void setChoices(QStandardItemModel& model, const Choices& choices) {
    // Equal means the same number of items with the same shown text and the same stored value at
    // every position; any difference clears the model and fills it afresh.
    bool same = model.rowCount() == static_cast<int>(choices.size());
    for (int i = 0; same && i < model.rowCount(); ++i) {
        const auto& [text, value] = choices[static_cast<std::size_t>(i)];
        const QStandardItem* item = model.item(i);
        same = item->text() == text && item->data(Qt::UserRole).toString() == value;
    }
    if (same) return;
    model.clear();
    for (const auto& [text, value] : choices) {
        auto* item = new QStandardItem(text);
        item->setData(value, Qt::UserRole);
        model.appendRow(item);
    }
}

// Signals are blocked so that setting the index sends nothing back to the session. findData
// returns -1 for a value not in the list, which leaves the list with no selection.
void choose(QComboBox* combo, const QString& value) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(value));
}

}  // namespace

// The two choice models are children of the card and are shared by every row's lists.
HeavyFishCard::HeavyFishCard(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QFrame(parent),
      services_(services),
      session_(session),
      speciesChoices_(new QStandardItemModel(this)),
      anglerChoices_(new QStandardItemModel(this)) {
    setObjectName("heavyFish");
    setStyleRole(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    title_ = makeLabel(this, "title");
    hint_ = makeLabel(this, "muted", true);
    empty_ = makeLabel(this, "muted");
    empty_->setObjectName("noHeavyFish");
    rowArea_ = new QWidget(this);
    // Row 0 of the grid holds the heads; the stretch factors share the width 3:4:3:2 among
    // species, angler, team and weight, while the star and remove columns get no stretch.
    grid_ = new QGridLayout(rowArea_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(6);
    speciesHead_ = makeLabel(rowArea_, "muted");
    anglerHead_ = makeLabel(rowArea_, "muted");
    teamHead_ = makeLabel(rowArea_, "muted");
    weightHead_ = makeLabel(rowArea_, "muted");
    weightHead_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->addWidget(speciesHead_, 0, 0);
    grid_->addWidget(anglerHead_, 0, 1);
    grid_->addWidget(teamHead_, 0, 2);
    grid_->addWidget(weightHead_, 0, 3);
    grid_->setColumnStretch(0, 3);
    grid_->setColumnStretch(1, 4);
    grid_->setColumnStretch(2, 3);
    grid_->setColumnStretch(3, 2);
    add_ = makeLink(this, "addHeavyFish");

    column->addWidget(title_);
    column->addWidget(hint_);
    column->addWidget(empty_);
    column->addWidget(rowArea_);
    column->addWidget(add_, 0, Qt::AlignLeft);

    connect(add_, &QPushButton::clicked, this, [this] {
        // The new entry gets a fresh id and the first species choice; when there is no species,
        // nothing is added.
        const std::vector<std::string> species =
            speciesChoices(session_.ruleView(), session_.competition().heavyFish);
        if (species.empty()) return;
        session_.apply(edit::AddHeavyFish{{newUuid(), {}, species.front(), 0, {}}});
    });
    refresh();
}

void HeavyFishCard::addRow() {
    // The row's index is fixed when it is made and names the entry it edits, e.g. ":0" for the
    // first row's object names.
    const int index = static_cast<int>(rows_.size());
    const QString suffix = QStringLiteral(":%1").arg(index);
    // Each control changes the entry shown in its row: rows and entries go by position.
    auto edit = [this, index](const char* field, auto change) {
        const auto& entries = session_.competition().heavyFish;
        // A row beyond the current entries edits nothing; otherwise the entry is copied, changed
        // and sent with the name of the changed field.
        if (index >= static_cast<int>(entries.size())) return;
        HeavyFishEntry entry = entries[static_cast<std::size_t>(index)];
        change(entry);
        session_.apply(edit::SetHeavyFish{std::move(entry), field});
    };
    Row row;
    row.species = new SelectList(rowArea_);
    row.species->setObjectName("heavySpecies" + suffix);
    row.species->setModel(speciesChoices_);
    row.angler = new SelectList(rowArea_);
    row.angler->setObjectName("heavyAngler" + suffix);
    row.angler->setModel(anglerChoices_);
    // Sized without measuring every angler's name.
    for (QComboBox* list : {row.species, row.angler}) {
        // A minimum width of 12 characters sizes the lists without scanning every choice.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
    }
    row.team = makeLabel(rowArea_);
    row.team->setObjectName("heavyTeam" + suffix);
    // The weight field starts at 0 and reports each new value in kilograms as a weightKg edit.
    row.weight = new NumberField(
        0, [edit](double kg) { edit("weightKg", [kg](HeavyFishEntry& entry) { entry.weightKg = kg; }); },
        rowArea_);
    row.weight->setObjectName("heavyWeight" + suffix);
    row.weight->setAlignment(Qt::AlignRight);
    row.star = makeLabel(rowArea_, "muted");
    row.star->setObjectName("heavyStar" + suffix);
    setStyleRole(row.star, "small");
    row.star->setText(QStringLiteral("★"));
    row.remove = makeLink(rowArea_, "heavyDelete" + suffix);
    row.remove->setText(QStringLiteral("×"));
    setStyleRole(row.remove, "danger");

    // activated fires only on a choice made by the user, and the stored value of the chosen item
    // becomes the entry's species.
    connect(row.species, &QComboBox::activated, this, [edit, combo = row.species](int choice) {
        const std::string species = stdText(combo->itemData(choice).toString());
        edit("species", [species](HeavyFishEntry& entry) { entry.species = species; });
    });
    connect(row.angler, &QComboBox::activated, this, [edit, combo = row.angler](int choice) {
        const std::string angler = stdText(combo->itemData(choice).toString());
        edit("anglerId", [angler](HeavyFishEntry& entry) { entry.anglerId = angler; });
    });
    // Removes the entry found at this row's position at the moment of the click, by its id.
    connect(row.remove, &QPushButton::clicked, this, [this, index] {
        const auto& entries = session_.competition().heavyFish;
        if (index < static_cast<int>(entries.size()))
            session_.apply(edit::RemoveHeavyFish{entries[static_cast<std::size_t>(index)].id});
    });

    const int line = index + 1;  // under the heads
    grid_->addWidget(row.species, line, 0);
    grid_->addWidget(row.angler, line, 1);
    grid_->addWidget(row.team, line, 2);
    grid_->addWidget(row.weight, line, 3);
    grid_->addWidget(row.star, line, 4);
    grid_->addWidget(row.remove, line, 5);
    rows_.push_back(row);
}

// The row is copied before it leaves rows_, so its widgets can still be reached below.
void HeavyFishCard::removeLastRow() {
    const Row row = rows_.back();
    rows_.pop_back();
    // Focus in a row that goes moves on to the add link rather than to the start of the window.
    for (QWidget* control : {static_cast<QWidget*>(row.species), static_cast<QWidget*>(row.angler),
                             static_cast<QWidget*>(row.weight), static_cast<QWidget*>(row.remove)})
        if (control->hasFocus()) add_->setFocus();
    for (QWidget* widget : {static_cast<QWidget*>(row.species), static_cast<QWidget*>(row.angler),
                            static_cast<QWidget*>(row.team), static_cast<QWidget*>(row.weight),
                            static_cast<QWidget*>(row.star), static_cast<QWidget*>(row.remove)}) {
        // Each widget is taken out of the grid before it is deleted.
        grid_->removeWidget(widget);
        delete widget;
    }
}

void HeavyFishCard::refresh() {
    const Language& language = services_.language;
    const Competition& competition = session_.competition();
    const std::vector<HeavyFishEntry>& entries = competition.heavyFish;
    const int decimals = session_.ruleView().weightDecimals;

    title_->setText(language.text("heavyFishTitle"));
    hint_->setText(language.text("heavyFishHint"));
    empty_->setText(language.text("noHeavyFish"));
    speciesHead_->setText(language.text("species"));
    anglerHead_->setText(language.text("angler"));
    teamHead_->setText(language.text("team"));
    weightHead_->setText(language.text("weight"));
    add_->setText(QStringLiteral("+ ") + language.text("addHeavyFish"));

    const std::vector<std::string> species = speciesChoices(session_.ruleView(), entries);
    // Adding needs at least one species and at least one angler.
    add_->setEnabled(!species.empty() && !competition.anglers.empty());
    empty_->setVisible(entries.empty());
    rowArea_->setVisible(!entries.empty());

    while (rows_.size() > entries.size()) removeLastRow();
    while (rows_.size() < entries.size()) addRow();
    // With no entries the choice models are left as they were.
    if (entries.empty()) return;

    Choices speciesItems;
    for (const std::string& name : species)
        speciesItems.emplace_back(qtText(speciesDisplayName(name, language.lang())), qtText(name));
    std::vector<const Angler*> anglers;
    anglers.reserve(competition.anglers.size());
    for (const Angler& angler : competition.anglers) anglers.push_back(&angler);
    // Anglers are listed by name in the language's order; the stable sort keeps the record's order
    // among equal names.
    std::stable_sort(anglers.begin(), anglers.end(), [&](const Angler* a, const Angler* b) {
        return compareText(a->name, b->name, language.lang()) < 0;
    });
    // The first choice, a dash with an empty value, stands for no angler, so an entry with an
    // empty anglerId selects it.
    Choices anglerItems{{QStringLiteral("–"), QString()}};
    for (const Angler* angler : anglers) anglerItems.emplace_back(qtText(angler->name), qtText(angler->id));

    // The entries the trophy list prints: of equal ones the first.
    std::vector<bool> heaviest(entries.size(), false);
    // Each picked entry marks the first still-unmarked equal entry, so two equal picks mark two
    // different rows.
    for (const HeavyFishEntry& picked : heaviestPerSpecies(entries)) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!heaviest[i] && entries[i] == picked) {
                heaviest[i] = true;
                break;
            }
        }
    }

    // The models are filled before the lists choose their values, so findData searches the current
    // choices.
    setChoices(*speciesChoices_, speciesItems);
    setChoices(*anglerChoices_, anglerItems);
    const ResultNames names(competition);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HeavyFishEntry& entry = entries[i];
        const Row& row = rows_[i];
        choose(row.species, qtText(entry.species));
        choose(row.angler, qtText(entry.anglerId));
        const Angler* angler = entry.anglerId.empty() ? nullptr : names.findAngler(entry.anglerId);
        // The team label is empty when the entry has no angler, the angler is not found or has no
        // team.
        row.team->setText(angler && angler->teamId ? names.team(IdText(*angler->teamId)) : QString());
        row.weight->setValue(entry.weightKg);
        // The star shows only on a heaviest entry above 0 kg; its tooltip gives the weight with
        // the rules' decimals.
        row.star->setVisible(heaviest[i] && entry.weightKg > 0);
        row.star->setToolTip(qtText(formatWeight(entry.weightKg, decimals)));
        // The heads above name only the column: each row's lists are named of their own.
        row.species->setSpokenName(language.text("species"));
        row.angler->setSpokenName(language.text("angler"));
        row.weight->setAccessibleName(language.text("weight"));
        row.remove->setAccessibleName(language.text("delete"));
        // The strong style is set or cleared on every refresh, so a row that is no longer heaviest
        // loses it.
        for (QWidget* widget : {static_cast<QWidget*>(row.species), static_cast<QWidget*>(row.angler),
                                static_cast<QWidget*>(row.team), static_cast<QWidget*>(row.weight)})
            setStyleRole(widget, "strong", static_cast<bool>(heaviest[i]));
    }
}

std::vector<QWidget*> HeavyFishCard::focusOrder() const {
    std::vector<QWidget*> order;
    // Per row: species, angler, weight and remove; the team and star labels are left out, and the
    // add link comes last.
    for (const Row& row : rows_) order.insert(order.end(), {row.species, row.angler, row.weight, row.remove});
    order.push_back(add_);
    return order;
}

}  // namespace vb
