/*
 * Shows one day's score cards for one zone: a wrapping toolbar of day and zone buttons with two
 * PDF buttons, a column of sub-zone cards, an optional team points card, and a card listing the
 * day's open checks. refresh works out which day and zone to show, reuses the existing cards when
 * their shape still fits and rebuilds them otherwise, then fills them, marks conflicts and
 * relabels the buttons with progress. Session changes that touch only scores go to fillScores,
 * which refills only the affected cards so the focused field keeps its cursor. Card edits go
 * through write to the session, and a refused edit refills the cards with the stored values.
 */
#include "pages/score_cards_tab.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "controls/segmented.h"
#include "controls/wrap_row.h"
#include "frame/app_services.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/pdf_button.h"
#include "frame/theme.h"
#include "pages/conflict_notice.h"
#include "pages/follow_changes.h"
#include "reports/documents.h"
#include "scoring/card_progress.h"
#include "session/competition_session.h"
#include "text/messages.h"

namespace vb {

ScoreCardsTab::ScoreCardsTab(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QWidget(parent), services_(services), session_(session) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(14);

    // A narrow window puts the documents below the day and zone buttons.
    auto* toolbar = new WrapRow(12, 8);
    days_ = new SegmentedControl(this);
    days_->setObjectName("day");
    zoneControl_ = new SegmentedControl(this);
    zoneControl_->setObjectName("zone");
    const Language& language = services_.language;
    // Reads day_ each time it is called, so the PDF labels and titles follow whichever day is
    // chosen when the button asks.
    const auto dayText = [this] { return services_.language.text("day") + ' ' + QString::number(day_); };
    const auto title = [this](const QString& document) {
        return qtText(session_.record().name) + " - " + document;
    };
    // The language is read when the document is made, not when the tab is built; blank true gives
    // the empty card, false the filled one.
    const auto pdf = [this](bool blank) {
        const std::string lang = services_.language.lang();
        const Translate translate = [lang](std::string_view key, const Json& values) {
            return vb::translate(key, values, lang);
        };
        return scoreCardsPdf(session_.record(), session_.results(), translate, day_, blank);
    };
    // The lambdas are only stored here; each one reads the current day and language when it runs.
    blankPdf_ = new PdfButton(
        language, [this] { return services_.language.text("blankScoreCard"); },
        [this, title, dayText] { return title(services_.language.text("blankScoreCard") + ' ' + dayText()); },
        [pdf] { return pdf(true); }, PdfButton::Style::secondary, this);
    blankPdf_->setObjectName("blankScoreCards");
    filledPdf_ = new PdfButton(
        language, [this, dayText] { return services_.language.text("scoreCards") + ' ' + dayText(); },
        [this, title, dayText] { return title(services_.language.text("scoreCards") + ' ' + dayText()); },
        [pdf] { return pdf(false); }, PdfButton::Style::secondary, this);
    filledPdf_->setObjectName("filledScoreCards");
    toolbar->addWidget(days_);
    toolbar->addWidget(zoneControl_);
    toolbar->addWidget(blankPdf_, true);
    toolbar->addWidget(filledPdf_, true);
    column->addLayout(toolbar);

    // Shown by refresh while the chosen day has no sub-zones; the PDF buttons are hidden then.
    noDraw_ = makeLabel(this, "muted", true);
    noDraw_->setObjectName("noDraw");
    column->addWidget(noDraw_);
    cardColumn_ = new QVBoxLayout;
    cardColumn_->setSpacing(14);
    column->addLayout(cardColumn_);
    // Below the cards (and the team card), last in the Tab order as on the screen.
    checksCard_ = makeCard(this);
    checksCard_->setObjectName("checks");
    checksTitle_ = makeLabel(checksCard_, "strong");
    checksCard_->layout()->addWidget(checksTitle_);
    checksList_ = new QVBoxLayout;
    checksList_->setSpacing(2);
    // makeCard's layout is treated as a QVBoxLayout here, so the check rows can sit in their own
    // nested layout under the title.
    static_cast<QVBoxLayout*>(checksCard_->layout())->addLayout(checksList_);
    checksCard_->hide();
    column->addWidget(checksCard_);
    column->addStretch(1);

    connect(days_, &SegmentedControl::chosen, this, &ScoreCardsTab::chooseDay);
    connect(zoneControl_, &SegmentedControl::chosen, this, &ScoreCardsTab::chooseZone);
    // Keys a number field has no use for, so they work in the fields too.
    const std::pair<QKeyCombination, std::pair<bool, int>> steps[] = {
        {Qt::CTRL | Qt::Key_PageDown, {false, 1}},
        {Qt::CTRL | Qt::Key_PageUp, {false, -1}},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown, {true, 1}},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp, {true, -1}},
    };
    // With WidgetWithChildrenShortcut the keys work wherever the focus is inside the tab.
    // Ctrl+PageDown and Ctrl+PageUp step the zone, and adding Shift steps the day.
    for (const auto& [keys, move] : steps) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, move = move] { step(move.first, move.second); });
    }
    // A change that touches only scores refills cards in place. Any other change that affects
    // results runs a full refresh, and all remaining changes are ignored.
    followChanges(session_, this, [this](const SessionChange& change) {
        if (change.scoresOnly())
            fillScores(change);
        else if (change.affectsResults())
            refresh();
    });
    connect(&services_.language, &Language::changed, this, &ScoreCardsTab::retranslate);
    connect(&session_, &CompetitionSession::conflictsChanged, this, &ScoreCardsTab::markConflicts);
    // The first day is only a starting choice; refresh falls back to the first existing day if
    // day_ is not among the days.
    if (session_.isOpen() && !session_.competition().days.empty())
        day_ = session_.competition().days.front().day;
    // retranslate clears the cached days and zones and then calls refresh, which builds the cards
    // for the first time.
    retranslate();
}

