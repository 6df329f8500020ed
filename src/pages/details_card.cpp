/*
 * Builds a collapsible card whose toggle button and clickable summary line show or hide a form of
 * venue, dates, time zone, organisers and a variable list of official rows. Each user edit goes
 * through changeDetails, which copies the session's current details, applies one small change and
 * hands the session a single SetDetails edit tagged with a field name. Session changes to the
 * whole record or the details come back through followChanges into refresh, which writes the
 * stored values into the widgets. Fields the user is typing in are never overwritten.
 * shownOrganisers_ remembers the names last written, so refresh rewrites the organisers field only
 * when the stored list differs.
 */
#include "pages/details_card.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <array>

#include "controls/select_list.h"
#include "frame/app_services.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/text.h"
#include "entries/entries.h"
#include "pages/follow_changes.h"
#include "session/competition_session.h"

namespace vb {
namespace {

// The stored role codes, in the order each role selector lists them. retranslate finds each item's
// text by its index in this array, so both orders must stay the same.
constexpr std::array<const char*, 4> kRoles{"chief", "control", "zone", "computer"};

// The names of the organisers field: split at every comma, trimmed, empty parts dropped.
std::vector<std::string> splitNames(const QString& text) {
    std::vector<std::string> names;
    // Example: " Ann, ,Bo " splits into " Ann", " " and "Bo ", which gives {"Ann", "Bo"}.
    for (const QString& part : text.split(QLatin1Char(','))) {
        std::string name(trimText(stdText(part)));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// Joins with comma and space, so splitNames gives the same list back for names without commas.
QString joinNames(const std::vector<std::string>& names) {
    QStringList parts;
    for (const std::string& name : names) parts << qtText(name);
    return parts.join(QStringLiteral(", "));
}

// A text field shows the stored text unless the user is typing in it, and keeps what was
// typed when it already means the stored value.
void showStored(QLineEdit* field, const std::string& stored, bool trimmed) {
    // A focused field is left alone, so the caret and half-typed text survive the refresh that the
    // user's own edit causes.
    if (field->hasFocus()) return;
    const std::string shown = stdText(field->text());
    // Venue and dates are stored trimmed, so with trimmed true a typed "Lake " counts as equal to
    // the stored "Lake" and stays as typed. Official names are stored untrimmed and must match
    // exactly.
    if ((trimmed ? std::string(trimText(shown)) : shown) != stored) field->setText(qtText(stored));
}

}  // namespace

DetailsCard::DetailsCard(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QFrame(parent), services_(services), session_(session) {
    setObjectName("detailsCard");
    setStyleRole(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    toggle_ = new QPushButton(this);
    toggle_->setObjectName("detailsToggle");
    toggle_->setCheckable(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    setStyleRole(toggle_, "summary");
    summary_ = makeLabel(this, "muted");
    summary_->setObjectName("detailsSummary");
    setStyleRole(summary_, "small");
    // The filter routes the label's mouse releases to eventFilter, which toggles the card.
    summary_->installEventFilter(this);
    head->addWidget(toggle_);
    head->addWidget(summary_, 1);
    column->addLayout(head);

    form_ = new QWidget(this);
    form_->setObjectName("detailsForm");
    auto* form = new QFormLayout(form_);
    form->setContentsMargins(0, 4, 0, 0);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Each call adds one form row made of a label and its buddy field. The label gets its text
    // later in retranslate.
    const auto addField = [&](QLabel*& label, QLineEdit*& field, const char* name) {
        field = new QLineEdit(form_);
        field->setObjectName(name);
        label = new QLabel(form_);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addField(venueLabel_, venue_, "venue");
    addField(datesLabel_, dates_, "dates");
    timeZone_ = new SelectList(form_);
    timeZone_->setObjectName("timeZone");
    // The places' zones (Africa/Johannesburg), not the aliases and offsets (Etc/GMT+2, UTC).
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        const QString name = QString::fromLatin1(id);
        // Each id is both the shown text and the item data that refresh searches for with
        // findData.
        if (name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1String("Etc/")))
            timeZone_->addItem(name, name);
    }
    timeZoneLabel_ = new QLabel(form_);
    timeZoneLabel_->setBuddy(timeZone_);
    form->addRow(timeZoneLabel_, timeZone_);
    addField(organisersLabel_, organisers_, "organisers");
    officialsLabel_ = makeLabel(form_, "strong");
    form->addRow(officialsLabel_);
    officialsBox_ = new QWidget(form_);
    officialsGrid_ = new QGridLayout(officialsBox_);
    officialsGrid_->setContentsMargins(0, 0, 0, 0);
    officialsGrid_->setHorizontalSpacing(8);
    officialsGrid_->setVerticalSpacing(6);
    officialsGrid_->setColumnStretch(1, 1);
    form->addRow(officialsBox_);
    addOfficial_ = makeLink(form_, "addOfficial");
    form->addRow(addOfficial_);
    // The row just added is the last one. Aligning it left keeps the add link at its own width
    // instead of stretching across the spanning row.
    form->itemAt(form->rowCount() - 1, QFormLayout::SpanningRole)->setAlignment(Qt::AlignLeft);
    column->addWidget(form_);
    // Starts hidden to match the unchecked toggle. setOpen keeps the two in step from then on.
    form_->setVisible(false);

    connect(toggle_, &QPushButton::toggled, this, &DetailsCard::setOpen);
    // One handler serves both venue and dates through a pointer to the Competition member. The
    // field's object name becomes the edit's field tag.
    for (auto [field, member] : {std::pair{venue_, &Competition::venue}, {dates_, &Competition::dates}}) {
        // Stored trimmed while the field keeps the blanks being typed between words.
        connect(field, &QLineEdit::textEdited, this, [this, member, name = field->objectName()](const QString& text) {
            changeDetails(stdText(name), [&](Competition& c) { c.*member = std::string(trimText(stdText(text))); });
        });
    }
    // activated fires only on a user's choice, not on refresh's setCurrentIndex, so refresh never
    // sends an edit back. textEdited behaves the same way for setText.
    connect(timeZone_, &QComboBox::activated, this, [this](int) {
        const std::string zone = stdText(timeZone_->currentData().toString());
        changeDetails("timeZone", [&](Competition& c) { c.timeZone = zone; });
    });
    // Organisers are split and stored only when editing finishes (Return or focus leaving), as one
    // list.
    connect(organisers_, &QLineEdit::editingFinished, this, &DetailsCard::storeOrganisers);
    connect(addOfficial_, &QPushButton::clicked, this, [this] {
        changeDetails("officials", [](Competition& c) {
            // The first official added gets the chief role and later ones the zone role. Each
            // starts with an empty name and an empty JSON object.
            c.officials.push_back({c.officials.empty() ? "chief" : "zone", "", Json::object()});
        });
        // If the change has already rebuilt the rows through refresh, the new last row's name
        // field takes the focus.
        if (!officials_.empty()) officials_.back().name->setFocus();
    });
    followChanges(session_, this, [this](const SessionChange& change) {
        if (change.whole || change.details) refresh();
    });
    connect(&services_.language, &Language::changed, this, &DetailsCard::retranslate);
    // retranslate runs before refresh, and rebuildOfficials calls it again for any rows that
    // refresh creates.
    retranslate();
    refresh();
}

bool DetailsCard::isOpen() const {
    return toggle_->isChecked();
}

void DetailsCard::setOpen(bool open) {
    // setChecked emits toggled only when the state changes, so being called from the toggle's own
    // signal does not loop.
    toggle_->setChecked(open);
    form_->setVisible(open);
    // Redone so the toggle's arrow matches the new state.
    retranslate();
}

QWidget* DetailsCard::lastControl() const {
    // rebuildOfficials puts the add link last in the tab chain.
    return addOfficial_;
}

bool DetailsCard::eventFilter(QObject* watched, QEvent* event) {
    // The whole summary line opens and closes the card.
    if (watched == summary_ && event->type() == QEvent::MouseButtonRelease) {
        // The release is consumed, so the label does nothing else with it.
        setOpen(!isOpen());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void DetailsCard::refresh() {
    // With no competition open, the widgets keep their last values.
    if (!session_.isOpen()) return;
    const Competition& c = session_.competition();
    showStored(venue_, c.venue, true);
    showStored(dates_, c.dates, true);
    const QString zone = qtText(timeZoneOf(c));
    // A zone this computer does not list (stored elsewhere) is still shown as it is.
    if (timeZone_->findData(zone) < 0) timeZone_->addItem(zone, zone);
    // After the line above, findData always finds the zone, so the index is never -1.
    timeZone_->setCurrentIndex(timeZone_->findData(zone));
    // The field keeps its own text while it is edited; names stored from elsewhere show again.
    if (c.organisers != shownOrganisers_ && !organisers_->hasFocus()) {
        organisers_->setText(joinNames(c.organisers));
        shownOrganisers_ = c.organisers;
    }
    // Rows are rebuilt only when the count differs. Otherwise each row is updated in place, which
    // keeps a focused name field and its caret.
    if (officials_.size() != c.officials.size()) rebuildOfficials(c.officials.size());
    for (std::size_t i = 0; i < officials_.size(); ++i) {
        const Official& official = c.officials[i];
        // An unknown role code gives -1, and setting that clears the selector.
        const int role = officials_[i].role->findData(qtText(official.role));
        if (officials_[i].role->currentIndex() != role) officials_[i].role->setCurrentIndex(role);
        showStored(officials_[i].name, official.name, false);
    }
    refreshSummary();
}

void DetailsCard::refreshSummary() {
    if (!session_.isOpen()) return;
    const Competition& c = session_.competition();
    QStringList parts;
    // Venue and dates are included only when non-empty and joined by a middle dot, so the result
    // is "Vaal" alone or "Vaal · <dates>", and empty when both are blank.
    for (const std::string* part : {&c.venue, &c.dates})
        if (!part->empty()) parts << qtText(*part);
    const QString summary = parts.join(QStringLiteral(" · "));
    if (summary_->text() != summary) summary_->setText(summary);
    // The toggle carries the same text as its accessible description.
    toggle_->setAccessibleDescription(summary);
}

void DetailsCard::rebuildOfficials(std::size_t count) {
    // Every old row is discarded, even when only one official was added or removed.
    for (OfficialRow& row : officials_)
        for (QWidget* widget : std::initializer_list<QWidget*>{row.role, row.name, row.remove})
            discardWidget(widget);
    officials_.clear();
    // The tab chain starts at the organisers field, runs role, name and remove for each row, and
    // ends at the add link.
    QWidget* previous = organisers_;
    for (std::size_t i = 0; i < count; ++i) {
        OfficialRow row;
        row.role = new SelectList(officialsBox_);
        row.role->setObjectName("officialRole");
        for (const char* role : kRoles) row.role->addItem(QString(), QString::fromLatin1(role));
        row.name = new QLineEdit(officialsBox_);
        row.name->setObjectName("officialName");
        row.remove = new QPushButton(QStringLiteral("×"), officialsBox_);
        row.remove->setObjectName("removeOfficial");
        row.remove->setCursor(Qt::PointingHandCursor);
        setStyleRole(row.remove, "danger");
        const int line = static_cast<int>(i);
        officialsGrid_->addWidget(row.role, line, 0);
        officialsGrid_->addWidget(row.name, line, 1);
        officialsGrid_->addWidget(row.remove, line, 2);
        // Each handler captures the row index i and checks it against the current list before
        // changing anything.
        connect(row.role, &QComboBox::activated, this, [this, i, combo = row.role](int) {
            changeDetails("officials", [&](Competition& c) {
                if (i < c.officials.size()) c.officials[i].role = stdText(combo->currentData().toString());
            });
        });
        connect(row.name, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            // A name edit uses a per-row tag such as "official:2". Role, add and remove edits use
            // "officials".
            changeDetails("official:" + std::to_string(i), [&](Competition& c) {
                if (i < c.officials.size()) c.officials[i].name = stdText(text);
            });
        });
        connect(row.remove, &QPushButton::clicked, this, [this, i] {
            changeDetails("officials", [&](Competition& c) {
                // Erasing shifts later officials down. The count change then makes refresh rebuild
                // every row, so the captured indexes match the list again.
                if (i < c.officials.size()) c.officials.erase(c.officials.begin() + static_cast<long>(i));
            });
        });
        // New rows come last in the focus chain: put them in reading order.
        for (QWidget* control : {static_cast<QWidget*>(row.role), static_cast<QWidget*>(row.name),
                                 static_cast<QWidget*>(row.remove)}) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
        officials_.push_back(row);
    }
    QWidget::setTabOrder(previous, addOfficial_);
    // The grid box is hidden while there are no officials, so it leaves no gap in the form.
    officialsBox_->setVisible(count > 0);
    // The new role items were added with empty texts, and retranslate fills them in.
    retranslate();
}

void DetailsCard::changeDetails(const std::string& field, const std::function<void(Competition&)>& change) {
    // Edits made while no competition is open are dropped.
    if (!session_.isOpen()) return;
    // The change works on a copy of the details, so the record changes only through the applied
    // edit, with field naming the part that changed.
    Competition details = competitionDetails(session_.competition());
    change(details);
    session_.apply(edit::SetDetails{std::move(details), field});
}

void DetailsCard::storeOrganisers() {
    // Example: "Ann,  Bo ,," becomes {"Ann", "Bo"}, and the field then reads "Ann, Bo".
    const std::vector<std::string> names = splitNames(organisers_->text());
    changeDetails("organisers", [&](Competition& c) { c.organisers = names; });
    // Shows the names as stored, also when they were stored already.
    organisers_->setText(joinNames(session_.competition().organisers));
    // Recording the shown list keeps the next refresh from rewriting the field again.
    shownOrganisers_ = session_.competition().organisers;
}

void DetailsCard::retranslate() {
    const Language& language = services_.language;
    const QString title = language.text("competitionDetails");
    // The arrow shows the state: ▾ when open, ▸ when closed.
    toggle_->setText((isOpen() ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + title);
    toggle_->setAccessibleName(title);
    venueLabel_->setText(language.text("venue"));
    datesLabel_->setText(language.text("dates"));
    timeZoneLabel_->setText(language.text("timeZone"));
    organisersLabel_->setText(language.text("organisers"));
    organisers_->setPlaceholderText(language.text("organisersHint"));
    officialsLabel_->setText(language.text("officials"));
    for (OfficialRow& row : officials_) {
        // Item r takes its text from kRoles[r]. This holds because rebuildOfficials adds exactly
        // one item per entry of kRoles.
        for (int r = 0; r < row.role->count(); ++r)
            row.role->setItemText(
                r, language.text(std::string("official_") + kRoles[static_cast<std::size_t>(r)]));
        row.role->setSpokenName(language.text("officials"));
        row.name->setAccessibleName(language.text("name"));
        row.remove->setAccessibleName(language.text("delete"));
    }
    // The link text is the translated label with a leading plus.
    addOfficial_->setText(QStringLiteral("+ ") + language.text("addOfficial"));
}

}  // namespace vb
