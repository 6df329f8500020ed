/*
 * Shows a medal result: a warning naming the anglers without a category, a table of medals per
 * region, and a card per category laid out in a grid. setMedals fills all of these from one
 * MedalResult, reusing category cards by position and adding or deleting them at the end, then
 * places the cards. placeCategoryCards runs again on every resize and remembers the last column
 * and card counts, so the grid is rebuilt only when one of them changes.
 */
#include "pages/results_medals.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "frame/language.h"
#include "text/number_format.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "pages/results_table.h"
#include "scoring/medals.h"

namespace vb {
namespace {

// More names than this make the warning too long to read: it gives their number instead.
constexpr std::size_t kMaxListedNames = 20;

QString number(double value) {
    return qtText(formatNumber(value));
}

}  // namespace

MedalView::MedalView(const Language& language, const Theme& theme, QWidget* parent)
    : QWidget(parent), language_(language), theme_(theme) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    warning_ = makeLabel(this, "warningBox", true);
    // The warning's text can be selected with the mouse, so its names can be copied.
    warning_->setObjectName("uncategorisedNote");
    warning_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(warning_);

    QFrame* card = makeCard(this);
    tableTitle_ = makeLabel(card, "title");
    regions_ = new ResultsTable(theme_, card);
    regions_->setObjectName("medalTable");
    card->layout()->addWidget(tableTitle_);
    card->layout()->addWidget(regions_);
    column->addWidget(card);

    categoryArea_ = new QWidget(this);
    categoryGrid_ = new QGridLayout(categoryArea_);
    categoryGrid_->setContentsMargins(0, 0, 0, 0);
    categoryGrid_->setSpacing(14);
    column->addWidget(categoryArea_);
}

void MedalView::setMedals(const MedalResult& medals, const ResultNames& names, int weightDecimals) {
    if (medals.uncategorised.empty()) {
        warning_->hide();
    } else {
        QString listed;
        // With 21 or more anglers the warning gives their count; with 20 or fewer it lists their
        // names, separated by commas.
        if (medals.uncategorised.size() > kMaxListedNames) {
            listed = language_.text("anglerCount", {{"count", medals.uncategorised.size()}});
        } else {
            QStringList each;
            for (const AnglerResult& angler : medals.uncategorised) each << names.angler(angler.anglerId);
            listed = each.join(QStringLiteral(", "));
        }
        warning_->setText(language_.text("uncategorisedNote", {{"names", stdText(listed)}}));
        warning_->show();
    }

    tableTitle_->setText(language_.text("medalTable"));
    regions_->model().setColumns({
        {language_.text("position"), true},
        {language_.text("region"), false, true},
        {language_.text("medal_gold"), true},
        {language_.text("medal_silver"), true},
        {language_.text("medal_bronze"), true},
        {language_.text("total"), true},
    });
    std::vector<ResultRow> regionRows;
    regionRows.reserve(medals.regions.size());
    // Each region's row holds its position, name, gold, silver and bronze counts and total.
    for (const RegionMedals& region : medals.regions) {
        const QString name = qtText(region.region);
        regionRows.push_back({name,
                              {{number(region.position), true},
                               {name},
                               {QString::number(region.gold)},
                               {QString::number(region.silver)},
                               {QString::number(region.bronze)},
                               {QString::number(region.total), true}}});
    }
    regions_->model().setRows(std::move(regionRows));

    while (categories_.size() > medals.categories.size()) {
        // Deleting the card frame also deletes the heading, note and table made as its children.
        delete categories_.back().card;
        categories_.pop_back();
    }
    while (categories_.size() < medals.categories.size()) addCategoryCard();
    // One set of columns serves every category table.
    const std::vector<ResultColumn> columns = {
        {language_.text("medal")},      {language_.text("angler"), false, true},
        {language_.text("team")},       {language_.text("position"), true},
        {language_.text("fish"), true}, {language_.text("weight"), true},
    };
    for (std::size_t i = 0; i < medals.categories.size(); ++i) {
        const CategoryMedals& category = medals.categories[i];
        CategoryCard& card = categories_[i];
        card.heading->setText(
            language_.text("categoryEntrants", {{"n", category.category}, {"count", category.entrants}}));
        card.empty->setText(language_.text("noCategoryAnglers"));
        // A category without medallists shows the note in place of its table.
        card.empty->setVisible(category.medallists.empty());
        card.table->setVisible(!category.medallists.empty());
        card.table->model().setColumns(columns);
        std::vector<ResultRow> rows;
        rows.reserve(category.medallists.size());
        for (const Medallist& medallist : category.medallists) {
            const AnglerResult& result = medallist.result;
            const QString angler = names.angler(result.anglerId);
            rows.push_back({angler,
                            {{language_.text("medal_" + std::string(medalName(medallist.medal))), true},
                             {angler},
                             {names.team(result.teamId)},
                             {number(result.position)},
                             {number(result.totalFish)},
                             {qtText(formatWeight(result.totalWeightKg, weightDecimals))}}});
        }
        card.table->model().setRows(std::move(rows));
    }
    // Cards may have been added or removed, so the grid is placed again.
    placeCategoryCards();
}

