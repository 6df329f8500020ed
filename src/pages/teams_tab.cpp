/*
 * Builds the Teams tab: a toolbar for section, division and level, the details card, a row to add
 * teams, and one TeamCard per team laid out by a CardFlow. Every edit goes to session_.apply;
 * followChanges calls refresh on whole, details, rules, team or angler changes, and refresh hands
 * each card the current record. A card compares that with what it last showed and rebuilds its
 * grid only when its rows or columns change, otherwise it only fills in values. Cards appear a few
 * at first, then one per zero-interval timer tick, until every team is shown and cardsComplete
 * turns true.
 */
#include "pages/teams_tab.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_set>

#include "draw/draw_engine.h"
#include "frame/app_services.h"
#include "controls/choice_box.h"
#include "controls/select_list.h"
#include "frame/confirm.h"
#include "frame/language.h"
#include "controls/number_field.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/ids.h"
#include "model/text.h"
#include "model/vocabulary.h"
#include "controls/card_flow.h"
#include "entries/entries.h"
#include "pages/follow_changes.h"
#include "session/competition_session.h"
#include "pages/details_card.h"
#include "scoring/medals.h"
#include "scoring/scoring_engine.h"

namespace vb {

// Least card width and spacing given to the CardFlow.
constexpr int kCardMinWidth = 540;
constexpr int kCardSpacing = 14;
// About a screenful of cards, then one per idle moment: each card is some 60 widgets.
constexpr std::size_t kFirstCards = 4;
constexpr std::size_t kCardsPerSlice = 1;

// What the rules decide about every team card: its rows, its columns and its select lists.
struct TeamColumns {
    std::vector<std::string> zones;
    std::vector<std::string> helperKeys;
    std::vector<std::string> categoryKeys;
    int reserves = 0;
    bool helper = false;
    bool category = false;
    bool region = false;

