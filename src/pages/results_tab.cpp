/*
 * Builds the Results tab: a toolbar with the segment switch, the board button and the main
 * documents, a row of report buttons plus a workbook export, a note on provisional days, and three
 * result views of which only the chosen segment is shown and filled. refresh is the one way new
 * data arrives: it recomputes the medals, relabels the segments and buttons, redraws the
 * provisional note, the chosen segment and the heavy-fish card, and then repairs the tab order. It
 * runs from the constructor, from session changes that touch results, details, heavy fish or
 * finished cards, and on a language switch. Document buttons read the session only when clicked,
 * after passing their continuation through askAboutOpenChecks. showTeams and showIndividual turn
 * the session's results into rows sorted by position and hand them to the table models, which
 * redraw only what differs.
 */
#include "pages/results_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "controls/segmented.h"
#include "export/results_export.h"
#include "frame/app_services.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/pdf_button.h"
#include "frame/theme.h"
#include "pages/follow_changes.h"
#include "pages/open_checks.h"
#include "pages/results_board.h"
#include "pages/results_heavy_fish.h"
#include "pages/results_medals.h"
#include "pages/results_table.h"
#include "reports/documents.h"
#include "scoring/card_progress.h"
#include "scoring/medals.h"
#include "session/competition_session.h"
#include "sync/publish_client.h"
#include "text/messages.h"
#include "text/number_format.h"
#include "text/tie_break_note.h"

