/*
 * Adds two things to QComboBox: a hidden buddy label that carries a spoken name and follows the
 * list to each new parent, and a wheel that only acts while the list has focus.
 */
#include "controls/select_list.h"

#include <QEvent>
#include <QLabel>
#include <QWheelEvent>

namespace vb {

SelectList::SelectList(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

SelectList::~SelectList() {
    // QPointer becomes null if the label was deleted along with its parent, and deleting null does
    // nothing.
    delete nameLabel_;
}

void SelectList::setSpokenName(const QString& name) {
    if (!nameLabel_) {
        nameLabel_ = new QLabel(parentWidget());
        nameLabel_->setBuddy(this);
        nameLabel_->hide();
    }
    // The label's text and the accessible name are set again only when either one differs.
    if (nameLabel_->text() == name && accessibleName() == name) return;
    nameLabel_->setText(name);
    setAccessibleName(name);
}

void SelectList::changeEvent(QEvent* event) {
    // The label is moved to the list's new parent so that it stays beside the list.
    if (event->type() == QEvent::ParentChange && nameLabel_) nameLabel_->setParent(parentWidget());
    QComboBox::changeEvent(event);
}

void SelectList::wheelEvent(QWheelEvent* event) {
    // Ignoring the event lets it propagate to the enclosing widget, such as a scroll area.
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();  // on to the scrolling page
}

}  // namespace vb
