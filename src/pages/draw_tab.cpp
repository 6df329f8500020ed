/*
 * Builds the Draw tab: a toolbar with the draw-or-redraw and undo buttons, a day selector and two
 * PDF buttons, then the rotation hint, draw problem warnings, a not-drawn warning and a flow of
 * one DrawZoneCard per zone. refresh is the single redraw path. Session changes to rules, draw
 * order, days, teams or anglers, a language change and choosing a day all run it, and it ends with
 * refreshTeams and refreshCards. Every user action becomes an Edit passed through hand to the
 * session, and a refused edit triggers refresh to put the controls back. undoOrder_ holds the
 * order replaced by this tab's last draw, and the team-name model is shared by every card's team
 * selectors.
 */
#include "pages/draw_tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/app_services.h"
#include "frame/confirm.h"
#include "frame/language.h"
#include "pages/follow_changes.h"
#include "text/messages.h"
#include "frame/page_parts.h"
#include "frame/pdf_button.h"
#include "controls/segmented.h"
#include "frame/theme.h"
#include "pages/draw_zone_card.h"
#include "reports/documents.h"
#include "controls/card_flow.h"

namespace vb {
namespace {

// The gap between zone cards in the flow.
constexpr int kCardSpacing = 12;

}  // namespace

DrawTab::DrawTab(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QWidget(parent), services_(services), session_(session) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(10);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    drawButton_ = new QPushButton(this);
    drawButton_->setObjectName("drawButton");
    setStyleRole(drawButton_, "primary");
    undoButton_ = new QPushButton(this);
    undoButton_->setObjectName("undoDraw");
    daySelector_ = new SegmentedControl(this);
    daySelector_->setObjectName("daySelector");
    pdfs_ = new QWidget(this);
    auto* pdfRow = new QHBoxLayout(pdfs_);
    pdfRow->setContentsMargins(0, 0, 0, 0);
    pdfRow->setSpacing(6);
    // The day's document follows the selected day; the label names it.
    const auto dayText = [this] {
        return services_.language.text("day") + QLatin1Char(' ') + QString::number(day_);
    };
    dayPdf_ = new PdfButton(
        services_.language, dayText,
        [this, dayText] {
            return qtText(session_.record().name) + QStringLiteral(" - ") + services_.language.text("draw") +
                   QLatin1Char(' ') + dayText();
        },
        [this] { return drawPdf(session_.record(), translator(), {day_}); }, PdfButton::Style::secondary,
        pdfs_);
    dayPdf_->setObjectName("dayPdf");
    pdfRow->addWidget(dayPdf_);
    allDaysPdf_ = new PdfButton(
        services_.language, [this] { return services_.language.text("allDays"); },
        [this] {
            return qtText(session_.record().name) + QStringLiteral(" - ") + services_.language.text("draw");
        },
        [this] {
            // All days are taken in the competition's stored order, not in the sorted order the
            // selector shows.
            std::vector<int> days;
            for (const CompetitionDay& day : session_.competition().days) days.push_back(day.day);
            return drawPdf(session_.record(), translator(), days);
        },
        PdfButton::Style::secondary, pdfs_);
    allDaysPdf_->setObjectName("allDaysPdf");
    pdfRow->addWidget(allDaysPdf_);
    toolbar->addWidget(drawButton_);
    toolbar->addWidget(undoButton_);
    toolbar->addWidget(daySelector_);
    toolbar->addWidget(pdfs_);
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    hint_ = makeLabel(this, "muted", true);
    hint_->setObjectName("rotationHint");
    column->addWidget(hint_);
    warnings_ = new QVBoxLayout;
    warnings_->setSpacing(6);
    column->addLayout(warnings_);
    notDrawn_ = makeLabel(this, "warningBox", true);
    notDrawn_->setObjectName("teamsNotDrawn");
    column->addWidget(notDrawn_);
    noDraw_ = makeLabel(this, "muted", true);
    noDraw_->setObjectName("noDrawYet");
    column->addWidget(noDraw_);

    cardArea_ = new QWidget(this);
    cardArea_->setObjectName("zoneCards");
    // As many zones side by side as the width takes, each as wide as its widest row needs.
    cardFlow_ = new CardFlow(0, kCardSpacing, cardArea_);
    column->addWidget(cardArea_);
    column->addStretch(1);
    // Made after the cards' area, so it outlives the selectors that show it.
    teamNames_ = new QStringListModel(this);

    connect(drawButton_, &QPushButton::clicked, this, &DrawTab::pressDraw);
    connect(undoButton_, &QPushButton::clicked, this, &DrawTab::undo);
    connect(daySelector_, &SegmentedControl::chosen, this, &DrawTab::chooseDay);
    // Catches, penalties and the details are not on this tab.
    followChanges(session_, this, [this](const SessionChange& change) {
        if (change.whole || change.rules || change.drawOrder || !change.days.empty() || !change.teams.empty() ||
            !change.anglers.empty())
            refresh();
    });
    // A language change needs only the same refresh, which rewrites every text.
    connect(&services_.language, &Language::changed, this, &DrawTab::refresh);

    // Starts on the first listed day. With no days, day_ keeps its default of 1.
    if (!session_.competition().days.empty()) day_ = session_.competition().days.front().day;
    refresh();
}

// QPointer yields null once the dialog is gone, and deleting null does nothing.
DrawTab::~DrawTab() {
    // The confirmation lies over the whole window, not inside the tab.
    delete confirmation_.data();
}

Translate DrawTab::translator() const {
    // Captures the current language code by value, so the returned function holds no reference to
    // the tab.
    return [lang = services_.language.lang()](std::string_view key, const Json& values) {
        return translate(key, values, lang);
    };
}

void DrawTab::refresh() {
    const Competition& competition = session_.competition();
    const Language& language = services_.language;

    days_.clear();
    for (const CompetitionDay& day : competition.days) days_.push_back(day.day);
    std::sort(days_.begin(), days_.end());
    // Example: days {3, 1, 2} with day_ 5 give days_ {1, 2, 3}, and day_ becomes 1, the smallest.
    if (!days_.empty() && std::find(days_.begin(), days_.end(), day_) == days_.end()) day_ = days_.front();
    QStringList dayLabels;
    for (int day : days_) dayLabels << language.text("day") + QLatin1Char(' ') + QString::number(day);
    daySelector_->setLabels(dayLabels);
    // This is day_'s position in the sorted list. With no days the index is 0 and the selector is
    // hidden.
    daySelector_->setCurrent(static_cast<int>(std::find(days_.begin(), days_.end(), day_) - days_.begin()));
    daySelector_->setVisible(!days_.empty());

    const std::vector<DrawProblem> problems = drawProblems(session_.rules(), competition);
    const bool drawn = competition.drawOrder.has_value();
    // The same button makes the first draw, and once a draw order exists it redraws.
    drawButton_->setText(language.text(drawn ? "redraw" : "makeDraw"));
    // A viewer's draw would change nothing.
    drawButton_->setEnabled(problems.empty() && validateRuleSet(session_.rules()).empty() &&
                            !session_.readOnly());
    undoButton_->setText(language.text("undoDraw"));
    undoButton_->setVisible(undoOrder_.has_value());
    pdfs_->setVisible(drawn);
    // retranslate re-reads dayText, which names day_, so it runs only when the named day changes.
    if (labelledDay_ != day_) {
        labelledDay_ = day_;
        dayPdf_->retranslate();
    }

    QStringList example;
    // The hint shows the first zone's zone on each sorted day, joined by arrows (three names for
    // three days). With no zones the example is empty.
    if (const RuleView& rules = session_.ruleView(); !rules.zones.empty())
        for (int day : days_) example << qtText(zoneOnDay(rules, rules.zones.front(), day));
    hint_->setText(
        language.text("rotationHint", {{"example", stdText(example.join(QStringLiteral(" → ")))}}));

    // Warning labels are reused: extra ones are deleted from the end and missing ones appended, so
    // an unchanged count keeps the same widgets.
    while (problems_.size() > problems.size()) {
        delete problems_.back();
        problems_.pop_back();
    }
    while (problems_.size() < problems.size()) {
        QLabel* warning = makeLabel(this, "warningBox", true);
        warning->setObjectName("drawProblem");
        warnings_->addWidget(warning);
        problems_.push_back(warning);
    }
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const DrawProblem& problem = problems[i];
        // Any kind other than zoneRepeats and tooFewTeams is shown as the duplicate-zone text,
        // filled with the problem's team and zone.
        problems_[i]->setText(
            problem.kind == DrawProblemKind::zoneRepeats ? language.text("problemZoneRepeats")
            : problem.kind == DrawProblemKind::tooFewTeams
                ? language.text("problemTooFewTeams")
                : language.text("problemDuplicateZone", {{"team", problem.team}, {"zone", problem.zone}}));
    }

