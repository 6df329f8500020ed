#include "frame/page_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "frame/theme.h"

namespace vb {

ScrollPage::ScrollPage(QWidget* parent, int maxWidth) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* outer = new QWidget;
    outer->setObjectName("pageBody");
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(24, 20, 24, 24);
    auto* column = new QWidget(outer);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    body_ = new QVBoxLayout(column);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(14);
    body_->setAlignment(Qt::AlignTop);
    row->addWidget(column, 0, Qt::AlignHCenter | Qt::AlignTop);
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

QLabel* makeLabel(QWidget* parent, const char* role, bool wrap) {
    auto* label = new QLabel(parent);
    if (role) setStyleRole(label, role);
    label->setWordWrap(wrap);
    return label;
}

}  // namespace vb