std::vector<QWidget*> MedalView::tables() const {
    // The region table first, then each category table in card order.
    std::vector<QWidget*> tables{regions_};
    for (const CategoryCard& card : categories_) tables.push_back(card.table);
    return tables;
}

void MedalView::addCategoryCard() {
    QFrame* card = makeCard(categoryArea_);
    // The suffix is the card's index, taken before it is appended: the first card is category:0.
    card->setObjectName(QStringLiteral("category:%1").arg(categories_.size()));
    QLabel* heading = makeLabel(card, "strong");
    heading->setObjectName(QStringLiteral("categoryHeading:%1").arg(categories_.size()));
    QLabel* empty = makeLabel(card, "muted", true);
    empty->setObjectName(QStringLiteral("noCategory:%1").arg(categories_.size()));
    auto* table = new ResultsTable(theme_, card);
    table->setObjectName(QStringLiteral("categoryTable:%1").arg(categories_.size()));
    card->layout()->addWidget(heading);
    card->layout()->addWidget(empty);
    card->layout()->addWidget(table);
    // The stretch keeps the card's content at the top when its grid row is taller.
    static_cast<QVBoxLayout*>(card->layout())->addStretch(1);
    categories_.push_back({card, heading, empty, table});
}

void MedalView::placeCategoryCards() {
    // Columns are at least kMinColumnWidth wide, and wider when a card's table needs it.
    int columnWidth = kMinColumnWidth;
    for (const CategoryCard& card : categories_) {
        const QMargins margins = card.card->contentsMargins() + card.card->layout()->contentsMargins();
        columnWidth = std::max(columnWidth, card.table->naturalWidth() + margins.left() + margins.right());
    }
    const int spacing = categoryGrid_->horizontalSpacing();
    // As many columns as fit, at least one: a width of 1000 px with 14 px spacing and 320 px
    // columns gives 1014 / 334 = 3.
    const int columns = std::max(1, (width() + spacing) / (columnWidth + spacing));
    const int cards = static_cast<int>(categories_.size());
    // Same column and card counts leave the grid as it is placed.
    if (columns == placedColumns_ && cards == placedCards_) return;
    for (const CategoryCard& card : categories_) categoryGrid_->removeWidget(card.card);
    // Cards fill the grid row by row: 5 cards in 3 columns give cards 0–2 on the first row and 3–4
    // on the second.
    for (int i = 0; i < cards; ++i)
        categoryGrid_->addWidget(categories_[static_cast<std::size_t>(i)].card, i / columns, i % columns);
    // Stretch is reset over the larger of the new and old column counts, so columns no longer used
    // drop to 0.
    for (int c = 0; c < std::max(columns, placedColumns_); ++c)
        categoryGrid_->setColumnStretch(c, c < columns ? 1 : 0);
    placedColumns_ = columns;
    placedCards_ = cards;
}

void MedalView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change how many columns fit.
    placeCategoryCards();
}

}  // namespace vb