    QStringList missing;
    const std::vector<std::string> notInDraw = teamsNotInDraw(competition);
    // Walking the teams rather than notInDraw lists names in team order and skips ids that match
    // no team.
    for (const Team& team : competition.teams)
        if (std::find(notInDraw.begin(), notInDraw.end(), team.id) != notInDraw.end())
            missing << qtText(team.name);
    notDrawn_->setText(
        language.text("teamsNotDrawn", {{"teams", stdText(missing.join(QStringLiteral(", ")))}}));
    notDrawn_->setVisible(!missing.isEmpty());

    refreshTeams();
    refreshCards();
}

void DrawTab::refreshTeams() {
    QStringList names;
    for (const Team& team : session_.competition().teams) names << qtText(team.name);
    // The model is shared with every card's team selectors.
    const QStringList shown = teamNames_->stringList();
    if (names == shown) return;
    // At equal length the rows are renamed in place, so a reset of the model cannot clear the
    // selectors' current choices.
    if (names.size() == shown.size()) {
        // Renamed: the selectors keep their choice.
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i] != shown[i]) teamNames_->setData(teamNames_->index(static_cast<int>(i)), names[i]);
    } else {
        // When a team is added or removed, the list is replaced. The teams then differ from the
        // cards' context, so refreshCards sets every row again.
        teamNames_->setStringList(names);
    }
}

