#include "pages/results_tab.h"

#include <QVBoxLayout>

#include "frame/page_parts.h"

namespace vb {

// Not built yet: a plain muted line in its place.
ResultsTab::ResultsTab(AppServices&, CompetitionState&, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    QLabel* note = makeLabel(this, "muted");
    note->setText(QStringLiteral("…"));
    column->addWidget(note);
    column->addStretch(1);
}

}  // namespace vb
