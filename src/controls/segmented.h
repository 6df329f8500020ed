#pragma once
// A row of segment buttons of which exactly one is chosen: the day, zone and view selectors
// of the competition tabs. Each segment is a button in the accessibility tree, named by its
// label; Left and Right move the choice like a click.

#include <QStringList>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace vb {

class SegmentedControl : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    // Sets the segments; the choice stays on the same index while it exists, else the first.
    // Relabelling the same number of segments (a language switch) keeps the buttons.
    void setLabels(const QStringList& labels);
    int count() const { return static_cast<int>(buttons_.size()); }
    int current() const { return current_; }
    // Chooses a segment without reporting it.
    void setCurrent(int index);
    QPushButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

  Q_SIGNALS:
    // The user chose another segment.
    void chosen(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void choose(int index);
    void updateChecks();

    std::vector<QPushButton*> buttons_;
    int current_ = 0;
    QHBoxLayout* row_;
};

}  // namespace vb