void DrawTab::refreshCards() {
    const Competition& competition = session_.competition();
    const std::vector<std::string>& zones = session_.ruleView().zones;
    bool rebuilt = false;
    // Cards are kept only if their zones match the rule's zones one for one, in order. Any
    // difference replaces them all.
    const bool sameZones =
        std::equal(cards_.begin(), cards_.end(), zones.begin(), zones.end(),
                   [](const DrawZoneCard* card, const std::string& zone) { return card->zone() == zone; });
    if (!sameZones) {
        for (DrawZoneCard* card : cards_) {
            // Hidden now and deleted once control returns to the event loop, since a card's
            // selector may still be inside the signal that led here.
            card->hide();
            card->deleteLater();
        }
        cards_.clear();
        for (const std::string& zone : zones)
            cards_.push_back(new DrawZoneCard(
                services_.language, session_, teamNames_, zone,
                [this](const Edit& edit) { hand(edit); }, cardArea_));
        rebuilt = true;
    }

    const bool hasDay = std::find(days_.begin(), days_.end(), day_) != days_.end();
    // Cards show only for a listed day that has an entry in the draw order. For example, day 2
    // needs at least two entries in drawOrder.
    const bool shown = hasDay && competition.drawOrder && day_ >= 1 &&
                       static_cast<std::size_t>(day_) <= competition.drawOrder->size();
    noDraw_->setText(services_.language.text("noDrawYet"));
    noDraw_->setVisible(!shown);
    cardArea_->setVisible(shown);
    if (shown) {
        const CompetitionDay* day = findDay(competition, day_);
        CardsContext context{competition.teams,
                             competition.anglers,
                             session_.rules(),
                             day_,
                             day ? day->substitutes : std::nullopt,
                             services_.language.lang()};
        // New cards always get a full update. Otherwise cards update only changed rows while the
        // teams, anglers, rules, day, substitutes and language match what was last shown.
        const bool sameContext = !rebuilt && cardsShownWith_ == context;
        const DrawLookup lookup(session_.ruleView(), competition, services_.language);
        // showDay reports whether a card rebuilt its rows or made a new selector, and either means
        // the flow and tab order must be redone. The call comes first in the expression, so every
        // card is updated even after one reports true.
        for (DrawZoneCard* card : cards_) rebuilt = card->showDay(day_, lookup, sameContext) || rebuilt;
        if (!sameContext) cardsShownWith_ = std::move(context);
    }
    if (rebuilt) {
        // The flow takes the cards afresh only when widgets were made or replaced.
        cardFlow_->setWidgets({cards_.begin(), cards_.end()});
        orderFocus();
    }
}