// The segment index is mapped to a day number through dayNumbers_, which refresh keeps in the same
// order as the buttons.
void ScoreCardsTab::chooseDay(int index) {
    day_ = dayNumbers_.at(static_cast<std::size_t>(index));
    refresh();
    focusFirstField();
}

void ScoreCardsTab::chooseZone(int index) {
    chosenZone_ = zones_.at(static_cast<std::size_t>(index));
    refresh();
    focusFirstField();
}

// Skips hidden fields and cards that have no visible field; only the first visible field of the
// zone gets focus.
void ScoreCardsTab::focusFirstField() {
    for (SubZoneCard* card : cards_)
        for (QWidget* field : card->fields())
            if (field->isVisibleTo(this)) return field->setFocus(Qt::OtherFocusReason);
}

// There is no wrap-around: with 3 segments and the third chosen, by = 1 gives 3, which is out of
// range, so nothing happens.
void ScoreCardsTab::step(bool day, int by) {
    SegmentedControl* control = day ? days_ : zoneControl_;
    const int next = control->current() + by;
    if (next < 0 || next >= control->count()) return;
    if (day)
        chooseDay(next);
    else
        chooseZone(next);
}

// The card is looked up by sub-zone before the edit so that Ctrl+Enter can move on from it. If
// apply refuses the edit, fill puts the stored done state back.
void ScoreCardsTab::markDone(const SubZone& subZone, bool done, bool next) {
    const auto at = std::find_if(cards_.begin(), cards_.end(),
                                 [&](const SubZoneCard* card) { return card->subZone() == subZone; });
    if (!session_.apply(edit::SetCardDone{day_, subZone.zone, subZone.index, done})) fill();
    if (!next || at == cards_.end()) return;
    // On to the next card of the zone, else the team rows.
    for (auto card = at + 1; card != cards_.end(); ++card)
        for (QWidget* field : (*card)->fields())
            if (field->isVisibleTo(this)) return field->setFocus(Qt::TabFocusReason);
    // Reached only when no later card has a visible field, so focus moves on to the first team
    // row.
    if (teamCard_ && !teamCard_->fields().empty()) teamCard_->fields().front()->setFocus(Qt::TabFocusReason);
}