namespace vb {
namespace {

using Document = std::function<std::string(const CompetitionRecord&, const Results&, const Translate&)>;

// Every number in the tables goes through formatNumber, so cells and notes share one number style.
QString number(double value) {
    return qtText(formatNumber(value));
}

// Rows sorted by position; equal positions keep the competition's order.
template <class Result>
std::vector<const Result*> byPosition(std::vector<const Result*> rows) {
    // std::stable_sort is what keeps ties in their incoming order; std::sort would not. For
    // example, rows A, B, C at positions 1, 3, 1 come out as A, C, B.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Result* a, const Result* b) { return a->position < b->position; });
    return rows;
}

// A final position, bold; the later of a pair that a tie-breaker separated gets "=" beside it
// and says which rule decided, for the mouse and for screen readers.
ResultCell positionCell(double position, const TieBreak* decided, double points, int weightDecimals,
                        const std::string& lang) {
    ResultCell cell{number(position), true};
    // decided is null for any row that is not the later member of a separated pair, and then the
    // cell shows only the bold number.
    if (decided) {
        cell.note = QStringLiteral("=");
        cell.noteStyle = ResultCell::Note::muted;
        // The explanation is served by the model as both tooltip and accessible description, so it
        // reaches the mouse and screen readers alike.
        cell.explanation = qtText(tieBreakNote(decided->rule, points, decided->values, weightDecimals, lang));
    }
    return cell;
}

}  // namespace

ResultsTab::ResultsTab(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QWidget(parent), services_(services), session_(session) {
    const Language& language = services_.language;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 16);
    column->setSpacing(14);

    // A document of the tab: built from the state of the moment of the click, in the language
    // of that moment, titled "<competition> - <label>".
    auto pdfButton = [this, &language](const char* key, Document document, QWidget* parent,
                                       PdfButton::Style style = PdfButton::Style::secondary) {
        // Label and title are lambdas, so they are read when needed and follow a language switch;
        // the document lambda reads the record and results only at click time.
        auto* button = new PdfButton(
            language, [&language, key] { return language.text(key); },
            [this, &language, key] {
                return qtText(session_.record().name) + QStringLiteral(" - ") + language.text(key);
            },
            [this, &language, document] {
                // The Translate is bound to the language current when the document is made, not
                // when the button was built.
                const Translate inLanguage = [&language](std::string_view message, const Json& values) {
                    return vb::translate(message, values, language.lang());
                };
                return document(session_.record(), session_.results(), inLanguage);
            },
            style, parent);
        // The object name is "pdf:" plus the key, for example "pdf:meritList".
        button->setObjectName(QStringLiteral("pdf:") + QLatin1String(key));
        // The guard receives the button's continuation and hands it to askAboutOpenChecks with
        // ResultsLeave::save; the document step runs through that proceed callback.
        button->setGuard([this, button](std::function<void()> proceed) {
            askAboutOpenChecks(button, services_.language, session_, ResultsLeave::save, std::move(proceed));
        });
        return button;
    };

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    segments_ = new SegmentedControl(this);
    segments_->setObjectName("resultsSegment");
    toolbar->addWidget(segments_);
    boardButton_ = makeButton(this);
    boardButton_->setObjectName("boardButton");
    toolbar->addWidget(boardButton_);
    connect(boardButton_, &QPushButton::clicked, this, &ResultsTab::showBoard);
    auto* boardKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
    // F11 goes both ways, also while the board (a window of its own) does not have the keys.
    connect(boardKey, &QShortcut::activated, this, [this] {
        // board_ is null until the first showBoard, so the first F11 always opens it.
        if (board_ && board_->isVisible())
            board_->close();
        else
            showBoard();
    });
    toolbar->addStretch(1);
    // The results papers point phones at the published page.
    auto withPhonePage = [this](auto paper) -> Document {
        return [this, paper](const CompetitionRecord& record, const Results& results,
                             const Translate& translate) {
            return paper(record, results, translate, phonePage());
        };
    };
    toolbar->addWidget(pdfButton("teamResults", withPhonePage(teamResultsPdf), this));
    toolbar->addWidget(pdfButton("meritList", withPhonePage(individualPdf), this));
    toolbar->addWidget(
        pdfButton("allResults", withPhonePage(allResultsPdf), this, PdfButton::Style::primary));
    column->addLayout(toolbar);

    auto* reports = new QHBoxLayout;
    reports->setSpacing(8);
    reportsLabel_ = makeLabel(this, "muted");
    reports->addWidget(reportsLabel_);
    reports->addWidget(pdfButton("trophyList", trophyListPdf, this));
    reports->addWidget(pdfButton("catchSummary", catchSummaryPdf, this));
    reports->addWidget(pdfButton("teamStats", teamStatsPdf, this));
    // Kept in a member so refresh can hide it while there are no medals.
    medalsPdf_ = pdfButton("medals", medalsPdf, this);
    reports->addWidget(medalsPdf_);
    // Every list in one workbook, as federations keep their season records.
    auto* workbook = new PdfButton(
        language, [&language] { return language.text("export"); },
        [this, &language] {
            return qtText(session_.record().name) + QStringLiteral(" - ") + language.text("results");
        },
        [this, &language] {
            std::vector<ExportSheet> sheets;
            for (ExportList list : kExportLists)
                sheets.push_back(exportSheet(session_.record(), session_.results(), list, language.lang()));
            return xlsxBytes(sheets);
        },
        PdfButton::Style::secondary, this);
    workbook->setObjectName("exportResults");
    workbook->setFileType({QStringLiteral("Excel"), {QStringLiteral("xlsx")}}, {});
    reports->addWidget(workbook);
    reports->addStretch(1);
    column->addLayout(reports);

    provisional_ = makeLabel(this, "strong", true);
    provisional_->setObjectName("provisional");
    column->addWidget(provisional_);

    teamCard_ = makeCard(this);
    teamTable_ = new ResultsTable(services_.theme, teamCard_);
    teamTable_->setObjectName("teamResultsTable");
    teamCard_->layout()->addWidget(teamTable_);
    column->addWidget(teamCard_);

    individualCard_ = makeCard(this);
    individualTable_ = new ResultsTable(services_.theme, individualCard_);
    individualTable_->setObjectName("individualTable");
    individualCard_->layout()->addWidget(individualTable_);
    column->addWidget(individualCard_);

    medalView_ = new MedalView(language, services_.theme, this);
    medalView_->setObjectName("medalView");
    column->addWidget(medalView_);

    heavyFish_ = new HeavyFishCard(services_, session_, this);
    column->addWidget(heavyFish_);
    column->addStretch(1);

    // The index is cast straight to Segment, so the label order set in refresh (teams, individual,
    // medals) must match the enum order.
    connect(segments_, &SegmentedControl::chosen, this, [this](int index) {
        segment_ = static_cast<Segment>(index);
        showSegment();
        fixTabOrder();
    });
    // Other session changes are ignored, so edits that do not touch results cost no redraw.
    followChanges(session_, this, [this](const SessionChange& change) {
        if (change.affectsResults() || change.details || !change.heavyFish.empty() ||
            !change.cardsDone.empty())
            refresh();
    });
    connect(&language, &Language::changed, this, &ResultsTab::refresh);
    refresh();
}

// Without publish info the papers get an empty address.
std::string ResultsTab::phonePage() const {
    const std::optional<PublishInfo>& publish = session_.competition().publish;
    return publish ? services_.publish.pageAddress(publish->slug) : std::string();
}

void ResultsTab::refresh() {
    const Language& language = services_.language;
    // When medals cannot be computed while the medals segment is chosen, the tab falls back to
    // teams; this keeps showSegment from dereferencing an empty medals_.
    medals_ = computeMedals(session_.ruleView(), session_.competition(), session_.results(), language.lang());
    if (!medals_ && segment_ == Segment::medals) segment_ = Segment::teams;

    // The medals label is offered only while medals exist, so the control can never report the
    // medals index without them.
    QStringList labels{language.text("teamResults"), language.text("individual")};
    if (medals_) labels << language.text("medals");
    segments_->setLabels(labels);
    // The current index is set after the labels, because the label list may just have shrunk.
    segments_->setCurrent(static_cast<int>(segment_));
    reportsLabel_->setText(language.text("reports") + QLatin1Char(':'));
    boardButton_->setText(language.text("board"));
    boardButton_->setToolTip(language.text("boardHint"));
    medalsPdf_->setVisible(medals_.has_value());

    // The segment is filled before fixTabOrder, since filling the medal view can add or drop
    // category tables.
    showProvisional();
    showSegment();
    heavyFish_->refresh();
    fixTabOrder();
}

void ResultsTab::showBoard() {
    // Created lazily with the tab as parent and kept; later calls only show it again.
    if (!board_) board_ = new ResultsBoard(services_, session_, this);
    // The board opens on the screen of the tab's window, if that screen is known.
    if (QScreen* screen = window()->screen()) board_->setScreen(screen);
    board_->showFullScreen();
    board_->raise();
    board_->activateWindow();
}

void ResultsTab::showProvisional() {
    QStringList lines;
    // One line per provisional day, filled with its day number and how many of its cards are done.
    for (const ProvisionalDay& day : provisionalDays(session_.competition()))
        lines << services_.language.text("provisionalDay",
                                         {{"day", day.day}, {"done", day.done}, {"cards", day.cards}});
    provisional_->setText(lines.join(QLatin1Char('\n')));
    // The label takes no space when no day is provisional.
    provisional_->setVisible(!lines.isEmpty());
}

void ResultsTab::showSegment() {
    teamCard_->setVisible(segment_ == Segment::teams);
    individualCard_->setVisible(segment_ == Segment::individual);
    medalView_->setVisible(segment_ == Segment::medals);
    switch (segment_) {
        case Segment::teams:
            return showTeams();
        case Segment::individual:
            return showIndividual();
        case Segment::medals:
            // medals_ holds a value here, because refresh leaves the medals segment when it is
            // empty and only offers the medals label when it is not.
            return medalView_->setMedals(*medals_, ResultNames(session_.competition()),
                                         session_.ruleView().weightDecimals);
    }
}

void ResultsTab::showTeams() {
    const Language& language = services_.language;
    const Competition& competition = session_.competition();
    const int decimals = session_.ruleView().weightDecimals;
    const ResultNames names(competition);

    // Two leading columns, one per competition day, then three totals: three days give eight
    // columns, and every row below must push its cells in this same order.
    std::vector<ResultColumn> columns{{language.text("position"), true},
                                      {language.text("team"), false, true}};
    for (const CompetitionDay& day : competition.days)
        columns.push_back({language.text("day") + QLatin1Char(' ') + QString::number(day.day), true});
    columns.insert(
        columns.end(),
        {{language.text("fish"), true}, {language.text("weight"), true}, {language.text("points"), true}});
    teamTable_->model().setColumns(std::move(columns));

    std::vector<const TeamResult*> teams;
    // Pointers into the session's results, valid only for this call.
    for (const TeamResult& team : session_.results().teams) teams.push_back(&team);
    std::vector<ResultRow> rows;
    rows.reserve(teams.size());
    for (const TeamResult* team : byPosition(std::move(teams))) {
        ResultRow row{names.team(team->teamId), {}};
        // pairEndingWith yields the tie-break pair that ends with this team, or null.
        row.cells.push_back(positionCell(team->position,
                                         pairEndingWith(session_.results().tieBreaks.teams, team->teamId),
                                         team->totalPoints, decimals, language.lang()));
        row.cells.push_back({row.name});
        for (std::size_t d = 0; d < competition.days.size(); ++d) {
            // A team with fewer day results than the competition has days gets empty cells, so the
            // total columns stay under their heads.
            if (d >= team->days.size()) {
                row.cells.emplace_back();
                continue;
            }
            const TeamDayResult& day = team->days[d];
            // Day points with the day's position in brackets as a muted note, shown as e.g. "12
            // (3)".
            row.cells.push_back({number(day.points),
                                 QLatin1Char('(') + number(day.position) + QLatin1Char(')'),
                                 ResultCell::Note::muted});
        }
        row.cells.push_back({number(team->totalFish)});
        row.cells.push_back({qtText(formatWeight(team->totalWeightKg, decimals))});
        row.cells.push_back({number(team->totalPoints), true});
        rows.push_back(std::move(row));
    }
    // setRows compares with what is shown and signals only the rows that differ.
    teamTable_->model().setRows(std::move(rows));
}

void ResultsTab::showIndividual() {
    const Language& language = services_.language;
    const Competition& competition = session_.competition();
    const int decimals = session_.ruleView().weightDecimals;
    const ResultNames names(competition);

    std::vector<ResultColumn> columns{
        {language.text("position"), true}, {language.text("angler"), false, true}, {language.text("team")}};
    for (const CompetitionDay& day : competition.days)
        columns.push_back({language.text("day") + QLatin1Char(' ') + QString::number(day.day), true});
    columns.insert(
        columns.end(),
        {{language.text("fish"), true}, {language.text("weight"), true}, {language.text("points"), true}});
    individualTable_->model().setColumns(std::move(columns));

    std::vector<const AnglerResult*> anglers;
    // Anglers who did not fish get no row.
    for (const AnglerResult& angler : session_.results().anglers)
        if (angler.fished) anglers.push_back(&angler);
    const std::set<std::string> pending = anglersPending(competition);
    std::vector<ResultRow> rows;
    rows.reserve(anglers.size());
    for (const AnglerResult* angler : byPosition(std::move(anglers))) {
        ResultRow row{names.angler(angler->anglerId), {}};
        // Pending anglers are drawn muted through the model's muted role.
        row.muted = pending.count(angler->anglerId.str()) > 0;
        row.cells.push_back(positionCell(
            angler->position, pairEndingWith(session_.results().tieBreaks.individual, angler->anglerId),
            angler->totalPoints, decimals, language.lang()));
        row.cells.push_back({row.name});
        row.cells.push_back({names.team(angler->teamId)});
        for (std::size_t d = 0; d < competition.days.size(); ++d) {
            if (d >= angler->days.size()) {
                row.cells.emplace_back();
                continue;
            }
            const AnglerDayResult& day = angler->days[d];
            // A day without a peg shows a dash instead of points.
            ResultCell cell{day.peg ? number(day.points) : QStringLiteral("–")};
            // A penalty becomes a note with a minus sign in the error colour, e.g. a penalty of 2
            // shows "−2".
            if (day.penalty != 0) {
                cell.note = QStringLiteral("−") + number(day.penalty);
                cell.noteStyle = ResultCell::Note::error;
            }
            row.cells.push_back(std::move(cell));
        }
        row.cells.push_back({number(angler->totalFish)});
        row.cells.push_back({qtText(formatWeight(angler->totalWeightKg, decimals))});
        row.cells.push_back({number(angler->totalPoints), true});
        rows.push_back(std::move(row));
    }
    individualTable_->model().setRows(std::move(rows));
}

void ResultsTab::fixTabOrder() {
    // Category tables and heavy-fish rows come and go: they are put back in reading order
    // after the medal table, which is there from the start.
    std::vector<QWidget*> order = medalView_->tables();
    const std::vector<QWidget*> heavy = heavyFish_->focusOrder();
    order.insert(order.end(), heavy.begin(), heavy.end());
    // Chains each widget to the next; with fewer than two widgets nothing changes.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace vb
