/*
 * Keeps buttons_ and current_ in step. Whichever route a check takes (click, toggle, arrow key or
 * setCurrent()), it ends in updateChecks(), which checks exactly the button at current_ with its
 * signals blocked. The chosen signal is emitted only from choose(), and only when the index
 * actually changes.
 */
#include "controls/segmented.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>

#include "frame/theme.h"

namespace vb {

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
}

void SegmentedControl::setLabels(const QStringList& labels) {
    // With the same count, the existing buttons are kept and only relabelled.
    const auto wanted = static_cast<std::size_t>(labels.size());
    if (wanted != buttons_.size()) {
        for (QPushButton* button : buttons_) delete button;
        buttons_.clear();
        for (std::size_t i = 0; i < wanted; ++i) {
            auto* button = new QPushButton(this);
            button->setCheckable(true);
            button->setCursor(Qt::PointingHandCursor);
            setStyleRole(button, "segment");
            // Roles for the style sheet: first for index 0, last for the final one when there are
            // several, and middle for those in between. A single segment is only "first".
            setStyleRole(button, "first", i == 0);
            setStyleRole(button, "last", i + 1 == wanted && i > 0);
            setStyleRole(button, "middle", i > 0 && i + 1 < wanted);
            // The filter lets arrow keys pressed on any button move the choice.
            button->installEventFilter(this);
            const int index = static_cast<int>(i);
            // On toggled, not clicked: a screen reader's Toggle checks a button without clicking
            // it. Unchecking the chosen segment (a click on it) checks it again: one is always
            // chosen.
            connect(button, &QPushButton::toggled, this, [this, index](bool checked) {
                if (checked)
                    choose(index);
                else if (index == current_)
                    updateChecks();
            });
            row_->addWidget(button);
            buttons_.push_back(button);
        }
        // If the old choice no longer exists, the first segment is chosen.
        if (current_ >= count()) current_ = 0;
    }
    for (std::size_t i = 0; i < wanted; ++i) buttons_[i]->setText(labels[static_cast<qsizetype>(i)]);
    updateChecks();
}

void SegmentedControl::setCurrent(int index) {
    if (index < 0 || index >= count()) return;
    current_ = index;
    updateChecks();
}

void SegmentedControl::choose(int index) {
    // The change is worked out before setCurrent() overwrites current_.
    const bool changed = index != current_;
    setCurrent(index);
    if (changed) Q_EMIT chosen(index);
}

void SegmentedControl::updateChecks() {
    for (int i = 0; i < count(); ++i) {
        // Blocking the signals stops setChecked() from firing toggled, which would call choose()
        // or this method again.
        const QSignalBlocker quiet(button(i));
        button(i)->setChecked(i == current_);
    }
}

bool SegmentedControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // The choice does not wrap at the ends, but the key is still consumed so focus does
            // not move.
            const int next = current_ + (key == Qt::Key_Left ? -1 : 1);
            if (next >= 0 && next < count()) {
                choose(next);
                // Focus follows the new choice so the next arrow key reaches it.
                button(next)->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vb