// Tab follows reading order, also through rows and buttons made after the first showing.
void DrawTab::orderFocus() {
    // Chain order: draw, undo, each day button, the PDF widgets' inner buttons, then each card's
    // selectors in row order. Linking each pair in sequence fixes Tab's route.
    std::vector<QWidget*> chain{drawButton_, undoButton_};
    for (int i = 0; i < daySelector_->count(); ++i) chain.push_back(daySelector_->button(i));
    for (PdfButton* pdf : {dayPdf_, allDaysPdf_})
        for (QPushButton* button : pdf->findChildren<QPushButton*>()) chain.push_back(button);
    for (DrawZoneCard* card : cards_)
        for (QWidget* selector : card->focusOrder()) chain.push_back(selector);
    for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void DrawTab::chooseDay(int index) {
    // An index outside the shown days is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= days_.size()) return;
    day_ = days_[static_cast<std::size_t>(index)];
    refresh();
}

void DrawTab::pressDraw() {
    const Competition& competition = session_.competition();
    // The first draw needs no confirmation.
    if (!competition.drawOrder) {
        draw();
        return;
    }
    // Another press while the dialog is open does nothing.
    if (confirmation_) return;
    const Language& language = services_.language;
    confirmation_ = new ConfirmDialog(
        this, language, language.text("redraw"),
        language.text(hasCatches(competition) ? "confirmRedraw" : "confirmNewDraw"), language.text("redraw"),
        [this] { draw(); }, [this] { closeConfirmation(); });
    confirmation_->setObjectName("drawConfirmation");
}

void DrawTab::draw() {
    // When the call comes from the dialog's confirm button, closing it first removes the dialog.
    closeConfirmation();
    // Keeps the order being replaced (none on a first draw, which leaves Undo hidden).
    undoOrder_ = session_.competition().drawOrder;
    // A new 64-bit seed from the global generator travels in the edit, so each draw differs.
    hand(edit::MakeDraw{QRandomGenerator::global()->generate64()});
}

void DrawTab::undo() {
    if (!undoOrder_) return;
    // The saved order is taken and cleared before the edit goes out, so Undo restores only once
    // and refresh then hides its button.
    const DrawOrder order = std::move(*undoOrder_);
    undoOrder_.reset();
    // Focus moves to the draw button before refresh hides the undo button that had it.
    drawButton_->setFocus();
    hand(edit::RestoreDraw{order});
}

void DrawTab::closeConfirmation() {
    if (!confirmation_) return;
    // Its buttons are still in their click.
    confirmation_->hide();
    confirmation_->deleteLater();
    // Clearing the pointer lets pressDraw open a new dialog straight away.
    confirmation_ = nullptr;
    drawButton_->setFocus();
}

void DrawTab::hand(const Edit& edit) {
    // Ignored (a viewer's): the selectors show the record again.
    if (!session_.apply(edit)) refresh();
}

}  // namespace vb
