#include "pages/score_cards_tab.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "frame/app_services.h"
#include "frame/language.h"
#include "pages/follow_changes.h"
#include "text/messages.h"
#include "frame/page_parts.h"
#include "frame/pdf_button.h"
#include "controls/segmented.h"
#include "session/competition_session.h"
#include "reports/documents.h"
#include "controls/wrap_row.h"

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
    const auto dayText = [this] { return services_.language.text("day") + ' ' + QString::number(day_); };
    const auto title = [this](const QString& document) {
        return qtText(session_.record().name) + " - " + document;
    };
    const auto pdf = [this](bool blank) {
        const std::string lang = services_.language.lang();
        const Translate translate = [lang](std::string_view key, const Json& values) {
            return vb::translate(key, values, lang);
        };
        return scoreCardsPdf(session_.record(), session_.results(), translate, day_, blank);
    };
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

    noDraw_ = makeLabel(this, "muted", true);
    noDraw_->setObjectName("noDraw");
    column->addWidget(noDraw_);
    cardColumn_ = new QVBoxLayout;
    cardColumn_->setSpacing(14);
    column->addLayout(cardColumn_);
    column->addStretch(1);

    connect(days_, &SegmentedControl::chosen, this, &ScoreCardsTab::chooseDay);
    connect(zoneControl_, &SegmentedControl::chosen, this, &ScoreCardsTab::chooseZone);
    followChanges(session_, this, [this](const SessionChange& change) {
        if (change.scoresOnly())
            fillScores(change);
        else if (change.affectsResults())
            refresh();
    });
    connect(&services_.language, &Language::changed, this, &ScoreCardsTab::retranslate);
    if (session_.isOpen() && !session_.competition().days.empty()) day_ = session_.competition().days.front().day;
    retranslate();
}

void ScoreCardsTab::chooseDay(int index) {
    day_ = dayNumbers_.at(static_cast<std::size_t>(index));
    refresh();
}

void ScoreCardsTab::chooseZone(int index) {
    chosenZone_ = zones_.at(static_cast<std::size_t>(index));
    refresh();
}

void ScoreCardsTab::refresh() {
    if (!session_.isOpen()) return;
    const Competition& competition = session_.competition();
    const Language& language = services_.language;

    // Segments made anew (another number of days or zones) join the end of the focus chain.
    const int segments = days_->count() + zoneControl_->count();
    std::vector<int> dayNumbers;
    for (const CompetitionDay& day : competition.days) dayNumbers.push_back(day.day);
    if (dayNumbers != dayNumbers_) {
        dayNumbers_ = std::move(dayNumbers);
        QStringList labels;
        for (int number : dayNumbers_) labels << language.text("day") + ' ' + QString::number(number);
        days_->setLabels(labels);
    }
    auto chosenDay = std::find(dayNumbers_.begin(), dayNumbers_.end(), day_);
    if (chosenDay == dayNumbers_.end() && !dayNumbers_.empty()) chosenDay = dayNumbers_.begin();
    if (chosenDay != dayNumbers_.end()) {
        day_ = *chosenDay;
        days_->setCurrent(static_cast<int>(chosenDay - dayNumbers_.begin()));
    }
    const CompetitionDay* day = findDay(competition, day_);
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
    if (shownZone == zones_.end()) shownZone = zones_.begin();
    zone_ = shownZone != zones_.end() ? *shownZone : std::string();
    if (shownZone != zones_.end()) zoneControl_->setCurrent(static_cast<int>(shownZone - zones_.begin()));
    zoneControl_->setVisible(!zones_.empty());

    const bool drawn = day && !day->subZones.empty();
    noDraw_->setVisible(!drawn);
    blankPdf_->setVisible(drawn);
    filledPdf_->setVisible(drawn);

    bool rebuilt = segments != days_->count() + zoneControl_->count();
    std::vector<const SubZone*> subZones;
    if (day)
        for (const SubZone& subZone : day->subZones)
            if (subZone.zone == zone_) subZones.push_back(&subZone);
    const CardColumns columns = cardColumns(session_.ruleView());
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
    fill();
}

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
        card->retranslate(services_.language);
        cardColumn_->addWidget(card);
        cards_.push_back(card);
    }
}

void ScoreCardsTab::rebuildTeamCard(std::vector<std::string> teamIds) {
    if (teamCard_) {
        teamCard_->hide();
        teamCard_->deleteLater();
    }
    teamCard_ = new TeamPointsCard(
        teamIds, session_.readOnly(), [this](const CardEdit& edit) { write(edit); }, this);
    teamCard_->retranslate(services_.language);
    // Below the sub-zone cards, above the closing stretch.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(column->count() - 1, teamCard_);
}

void ScoreCardsTab::fill() {
    const DayLookup lookup(session_.competition(), session_.ruleView(), session_.results(), day_, zone_);
    for (SubZoneCard* card : cards_) card->fill(lookup, services_.language);
    if (teamCard_) teamCard_->fill(lookup, services_.language);
}

void ScoreCardsTab::fillScores(const SessionChange& change) {
    // The team card's order follows the results; a new order needs the whole tab.
    const std::vector<TeamResult>& teams = session_.results().teams;
    if (teamCard_ && !std::equal(teams.begin(), teams.end(), teamCard_->teamIds().begin(),
                                 teamCard_->teamIds().end(),
                                 [](const TeamResult& team, const std::string& id) { return team.teamId == id; }))
        return refresh();
    if (!change.touchesDay(day_)) return;
    std::unordered_set<std::string_view> anglers;
    for (const auto* scores : {&change.catches, &change.anglerPenalties})
        for (const auto& [day, id] : *scores)
            if (day == day_) anglers.insert(id);
    const DayLookup lookup(session_.competition(), session_.ruleView(), session_.results(), day_, zone_);
    // A sub-zone's placings change with any of its scores; a filler repeats a peg of the day.
    for (SubZoneCard* card : cards_) {
        const auto& slots = card->subZone().slots;
        if (std::any_of(slots.begin(), slots.end(), [&](const Slot& slot) {
                return slot.kind == SlotKind::filler || anglers.count(slot.anglerId) > 0;
            }))
            card->fill(lookup, services_.language);
    }
    if (teamCard_) teamCard_->fill(lookup, services_.language);
}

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
                return edit::SetTeamBonus{day_, edit.id, edit.value != 0};
            case CardEdit::What::teamPenalty:
                break;
        }
        return edit::SetTeamPenalty{day_, edit.id, edit.value};
    };
    // Refused (a viewer's, or a total no number can hold): the fields show the stored values again.
    if (!session_.apply(toEdit())) fill();
}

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
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void ScoreCardsTab::retranslate() {
    const Language& language = services_.language;
    noDraw_->setText(language.text("noDraw"));
    for (SubZoneCard* card : cards_) card->retranslate(language);
    if (teamCard_) teamCard_->retranslate(language);
    // Relabels the day and zone buttons and fills the texts that carry values.
    dayNumbers_.clear();
    zones_.clear();
    refresh();
}

}  // namespace vb