// Gathers the open checks of all days. Each day button is labelled with that day's card progress
// and check count, and each zone button with the chosen day's cards in that zone. Only the chosen
// day's checks are then listed.
void ScoreCardsTab::showProgress() {
    const Competition& competition = session_.competition();
    const Language& language = services_.language;
    std::vector<EntryCheck> checks;
    for (const auto& [day, open] : checks_) checks.insert(checks.end(), open.begin(), open.end());
    // " ✓" when every card is done, else " 3/7" once one is; " ⚠2" for open checks. Short: the
    // buttons share one row.
    const auto suffix = [](const std::vector<CardProgress>& cards, std::size_t open) {
        QString text;
        const auto done = std::count_if(cards.begin(), cards.end(),
                                        [](const CardProgress& c) { return c.state == CardState::done; });
        // Example: with 7 cards and 3 done the suffix is " 3/7"; with all 7 done it is " ✓"; with
        // none done and 2 open checks it is " ⚠2". No cards gives no progress mark at all.
        if (!cards.empty() && done == static_cast<std::ptrdiff_t>(cards.size()))
            text = QStringLiteral(" ✓");
        else if (done > 0)
            text = QStringLiteral(" %1/%2").arg(done).arg(cards.size());
        if (open > 0) text += QStringLiteral(" ⚠%1").arg(open);
        return text;
    };
    QStringList dayLabels;
    std::vector<CardProgress> dayCards;
    for (int number : dayNumbers_) {
        const CompetitionDay* day = findDay(competition, number);
        std::vector<CardProgress> cards = day ? cardProgress(*day) : std::vector<CardProgress>();
        const auto open =
            std::count_if(checks.begin(), checks.end(), [&](const EntryCheck& c) { return c.day == number; });
        dayLabels << language.text("day") + ' ' + QString::number(number) +
                         suffix(cards, static_cast<std::size_t>(open));
        // The chosen day's progress is kept so the zone labels below reuse it without computing it
        // again.
        if (number == day_) dayCards = std::move(cards);
    }
    days_->setLabels(dayLabels);
    QStringList zoneLabels;
    for (const std::string& zone : zones_) {
        std::vector<CardProgress> cards;
        for (const CardProgress& card : dayCards)
            if (card.zone == zone) cards.push_back(card);
        const auto open = std::count_if(checks.begin(), checks.end(),
                                        [&](const EntryCheck& c) { return c.day == day_ && c.zone == zone; });
        zoneLabels << language.text("zone") + ' ' + qtText(zone) +
                          suffix(cards, static_cast<std::size_t>(open));
    }
    zoneControl_->setLabels(zoneLabels);
    // The list in the checks card shows only the chosen day, although the day buttons counted
    // every day.
    std::erase_if(checks, [this](const EntryCheck& c) { return c.day != day_; });
    showChecks(std::move(checks));
}

