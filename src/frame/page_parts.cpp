/*
 * Small builders the pages share: a scrolling page with a centred, width-limited column, cards,
 * buttons, links and labels with style roles, a line-edit updater that leaves the user's editing
 * alone, exception text and deferred widget disposal.
 */
#include "frame/page_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/language.h"
#include "frame/theme.h"

namespace vb {

ScrollPage::ScrollPage(QWidget* parent, int maxWidth) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget() hands it to the scroll area.
    auto* outer = new QWidget;
    outer->setObjectName("pageBody");
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(24, 20, 24, 24);
    auto* column = new QWidget(outer);
    column->setMaximumWidth(maxWidth);
    body_ = new QVBoxLayout(column);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(14);
    body_->setAlignment(Qt::AlignTop);
    // The column takes the width up to its maximum; the stretches share what is left.
    row->addStretch(1);
    // With factors 1:100:1 the column gets nearly all the width until it reaches maxWidth; after
    // that the equal stretches centre it.
    row->addWidget(column, 100);
    row->addStretch(1);
    setWidget(outer);
}

QFrame* makeCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    setStyleRole(card, "card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    return card;
}

QPushButton* makeButton(QWidget* parent, const char* role) {
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    if (role) setStyleRole(button, role);
    return button;
}

QPushButton* makeLink(QWidget* parent, const QString& objectName) {
    QPushButton* link = makeButton(parent, "link");
    if (!objectName.isEmpty()) link->setObjectName(objectName);
    return link;
}

QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

QLabel* makeLabel(QWidget* parent, const char* role, bool wrap) {
    auto* label = new QLabel(parent);
    if (role) setStyleRole(label, role);
    label->setWordWrap(wrap);
    return label;
}

void showText(QLineEdit* field, const std::string& stored, const QString& shown) {
    // While the user edits a field that still holds the raw stored value, it is not swapped for
    // the display form under the cursor.
    if (field->hasFocus() && stdText(field->text()) == stored) return;
    // Skipping an identical setText() keeps the cursor position and undo history.
    if (field->text() == shown) return;
    field->setText(shown);
    // An unfocused field shows the start of long text.
    if (!field->hasFocus()) field->setCursorPosition(0);
}

void showText(QLineEdit* field, const std::string& stored) {
    showText(field, stored, qtText(stored));
}

void discardWidget(QWidget* widget) {
    widget->hide();
    // Detaching removes the widget from its parent and layout at once; the actual deletion waits
    // for the event loop, so a caller still inside one of its handlers is not cut off.
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace vb