    // Equality lets a card tell a change of rules from a change of values.
    bool operator==(const TeamColumns&) const = default;
};

namespace {

// Keys follow the rules' own order. A helper column comes with any helper key; a category column
// with medal categories or any non-zero category share; the region line only with medal
// categories. E.g. categories {A: 0, B: 0} without medals give no category column, {A: 0, B: 1}
// give one.
TeamColumns columnsOf(const RuleView& rules) {
    TeamColumns columns;
    columns.zones = rules.zones;
    for (const auto& [key, share] : rules.helperRating) columns.helperKeys.push_back(key);
    for (const auto& [key, share] : rules.category) columns.categoryKeys.push_back(key);
    columns.reserves = rules.reserves;
    columns.helper = !columns.helperKeys.empty();
    const bool medalCategories = rules.medalsEnabled() && !columns.categoryKeys.empty();
    columns.category = medalCategories || std::any_of(rules.category.begin(), rules.category.end(),
                                                      [](const auto& entry) { return entry.second != 0; });
    columns.region = medalCategories;
    return columns;
}

// One field of an angler: the angler as it is to be.
void changeAngler(CompetitionSession& session, const std::string& id, const char* field,
                  const std::function<void(Angler&)>& change) {
    // Works on a copy of the stored record, changed and sent back with the field name; an id that
    // is no longer present does nothing.
    const auto& anglers = session.competition().anglers;
    auto angler = std::find_if(anglers.begin(), anglers.end(), [&](const Angler& a) { return a.id == id; });
    if (angler == anglers.end()) return;
    Angler changed = *angler;
    change(changed);
    session.apply(edit::SetAngler{std::move(changed), field});
}

Angler newAngler(const std::string& teamId, const std::string* zone) {
    Angler angler;
    angler.id = newUuid();
    angler.teamId = teamId;
    // No zone gives a start zone of explicit null, as the add-reserve link asks for.
    angler.startZone = zone ? OptionalNullable<std::string>(*zone) : OptionalNullable<std::string>::null();
    return angler;
}

// The select list entry of a handicap value: "–" (0) or the key that is that number.
int keyIndex(const std::vector<std::string>& keys, const double* value) {
    // Entry 0 is "–", so key i sits at i + 1; with keys {"1", "2"} and a value of 2 the result is
    // 2, and a null or unmatched value gives 0.
    if (!value) return 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (numberOfKey(keys[i]) == *value) return static_cast<int>(i) + 1;
    return 0;
}

void setIndex(QComboBox* combo, int index) {
    // Skips a needless change of the same index; programmatic changes never emit activated, so
    // they store nothing.
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

// The reserve tint behind a reserve row: the muted colour at 8 %.
class ReserveTint : public QWidget {
  public:
    ReserveTint(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
        // Added to the grid before the row's controls, it lies beneath them, and passing mouse
        // events lets clicks reach those controls.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QColor tint = theme_.colours().muted;
        tint.setAlphaF(0.08f);
        QPainter(this).fillRect(rect(), tint);
    }

  private:
    const Theme& theme_;
};

}  // namespace

// One team's card: a head with the name and delete link, a region line, and a grid body_ of zone,
// reserve and add rows that is rebuilt only when its Structure or TeamColumns change.
class TeamCard : public QFrame {
  public:
    TeamCard(AppServices& services, CompetitionSession& session, std::string teamId, QWidget* parent)
        : QFrame(parent), services_(services), session_(session), teamId_(std::move(teamId)) {
        // Named by team id so the card can be found by name.
        setObjectName(qtText("team:" + teamId_));
        setStyleRole(this, "card");
        // No fixed least width: the flow then gives the card what its rows need, so that a
        // narrow column never lays the fields over each other.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(8);

        auto* head = new QHBoxLayout;
        name_ = new QLineEdit(this);
        name_->setObjectName("teamName");
        setStyleRole(name_, "teamName");
        delete_ = makeLink(this, "deleteTeam");
        setStyleRole(delete_, "danger");
        head->addWidget(name_, 1);
        head->addWidget(delete_);
        column->addLayout(head);

        regionLine_ = new QWidget(this);
        auto* region = new QHBoxLayout(regionLine_);
        region->setContentsMargins(0, 0, 0, 0);
        regionLabel_ = makeLabel(regionLine_, "small");
        region_ = new QLineEdit(regionLine_);
        region_->setObjectName("region");
        // Room for about 14 average characters plus 20 pixels.
        region_->setFixedWidth(region_->fontMetrics().averageCharWidth() * 14 + 20);
        regionLabel_->setBuddy(region_);
        region->addWidget(regionLabel_);
        region->addWidget(region_);
        region->addStretch(1);
        column->addWidget(regionLine_);

        // textEdited comes only from typing, so filling the field in updateValues sends no rename.
        connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
            session_.apply(edit::RenameTeam{teamId_, stdText(text)});
        });
        connect(region_, &QLineEdit::textEdited, this, [this](const QString& text) {
            session_.apply(edit::SetTeamRegion{teamId_, stdText(text)});
        });
        connect(delete_, &QPushButton::clicked, this, [this] {
            const Language& language = services_.language;
            // The confirm callback holds a QPointer, so if the card is gone before the user
            // confirms, nothing is applied.
            ConfirmBox(this, language, language.text("confirmRemoveTeam", {{"name", shownTeam_.name}}),
                       [card = QPointer<TeamCard>(this)] {
                           if (!card) return;
                           card->session_.apply(edit::RemoveTeam{card->teamId_});
                       });
        });
    }

    // Shows the team and its anglers (in list order) under these columns.
    void display(const Team& team, const std::vector<const Angler*>& anglers, const TeamColumns& columns) {
        // Anglers compare by value against the copies kept from the last display.
        const bool sameAnglers = anglers.size() == shownAnglers_.size() &&
                                 std::equal(anglers.begin(), anglers.end(), shownAnglers_.begin(),
                                            [](const Angler* a, const Angler& b) { return *a == b; });
        // The first call always builds, since body_ is still null.
        if (body_ && sameAnglers && team == shownTeam_ && columns == columns_) return;

        Structure structure;
        for (const std::string& zone : columns.zones) {
            // The first angler whose start zone is this zone holds it; a second angler in the same
            // zone gets no row.
            auto holder = std::find_if(anglers.begin(), anglers.end(), [&](const Angler* a) {
                const std::string* start = a->startZone.get();
                return start && *start == zone;
            });
            structure.zoneAnglers.push_back(holder == anglers.end() ? std::string() : (*holder)->id);
        }
        for (const Angler* reserve : teamReserves(session_.ruleView(), session_.competition(), teamId_))
            structure.reserves.push_back(reserve->id);
        // The add-reserve row stays while reserves are below the allowed count, e.g. 1 of 2.
        structure.addReserve = static_cast<int>(structure.reserves.size()) < columns.reserves;
        // When only values changed the widgets are kept, so focus and cursor stay where they were.
        if (!body_ || !(structure == structure_) || !(columns == columns_)) rebuild(structure, columns);

        shownTeam_ = team;
        shownAnglers_.clear();
        // Kept by value so the next display can compare even after the record changes.
        for (const Angler* angler : anglers) shownAnglers_.push_back(*angler);
        updateValues();
    }

