/*
 * Places controls in wrapping lines. place() both measures and positions them, and
 * heightForWidth() caches the result for a single width until invalidate() runs. Within each line,
 * ordinary entries run from the left and trailing ones from the right, and each control is centred
 * vertically in the line.
 */
#include "controls/wrap_row.h"

#include <QWidget>
#include <algorithm>

namespace vb {

WrapRow::WrapRow(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), gap_(spacing), lineGap_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapRow::~WrapRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapRow::addWidget(QWidget* widget, bool trailing) {
    // Through QLayout, which adopts the widget and makes the item that keeps its sizes.
    QLayout::addWidget(widget);
    // QLayout::addWidget() ends in addItem(), which has just appended this entry.
    items_.back().trailing = trailing;
}

QLayoutItem* WrapRow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* WrapRow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)].item;
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

void WrapRow::invalidate() {
    // -1 marks the cached height as stale for every width.
    cachedWidth_ = -1;
    QLayout::invalidate();
}

int WrapRow::heightForWidth(int width) const {
    // Only the last width is remembered, so asking for another width recomputes.
    if (width != cachedWidth_) {
        cachedHeight_ = place(QRect(0, 0, width, 0), false);
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

QSize WrapRow::minimumSize() const {
    QSize least;
    // Any control may end up alone on a line, so the minimum is that of the largest control, not
    // of a full line.
    for (const Entry& entry : items_)
        if (!entry.item->isEmpty()) least = least.expandedTo(entry.item->minimumSize());
    return least;
}

QSize WrapRow::sizeHint() const {
    // The preferred size is everything on one line, with gaps between the controls.
    int width = 0;
    int height = 0;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        const QSize hint = entry.item->sizeHint();
        width += (width > 0 ? gap_ : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width, height};
}

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int WrapRow::place(const QRect& rect, bool apply) const {
    struct Placed {
        const Entry* entry;
        int width;
        int height;
    };
    std::vector<Placed> line;
    int used = 0;  // the width of the line so far
    int y = rect.y();
    const auto endLine = [&] {
        if (line.empty()) return;
        int height = 0;
        for (const Placed& placed : line) height = std::max(height, placed.height);
        if (apply) {
            int left = rect.x();
            int right = rect.x() + rect.width();
            for (const Placed& placed : line)
                if (!placed.entry->trailing) {
                    placed.entry->item->setGeometry(
                        QRect(left, y + (height - placed.height) / 2, placed.width, placed.height));
                    left += placed.width + gap_;
                }
            // Trailing entries are placed from the right in reverse, so the last one added ends up
            // rightmost.
            for (auto placed = line.rbegin(); placed != line.rend(); ++placed)
                if (placed->entry->trailing) {
                    right -= placed->width;
                    placed->entry->item->setGeometry(
                        QRect(right, y + (height - placed->height) / 2, placed->width, placed->height));
                    right -= gap_;
                }
        }
        y += height + lineGap_;
        line.clear();
        used = 0;
    };
    for (const Entry& entry : items_) {
        QLayoutItem* item = entry.item;
        if (item->isEmpty()) continue;
        // A control takes the larger of its hint and its minimum, but never more than the whole
        // width.
        int width = std::min(rect.width(), std::max(item->sizeHint().width(), item->minimumSize().width()));
        // The room left on the line once the gap before this control is allowed for.
        const int left = rect.width() - used - gap_;
        // Example: width 300, used 200, gap 8 leaves 92. A 120 px control starts a new line,
        // unless it wraps text and its minimum fits in 92, in which case it takes exactly 92.
        if (!line.empty() && width > left) {
            // A wrapping text takes the rest of its line rather than a line of its own.
            if (item->hasHeightForWidth() && left >= item->minimumSize().width())
                width = left;
            else
                endLine();
        }
        const int height =
            item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        line.push_back({&entry, width, std::max(height, item->minimumSize().height())});
        used += (used > 0 ? gap_ : 0) + width;
    }
    endLine();
    // Drops the line gap added after the last line. The result is 0 when nothing is visible.
    return std::max(0, y - rect.y() - lineGap_);
}

}  // namespace vb
