/*
 * Places a heading and a hint in the scroll page's column. Both are retranslated on every language
 * change, so they always show the current language.
 */
#include "pages/placeholder_pages.h"

#include <QVBoxLayout>

#include "frame/language.h"

namespace vb {

RuleSetsPlaceholderPage::RuleSetsPlaceholderPage(AppServices& services, QWidget* parent)
    : ScrollPage(parent), services_(services) {
    QWidget* column = body()->parentWidget();
    heading_ = makeLabel(column, "heading");
    hint_ = makeLabel(column, "muted", true);
    body()->addWidget(heading_);
    body()->addWidget(hint_);
    connect(&services_.language, &Language::changed, this, &RuleSetsPlaceholderPage::retranslate);
    retranslate();
}

void RuleSetsPlaceholderPage::retranslate() {
    heading_->setText(services_.language.text("ruleSets"));
    hint_->setText(services_.language.text("ruleSetsHint"));
}

}  // namespace vb