    // Before the first rebuild controls_ is empty and the delete link is the last control.
    QWidget* lastControl() const { return controls_.empty() ? delete_ : controls_.back(); }
    // Puts the card's controls in reading order after `anchor`; returns the last.
    QWidget* chainAfter(QWidget* anchor) const {
        QWidget* previous = anchor;
        for (QWidget* control : controls_) {
            // Each control follows the one before it; with no controls the anchor comes back
            // unchanged.
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
        return previous;
    }

    // Texts come from the current language for the head and the current rows; headings_ and links_
    // keep their keys so they can be set again on a language change.
    void retranslate() {
        const Language& language = services_.language;
        name_->setAccessibleName(language.text("team"));
        delete_->setText(language.text("delete"));
        delete_->setAccessibleDescription(qtText(shownTeam_.name));
        regionLabel_->setText(language.text("region"));
        regionLabel_->setToolTip(language.text("regionHint"));
        region_->setToolTip(language.text("regionHint"));
        for (auto& [label, key] : headings_) label->setText(language.text(key));
        for (auto& [link, key] : links_) link->setText(QStringLiteral("+ ") + language.text(key));
        for (Row& row : rows_) {
            if (row.zoneLabel)
                row.zoneLabel->setAccessibleName(language.text("zone") + ' ' + qtText(row.zone));
            if (row.substitute) {
                row.substitute->setItemText(0, language.text("reserve"));
                // Item i stands for zone i − 1, matching the order the items were added in
                // rebuild.
                for (int i = 1; i < row.substitute->count(); ++i)
                    row.substitute->setItemText(i,
                                                QStringLiteral("→ ") + language.text("zone") + ' ' +
                                                    qtText(columns_.zones[static_cast<std::size_t>(i - 1)]));
                row.substitute->setSpokenName(language.text("substitute"));
            }
            row.name->setAccessibleName(language.text("name"));
            row.number->setAccessibleName(language.text("affiliationNo"));
            if (row.helper) row.helper->setSpokenName(language.text("helper"));
            if (row.category) row.category->setSpokenName(language.text("category"));
            row.nominated->setAccessibleName(language.text("nominated"));
            row.remove->setAccessibleName(language.text("delete"));
        }
    }

  private:
    // The rows of the card: which angler holds each zone, the reserves, and the add-reserve row.
    struct Structure {
        std::vector<std::string> zoneAnglers;  // per zone; "" when the zone has none
        std::vector<std::string> reserves;
        bool addReserve = false;

        bool operator==(const Structure&) const = default;
    };
    // Widgets of one angler row; a zone holder has no substitute list, a reserve no zone label,
    // and helper and category stay null without their columns.
    struct Row {
        std::string anglerId;
        std::string zone;  // "" for a reserve
        QLabel* zoneLabel = nullptr;
        ChoiceBox* substitute = nullptr;
        QLineEdit* name = nullptr;
        NumberField* number = nullptr;
        SelectList* helper = nullptr;
        SelectList* category = nullptr;
        QCheckBox* nominated = nullptr;
        QPushButton* remove = nullptr;
    };
    // Grid column indexes; removeColumn is the last one and sets the spans of links and tints.
    enum Column {
        zoneColumn,
        nameColumn,
        numberColumn,
        helperColumn,
        categoryColumn,
        nominatedColumn,
        removeColumn
    };

    void rebuild(const Structure& structure, const TeamColumns& columns) {
        // The control being used is found again in the new rows by its name.
        QWidget* focused = focusWidget();
        // A name is only taken when focus is inside the old body, as only those controls come
        // back.
        const QString focusName =
            body_ && focused && body_->isAncestorOf(focused) ? focused->objectName() : QString();
        // Focus leaves the old rows before they go: left to Qt, it moves on to the next control
        // and the page scrolls there.
        if (!focusName.isEmpty()) name_->setFocus();
        if (body_) discardWidget(body_);
        // These lists point into the old body, which is being discarded.
        rows_.clear();
        headings_.clear();
        links_.clear();
        controls_.clear();
        // Stored before building, as addAnglerCells reads columns_ to decide the helper and
        // category cells.
        structure_ = structure;
        columns_ = columns;
        regionLine_->setVisible(columns.region);

        body_ = new QWidget(this);
        grid_ = new QGridLayout(body_);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(6);
        grid_->setVerticalSpacing(4);
        // Only the name column stretches.
        grid_->setColumnStretch(nameColumn, 1);
        static_cast<QVBoxLayout*>(layout())->addWidget(body_);

        // Headings fill grid row 0; helper and category headings appear only with their columns.
        const auto heading = [&](Column column, const char* key, Qt::Alignment align) {
            QLabel* label = makeLabel(body_, "muted");
            setStyleRole(label, "small");
            label->setAlignment(align | Qt::AlignVCenter);
            grid_->addWidget(label, 0, column);
            headings_.emplace_back(label, key);
        };
        heading(zoneColumn, "zone", Qt::AlignLeft);
        heading(nameColumn, "angler", Qt::AlignLeft);
        heading(numberColumn, "affiliationNo", Qt::AlignRight);
        if (columns.helper) heading(helperColumn, "helper", Qt::AlignRight);
        if (columns.category) heading(categoryColumn, "category", Qt::AlignRight);
        heading(nominatedColumn, "nominated", Qt::AlignHCenter);

        // Reading order starts with the head: name, delete, and the region field when it is shown.
        controls_ = {name_, delete_};
        if (columns.region) controls_.push_back(region_);
        // Data rows start at 1, below the headings.
        int line = 1;
        for (std::size_t z = 0; z < columns.zones.size(); ++z) {
            const std::string& zone = columns.zones[z];
            QLabel* letter = makeLabel(body_, "strong");
            letter->setObjectName(qtText("zone:" + zone));
            letter->setText(qtText(zone));
            grid_->addWidget(letter, line, zoneColumn);
            if (structure.zoneAnglers[z].empty()) {
                QPushButton* add = makeLink(body_, qtText("addAngler:" + zone));
                // An empty zone gets an add link spanning from the name column through the remove
                // column.
                grid_->addWidget(add, line, nameColumn, 1, removeColumn - nameColumn + 1, Qt::AlignLeft);
                links_.emplace_back(add, "addAngler");
                controls_.push_back(add);
                // The zone is captured by value, so the pointer handed to addAngler points at the
                // lambda's own copy.
                connect(add, &QPushButton::clicked, this, [this, zone] { addAngler(&zone); });
            } else {
                Row row;
                row.anglerId = structure.zoneAnglers[z];
                row.zone = zone;
                row.zoneLabel = letter;
                addAnglerCells(row, line);
            }
            ++line;
        }
        for (const std::string& id : structure.reserves) {
            auto* tint = new ReserveTint(services_.theme, body_);
            // The tint spans every column of the reserve's line.
            grid_->addWidget(tint, line, zoneColumn, 1, removeColumn + 1);
            Row row;
            row.anglerId = id;
            // As narrow as "Reserve": the zone entries show in the open list.
            row.substitute = new ChoiceBox(7, body_);
            row.substitute->setObjectName(qtText("substitute:" + id));
            // Item 0 is "Reserve", then one item per zone; their texts are set in retranslate.
            row.substitute->addItem(QString());
            for (std::size_t i = 0; i < columns.zones.size(); ++i) row.substitute->addItem(QString());
            grid_->addWidget(row.substitute, line, zoneColumn);
            controls_.push_back(row.substitute);
            connect(row.substitute, &QComboBox::activated, this,
                    [this, id, combo = row.substitute](int index) {
                        // Choosing "Reserve" itself changes nothing.
                        if (index <= 0) return;
                        const std::string zone = columns_.zones[static_cast<std::size_t>(index - 1)];
                        combo->setCurrentIndex(0);  // "Reserve" is always what it shows
                        session_.apply(edit::ChooseReserve{id, zone});
                    });
            addAnglerCells(row, line);
            ++line;
        }
        // The add-reserve link spans the whole line and adds an angler with no zone.
        if (structure.addReserve) {
            QPushButton* add = makeLink(body_, "addReserve");
            grid_->addWidget(add, line, zoneColumn, 1, removeColumn + 1, Qt::AlignLeft);
            links_.emplace_back(add, "addReserve");
            controls_.push_back(add);
            connect(add, &QPushButton::clicked, this, [this] { addAngler(nullptr); });
        }
        // Tab order and texts are set after every widget exists.
        chainAfter(name_);
        retranslate();
        if (!focusName.isEmpty()) {
            auto* again = body_->findChild<QWidget*>(focusName);
            // A reserve's list is gone once the reserve fishes a zone: its name field then.
            if (!again) again = body_->findChild<QWidget*>("name:" + focusName.section(':', 1));
            if (again) again->setFocus();
        }
    }

    void addAnglerCells(Row& row, int line) {
        const std::string id = row.anglerId;
        // Every cell is named "<field>:<id>", which rebuild uses to restore focus and addAngler to
        // find the new name field.
        const QString suffix = qtText(":" + id);
        row.name = new QLineEdit(body_);
        row.name->setObjectName("name" + suffix);
        row.name->setMinimumWidth(120);
        connect(row.name, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            changeAngler(session_, id, "name", [&](Angler& a) { a.name = stdText(text); });
        });
        // Starts at 0; updateValues sets the real number.
        row.number = new NumberField(
            0,
            [this, id](double value) {
                changeAngler(session_, id, "affiliationNo", [&](Angler& a) {
                    // Zero means no number and clears it; other values are cut to a whole int64.
                    if (value == 0)
                        a.affiliationNo.reset();
                    else
                        a.affiliationNo = static_cast<std::int64_t>(value);
                });
            },
            NumberField::Options{.wholeOnly = true}, body_);
        row.number->setObjectName("affiliationNo" + suffix);
        const auto keyList = [&](const char* name, const char* field, const std::vector<std::string>& keys,
                                 const std::function<void(Angler&, std::optional<double>)>& store) {
            auto* combo = new SelectList(body_);
            combo->setObjectName(name + suffix);
            combo->addItem(QStringLiteral("–"));
            for (const std::string& key : keys) combo->addItem(qtText(key));
            connect(combo, &QComboBox::activated, this, [this, id, field, keys, store](int index) {
                // A key that is not a number does not survive being stored as one.
                const std::optional<double> value =
                    index <= 0 ? std::nullopt : numberOfKey(keys[static_cast<std::size_t>(index - 1)]);
                changeAngler(session_, id, field, [&](Angler& a) { store(a, value); });
            });
            return combo;
        };
        // The helper rating takes the value as it is, while the category stores an explicit null
        // for "–".
        if (columns_.helper)
            row.helper = keyList("helper", "helperRating", columns_.helperKeys,
                                 [](Angler& a, std::optional<double> value) { a.helperRating = value; });
        if (columns_.category)
            row.category = keyList("category", "category", columns_.categoryKeys,
                                   [](Angler& a, std::optional<double> value) {
                                       a.category = value ? OptionalNullable<double>(*value)
                                                          : OptionalNullable<double>::null();
                                   });
        row.nominated = new QCheckBox(body_);
        row.nominated->setObjectName("nominated" + suffix);
        // toggled also fires on setChecked, which is why updateValues blocks its signals.
        connect(row.nominated, &QCheckBox::toggled, this, [this, id](bool checked) {
            changeAngler(session_, id, "nominated", [&](Angler& a) { a.nominated = checked; });
        });
        row.remove = new QPushButton(QStringLiteral("×"), body_);
        row.remove->setObjectName("deleteAngler" + suffix);
        row.remove->setCursor(Qt::PointingHandCursor);
        setStyleRole(row.remove, "danger");
        setStyleRole(row.remove, "remove");
        // Removal asks for confirmation first.
        connect(row.remove, &QPushButton::clicked, this, [this, id] { removeAngler(id); });

        grid_->addWidget(row.name, line, nameColumn);
        grid_->addWidget(row.number, line, numberColumn, Qt::AlignRight);
        if (row.helper) grid_->addWidget(row.helper, line, helperColumn);
        if (row.category) grid_->addWidget(row.category, line, categoryColumn);
        grid_->addWidget(row.nominated, line, nominatedColumn, Qt::AlignHCenter);
        grid_->addWidget(row.remove, line, removeColumn);
        // Null cells are skipped, so only the present columns join controls_, in reading order.
        for (QWidget* control : {static_cast<QWidget*>(row.name), static_cast<QWidget*>(row.number),
                                 static_cast<QWidget*>(row.helper), static_cast<QWidget*>(row.category),
                                 static_cast<QWidget*>(row.nominated), static_cast<QWidget*>(row.remove)})
            if (control) controls_.push_back(control);
        // The row goes in only once all its widget pointers are set.
        rows_.push_back(row);
    }

