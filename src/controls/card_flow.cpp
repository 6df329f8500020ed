/*
 * Lays cards out in a grid of equal-width columns. place() does the measuring for heightForWidth()
 * and also sets each card's geometry for setGeometry(), so both always agree. The card width is
 * worked out lazily and kept in cardWidth_, and invalidate() resets it whenever the items change.
 * Lines fill left to right, and each line is as tall as its tallest card.
 */
#include "controls/card_flow.h"

#include <QWidget>
#include <algorithm>

namespace vb {

CardFlow::CardFlow(int minWidth, int spacing, QWidget* parent)
    : QLayout(parent), minWidth_(minWidth), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Deleting a QLayoutItem does not delete its widget, so the cards outlive the layout.
CardFlow::~CardFlow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void CardFlow::setWidgets(const std::vector<QWidget*>& widgets) {
    // The old items are dropped, but their widgets are left untouched.
    for (QLayoutItem* item : items_) delete item;
    items_.clear();
    for (QWidget* widget : widgets) items_.push_back(new QWidgetItem(widget));
    invalidate();
}

QLayoutItem* CardFlow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* CardFlow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

void CardFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

void CardFlow::invalidate() {
    // -1 marks the cached width as stale, so the next cardWidth() call computes it again.
    cardWidth_ = -1;
    QLayout::invalidate();
}

int CardFlow::cardWidth() const {
    if (cardWidth_ < 0) {
        cardWidth_ = minWidth_;
        for (QLayoutItem* item : items_)
            if (!item->isEmpty()) cardWidth_ = std::max(cardWidth_, item->minimumSize().width());
    }
    return cardWidth_;
}

int CardFlow::place(const QRect& rect, bool apply) const {
    const int least = cardWidth();
    // Example: width 500, least 150, gap 10 gives 510 / 160 = 3 columns. There is always at least
    // one column, even when the rect is narrower than a card.
    const int columns = std::max(1, (rect.width() + gap_) / (least + gap_));
    // The leftover width is spread over the columns: (500 - 20) / 3 = 160. A card is never
    // narrower than least, so one column in a narrow rect runs past its edge.
    const int width = std::max(least, (rect.width() - (columns - 1) * gap_) / columns);
    int y = rect.y();
    int column = 0;
    int lineHeight = 0;
    std::vector<QLayoutItem*> line;
    // Gives every card on the line the line's height, moves y past the line and its gap, then
    // resets for the next line.
    const auto endLine = [&] {
        if (line.empty()) return;
        if (apply)
            for (std::size_t i = 0; i < line.size(); ++i)
                line[i]->setGeometry(
                    QRect(rect.x() + static_cast<int>(i) * (width + gap_), y, width, lineHeight));
        y += lineHeight + gap_;
        line.clear();
        lineHeight = 0;
        column = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // Each card is measured at the shared column width, so wrapping content reports the height
        // it will really get.
        lineHeight = std::max(
            lineHeight, item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
        line.push_back(item);
        if (++column == columns) endLine();
    }
    endLine();
    // Drops the gap added after the last line. The result is 0 when no card is visible.
    return std::max(0, y - rect.y() - gap_);
}

}  // namespace vb
