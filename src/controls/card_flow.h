#pragma once
// Cards side by side, all of one width and each at least `minWidth` wide, as many on a line as
// fit; a narrower space puts them below each other.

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
    QSize minimumSize() const override { return {minWidth_, 0}; }
    QSize sizeHint() const override { return {minWidth_, heightForWidth(minWidth_)}; }
    void setGeometry(const QRect& rect) override;

  private:
    // The height the cards take in `rect`; places them there when `apply`.
    int place(const QRect& rect, bool apply) const;

    int minWidth_;
    int gap_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace vb