    // Writes the kept record into the existing widgets, each only where it differs.
    void updateValues() {
        showText(name_, shownTeam_.name);
        delete_->setAccessibleDescription(qtText(shownTeam_.name));
        if (columns_.region) {
            showText(region_, shownTeam_.region);
            Team withoutRegion = shownTeam_;
            withoutRegion.region.clear();
            // The placeholder is the region teamRegion gives the team with its own region cleared.
            const QString derived = qtText(teamRegion(withoutRegion));
            if (region_->placeholderText() != derived) region_->setPlaceholderText(derived);
        }
        for (Row& row : rows_) {
            auto angler = std::find_if(shownAnglers_.begin(), shownAnglers_.end(),
                                       [&](const Angler& a) { return a.id == row.anglerId; });
            // A row whose angler is not among the shown anglers keeps its values.
            if (angler == shownAnglers_.end()) continue;
            showText(row.name, angler->name);
            // No number shows as 0, matching the field's rule that 0 clears it.
            const double number = angler->affiliationNo ? static_cast<double>(*angler->affiliationNo) : 0;
            if (row.number->value() != number) row.number->setValue(number);
            if (row.helper)
                setIndex(row.helper, keyIndex(columns_.helperKeys,
                                              angler->helperRating ? &*angler->helperRating : nullptr));
            if (row.category) setIndex(row.category, keyIndex(columns_.categoryKeys, angler->category.get()));
            // Showing the record is no edit of it.
            const QSignalBlocker quiet(row.nominated);
            row.nominated->setChecked(angler->nominated);
        }
    }

