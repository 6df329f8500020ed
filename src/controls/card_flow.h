#pragma once
// Cards side by side, all of one width and each at least `minWidth` wide (and as wide as the
// widest card needs), as many on a line as fit; a narrower space puts them below each other.
// Its own least width is one card's: a window too narrow for a line of cards never widens.

#include <QLayout>
#include <vector>

namespace vb {

class CardFlow : public QLayout {
  public:
    CardFlow(int minWidth, int spacing, QWidget* parent = nullptr);
    ~CardFlow() override;

    // The cards in this order (each already a child of the parent widget).
    void setWidgets(const std::vector<QWidget*>& widgets);

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override { return {cardWidth(), 0}; }
    QSize sizeHint() const override { return {cardWidth(), heightForWidth(cardWidth())}; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

  private:
    // The least width of a card: `minWidth`, or more when a card needs more.
    int cardWidth() const;
    // The height the cards take in `rect`; places them there when `apply`.
    int place(const QRect& rect, bool apply) const;

    int minWidth_;
    int gap_;
    std::vector<QLayoutItem*> items_;
    // Asked for on every layout pass, and each card's own least size polishes all its rows.
    mutable int cardWidth_ = -1;
};

}  // namespace vb
