#pragma once
// Controls in a line at the widths they ask for, going on to a further line when the width
// runs out (a toolbar in a narrow window); those added as trailing keep to the right end of
// the line they land on. A wrapping text too wide for what is left of its line takes that
// rest, and one wider than the whole width gets the width, on more lines.

#include <QLayout>
#include <vector>

namespace vb {

class WrapRow : public QLayout {
  public:
    WrapRow(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~WrapRow() override;

    void addWidget(QWidget* widget, bool trailing = false);

    void addItem(QLayoutItem* item) override { items_.push_back({item, false}); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

  private:
    struct Entry {
        QLayoutItem* item;
        bool trailing;
    };
    // The height the controls take in `rect`; places them there when `apply`.
    int place(const QRect& rect, bool apply) const;

    int gap_;
    int lineGap_;
    std::vector<Entry> items_;
    // The last height asked for: a layout pass asks the same width many times.
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

}  // namespace vb