    void addAngler(const std::string* zone) {
        const Angler angler = newAngler(teamId_, zone);
        session_.apply(edit::AddAngler{angler});
        // If the new row already exists after the edit, its name field takes focus; otherwise
        // nothing happens.
        if (auto* field = body_->findChild<QLineEdit*>(qtText("name:" + angler.id))) field->setFocus();
    }

    void removeAngler(const std::string& id) {
        auto angler = std::find_if(shownAnglers_.begin(), shownAnglers_.end(),
                                   [&](const Angler& a) { return a.id == id; });
        // An unknown or unnamed angler is called "?" in the question; the callback holds a
        // QPointer, as the delete link's does.
        const std::string name = angler == shownAnglers_.end() || angler->name.empty() ? "?" : angler->name;
        const Language& language = services_.language;
        ConfirmBox(this, language, language.text("confirmRemoveAngler", {{"name", name}}),
                   [card = QPointer<TeamCard>(this), id] {
                       if (!card) return;
                       card->session_.apply(edit::RemoveAngler{id});
                   });
    }

    AppServices& services_;
    CompetitionSession& session_;
    std::string teamId_;
    QLineEdit* name_;
    QPushButton* delete_;
    QWidget* regionLine_;
    QLabel* regionLabel_;
    QLineEdit* region_;
    QWidget* body_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<Row> rows_;
    std::vector<std::pair<QLabel*, const char*>> headings_;
    std::vector<std::pair<QPushButton*, const char*>> links_;
    std::vector<QWidget*> controls_;  // in reading order
    // What the card shows, to tell what changed; the record stays the truth.
    Team shownTeam_;
    std::vector<Angler> shownAnglers_;
    Structure structure_;
    TeamColumns columns_;
};

