#include "frame/confirm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/language.h"
#include "frame/theme.h"

namespace vb {

void ConfirmBox(QWidget* parent, const Language& language, const QString& message,
                std::function<void()> onOk) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), message,
                                QMessageBox::Ok | QMessageBox::Cancel, parent ? parent->window() : nullptr);
    // Qt's own text would be English; "OK" is the same in both languages.
    box->button(QMessageBox::Cancel)->setText(language.text("cancel"));
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, onOk = std::move(onOk)] {
        if (box->clickedButton() == box->button(QMessageBox::Ok)) onOk();
    });
    box->open();
}

ConfirmDialog::ConfirmDialog(QWidget* over, const Language& language, const QString& title,
                             const QString& message, const QString& confirmLabel,
                             std::function<void()> onConfirm, std::function<void()> onCancel)
    : QWidget(over->window()), onCancel_(std::move(onCancel)) {
    setObjectName("dimmer");
    setAttribute(Qt::WA_StyledBackground);
    // A screen reader announces the question with the focused button inside it.
    setAccessibleName(title);
    setAccessibleDescription(message);

    auto* card = new QFrame(this);
    setStyleRole(card, "card");
    card->setMaximumWidth(440);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* heading = new QLabel(title, card);
    setStyleRole(heading, "title");
    heading->setWordWrap(true);
    auto* text = new QLabel(message, card);
    text->setWordWrap(true);
    cancel_ = new QPushButton(language.text("cancel"), card);
    confirm_ = new QPushButton(confirmLabel, card);
    setStyleRole(confirm_, "primary");
    // Enter presses the focused button, as in a dialog.
    cancel_->setAutoDefault(true);
    confirm_->setAutoDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(heading);
    column->addWidget(text);
    column->addLayout(buttons);

    // Centred by stretches, not by alignment: an aligned card is given the height its wrapped
    // message needs at the whole window's width, and a long message is cut off.
    auto* across = new QHBoxLayout;
    across->addStretch();
    across->addWidget(card);
    across->addStretch();
    auto* centre = new QVBoxLayout(this);
    centre->addStretch();
    centre->addLayout(across);
    centre->addStretch();

    connect(confirm_, &QPushButton::clicked, this, [onConfirm = std::move(onConfirm)] { onConfirm(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { onCancel_(); });

    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    raise();
    show();
    confirm_->setFocus();
}

bool ConfirmDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ConfirmDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        onCancel_();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tab stays between the two buttons while the window below is dimmed.
bool ConfirmDialog::focusNextPrevChild(bool) {
    (confirm_->hasFocus() ? cancel_ : confirm_)->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace vb
