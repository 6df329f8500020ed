/*
 * Builds a form of cards for every part of a rule set and keeps it bound both ways to a rule set
 * held by the owner. Each control registers an update closure that sets it from a rule set. Its
 * user signal becomes a Change, a function from rule set to rule set, handed to onChange. The
 * owner applies it and calls setRuleSet, which runs every update with filling set, so controls
 * being set hand nothing back. The tie-breaker lists, groups, species and handicap tables grow and
 * shrink their rows to the data, and a change in row count resets the Tab order. The cards spread
 * over as many columns as the width allows.
 */
#include "pages/rules_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "frame/language.h"
#include "text/number_format.h"
#include "controls/number_field.h"
#include "controls/select_list.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/vocabulary.h"
#include "scoring/scoring_engine.h"

namespace vb {
namespace {

using Change = RulesEditor::RulesChange;

// The width of one column of cards; each card's minimum is 40 less, 480.
constexpr int kColumnWidth = 520;
// The fixed width of every row's label, so the controls of a card line up.
constexpr int kLabelWidth = 170;

// `value` is what the rule set stores; `key` is the language key of its shown text. Tie-breaker
// options have no key and are labelled through "tb_" plus the value.
struct Option {
    const char* value;
    const char* key;
};

// Whole values are stored as whole numbers, so an edit writes 3 where the rule set had 3.
Json numberJson(double value) {
    // A whole value within the bound is written as an integer, so 3.0 is stored as 3 and 2.5 stays
    // 2.5. A larger value is kept as a double.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0)
        return Json(static_cast<std::int64_t>(value));
    return Json(value);
}

// A missing or non-string member reads as an empty text.
std::string textAt(const RuleSet& rules, std::string_view path) {
    const Json* value = rules.find(path);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// `absent` applies only when the member is missing; a present member that is not a finite number
// reads as 0. A plausibility limit missing from the rules shows the engine's default, and a stored
// null shows 0.
double numberAt(const RuleSet& rules, std::string_view path, double absent = 0) {
    const Json* value = rules.find(path);
    return value ? finiteNumber(*value).value_or(0) : absent;
}

// The static empty array keeps the returned reference valid when the list is missing or not an
// array.
const Json& listAt(const RuleSet& rules, std::string_view path) {
    static const Json empty = Json::array();
    const Json* list = rules.find(path);
    return list && list->is_array() ? *list : empty;
}

// The same for objects: a missing or non-object member reads as a static empty object.
const Json& objectAt(const RuleSet& rules, std::string_view path) {
    static const Json empty = Json::object();
    const Json* object = rules.find(path);
    return object && object->is_object() ? *object : empty;
}

// A missing or non-string member of `object` reads as an empty text.
std::string memberText(const Json& object, const char* key) {
    const Json* value = memberOf(&object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// A missing or non-numeric member of `object` reads as 0.
double memberNumber(const Json& object, const char* key) {
    const Json* value = memberOf(&object, key);
    return value ? finiteNumber(*value).value_or(0) : 0;
}

Change setMember(std::string path, Json value) {
    // Path and value are captured by copy, so the change applies to whatever rule set the owner
    // passes later.
    return [path = std::move(path), value = std::move(value)](RuleSet rules) {
        rules.set(path, value);
        return rules;
    };
}

// The change removes the member at `path` from the rule set it is given.
Change removeMember(std::string path) {
    return [path = std::move(path)](RuleSet rules) {
        rules.remove(path);
        return rules;
    };
}

// Sets (or, without a value, removes) member `key` of element `index` of the list at `path`.
Change setInList(std::string path, std::size_t index, std::string key, std::optional<Json> value) {
    // The change does nothing when the list is missing, `index` is past its end or the element is
    // not an object, as when the row was removed before the change is applied. Otherwise the whole
    // list is copied, edited and set back.
    return [path = std::move(path), index, key = std::move(key), value = std::move(value)](RuleSet rules) {
        const Json* list = rules.find(path);
        if (!list || !list->is_array() || index >= list->size() || !(*list)[index].is_object()) return rules;
        Json copy = *list;
        if (value)
            copy[index][key] = *value;
        else
            copy[index].erase(key);
        rules.set(path, std::move(copy));
        return rules;
    };
}

// A missing or non-array member starts as an empty array, so adding to a list that is not there
// creates it.
Change changeList(std::string path, std::function<void(Json&)> edit) {
    return [path = std::move(path), edit = std::move(edit)](RuleSet rules) {
        const Json* list = rules.find(path);
        Json copy = list && list->is_array() ? *list : Json::array();
        edit(copy);
        rules.set(path, std::move(copy));
        return rules;
    };
}

// The zones of the zones box: upper-cased, split at runs of white space, commas and
// semicolons, empty pieces dropped.
std::vector<std::string> parseZones(const QString& text) {
    // Applied to "a, b;;c d", the pattern gives A, B, C and D; a box holding only separators gives
    // no zones.
    std::vector<std::string> zones;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (const QString& piece : text.toUpper().split(separators, Qt::SkipEmptyParts))
        zones.push_back(stdText(piece));
    return zones;
}

// Entries of the zones list that are not strings are skipped.
std::vector<std::string> zonesOf(const RuleSet& rules) {
    std::vector<std::string> zones;
    for (const Json& zone : listAt(rules, "structure.zones"))
        if (zone.is_string()) zones.push_back(zone.get<std::string>());
    return zones;
}

// A fraction as the percentage shown: × 10 000, rounded half up, ÷ 100.
double percentOf(double fraction) {
    // 0.12345 gives 1234.5 + 0.5, floored to 1235, then 12.35; -0.05 gives -500 + 0.5, floored to
    // -500, then -5.
    return std::floor(fraction * 10000 + 0.5) / 100;
}

void setNumber(NumberField* field, double value) {
    // The field is written only when its value differs, or when it is unfocused and shows an
    // invalid entry. An entry being typed that still gives the stored value is left as it is.
    if (field->value() != value || (!field->hasFocus() && field->isInvalid())) field->setValue(value);
}

QPushButton* smallButton(QWidget* parent, const QString& glyph, const char* role = nullptr) {
    auto* button = new QPushButton(glyph, parent);
    setStyleRole(button, "small");
    setStyleRole(button, "rowButton");
    // A fixed size keeps the small glyph buttons from stretching with their row.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (role) setStyleRole(button, role);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Widgets that take the focus by Tab under `layout`, in reading order: box layouts in their
// order, grids row by row.
void collectFocusable(QLayout* layout, std::vector<QWidget*>& out);

// A nested layout is walked in place. A widget with a layout of its own, such as a form row, is
// searched instead of being taken. A widget without one is taken only if Tab can focus it.
void collectFocusable(QLayoutItem* item, std::vector<QWidget*>& out) {
    if (QLayout* inner = item->layout()) return collectFocusable(inner, out);
    QWidget* widget = item->widget();
    if (!widget) return;
    if (widget->layout())
        collectFocusable(widget->layout(), out);
    else if (widget->focusPolicy() & Qt::TabFocus)
        out.push_back(widget);
}

void collectFocusable(QLayout* layout, std::vector<QWidget*>& out) {
    // Grid cells are walked row by row. A widget that spans several cells is returned for each of
    // them, and `seen` keeps it to one place in the order.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        std::vector<QLayoutItem*> seen;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column) {
                QLayoutItem* item = grid->itemAtPosition(row, column);
                if (!item || std::find(seen.begin(), seen.end(), item) != seen.end()) continue;
                seen.push_back(item);
                collectFocusable(item, out);
            }
        return;
    }
    // Box layouts give their items in the order they were added.
    for (int i = 0; i < layout->count(); ++i) collectFocusable(layout->itemAt(i), out);
}

// The equal-positions choices shared by the zone, individual and both team rows.
constexpr Option kEqualPositions[] = {{"shared", "equalShared"}, {"averaged", "equalAveraged"}};

}  // namespace

// Holds every control together with the closures that fill it, relabel it and turn its edits into
// changes; the editor owns one Form.
struct RulesEditor::Form {
    Form(RulesEditor* editor, Language& language, ChangeAction onChange)
        : editor(editor), language(language), onChange(std::move(onChange)) {}

    // ---- Building blocks ---------------------------------------------------------------

    struct Row {
        QWidget* widget;
        QLabel* label;
        QVBoxLayout* cell;
    };

    // While the controls are being filled from a rule set, their signals hand over nothing, so
    // filling never turns into an edit.
    void change(const Change& edit) {
        if (!filling) onChange(edit);
    }

    // Labels registered here get their text again from the same key when the language changes.
    void text(QLabel* label, const char* key) {
        texts.emplace_back(label, key);
        label->setText(language.text(key));
    }

    // Cards are kept in the order they are built; that order drives both the column layout and the
    // Tab order.
    QFrame* card(const char* object, const char* headingKey) {
        QFrame* frame = makeCard(editor);
        frame->setObjectName(object);
        frame->setMinimumWidth(kColumnWidth - 40);
        QLabel* heading = makeLabel(frame, "title");
        text(heading, headingKey);
        frame->layout()->addWidget(heading);
        cards.push_back(frame);
        return frame;
    }

    QLabel* hint(QWidget* parent, const char* key) {
        QLabel* label = makeLabel(parent, "muted", true);
        setStyleRole(label, "small");
        text(label, key);
        return label;
    }

    // "+ Add row".
    QPushButton* addRowLink(QWidget* parent, const QString& objectName) {
        // The link's text is set only by its retranslation closure; the constructor runs all of
        // them once after building.
        QPushButton* link = makeLink(parent, objectName);
        setStyleRole(link, "addRow");
        retranslations.push_back(
            [this, link] { link->setText(QStringLiteral("+ ") + language.text("addRow")); });
        return link;
    }

    // The texts of the issues of `field`, shown only while there are some.
    QLabel* issueLabel(QWidget* parent, std::string field) {
        // Named "issues:" plus the field, and hidden until show finds issues for that field.
        QLabel* label = makeLabel(parent, "error", true);
        setStyleRole(label, "small");
        label->setObjectName(QStringLiteral("issues:") + qtText(field));
        label->hide();
        issueLabels.emplace_back(label, std::move(field));
        return label;
    }

    Row beginRow(QFrame* card, const char* labelKey) {
        // Each row is a widget of its own: a top-aligned label of fixed width beside a column that
        // takes the control, then any hint and issues.
        auto* widget = new QWidget(card);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        QLabel* label = makeLabel(widget, nullptr, true);
        label->setFixedWidth(kLabelWidth);
        label->setContentsMargins(0, 6, 0, 0);
        text(label, labelKey);
        auto* cell = new QVBoxLayout;
        cell->setSpacing(3);
        line->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
        line->addLayout(cell, 1);
        card->layout()->addWidget(widget);
        return {widget, label, cell};
    }

    void endRow(const Row& row, const char* hintKey = nullptr, const char* issueField = nullptr) {
        // The hint comes before the issues, both under the control.
        if (hintKey) row.cell->addWidget(hint(row.widget, hintKey));
        if (issueField) row.cell->addWidget(issueLabel(row.widget, issueField));
    }

    QLineEdit* textBox(const Row& row, std::string path) {
        auto* box = new QLineEdit(row.widget);
        row.label->setBuddy(box);
        row.cell->addWidget(box);
        // textEdited fires only on typing, not when an update sets the text, so filling sends
        // nothing back.
        QObject::connect(box, &QLineEdit::textEdited, editor,
                         [this, path](const QString& typed) { change(setMember(path, stdText(typed))); });
        updates.push_back([box, path](const RuleSet& rules) {
            const std::string stored = textAt(rules, path);
            showText(box, stored);
        });
        return box;
    }

    // `absent`: what the field shows while the rules lack the member (the engines' default).
    NumberField* numberField(const Row& row, std::string path, NumberField::Options options,
                             bool zeroIsNull = false, double absent = 0) {
        // With `zeroIsNull`, 0 is written as JSON null: a count-best of 0 stores null.
        auto* field = new NumberField(
            0,
            [this, path, zeroIsNull](double value) {
                change(setMember(path, zeroIsNull && value == 0 ? Json(nullptr) : numberJson(value)));
            },
            options, row.widget);
        row.label->setBuddy(field);
        row.cell->addWidget(field, 0, Qt::AlignLeft);
        updates.push_back(
            [field, path, absent](const RuleSet& rules) { setNumber(field, numberAt(rules, path, absent)); });
        return field;
    }

    // Each item's data is the option's stored value, and `activated` fires only on a user's
    // choice.
    QComboBox* choice(QWidget* parent, std::string path, std::vector<Option> options) {
        auto* combo = new SelectList(parent);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setMinimumContentsLength(8);
        for (const Option& option : options) combo->addItem(language.text(option.key), option.value);
        QObject::connect(combo, &QComboBox::activated, editor, [this, path, combo](int index) {
            if (index >= 0) change(setMember(path, stdText(combo->itemData(index).toString())));
        });
        // Items are relabelled in place; their positions follow the order of `options`.
        retranslations.push_back([this, combo, options] {
            for (std::size_t i = 0; i < options.size(); ++i)
                combo->setItemText(static_cast<int>(i), language.text(options[i].key));
        });
        updates.push_back([combo, path](const RuleSet& rules) {
            // A stored value that is not among the options gives index -1, and the selector then
            // shows no choice.
            const int index = combo->findData(qtText(textAt(rules, path)));
            if (combo->currentIndex() != index) combo->setCurrentIndex(index);
        });
        return combo;
    }

    QComboBox* choiceRow(const Row& row, std::string path, std::vector<Option> options) {
        QComboBox* combo = choice(row.widget, std::move(path), std::move(options));
        row.label->setBuddy(combo);
        row.cell->addWidget(combo, 0, Qt::AlignLeft);
        return combo;
    }

    // toggled fires for programmatic ticks too; the filling flag keeps those from becoming
    // changes.
    QCheckBox* checkBox(const Row& row, std::string path) {
        auto* box = new QCheckBox(row.widget);
        row.label->setBuddy(box);
        row.cell->addWidget(box);
        QObject::connect(box, &QCheckBox::toggled, editor,
                         [this, path](bool ticked) { change(setMember(path, ticked)); });
        updates.push_back([box, path](const RuleSet& rules) {
            const Json* value = rules.find(path);
            // A missing or non-boolean member shows the box unticked.
            const bool ticked = value && value->is_boolean() && value->get<bool>();
            if (box->isChecked() != ticked) box->setChecked(ticked);
        });
        return box;
    }

    // ---- The tie-breaker list ------------------------------------------------------------

    struct TieBreakerList {
        // `chosen` holds the list's values as shown, `shown` holds one line of widgets per chosen
        // value, and `offered` holds the options not yet chosen, which fill the add selector.
        std::string path;
        std::vector<Option> options;
        QWidget* parent;
        QVBoxLayout* lines;
        QComboBox* add;
        struct Line {
            QWidget* widget;
            QLabel* text;
            QPushButton* up;
            QPushButton* down;
            QPushButton* remove;
        };
        std::vector<Line> shown;
        std::vector<std::string> chosen;
        std::vector<std::string> offered;
    };

    void tieBreakerRow(QFrame* card, const char* labelKey, std::string path, std::vector<Option> options,
                       const char* issueField = nullptr) {
        Row row = beginRow(card, labelKey);
        // Made on the heap and owned by tieBreakerLists, so the pointer captured by the closures
        // below stays valid as long as the form.
        auto* list = new TieBreakerList{std::move(path),
                                        std::move(options),
                                        row.widget,
                                        new QVBoxLayout,
                                        new SelectList(row.widget),
                                        {},
                                        {},
                                        {}};
        tieBreakerLists.emplace_back(list);
        list->lines->setSpacing(2);
        row.cell->addLayout(list->lines);
        row.label->setBuddy(list->add);
        list->add->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row.cell->addWidget(list->add, 0, Qt::AlignLeft);
        // Item 0 is the "+ add" prompt. Picking it does nothing, and the selector goes back to it
        // before the change, so the prompt shows again.
        QObject::connect(list->add, &QComboBox::activated, editor, [this, list](int index) {
            if (index <= 0) return;
            const std::string value = stdText(list->add->itemData(index).toString());
            list->add->setCurrentIndex(0);
            change(changeList(list->path, [value](Json& items) { items.push_back(value); }));
            list->add->setFocus();
            // After the last option is added, the selector is hidden and the focus moves to the
            // last line's remove button.
            if (list->add->isHidden() && !list->shown.empty()) list->shown.back().remove->setFocus();
        });
        endRow(row, nullptr, issueField);
        updates.push_back([this, list](const RuleSet& rules) { updateTieBreakers(*list, rules); });
        retranslations.push_back([this, list] {
            list->offered.clear();  // relabels the add selector
            for (std::size_t i = 0; i < list->shown.size(); ++i) labelTieBreakerLine(*list, i);
        });
    }

    // Tie-breakers are named by the language key "tb_" plus the stored value.
    QString tieBreakerLabel(const std::string& value) const { return language.text("tb_" + value); }

    void labelTieBreakerLine(TieBreakerList& list, std::size_t i) {
        const TieBreakerList::Line& line = list.shown[i];
        const QString label = tieBreakerLabel(list.chosen[i]);
        // Lines are numbered from 1: the first reads "1. " followed by its label.
        line.text->setText(QString::number(i + 1) + QStringLiteral(". ") + label);
        line.up->setAccessibleName(QStringLiteral("↑ ") + label);
        line.down->setAccessibleName(QStringLiteral("↓ ") + label);
        line.remove->setAccessibleName(QStringLiteral("× ") + label);
    }

    // The swap happens only when both positions are inside the list.
    void moveTieBreaker(TieBreakerList& list, std::size_t from, std::size_t to, bool upButton) {
        change(changeList(list.path, [from, to](Json& items) {
            if (from < items.size() && to < items.size()) std::swap(items[from], items[to]);
        }));
        // The focus follows the line that moved.
        if (to < list.shown.size()) {
            QPushButton* same = upButton ? list.shown[to].up : list.shown[to].down;
            (same->isEnabled() ? same : upButton ? list.shown[to].down : list.shown[to].up)->setFocus();
        }
    }

    void updateTieBreakers(TieBreakerList& list, const RuleSet& rules) {
        std::vector<std::string> chosen;
        for (const Json& item : listAt(rules, list.path))
            chosen.push_back(item.is_string() ? item.get<std::string>() : item.dump());
        const bool countChanged = chosen.size() != list.shown.size();
        while (list.shown.size() < chosen.size()) {
            const std::size_t i = list.shown.size();
            auto* widget = new QWidget(list.parent);
            auto* line = new QHBoxLayout(widget);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            TieBreakerList::Line made{widget, makeLabel(widget), smallButton(widget, QStringLiteral("↑")),
                                      smallButton(widget, QStringLiteral("↓")),
                                      smallButton(widget, QStringLiteral("×"), "danger")};
            line->addWidget(made.text, 1);
            line->addWidget(made.up);
            line->addWidget(made.down);
            line->addWidget(made.remove);
            QObject::connect(made.up, &QPushButton::clicked, editor,
                             [this, &list, i] { moveTieBreaker(list, i, i - 1, true); });
            QObject::connect(made.down, &QPushButton::clicked, editor,
                             [this, &list, i] { moveTieBreaker(list, i, i + 1, false); });
            QObject::connect(made.remove, &QPushButton::clicked, editor, [this, &list, i] {
                // Removal is by position. The focus stays on the remove button now at that
                // position, or the last line's, or goes to the add selector when no line is left.
                change(changeList(list.path, [i](Json& items) {
                    if (i < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                }));
                if (i < list.shown.size())
                    list.shown[i].remove->setFocus();
                else if (!list.shown.empty())
                    list.shown.back().remove->setFocus();
                else
                    list.add->setFocus();
            });
            list.lines->addWidget(widget);
            list.shown.push_back(made);
        }
        while (list.shown.size() > chosen.size()) {
            // Deleting a line's widget also deletes its label and buttons.
            delete list.shown.back().widget;
            list.shown.pop_back();
        }
        const bool labelsChanged = chosen != list.chosen;
        list.chosen = std::move(chosen);
        // When the values or their count change, every line is relabelled; only the first line
        // loses its up arrow and only the last its down arrow.
        if (labelsChanged || countChanged)
            for (std::size_t i = 0; i < list.shown.size(); ++i) {
                labelTieBreakerLine(list, i);
                list.shown[i].up->setEnabled(i > 0);
                list.shown[i].down->setEnabled(i + 1 < list.shown.size());
            }

        std::vector<std::string> offered;
        for (const Option& option : list.options)
            if (std::find(list.chosen.begin(), list.chosen.end(), option.value) == list.chosen.end())
                offered.push_back(option.value);
        // The add selector is refilled only when the offered options change or it is empty; a
        // language change clears `offered` to force a refill.
        if (offered != list.offered || list.add->count() == 0) {
            list.offered = offered;
            list.add->clear();
            list.add->addItem(QStringLiteral("+ ") + language.text("addTieBreaker"));
            for (const std::string& value : offered) list.add->addItem(tieBreakerLabel(value), qtText(value));
        }
        list.add->setVisible(!offered.empty());
        // A different number of lines changes the focus chain, so the Tab order is set again.
        if (countChanged) structureChanged = true;
    }

    // ---- The species card -----------------------------------------------------------------

    struct GroupRow {
        QLineEdit* name;
        NumberField* maxFish;
        QPushButton* remove;
    };
    struct SpeciesRow {
        QLineEdit* name;
        SelectList* group;
        QCheckBox* weighed;
        NumberField* minLength;
        QLineEdit* notes;
        QPushButton* remove;
    };

    QWidget* groupsBox = nullptr;
    QGridLayout* groupsGrid = nullptr;
    std::vector<GroupRow> groupRows;
    QWidget* speciesBox = nullptr;
    QGridLayout* speciesGrid = nullptr;
    QLabel* speciesGroupHeader = nullptr;
    std::vector<SpeciesRow> speciesRows;
    // The (id, name) pairs last put into the species rows' group selectors; cleared on a language
    // change so they are refilled.
    std::vector<std::pair<std::string, std::string>> groupChoices;  // id, name

    QLabel* header(QWidget* parent, QGridLayout* grid, int column, const char* key,
                   Qt::Alignment alignment = Qt::AlignLeft) {
        QLabel* label = makeLabel(parent, "muted");
        setStyleRole(label, "small");
        text(label, key);
        grid->addWidget(label, 0, column, alignment);
        return label;
    }

    // For key "species" and row index 2 this gives the species word followed by "3".
    QString rowName(const char* key, std::size_t row) const {
        return language.text(key) + ' ' + QString::number(row + 1);
    }

    void speciesCard() {
        QFrame* frame = card("rulesCard-species", "rulesSpecies");
        auto* column = static_cast<QVBoxLayout*>(frame->layout());
        column->addWidget(hint(frame, "groupsHint"));

        groupsBox = new QWidget(frame);
        groupsBox->setObjectName("groups");
        groupsGrid = new QGridLayout(groupsBox);
        groupsGrid->setContentsMargins(0, 0, 0, 0);
        groupsGrid->setHorizontalSpacing(8);
        groupsGrid->setVerticalSpacing(4);
        groupsGrid->setColumnStretch(0, 1);
        header(groupsBox, groupsGrid, 0, "catchGroup");
        header(groupsBox, groupsGrid, 1, "bagLimit", Qt::AlignRight);
        column->addWidget(groupsBox);
        QPushButton* addGroup = addRowLink(frame, "addGroup");
        QObject::connect(addGroup, &QPushButton::clicked, editor, [this] {
            // The new group's id is "group" plus one more than the number of groups, raised until
            // it is free: with group1 and group3 kept, it tries group3, which is taken, and uses
            // group4. Its bag limit is null.
            change([](RuleSet rules) {
                const Json& groups = listAt(rules, "catch.groups");
                std::size_t number = groups.size() + 1;
                const auto taken = [&](const std::string& id) {
                    return std::any_of(groups.begin(), groups.end(),
                                       [&](const Json& g) { return memberText(g, "id") == id; });
                };
                while (taken("group" + std::to_string(number))) ++number;
                Json group = Json::object();
                group["id"] = "group" + std::to_string(number);
                group["name"] = "";
                group["maxFish"] = nullptr;
                Json copy = groups;
                copy.push_back(std::move(group));
                rules.set("catch.groups", std::move(copy));
                return rules;
            });
            // The last group row is the new one once the form shows the longer list.
            if (!groupRows.empty()) groupRows.back().name->setFocus();
        });
        column->addWidget(addGroup, 0, Qt::AlignLeft);
        column->addWidget(issueLabel(frame, "catch.groups"));

        column->addWidget(hint(frame, "speciesHint"));
        speciesBox = new QWidget(frame);
        speciesBox->setObjectName("species");
        speciesGrid = new QGridLayout(speciesBox);
        speciesGrid->setContentsMargins(0, 0, 0, 0);
        speciesGrid->setHorizontalSpacing(6);
        speciesGrid->setVerticalSpacing(4);
        speciesGrid->setColumnStretch(0, 3);
        speciesGrid->setColumnStretch(4, 2);
        header(speciesBox, speciesGrid, 0, "species");
        speciesGroupHeader = header(speciesBox, speciesGrid, 1, "catchGroup");
        header(speciesBox, speciesGrid, 2, "weighed", Qt::AlignHCenter);
        header(speciesBox, speciesGrid, 3, "minLength", Qt::AlignRight);
        header(speciesBox, speciesGrid, 4, "notes");
        column->addWidget(speciesBox);
        QPushButton* addSpecies = addRowLink(frame, "addSpecies");
        QObject::connect(addSpecies, &QPushButton::clicked, editor, [this] {
            change([](RuleSet rules) {
                const Json& groups = listAt(rules, "catch.groups");
                Json species = Json::object();
                species["name"] = "";
                // A new species goes into the last group, or has an empty group while there is
                // none; it is weighed and has no minimum length.
                species["group"] = groups.empty() ? std::string() : memberText(groups.back(), "id");
                species["weighed"] = true;
                species["minLengthMm"] = nullptr;
                Json copy = listAt(rules, "catch.species");
                copy.push_back(std::move(species));
                rules.set("catch.species", std::move(copy));
                return rules;
            });
            if (!speciesRows.empty()) speciesRows.back().name->setFocus();
        });
        column->addWidget(addSpecies, 0, Qt::AlignLeft);
        column->addWidget(issueLabel(frame, "catch.species"));

        updates.push_back([this](const RuleSet& rules) { updateSpecies(rules); });
        retranslations.push_back([this] {
            for (std::size_t i = 0; i < groupRows.size(); ++i) nameGroupRow(i);
            for (std::size_t i = 0; i < speciesRows.size(); ++i) nameSpeciesRow(i);
            groupChoices.clear();  // the group names are shown in the language
        });
    }

    void nameGroupRow(std::size_t i) {
        const GroupRow& row = groupRows[i];
        const QString name = rowName("catchGroup", i);
        row.name->setAccessibleName(name);
        row.maxFish->setAccessibleName(name + QStringLiteral(" · ") + language.text("bagLimit"));
        row.remove->setAccessibleName(name + QStringLiteral(" · ×"));
        // The in-use tooltip shows only while removal is disabled.
        row.remove->setToolTip(row.remove->isEnabled() ? QString() : language.text("groupInUse"));
    }

    void nameSpeciesRow(std::size_t i) {
        const SpeciesRow& row = speciesRows[i];
        const QString name = rowName("species", i);
        row.name->setAccessibleName(name);
        row.group->setSpokenName(name + QStringLiteral(" · ") + language.text("catchGroup"));
        row.weighed->setAccessibleName(name + QStringLiteral(" · ") + language.text("weighed"));
        row.minLength->setAccessibleName(name + QStringLiteral(" · ") + language.text("minLength"));
        row.notes->setAccessibleName(name + QStringLiteral(" · ") + language.text("notes"));
        row.remove->setAccessibleName(name + QStringLiteral(" · ×"));
    }

    void addGroupRow() {
        const std::size_t i = groupRows.size();
        // Grid row 0 holds the headers, so row i sits on grid row i + 1.
        const int at = static_cast<int>(i) + 1;
        GroupRow row{new QLineEdit(groupsBox), nullptr,
                     smallButton(groupsBox, QStringLiteral("×"), "danger")};
        row.maxFish = new NumberField(
            0,
            [this, i](double v) {
                // A bag limit of 0 is stored as null.
                change(setInList("catch.groups", i, "maxFish", v == 0 ? Json(nullptr) : numberJson(v)));
            },
            {.wholeOnly = true}, groupsBox);
        QObject::connect(row.name, &QLineEdit::textEdited, editor, [this, i](const QString& typed) {
            change(setInList("catch.groups", i, "name", stdText(typed)));
        });
        QObject::connect(row.remove, &QPushButton::clicked, editor, [this, i] {
            change(changeList("catch.groups", [i](Json& items) {
                if (i < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            }));
        });
        groupsGrid->addWidget(row.name, at, 0);
        groupsGrid->addWidget(row.maxFish, at, 1, Qt::AlignRight);
        groupsGrid->addWidget(row.remove, at, 2);
        groupRows.push_back(row);
        nameGroupRow(i);
    }

    void addSpeciesRow() {
        const std::size_t i = speciesRows.size();
        const int at = static_cast<int>(i) + 1;
        SpeciesRow row{new QLineEdit(speciesBox), new SelectList(speciesBox),
                       new QCheckBox(speciesBox), nullptr,
                       new QLineEdit(speciesBox), smallButton(speciesBox, QStringLiteral("×"), "danger")};
        row.minLength = new NumberField(
            0,
            [this, i](double v) {
                change(setInList("catch.species", i, "minLengthMm", v == 0 ? Json(nullptr) : numberJson(v)));
            },
            {.wholeOnly = true}, speciesBox);
        row.minLength->setFixedWidth(56);
        row.name->setMinimumWidth(120);
        row.notes->setMinimumWidth(80);
        row.group->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row.group->setMinimumContentsLength(8);
        QObject::connect(row.name, &QLineEdit::textEdited, editor, [this, i](const QString& typed) {
            change(setInList("catch.species", i, "name", stdText(typed)));
        });
        // The chosen item's data is the group's id, which is what the species stores.
        QObject::connect(row.group, &QComboBox::activated, editor, [this, i, combo = row.group](int index) {
            if (index >= 0)
                change(setInList("catch.species", i, "group", stdText(combo->itemData(index).toString())));
        });
        QObject::connect(row.weighed, &QCheckBox::toggled, editor, [this, i](bool ticked) {
            change(setInList("catch.species", i, "weighed", ticked));
        });
        QObject::connect(row.notes, &QLineEdit::textEdited, editor, [this, i](const QString& typed) {
            // Clearing the notes removes the member instead of storing an empty text.
            change(setInList("catch.species", i, "notes",
                             typed.isEmpty() ? std::nullopt : std::optional<Json>(stdText(typed))));
        });
        QObject::connect(row.remove, &QPushButton::clicked, editor, [this, i] {
            change(changeList("catch.species", [i](Json& items) {
                if (i < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            }));
        });
        speciesGrid->addWidget(row.name, at, 0);
        speciesGrid->addWidget(row.group, at, 1);
        speciesGrid->addWidget(row.weighed, at, 2, Qt::AlignHCenter);
        speciesGrid->addWidget(row.minLength, at, 3, Qt::AlignRight);
        speciesGrid->addWidget(row.notes, at, 4);
        speciesGrid->addWidget(row.remove, at, 5);
        speciesRows.push_back(row);
        nameSpeciesRow(i);
    }

    template <class R>
    void dropRows(std::vector<R>& rows, std::size_t count, const std::function<void(R&)>& destroy) {
        while (rows.size() > count) {
            destroy(rows.back());
            rows.pop_back();
        }
    }

    void updateSpecies(const RuleSet& rules) {
        const std::string& lang = language.lang();
        const Json& groups = listAt(rules, "catch.groups");
        const Json& species = listAt(rules, "catch.species");
        // The counts before growing and dropping rows tell at the end whether the Tab order must
        // be set again.
        const std::size_t groupCount = groupRows.size(), speciesCount = speciesRows.size();

        while (groupRows.size() < groups.size()) addGroupRow();
        dropRows<GroupRow>(groupRows, groups.size(), [](GroupRow& row) {
            delete row.name;
            delete row.maxFish;
            delete row.remove;
        });
        std::vector<std::pair<std::string, std::string>> choices;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const Json& group = groups[i];
            const std::string id = memberText(group, "id"), name = memberText(group, "name");
            choices.emplace_back(id, name);
            const GroupRow& row = groupRows[i];
            showText(row.name, name, qtText(speciesDisplayName(name, lang)));
            setNumber(row.maxFish, memberNumber(group, "maxFish"));
            // A group named by any species cannot be removed; its button is disabled with the
            // in-use tooltip.
            const bool inUse = std::any_of(species.begin(), species.end(), [&](const Json& s) {
                return s.is_object() && memberText(s, "group") == id;
            });
            // The button and tooltip are touched only when the in-use state flips.
            if (row.remove->isEnabled() == inUse) {
                row.remove->setEnabled(!inUse);
                row.remove->setToolTip(inUse ? language.text("groupInUse") : QString());
            }
        }

        while (speciesRows.size() < species.size()) addSpeciesRow();
        dropRows<SpeciesRow>(speciesRows, species.size(), [](SpeciesRow& row) {
            for (QWidget* w : std::initializer_list<QWidget*>{row.name, row.group, row.weighed, row.minLength,
                                                              row.notes, row.remove})
                delete w;
        });
        const bool choicesChanged = choices != groupChoices;
        groupChoices = std::move(choices);
        // With fewer than two groups, the group column and its header are hidden.
        const bool showGroups = groups.size() >= 2;
        speciesGroupHeader->setVisible(showGroups);
        for (std::size_t i = 0; i < species.size(); ++i) {
            const Json& item = species[i];
            const SpeciesRow& row = speciesRows[i];
            const std::string name = memberText(item, "name"), notes = memberText(item, "notes");
            showText(row.name, name, qtText(speciesDisplayName(name, lang)));
            showText(row.notes, notes, qtText(speciesDisplayName(notes, lang)));
            // The selector is refilled when the groups changed, or when its item count does not
            // match, as for a row just added.
            if (choicesChanged || row.group->count() != static_cast<int>(groupChoices.size())) {
                row.group->clear();
                for (const auto& [id, groupName] : groupChoices)
                    row.group->addItem(qtText(speciesDisplayName(groupName, lang)), qtText(id));
            }
            // A group id not among the choices gives index -1, which shows no group.
            const int chosen = row.group->findData(qtText(memberText(item, "group")));
            if (row.group->currentIndex() != chosen) row.group->setCurrentIndex(chosen);
            row.group->setVisible(showGroups);
            const Json* weighedValue = memberOf(&item, "weighed");
            // A missing or non-boolean weighed member counts as weighed; the name, length and
            // notes of an unweighed species are muted.
            const bool weighed = !weighedValue || !weighedValue->is_boolean() || weighedValue->get<bool>();
            if (row.weighed->isChecked() != weighed) row.weighed->setChecked(weighed);
            setNumber(row.minLength, memberNumber(item, "minLengthMm"));
            // The styles are changed only when the muted state no longer matches.
            if (row.name->property("muted").toBool() == weighed)
                for (QWidget* w : std::initializer_list<QWidget*>{row.name, row.minLength, row.notes})
                    setStyleRole(w, "muted", !weighed);
        }
        if (groupRows.size() != groupCount || speciesRows.size() != speciesCount) structureChanged = true;
    }

    // ---- The handicap tables --------------------------------------------------------------

    struct HandicapTable {
        // `keys` lists the entries in the object's order and runs parallel to `rows`; the table's
        // member lies under "handicaps.".
        std::string table;  // helperRating or category
        const char* titleKey;
        QWidget* box;
        QGridLayout* grid;
        struct Entry {
            QLineEdit* key;
            NumberField* percent;
            QPushButton* remove;
        };
        std::vector<Entry> rows;
        std::vector<std::string> keys;

        std::string path() const { return "handicaps." + table; }
    };
    std::vector<std::unique_ptr<HandicapTable>> handicapTables;

    QWidget* handicapTable(QWidget* parent, const char* table, const char* titleKey) {
        auto* made = new HandicapTable{table, titleKey, new QWidget(parent), nullptr, {}, {}};
        handicapTables.emplace_back(made);
        made->box->setObjectName(table);
        auto* column = new QVBoxLayout(made->box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        made->grid = new QGridLayout;
        made->grid->setHorizontalSpacing(6);
        made->grid->setVerticalSpacing(4);
        made->grid->setColumnStretch(3, 1);
        header(made->box, made->grid, 0, titleKey);
        QLabel* percent = makeLabel(made->box, "muted");
        setStyleRole(percent, "small");
        percent->setText(QStringLiteral("%"));
        made->grid->addWidget(percent, 0, 1, Qt::AlignRight);
        column->addLayout(made->grid);
        QPushButton* add = addRowLink(made->box, QStringLiteral("add:") + table);
        QObject::connect(add, &QPushButton::clicked, editor, [this, made] {
            // The new key is one more than the largest numeric key, formatted by formatJsNumber,
            // with value 0. With keys "1", "2" and "A", "A" counts as 0 and the new key is 3.
            // Without numeric keys it is 1.
            change([path = made->path(), table = made->table](RuleSet rules) {
                double largest = 0;
                const Json& entries = objectAt(rules, path);
                for (auto it = entries.begin(); it != entries.end(); ++it)
                    largest = std::max(largest, numberOfKey(it.key()).value_or(0));
                setHandicapEntry(rules, table, formatJsNumber(largest + 1), 0);
                return rules;
            });
            // The new entry's key is the largest number: its row is the last numbered one.
            for (std::size_t i = made->keys.size(); i-- > 0;)
                if (isPlainWholeNumberKey(made->keys[i])) return made->rows[i].percent->setFocus();
        });
        column->addWidget(add, 0, Qt::AlignLeft);
        column->addWidget(issueLabel(made->box, made->path()));
        column->addStretch(1);
        updates.push_back([this, made](const RuleSet& rules) { updateHandicaps(*made, rules); });
        retranslations.push_back([this, made] {
            for (std::size_t i = 0; i < made->rows.size(); ++i) nameHandicapRow(*made, i);
        });
        return made->box;
    }

    void nameHandicapRow(HandicapTable& table, std::size_t i) {
        const QString name = rowName(table.titleKey, i);
        table.rows[i].key->setAccessibleName(name);
        table.rows[i].percent->setAccessibleName(name + QStringLiteral(" · %"));
        table.rows[i].remove->setAccessibleName(name + QStringLiteral(" · ×"));
    }

    void renameHandicapKey(HandicapTable& table, std::size_t i, const QString& typed) {
        if (i >= table.keys.size()) return;
        const std::string from = table.keys[i], to = stdText(typed);
        // The cursor is taken before the change, because the rename can move the entry to another
        // row.
        const int cursor = table.rows[i].key->cursorPosition();
        change([path = table.path(), from, to](RuleSet rules) {
            const Json& entries = objectAt(rules, path);
            Json renamed = Json::object();
            // A key that another row has already merges them; the later row's value stays.
            for (auto it = entries.begin(); it != entries.end(); ++it)
                renamed[it.key() == from ? to : it.key()] = it.value();
            // The renamed object is put back in the table's order before it is stored.
            orderHandicapKeys(renamed);
            rules.set(path, std::move(renamed));
            return rules;
        });
        // The entry may have moved to keep the table's order: the focus goes with it.
        const auto at = std::find(table.keys.begin(), table.keys.end(), to);
        if (at == table.keys.end()) return;
        QLineEdit* box = table.rows[static_cast<std::size_t>(at - table.keys.begin())].key;
        // When the box being typed in already has the focus, the entry has not moved.
        if (box->hasFocus()) return;
        box->setFocus();
        box->setCursorPosition(cursor);
    }

    // Keys are read again on each show; rows are added or dropped to match, then filled by
    // position.
    void updateHandicaps(HandicapTable& table, const RuleSet& rules) {
        const Json& entries = objectAt(rules, table.path());
        const std::size_t before = table.rows.size();
        table.keys.clear();
        for (auto it = entries.begin(); it != entries.end(); ++it) table.keys.push_back(it.key());
        while (table.rows.size() < table.keys.size()) {
            const std::size_t i = table.rows.size();
            const int at = static_cast<int>(i) + 1;
            HandicapTable::Entry row{new QLineEdit(table.box), nullptr,
                                     smallButton(table.box, QStringLiteral("×"), "danger")};
            row.key->setFixedWidth(64);
            row.percent = new NumberField(
                0,
                [this, &table, i](double percent) {
                    if (i < table.keys.size())
                        change([table = table.table, key = table.keys[i], percent](RuleSet rules) {
                            setHandicapEntry(rules, table, key, numberJson(percent / 100));
                            return rules;
                        });
                },
                {.negativeAllowed = true, .showZero = true}, table.box);
            QObject::connect(row.key, &QLineEdit::textEdited, editor,
                             [this, &table, i](const QString& typed) { renameHandicapKey(table, i, typed); });
            QObject::connect(row.remove, &QPushButton::clicked, editor, [this, &table, i] {
                if (i < table.keys.size())
                    change([table = table.table, key = table.keys[i]](RuleSet rules) {
                        removeHandicapEntry(rules, table, key);
                        return rules;
                    });
            });
            table.grid->addWidget(row.key, at, 0);
            table.grid->addWidget(row.percent, at, 1, Qt::AlignRight);
            table.grid->addWidget(row.remove, at, 2);
            table.rows.push_back(row);
            nameHandicapRow(table, i);
        }
        dropRows<HandicapTable::Entry>(table.rows, table.keys.size(), [](HandicapTable::Entry& row) {
            delete row.key;
            delete row.percent;
            delete row.remove;
        });
        std::size_t i = 0;
        for (auto it = entries.begin(); it != entries.end(); ++it, ++i) {
            showText(table.rows[i].key, it.key(), qtText(it.key()));
            // The stored fraction is shown as a percentage through percentOf.
            setNumber(table.rows[i].percent, percentOf(finiteNumber(it.value()).value_or(0)));
        }
        if (table.rows.size() != before) structureChanged = true;
    }

    // ---- The test calculator --------------------------------------------------------------

    NumberField* calcFish = nullptr;
    NumberField* calcWeight = nullptr;
    QComboBox* calcHelper = nullptr;
    QLabel* calcResult = nullptr;
    std::vector<std::string> helperKeys;

    void calculatorCard() {
        QFrame* frame = card("rulesCard-calculator", "testCalculator");
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        const auto labelled = [&](const char* key, QWidget* control) {
            QLabel* label = makeLabel(frame);
            text(label, key);
            label->setBuddy(control);
            line->addWidget(label);
            line->addWidget(control);
        };
        // The calculator's controls are not bound to the rule set and never hand over a change;
        // they start at 10 fish and 5 weight.
        calcFish = new NumberField(
            10, [this](double) { showCalculation(); }, {.wholeOnly = true, .showZero = true}, frame);
        calcWeight = new NumberField(
            5, [this](double) { showCalculation(); }, {.showZero = true}, frame);
        calcHelper = new SelectList(frame);
        calcHelper->addItem(QStringLiteral("–"));
        QObject::connect(calcHelper, &QComboBox::activated, editor, [this] { showCalculation(); });
        labelled("fish", calcFish);
        labelled("weight", calcWeight);
        labelled("helper", calcHelper);
        line->addStretch(1);
        static_cast<QVBoxLayout*>(frame->layout())->addLayout(line);
        calcResult = makeLabel(frame, nullptr, true);
        calcResult->setObjectName("calculation");
        calcResult->setTextFormat(Qt::RichText);
        frame->layout()->addWidget(calcResult);
        // The helper selector is refilled only when the helper keys change. It keeps the chosen
        // key if it is still there and otherwise goes back to "–" at index 0.
        updates.push_back([this](const RuleSet& rules) {
            std::vector<std::string> keys;
            const Json& table = objectAt(rules, "handicaps.helperRating");
            for (auto it = table.begin(); it != table.end(); ++it) keys.push_back(it.key());
            if (keys != helperKeys) {
                const QString current =
                    calcHelper->currentIndex() > 0 ? calcHelper->currentText() : QString();
                helperKeys = std::move(keys);
                while (calcHelper->count() > 1) calcHelper->removeItem(1);
                for (const std::string& key : helperKeys) calcHelper->addItem(qtText(key), qtText(key));
                calcHelper->setCurrentIndex(std::max(0, calcHelper->findText(current)));
            }
            showCalculation();
        });
        retranslations.push_back([this] { showCalculation(); });
    }

    void showCalculation() {
        // Points come from the rules' view of the last shown rule set. A chosen helper key is
        // parsed into the test angler's rating, from which the handicap fraction is derived.
        const double points = computeCatchPoints(view, calcFish->value(), calcWeight->value());
        Angler angler;
        if (calcHelper->currentIndex() > 0)
            angler.helperRating = numberOfKey(stdText(calcHelper->currentText()));
        const double handicap = anglerHandicap(view, &angler);
        const auto bold = [](double value, int decimals) {
            return QStringLiteral("<b>") + qtText(formatNumber(value, decimals)) + QStringLiteral("</b>");
        };
        QString line = language.text("catchPoints").toHtmlEscaped() + QStringLiteral(": ") + bold(points, 3);
        // A handicap of 0 shows the points alone. With 100 points and a handicap of -0.05, the
        // line adds -5 % and the adjusted 95.
        if (handicap != 0)
            line += QStringLiteral(" · ") + qtText(formatNumber(percentOf(handicap), 2)) +
                    QStringLiteral("% → ") + language.text("adjusted").toHtmlEscaped() +
                    QStringLiteral(": ") + bold(points + points * handicap, 3);
        // The label is set only when the text differs.
        if (calcResult->text() != line) calcResult->setText(line);
    }

    // ---- The cards ------------------------------------------------------------------------

    void build() {
        // The cards are built in this order, which is also their order for the column layout and
        // for Tab.
        generalCard();
        structureCard();
        catchCard();
        speciesCard();
        handicapsCard();
        zonePlacingCard();
        individualCard();
        teamCard();
        medalsCard();
        calculatorCard();
    }

    void generalCard() {
        QFrame* frame = card("rulesCard-general", "rulesGeneral");
        Row name = beginRow(frame, "name");
        textBox(name, "name");
        endRow(name, nullptr, "name");
        Row version = beginRow(frame, "ruleVersion");
        textBox(version, "version");
        endRow(version);

        Row effective = beginRow(frame, "effectiveFrom");
        auto* date = new QLineEdit(effective.widget);
        date->setPlaceholderText(QStringLiteral("2025-01-01"));
        date->setMaximumWidth(140);
        effective.label->setBuddy(date);
        effective.cell->addWidget(date, 0, Qt::AlignLeft);
        QObject::connect(date, &QLineEdit::textEdited, editor, [this, date](const QString& typed) {
            const QString trimmed = typed.trimmed();
            // The text is trimmed. An invalid date marks the box and hands nothing over; an empty
            // box removes the member instead.
            const bool valid = trimmed.isEmpty() || QDate::fromString(trimmed, Qt::ISODate).isValid();
            setStyleRole(date, "invalid", !valid);
            if (!valid) return;
            change(trimmed.isEmpty() ? removeMember("effectiveFrom")
                                     : setMember("effectiveFrom", stdText(trimmed)));
        });
        updates.push_back([date](const RuleSet& rules) {
            const std::string stored = textAt(rules, "effectiveFrom");
            // While the box has the focus and its trimmed text gives the stored date, what was
            // typed is kept, blanks around it included.
            if (date->hasFocus() && stdText(date->text().trimmed()) == stored) return;
            if (date->text() != qtText(stored)) date->setText(qtText(stored));
            setStyleRole(date, "invalid", false);
        });
        endRow(effective);

        Row facet = beginRow(frame, "facet");
        choiceRow(facet, "facet",
                  {{"bank", "facet_bank"},
                   {"feeder", "facet_feeder"},
                   {"match", "facet_match"},
                   {"carp", "facet_carp"}});
        endRow(facet);

        Row notes = beginRow(frame, "notes");
        auto* box = new QPlainTextEdit(notes.widget);
        // Tab moves on instead of being typed into the notes.
        box->setTabChangesFocus(true);
        box->setFixedHeight(box->fontMetrics().lineSpacing() * 2 + 18);
        notes.label->setBuddy(box);
        notes.cell->addWidget(box);
        // textChanged also fires when an update sets the text; the filling flag blocks that, and
        // the update writes only a different text.
        QObject::connect(box, &QPlainTextEdit::textChanged, editor, [this, box] {
            const QString typed = box->toPlainText();
            change(typed.isEmpty() ? removeMember("notes") : setMember("notes", stdText(typed)));
        });
        updates.push_back([box](const RuleSet& rules) {
            const QString stored = qtText(textAt(rules, "notes"));
            if (box->toPlainText() != stored) box->setPlainText(stored);
        });
        endRow(notes);
    }

    void structureCard() {
        QFrame* frame = card("rulesCard-structure", "rulesStructure");
        const NumberField::Options whole{.wholeOnly = true, .showZero = true};
        Row days = beginRow(frame, "days");
        numberField(days, "structure.days", whole);
        endRow(days, "daysHint", "structure.days");

        Row zones = beginRow(frame, "zones");
        auto* box = new QLineEdit(zones.widget);
        box->setObjectName("zones");
        zones.label->setBuddy(box);
        zones.cell->addWidget(box);
        // Every edit stores the parsed zones, so "a b" is stored as A and B.
        QObject::connect(box, &QLineEdit::textEdited, editor, [this](const QString& typed) {
            Json list = Json::array();
            for (std::string& zone : parseZones(typed)) list.push_back(std::move(zone));
            change(setMember("structure.zones", std::move(list)));
        });
        updates.push_back([box](const RuleSet& rules) {
            const std::vector<std::string> zones = zonesOf(rules);
            // What the user typed stays as typed while it gives these zones.
            if (parseZones(box->text()) == zones) return;
            QStringList joined;
            for (const std::string& zone : zones) joined << qtText(zone);
            // A stored list the typed text does not give is shown joined by comma and blank, as in
            // "A, B".
            box->setText(joined.join(QStringLiteral(", ")));
        });
        endRow(zones, "zonesHint", "structure.zones");

        Row shift = beginRow(frame, "zoneShiftPerDay");
        numberField(shift, "structure.zoneShiftPerDay", whole);
        endRow(shift, nullptr, "structure.zoneShiftPerDay");
        Row size = beginRow(frame, "maxSubZoneSize");
        numberField(size, "structure.maxSubZoneSize", whole);
        endRow(size, nullptr, "structure.maxSubZoneSize");
        Row shortRow = beginRow(frame, "shortSubZone");
        choiceRow(shortRow, "structure.shortSubZone",
                  {{"fillerRepeatsLastPeg", "shortFiller"}, {"fewerPegs", "shortFewer"}});
        endRow(shortRow);
        Row filler = beginRow(frame, "fillerKeepsHandicap");
        checkBox(filler, "structure.fillerKeepsHandicap");
        endRow(filler);
        Row reserves = beginRow(frame, "reserves");
        numberField(reserves, "structure.reserves", whole);
        endRow(reserves, nullptr, "structure.reserves");
        Row hours = beginRow(frame, "sessionHours");
        // Session hours take fractions and have no issue field; the hint marks them as information
        // only.
        numberField(hours, "structure.sessionHours", {.showZero = true});
        endRow(hours, "infoOnly");
    }

    void catchCard() {
        QFrame* frame = card("rulesCard-catch", "rulesCatch");
        Row mode = beginRow(frame, "catchMode");
        choiceRow(mode, "catch.mode",
                  {{"fishAndWeight", "modeFishAndWeight"},
                   {"weightOnly", "modeWeightOnly"},
                   {"fishOnly", "modeFishOnly"}});
        endRow(mode);
        Row perFish = beginRow(frame, "pointsPerFish");
        numberField(perFish, "catch.pointsPerFish", {.showZero = true});
        endRow(perFish, nullptr, "catch.pointsPerFish");
        Row perKg = beginRow(frame, "pointsPerKg");
        numberField(perKg, "catch.pointsPerKg", {.showZero = true});
        endRow(perKg, nullptr, "catch.pointsPerKg");
        // A hidden row keeps its value.
        updates.push_back([perFish, perKg](const RuleSet& rules) {
            const std::string mode = textAt(rules, "catch.mode");
            perFish.widget->setVisible(mode != "weightOnly");
            // With no mode stored, both points rows are shown.
            perKg.widget->setVisible(mode != "fishOnly");
        });
        Row minimum = beginRow(frame, "minQualifyingFish");
        numberField(minimum, "catch.minQualifyingFishKg", {.showZero = true});
        endRow(minimum, "minQualifyingHint", "catch.minQualifyingFishKg");
        Row decimals = beginRow(frame, "weightDecimals");
        numberField(decimals, "catch.weightDecimals", {.wholeOnly = true, .showZero = true});
        endRow(decimals, nullptr, "catch.weightDecimals");
        // A default view gives the engines' plausibility limits, shown while the rule set lacks
        // them.
        const RuleView defaults;
        Row fishLimit = beginRow(frame, "plausibleFishKg");
        numberField(fishLimit, "catch.plausibleFishKg", {.showZero = true}, false, defaults.plausibleFishKg);
        endRow(fishLimit, nullptr, "catch.plausibleFishKg");
        Row dayLimit = beginRow(frame, "plausibleDayKg");
        numberField(dayLimit, "catch.plausibleDayKg", {.showZero = true}, false, defaults.plausibleDayKg);
        endRow(dayLimit, "plausibleHint", "catch.plausibleDayKg");
    }

    void handicapsCard() {
        QFrame* frame = card("rulesCard-handicaps", "rulesHandicaps");
        frame->layout()->addWidget(hint(frame, "handicapHint"));
        auto* tables = new QHBoxLayout;
        tables->setSpacing(24);
        tables->addWidget(handicapTable(frame, "helperRating", "helperDeduction"), 1, Qt::AlignTop);
        tables->addWidget(handicapTable(frame, "category", "categoryHandicap"), 1, Qt::AlignTop);
        static_cast<QVBoxLayout*>(frame->layout())->addLayout(tables);
    }

    void zonePlacingCard() {
        QFrame* frame = card("rulesCard-zonePlacing", "rulesZonePlacing");
        Row placing = beginRow(frame, "placing");
        choiceRow(placing, "zonePlacing.scheme",
                  {{"descending", "placingDescending"}, {"ascending", "placingAscending"}});
        endRow(placing);
        Row blank = beginRow(frame, "blankCatch");
        choiceRow(blank, "zonePlacing.blankCatch", {{"zero", "blankZero"}, {"lastPlace", "blankLast"}});
        endRow(blank);
        tieBreakerRow(frame, "tieBreakers", "zonePlacing.tieBreakers",
                      {{"adjustedCatchPoints", nullptr},
                       {"catchPoints", nullptr},
                       {"fishCount", nullptr},
                       {"weight", nullptr}},
                      "zonePlacing.tieBreakers");
        Row equal = beginRow(frame, "equalPositions");
        choiceRow(equal, "zonePlacing.equalPositions",
                  {std::begin(kEqualPositions), std::end(kEqualPositions)});
        endRow(equal);
    }

    void individualCard() {
        QFrame* frame = card("rulesCard-individual", "rulesIndividual");
        Row floor = beginRow(frame, "penaltyFloorZero");
        checkBox(floor, "individual.penaltyFloorZero");
        endRow(floor);
        tieBreakerRow(
            frame, "tieBreakers", "individual.tieBreakers",
            {{"totalFish", nullptr}, {"totalWeight", nullptr}, {"affiliationNumberDescending", nullptr}});
        Row equal = beginRow(frame, "equalPositions");
        choiceRow(equal, "individual.equalPositions",
                  {std::begin(kEqualPositions), std::end(kEqualPositions)});
        endRow(equal);
    }

    void teamCard() {
        QFrame* frame = card("rulesCard-team", "rulesTeam");
        Row best = beginRow(frame, "countBest");
        // A count-best of 0 is stored as null.
        numberField(best, "team.countBest", {.wholeOnly = true}, true);
        endRow(best, "countBestHint", "team.countBest");
        Row label = beginRow(frame, "bonusLabel");
        textBox(label, "team.bonus.label");
        endRow(label);

        Row points = beginRow(frame, "bonusPoints");
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* byTeams = new QCheckBox(points.widget);
        byTeams->setObjectName("bonusNumberOfTeams");
        retranslations.push_back([this, byTeams] { byTeams->setText(language.text("numberOfTeams")); });
        auto* field = new NumberField(
            0, [this](double value) { change(setMember("team.bonus.points", numberJson(value))); },
            {.showZero = true}, points.widget);
        points.label->setBuddy(field);
        line->addWidget(byTeams);
        line->addWidget(field);
        line->addStretch(1);
        points.cell->addLayout(line);
        QObject::connect(byTeams, &QCheckBox::toggled, editor, [this](bool ticked) {
            // Ticking stores the text "numberOfTeams" in place of a number; unticking stores 0.
            change(setMember("team.bonus.points", ticked ? Json("numberOfTeams") : Json(0)));
        });
        updates.push_back([byTeams, field](const RuleSet& rules) {
            const Json* stored = rules.find("team.bonus.points");
            const bool numberOfTeams =
                stored && stored->is_string() && stored->get<std::string>() == "numberOfTeams";
            if (byTeams->isChecked() != numberOfTeams) byTeams->setChecked(numberOfTeams);
            // The number field is hidden while the bonus is the number of teams.
            field->setVisible(!numberOfTeams);
            setNumber(field, numberAt(rules, "team.bonus.points"));
        });
        endRow(points, nullptr, "team.bonus.points");

        tieBreakerRow(frame, "tieBreakers", "team.tieBreakers",
                      {{"totalFish", nullptr}, {"totalWeight", nullptr}});
        Row day = beginRow(frame, "dayEqualPositions");
        choiceRow(day, "team.dayEqualPositions", {std::begin(kEqualPositions), std::end(kEqualPositions)});
        endRow(day);
        Row overall = beginRow(frame, "overallEqualPositions");
        choiceRow(overall, "team.overallEqualPositions",
                  {std::begin(kEqualPositions), std::end(kEqualPositions)});
        endRow(overall);
    }

    void medalsCard() {
        QFrame* frame = card("rulesCard-medals", "rulesMedals");
        frame->layout()->addWidget(hint(frame, "medalsHint"));
        Row enabled = beginRow(frame, "medalsEnabled");
        auto* box = new QCheckBox(enabled.widget);
        enabled.label->setBuddy(box);
        enabled.cell->addWidget(box);
        QObject::connect(box, &QCheckBox::toggled, editor, [this](bool ticked) {
            change([ticked](RuleSet rules) {
                // Without a medals object, enabling creates one with individual-result ranking and
                // gold-first order; otherwise only `enabled` is set.
                const Json* medals = rules.find("medals");
                if (medals && medals->is_object()) {
                    rules.set("medals.enabled", ticked);
                } else {
                    Json made = Json::object();
                    made["rankBy"] = "individualResult";
                    made["tableOrder"] = "goldFirst";
                    made["enabled"] = ticked;
                    rules.set("medals", std::move(made));
                }
                return rules;
            });
        });
        endRow(enabled);
        Row rankBy = beginRow(frame, "medalRankBy");
        choiceRow(rankBy, "medals.rankBy",
                  {{"individualResult", "rank_individualResult"},
                   {"totalWeight", "rank_totalWeight"},
                   {"totalFish", "rank_totalFish"}});
        endRow(rankBy);
        Row order = beginRow(frame, "medalTableOrder");
        choiceRow(order, "medals.tableOrder",
                  {{"goldFirst", "order_goldFirst"},
                   {"totalMedals", "order_totalMedals"},
                   {"points", "order_points"}});
        endRow(order);
        updates.push_back([box, rankBy, order](const RuleSet& rules) {
            const Json* value = rules.find("medals.enabled");
            const bool on = value && value->is_boolean() && value->get<bool>();
            if (box->isChecked() != on) box->setChecked(on);
            // The ranking and order rows show only while medals are enabled.
            rankBy.widget->setVisible(on);
            order.widget->setVisible(on);
        });
    }

    // ---- Showing ----------------------------------------------------------------------------

    void show(const RuleSet& shown, const std::vector<RuleIssue>& shownIssues) {
        // The rules and their view are kept for the calculator and for refilling after a language
        // change.
        rules = shown;
        view = viewRules(rules);
        filling = true;
        for (const auto& update : updates) update(rules);
        filling = false;
        // Each issue label shows the messages of its field, one per line, and is hidden without
        // any.
        for (const auto& [label, field] : issueLabels) {
            QStringList lines;
            for (const RuleIssue& issue : shownIssues)
                if (issue.field == field) lines << language.text(issue.message);
            const QString joined = lines.join('\n');
            if (label->text() != joined) label->setText(joined);
            label->setVisible(!lines.isEmpty());
        }
        issues = shownIssues;
        // The Tab order is set again only when rows came or went; the flag starts true, so the
        // first show sets it.
        if (structureChanged) {
            structureChanged = false;
            fixTabOrder();
        }
    }

    void retranslate() {
        // Registered labels first, then the closures that relabel the rest, and then a full show,
        // so the lists and selectors are refilled in the new language.
        for (const auto& [label, key] : texts) label->setText(language.text(key));
        for (const auto& relabel : retranslations) relabel();
        show(rules, issues);
    }

    void fixTabOrder() {
        std::vector<QWidget*> order;
        for (QFrame* frame : cards) collectFocusable(frame->layout(), order);
        // Chains the focusable widgets card by card, so Tab walks the cards in build order.
        for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    }

    // Puts the cards into as many columns as the width allows, each next card under the
    // shortest column so far.
    void layOut(int width) {
        const int spacing = columns->spacing();
        // A width of 1100 with spacing 14 gives 1114 / 534, which is 2 columns; a width of 500
        // gives 0, raised to 1.
        const int count = std::max(1, (width + spacing) / (kColumnWidth + spacing));
        // The cards are spread again only when the column count changes.
        if (count == columnCount) return;
        columnCount = count;
        // Emptying the columns removes only layout items; the cards stay children of the editor
        // and are placed again below.
        while (QLayoutItem* item = columns->takeAt(0)) {
            if (QLayout* column = item->layout())
                while (QLayoutItem* inner = column->takeAt(0)) delete inner;
            delete item;
        }
        std::vector<QVBoxLayout*> made;
        std::vector<int> heights(static_cast<std::size_t>(count), 0);
        // With 1100 and two columns, each column is 543 wide; this width gives the height of each
        // card placed.
        const int columnWidth = (width - spacing * (count - 1)) / count;
        for (int i = 0; i < count; ++i) {
            auto* column = new QVBoxLayout;
            column->setSpacing(spacing);
            columns->addLayout(column, 1);
            made.push_back(column);
        }
        for (QFrame* frame : cards) {
            const auto shortest =
                static_cast<std::size_t>(std::min_element(heights.begin(), heights.end()) - heights.begin());
            made[shortest]->addWidget(frame);
            // Each card goes under the column with the least height so far, adding its height for
            // that width plus the spacing.
            heights[shortest] += (frame->hasHeightForWidth() ? frame->heightForWidth(columnWidth)
                                                             : frame->sizeHint().height()) +
                                 spacing;
        }
        // The stretch keeps the cards at the top of each column.
        for (QVBoxLayout* column : made) column->addStretch(1);
    }

    RulesEditor* editor;
    Language& language;
    ChangeAction onChange;
    RuleSet rules;
    RuleView view;
    std::vector<RuleIssue> issues;
    bool filling = false;  // controls are being set from the rule set: nothing is handed over
    // Starts true, so the first show sets the Tab order.
    bool structureChanged = true;
    std::vector<QFrame*> cards;
    QHBoxLayout* columns = nullptr;
    // Starts at 0, so the first layOut always places the cards.
    int columnCount = 0;
    std::vector<std::pair<QLabel*, const char*>> texts;
    std::vector<std::function<void()>> retranslations;
    std::vector<std::function<void(const RuleSet&)>> updates;
    std::vector<std::pair<QLabel*, std::string>> issueLabels;
    std::vector<std::unique_ptr<TieBreakerList>> tieBreakerLists;
};

RulesEditor::RulesEditor(Language& language, ChangeAction onChange, QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Form>(this, language, std::move(onChange))) {
    setObjectName("rulesEditor");
    form_->columns = new QHBoxLayout(this);
    form_->columns->setContentsMargins(0, 0, 0, 0);
    form_->columns->setSpacing(14);
    form_->build();
    // Texts that only retranslation closures set, such as the add-row links, get them here once.
    for (const auto& relabel : form_->retranslations) relabel();
    // The first layout takes at least one column's width, even before the widget has a size.
    form_->layOut(std::max(width(), kColumnWidth));
    connect(&language, &Language::changed, this, [this] { form_->retranslate(); });
}

RulesEditor::~RulesEditor() = default;

void RulesEditor::setRuleSet(const RuleSet& rules, const std::vector<RuleIssue>& issues) {
    form_->show(rules, issues);
}

void RulesEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Each resize may change the number of columns and so spread the cards again.
    form_->layOut(event->size().width());
}

}  // namespace vb