// cardLimit_ starts at the first batch; moreCards_ is a single-shot zero-interval timer, and each
// timeout raises the limit by one slice and refreshes the cards.
TeamsTab::TeamsTab(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QWidget(parent),
      services_(services),
      session_(session),
      cardLimit_(kFirstCards),
      moreCards_(new QTimer(this)) {
    moreCards_->setSingleShot(true);
    moreCards_->setInterval(0);
    connect(moreCards_, &QTimer::timeout, this, [this] {
        cardLimit_ += kCardsPerSlice;
        refreshCards();
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 16);
    column->setSpacing(14);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    section_ = new SelectList(this);
    section_->setObjectName("section");
    // "–" carries empty data; the section items carry their ids and get their texts in
    // retranslate, while the divisions show themselves.
    section_->addItem(QStringLiteral("–"), QString());
    for (const Section& section : sections()) section_->addItem(QString(), qtText(section.id));
    division_ = new SelectList(this);
    division_->setObjectName("division");
    division_->addItem(QStringLiteral("–"), QString());
    for (const std::string& division : divisions()) division_->addItem(qtText(division), qtText(division));
    level_ = new QLineEdit(this);
    level_->setObjectName("level");
    level_->setMinimumWidth(160);
    QStringList levelTexts;
    for (const std::string& level : levels()) levelTexts << qtText(level);
    // Suggestions match any part of the typed level, ignoring case.
    auto* suggestions = new QCompleter(levelTexts, level_);
    suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    suggestions->setFilterMode(Qt::MatchContains);
    suggestions->popup()->setObjectName("vb-levels-edit");
    level_->setCompleter(suggestions);
    // Each field gets a label as its buddy, placed before it in the toolbar.
    for (auto [label, field] : {std::pair{&sectionLabel_, static_cast<QWidget*>(section_)},
                                {&divisionLabel_, division_},
                                {&levelLabel_, level_}}) {
        *label = new QLabel(this);
        (*label)->setBuddy(field);
        toolbar->addWidget(*label);
        toolbar->addWidget(field);
        toolbar->addSpacing(8);
    }
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    details_ = new DetailsCard(services_, session_, this);
    column->addWidget(details_);

    auto* adding = new QHBoxLayout;
    adding->setSpacing(8);
    newTeam_ = new QLineEdit(this);
    newTeam_->setObjectName("newTeamName");
    newTeam_->setMinimumWidth(260);
    addTeam_ = new QPushButton(this);
    addTeam_->setObjectName("addTeam");
    addTeam_->setCursor(Qt::PointingHandCursor);
    setStyleRole(addTeam_, "primary");
    adding->addWidget(newTeam_);
    adding->addWidget(addTeam_);
    adding->addStretch(1);
    column->addLayout(adding);
    hint_ = makeLabel(this, "muted", true);
    hint_->setObjectName("teamsHint");
    setStyleRole(hint_, "small");
    column->addWidget(hint_);
    noTeams_ = makeLabel(this, "muted", true);
    noTeams_->setObjectName("noTeams");
    column->addWidget(noTeams_);

    flow_ = new CardFlow(kCardMinWidth, kCardSpacing);
    column->addLayout(flow_);
    column->addStretch(1);

    // Section, division and level are details: the draw does not depend on them.
    const auto storeDetail = [this](std::string Competition::*member, const char* field, std::string value) {
        // Nothing is stored without an open session; the details are copied, one member is
        // replaced and the whole is applied with the field name.
        if (!session_.isOpen()) return;
        Competition details = competitionDetails(session_.competition());
        details.*member = std::move(value);
        session_.apply(edit::SetDetails{std::move(details), field});
    };
    const auto storeChoice = [this, storeDetail](std::string Competition::*member, const char* field,
                                                 QComboBox* combo) {
        // activated comes only from the user, so the setIndex calls in refresh store nothing; "–"
        // stores an empty string.
        connect(combo, &QComboBox::activated, this, [storeDetail, member, field, combo] {
            storeDetail(member, field, stdText(combo->currentData().toString()));
        });
    };
    storeChoice(&Competition::section, "section", section_);
    storeChoice(&Competition::division, "division", division_);
    // Also a suggestion taken from the list; the text is stored as typed.
    connect(level_, &QLineEdit::textChanged, this, [this, storeDetail](const QString& text) {
        // textChanged also fires when refresh shows the stored level, so equal text is not stored
        // again.
        if (!session_.isOpen() || stdText(text) == session_.competition().level) return;
        storeDetail(&Competition::level, "level", stdText(text));
    });
    // Adding is possible only with a name that is not blank.
    connect(newTeam_, &QLineEdit::textChanged, this,
            [this](const QString& text) { addTeam_->setEnabled(!isBlank(stdText(text))); });
    connect(newTeam_, &QLineEdit::returnPressed, this, &TeamsTab::addTeam);
    connect(addTeam_, &QPushButton::clicked, this, &TeamsTab::addTeam);
    // The scores and the draw are not on this tab.
    followChanges(session_, this, [this](const SessionChange& change) {
        if (change.whole || change.details || change.rules || !change.teams.empty() || !change.anglers.empty())
            refresh();
    });
    connect(&services_.language, &Language::changed, this, &TeamsTab::retranslate);
    addTeam_->setEnabled(false);
    retranslate();
    refresh();
}

TeamsTab::~TeamsTab() = default;

// The limit becomes the maximum only once every team has a card.
bool TeamsTab::cardsComplete() const {
    return cardLimit_ == std::numeric_limits<std::size_t>::max();
}

void TeamsTab::refresh() {
    if (!session_.isOpen()) return;
    const Competition& c = session_.competition();
    // A stored value missing from the list gives −1 from findData, which falls back to "–".
    setIndex(section_, std::max(0, section_->findData(qtText(c.section))));
    setIndex(division_, std::max(0, division_->findData(qtText(c.division))));
    showText(level_, c.level);
    noTeams_->setVisible(c.teams.empty());
    refreshCards();
}

void TeamsTab::refreshCards() {
    const Competition& c = session_.competition();
    const TeamColumns columns = columnsOf(session_.ruleView());
    // Keys view the anglers' team id strings, which stay valid for this call; each team's anglers
    // keep list order.
    std::unordered_map<std::string_view, std::vector<const Angler*>> anglersOf;
    for (const Angler& angler : c.anglers)
        if (angler.teamId) anglersOf[*angler.teamId].push_back(&angler);

    std::vector<TeamCard*> order;
    std::unordered_set<std::string_view> seen;
    static const std::vector<const Angler*> kNone;
    for (const Team& team : c.teams) {
        // Only unique teams count towards the limit.
        if (order.size() == cardLimit_) break;
        if (!seen.insert(team.id).second) continue;  // a repeated id shows once
        // Cards are cached by team id and made once, then reused on every refresh.
        TeamCard*& card = cardOf_[team.id];
        if (!card) card = new TeamCard(services_, session_, team.id, this);
        const auto anglers = anglersOf.find(team.id);
        card->display(team, anglers == anglersOf.end() ? kNone : anglers->second, columns);
        order.push_back(card);
    }
    // Fewer cards than the limit means all teams are shown. E.g. 10 teams with limit 4 give 4
    // cards and a tick; after ticks up to limit 10, the next tick's limit 11 shows 10, so the
    // limit becomes the maximum and the timer stops.
    if (order.size() < cardLimit_)
        cardLimit_ = std::numeric_limits<std::size_t>::max();  // from now on every team at once
    else if (!moreCards_->isActive())
        moreCards_->start();
    // The same cards in the same order leave the flow and tab order as they are.
    if (order == cards_) return;
    for (TeamCard* card : cards_) {
        if (std::find(order.begin(), order.end(), card) != order.end()) continue;
        // Cards that left the order are dropped from the cache and discarded.
        std::erase_if(cardOf_, [&](const auto& entry) { return entry.second == card; });
        discardWidget(card);
    }
    cards_ = std::move(order);
    flow_->setWidgets({cards_.begin(), cards_.end()});
    // Tab order runs from the add button through each card's controls.
    QWidget* previous = addTeam_;
    for (TeamCard* card : cards_) {
        card->show();
        previous = card->chainAfter(previous);
    }
}

void TeamsTab::addTeam() {
    const std::string name(trimText(stdText(newTeam_->text())));
    // A blank name adds nothing; the field is then cleared and keeps focus for the next team.
    if (name.empty()) return;
    session_.apply(edit::AddTeam{Team{newUuid(), name, {}, Json::object()}});
    newTeam_->clear();
    newTeam_->setFocus();
}

void TeamsTab::retranslate() {
    const Language& language = services_.language;
    sectionLabel_->setText(language.text("section"));
    divisionLabel_->setText(language.text("division"));
    levelLabel_->setText(language.text("level"));
    // Section item i shows section i − 1 in the current language; item 0 stays "–".
    for (int i = 1; i < section_->count(); ++i)
        section_->setItemText(i, qtText(sections()[static_cast<std::size_t>(i - 1)].label(language.lang())));
    newTeam_->setPlaceholderText(language.text("newTeamName"));
    newTeam_->setAccessibleName(language.text("newTeamName"));
    addTeam_->setText(QStringLiteral("+ ") + language.text("addTeam"));
    hint_->setText(language.text("teamsHint"));
    noTeams_->setText(language.text("noTeams"));
    for (TeamCard* card : cards_) card->retranslate();
}

}  // namespace vb