void ScoreCardsTab::showChecks(std::vector<EntryCheck> checks) {
    // An unchanged list returns early, leaving the rows, their texts and the focus as they are.
    if (checks == listedChecks_) return;
    listedChecks_ = std::move(checks);
    const Language& language = services_.language;
    // Rows are kept and refilled: checks come and go with the keystrokes of a card.
    const bool added = checkRows_.size() < listedChecks_.size();
    while (checkRows_.size() < listedChecks_.size()) {
        const std::size_t i = checkRows_.size();
        auto* row = new QWidget(checksCard_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* go = new QPushButton(row);
        setStyleRole(go, "link");
        auto* accept = new QPushButton(row);
        accept->setEnabled(!session_.readOnly());
        line->addWidget(go);
        line->addWidget(accept);
        line->addStretch(1);
        // The lambdas capture the row index, not the check, so a reused row acts on whatever check
        // is listed at that position at click time.
        connect(go, &QPushButton::clicked, this, [this, i] { goToCheck(listedChecks_.at(i)); });
        connect(accept, &QPushButton::clicked, this, [this, i] {
            // A copy holds the check's values for the edit even if listedChecks_ is reassigned
            // later.
            const EntryCheck check = listedChecks_.at(i);
            session_.apply(edit::AcceptCheck{check.day, check.anglerId,
                                             acceptedCheckKey(check.kind, check.group), check.value});
        });
        checksList_->addWidget(row);
        checkRows_.push_back({row, go, accept});
    }
    // Used only to find the anglers' names for the row texts.
    DayLookup lookup(session_.competition(), session_.ruleView(), session_.results(), day_, zone_);
    lookup.checks = &checks_[day_];
    for (std::size_t i = 0; i < checkRows_.size(); ++i) {
        const CheckRow& row = checkRows_[i];
        // Extra rows from a longer earlier list are kept hidden rather than deleted, ready for
        // reuse.
        if (i >= listedChecks_.size()) {
            row.row->hide();
            // A hidden row is no check: tests and screen readers find none by its name.
            row.go->setObjectName({});
            row.accept->setObjectName({});
            continue;
        }
        const EntryCheck& check = listedChecks_[i];
        auto found = lookup.anglers.find(check.anglerId);
        const QString name = qtText(found != lookup.anglers.end() ? found->second->name : check.anglerId);
        // Gives object names such as "check:A3:<kind name>:g1", one for each peg, kind and group.
        const std::string id = check.peg + ":" + std::string(checkKindName(check.kind)) + ":" + check.group;
        row.go->setText(qtText(check.peg) + QStringLiteral(" · ") + name + QStringLiteral(": ") +
                        checkText(check, session_.ruleView(), language));
        row.go->setObjectName(qtText("check:" + id));
        row.accept->setText(language.text("correctAsEntered"));
        row.accept->setObjectName(qtText("accept:" + id));
        row.accept->setAccessibleDescription(row.go->text());
        row.row->show();
    }
    checksCard_->setVisible(!listedChecks_.empty());
    if (added) setTabOrder();
}

// Switches to the check's zone if another zone is shown, then focuses the field named after the
// check's kind, peg and group.
void ScoreCardsTab::goToCheck(const EntryCheck& check) {
    if (check.zone != zone_) {
        chosenZone_ = check.zone;
        refresh();
    }
    const QString peg = qtText(check.peg);
    QString name;
    // Penalty checks lead to the penalty field, bag-limit and fish-without-weight checks to the
    // fish field, and every other kind to the weight field.
    switch (check.kind) {
        case CheckKind::penaltyOverPoints:
            name = QStringLiteral("penalty:") + peg;
            break;
        case CheckKind::overBagLimit:
        case CheckKind::fishWithoutWeight:
            name = QStringLiteral("fish:") + peg;
            break;
        default:
            name = QStringLiteral("weight:") + peg;
    }
    // Catch fields carry the group as well, e.g. "fish:A3:g1". A check with no group lands on the
    // first column's group, and penalty names end at the peg.
    if (check.kind != CheckKind::penaltyOverPoints)
        // The day's totals and a single column are under the first column's name.
        name +=
            ':' + qtText(check.group.empty() && !columns_.catches.empty() ? columns_.catches.front().groupId
                                                                          : check.group);
    // findChild searches each card's descendants; the first card holding a field of that name gets
    // the focus.
    for (SubZoneCard* card : cards_)
        if (auto* field = card->findChild<QWidget*>(name)) return field->setFocus(Qt::OtherFocusReason);
}

// Does nothing while no competition is open. Day and zone labels are set again only when their
// lists change, and the cards are rebuilt only when they no longer fit.
void ScoreCardsTab::refresh() {
    if (!session_.isOpen()) return;
    const Competition& competition = session_.competition();
    const Language& language = services_.language;

    // Segments made anew (another number of days or zones) join the end of the focus chain.
    const int segments = days_->count() + zoneControl_->count();
    std::vector<int> dayNumbers;
    for (const CompetitionDay& day : competition.days) dayNumbers.push_back(day.day);
    // Relabelling only on a changed list keeps the day buttons as they are across ordinary
    // refreshes.
    if (dayNumbers != dayNumbers_) {
        dayNumbers_ = std::move(dayNumbers);
        QStringList labels;
        for (int number : dayNumbers_) labels << language.text("day") + ' ' + QString::number(number);
        days_->setLabels(labels);
    }
    auto chosenDay = std::find(dayNumbers_.begin(), dayNumbers_.end(), day_);
    // A chosen day that no longer exists falls back to the first day. With no days at all, day_
    // stays as it is and findDay can return null.
    if (chosenDay == dayNumbers_.end() && !dayNumbers_.empty()) chosenDay = dayNumbers_.begin();
    if (chosenDay != dayNumbers_.end()) {
        day_ = *chosenDay;
        days_->setCurrent(static_cast<int>(chosenDay - dayNumbers_.begin()));
    }
    const CompetitionDay* day = findDay(competition, day_);
    // Only a change of day relabels the filled PDF button, because its label carries the day
    // number.
    if (labelledDay_ != day_) {
        labelledDay_ = day_;
        filledPdf_->retranslate();  // its label names the day
    }

    // Zones in the order they first occur among the day's sub-zones.
    std::vector<std::string> zones;
    if (day)
        for (const SubZone& subZone : day->subZones)
            if (std::find(zones.begin(), zones.end(), subZone.zone) == zones.end())
                zones.push_back(subZone.zone);
    if (zones != zones_) {
        zones_ = std::move(zones);
        QStringList labels;
        for (const std::string& zone : zones_) labels << language.text("zone") + ' ' + qtText(zone);
        zoneControl_->setLabels(labels);
    }
    // The chosen zone stays chosen on a day without it; that day shows its first zone.
    auto shownZone = std::find(zones_.begin(), zones_.end(), chosenZone_);
    // Example: with chosenZone_ "B" on a day that has zones A and C, zone A is shown but
    // chosenZone_ stays "B", so a later day that has B shows B again.
    if (shownZone == zones_.end()) shownZone = zones_.begin();
    zone_ = shownZone != zones_.end() ? *shownZone : std::string();
    if (shownZone != zones_.end()) zoneControl_->setCurrent(static_cast<int>(shownZone - zones_.begin()));
    zoneControl_->setVisible(!zones_.empty());

    const bool drawn = day && !day->subZones.empty();
    noDraw_->setVisible(!drawn);
    blankPdf_->setVisible(drawn);
    filledPdf_->setVisible(drawn);

    // A changed number of day or zone buttons means new buttons, which alone calls for a new tab
    // order.
    bool rebuilt = segments != days_->count() + zoneControl_->count();
    std::vector<const SubZone*> subZones;
    if (day)
        for (const SubZone& subZone : day->subZones)
            if (subZone.zone == zone_) subZones.push_back(&subZone);
    const CardColumns columns = cardColumns(session_.ruleView());
    // The cards are reused when the columns are the same, there are as many sub-zones as cards,
    // and each card fits its sub-zone in order. Only cards whose sub-zone differs are then rebound
    // and retranslated.
    const bool fitting =
        columns == columns_ && subZones.size() == cards_.size() &&
        std::equal(subZones.begin(), subZones.end(), cards_.begin(),
                   [](const SubZone* subZone, const SubZoneCard* card) { return card->fits(*subZone); });
    if (fitting) {
        for (std::size_t i = 0; i < cards_.size(); ++i)
            if (!(cards_[i]->subZone() == *subZones[i])) {
                cards_[i]->rebind(*subZones[i]);
                cards_[i]->retranslate(language);
            }
    } else {
        rebuildCards(subZones, columns);
        rebuilt = true;
    }

    const std::vector<TeamResult>& teams = session_.results().teams;
    // No chosen day or no teams removes the team card. deleteLater waits until control is back in
    // the event loop before deleting it.
    if (!day || competition.teams.empty()) {
        if (teamCard_) {
            teamCard_->hide();
            teamCard_->deleteLater();
            teamCard_ = nullptr;
        }
    } else if (!teamCard_ ||
               !std::equal(teams.begin(), teams.end(), teamCard_->teamIds().begin(),
                           teamCard_->teamIds().end(),
                           [](const TeamResult& team, const std::string& id) { return team.teamId == id; })) {
        std::vector<std::string> ids;
        for (const TeamResult& team : teams) ids.push_back(team.teamId.str());
        rebuildTeamCard(std::move(ids));
        rebuilt = true;
    }
    if (rebuilt) setTabOrder();
    // All days' checks are computed again before fill reads checks_[day_] and showProgress counts
    // them.
    updateChecks(nullptr);
    fill();
    markConflicts();
    showProgress();
}

// Collects conflict notices for the chosen day, keyed by the second part of the entry key, and
// hands them to every card.
void ScoreCardsTab::markConflicts() {
    // Catches and penalties of the day shown, one notice per line for an angler with both.
    std::map<std::string, QString, std::less<>> notices;
    for (const Conflict& conflict : session_.conflicts()) {
        const EntryKey key = splitEntryKey(conflict.key);
        // Only entry keys of kind "catch" or "pen" are used, and only when the day taken from the
        // key's first part is the chosen day.
        if ((key.kind != "catch" && key.kind != "pen") || dayNumber(key.first) != day_) continue;
        QString& text = notices[key.second];
        if (!text.isEmpty()) text += '\n';
        text += conflictNotice(conflict, services_.language);
    }
    for (SubZoneCard* card : cards_) card->markConflicts(notices);
}

// A null set clears and recomputes every day. A set recomputes only the listed days that exist in
// the competition and leaves the other entries as they are.
void ScoreCardsTab::updateChecks(const std::set<int>* days) {
    const Competition& competition = session_.competition();
    if (!days) checks_.clear();
    for (const CompetitionDay& day : competition.days)
        if (!days || days->count(day.day))
            checks_[day.day] = dayChecks(session_.ruleView(), day, session_.results());
}

// Replaces every sub-zone card with new ones for the given sub-zones and columns, in order.
void ScoreCardsTab::rebuildCards(const std::vector<const SubZone*>& subZones, const CardColumns& columns) {
    // Later, not now: the field being typed in may be what asked for this.
    for (SubZoneCard* card : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    columns_ = columns;
    for (const SubZone* subZone : subZones) {
        auto* card = new SubZoneCard(
            *subZone, columns_, session_.readOnly(), [this](const CardEdit& edit) { write(edit); }, this);
        // The action reads card->subZone() at the moment of the click, so it follows a later
        // rebind of the card.
        card->setDoneAction([this, card](bool done, bool next) { markDone(card->subZone(), done, next); });
        card->retranslate(services_.language);
        cardColumn_->addWidget(card);
        cards_.push_back(card);
    }
}

// Replaces the team card with one that lists teamIds in order.
void ScoreCardsTab::rebuildTeamCard(std::vector<std::string> teamIds) {
    if (teamCard_) {
        teamCard_->hide();
        teamCard_->deleteLater();
    }
    teamCard_ = new TeamPointsCard(
        teamIds, session_.readOnly(), [this](const CardEdit& edit) { write(edit); }, this);
    teamCard_->retranslate(services_.language);
    // Below the sub-zone cards, above the checks.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Inserted just before the checks card, so the team card sits below the sub-zone cards.
    column->insertWidget(column->indexOf(checksCard_), teamCard_);
}

// checks_[day_] inserts an empty list if the day has no entry, so lookup.checks is never null
// here.
void ScoreCardsTab::fill() {
    DayLookup lookup(session_.competition(), session_.ruleView(), session_.results(), day_, zone_);
    lookup.checks = &checks_[day_];
    for (SubZoneCard* card : cards_) card->fill(lookup, services_.language);
    if (teamCard_) teamCard_->fill(lookup, services_.language);
}

// Refills only the cards of the chosen day whose scores changed. A change in team order falls back
// to refresh, since the team card's rows follow that order.
void ScoreCardsTab::fillScores(const SessionChange& change) {
    // The team card's order follows the results; a new order needs the whole tab.
    const std::vector<TeamResult>& teams = session_.results().teams;
    if (teamCard_ &&
        !std::equal(teams.begin(), teams.end(), teamCard_->teamIds().begin(), teamCard_->teamIds().end(),
                    [](const TeamResult& team, const std::string& id) { return team.teamId == id; }))
        return refresh();
    // A day's checks follow its catches, penalties and acceptances; the placings move with any catch.
    std::set<int> checked;
    for (const auto* scores : {&change.catches, &change.anglerPenalties, &change.acceptedChecks})
        for (const auto& [day, id] : *scores) checked.insert(day);
    updateChecks(&checked);
    showProgress();
    // Changes limited to other days stop here, after their progress labels were updated.
    if (!change.touchesDay(day_)) return;
    std::unordered_set<std::string_view> anglers;
    for (const auto* scores : {&change.catches, &change.anglerPenalties, &change.acceptedChecks})
        for (const auto& [day, id] : *scores)
            if (day == day_) anglers.insert(id);
    std::unordered_set<std::string> marked;
    for (const auto& [day, card] : change.cardsDone)
        if (day == day_) marked.insert(card);
    DayLookup lookup(session_.competition(), session_.ruleView(), session_.results(), day_, zone_);
    lookup.checks = &checks_[day_];
    // A sub-zone's placings change with any of its scores; a filler repeats a peg of the day.
    for (SubZoneCard* card : cards_) {
        const auto& slots = card->subZone().slots;
        if (marked.count(cardKey(card->subZone().zone, card->subZone().index)) ||
            std::any_of(slots.begin(), slots.end(), [&](const Slot& slot) {
                return slot.kind == SlotKind::filler || anglers.count(slot.anglerId) > 0;
            }))
            card->fill(lookup, services_.language);
    }
    // Team points are refilled on every change that touches the chosen day.
    if (teamCard_) teamCard_->fill(lookup, services_.language);
}

// Turns a card's edit into a session edit for the chosen day; a team penalty leaves the switch
// through break and reaches the final return.
void ScoreCardsTab::write(const CardEdit& edit) {
    const auto toEdit = [&]() -> Edit {
        switch (edit.what) {
            case CardEdit::What::fish:
                return edit::SetCatch{day_, edit.id, edit.groupId, edit::CatchColumn::fish, edit.value};
            case CardEdit::What::weight:
                return edit::SetCatch{day_, edit.id, edit.groupId, edit::CatchColumn::weight, edit.value};
            case CardEdit::What::anglerPenalty:
                return edit::SetAnglerPenalty{day_, edit.id, edit.value};
            case CardEdit::What::teamBonus:
                // Any non-zero value counts as the bonus being ticked.
                return edit::SetTeamBonus{day_, edit.id, edit.value != 0};
            case CardEdit::What::teamPenalty:
                break;
        }
        return edit::SetTeamPenalty{day_, edit.id, edit.value};
    };
    // Refused (a viewer's, or a total no number can hold): the fields show the stored values again.
    if (!session_.apply(toEdit())) fill();
}

// Puts every control of the tab into reading order: day and zone buttons, PDF buttons, card
// fields, team fields, then the check rows.
void ScoreCardsTab::setTabOrder() {
    // Cards built later join the end of the window's focus chain: put every control of the
    // tab back into reading order, row by row and into the team card.
    std::vector<QWidget*> chain;
    for (SegmentedControl* control : {days_, zoneControl_})
        for (int i = 0; i < control->count(); ++i) chain.push_back(control->button(i));
    for (PdfButton* pdf : {blankPdf_, filledPdf_})
        for (QPushButton* button : pdf->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            chain.push_back(button);
    for (SubZoneCard* card : cards_)
        for (QWidget* field : card->fields()) chain.push_back(field);
    if (teamCard_)
        for (QWidget* field : teamCard_->fields()) chain.push_back(field);
    for (const CheckRow& row : checkRows_) {
        chain.push_back(row.go);
        chain.push_back(row.accept);
    }
    // Each call places a widget right after the one before it; n widgets take n-1 calls.
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Clearing listedChecks_, dayNumbers_ and zones_ makes showChecks and refresh treat everything as
// changed, so every label is rebuilt in the new language.
void ScoreCardsTab::retranslate() {
    const Language& language = services_.language;
    noDraw_->setText(language.text("noDraw"));
    checksTitle_->setText(language.text("checks"));
    listedChecks_.clear();  // the list's texts are made anew
    for (SubZoneCard* card : cards_) card->retranslate(language);
    if (teamCard_) teamCard_->retranslate(language);
    // Relabels the day and zone buttons and fills the texts that carry values.
    dayNumbers_.clear();
    zones_.clear();
    refresh();
}

}  // namespace vb
