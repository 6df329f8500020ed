#include "pages/conflicts_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/app_services.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "pages/conflict_notice.h"
#include "session/competition_session.h"

namespace vb {

// Builds the panel's rows from session_.conflicts(). Each rebuild discards the rows kept in shown_
// and makes one row per conflict, holding the entry's name, the notice and two buttons that answer
// the conflict through the session. Rebuilding happens on a change of conflicts, a change of
// language, and any session change touching teams or anglers while conflicts are open.
ConflictsPanel::ConflictsPanel(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QFrame(parent), services_(services), session_(session) {
    setObjectName("conflicts");
    setStyleRole(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(6);
    title_ = makeLabel(this, "strong");
    column->addWidget(title_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(4);
    column->addLayout(rows_);

    connect(&session_, &CompetitionSession::conflictsChanged, this, &ConflictsPanel::rebuild);
    connect(&services_.language, &Language::changed, this, &ConflictsPanel::rebuild);
    // The names of the entries follow the teams and anglers.
    connect(&session_, &CompetitionSession::changed, this, [this](const SessionChange& change) {
        // With no conflicts the panel is already hidden, so a team or angler change has nothing to
        // rename.
        if (!session_.conflicts().empty() &&
            (change.whole || !change.teams.empty() || !change.anglers.empty()))
            rebuild();
    });
    rebuild();
}

void ConflictsPanel::rebuild() {
    for (QWidget* row : shown_) discardWidget(row);
    shown_.clear();
    const std::vector<Conflict>& open = session_.conflicts();
    // The panel also stays hidden while the session has no record open, since describeEntry below
    // reads session_.record().
    setVisible(!open.empty() && session_.isOpen());
    if (open.empty() || !session_.isOpen()) return;
    const Language& language = services_.language;
    title_->setText(language.text("conflictsTitle"));
    for (const Conflict& conflict : open) {
        auto* row = new QWidget(this);
        // Each row and button is named after its entry key, such as "conflict:" followed by the
        // key, so it can be found by that key.
        row->setObjectName(qtText("conflict:" + conflict.key));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // describeEntry gives a message key and values, which the current language turns into the
        // entry's name.
        const EditLabel entry = describeEntry(session_.record(), conflict.key);
        const QString name = language.text(entry.key, entry.values);
        QLabel* entryName = makeLabel(row, "strong");
        entryName->setText(name);
        QLabel* notice = makeLabel(row, "muted", true);
        notice->setText(conflictNotice(conflict, language));
        auto* keep = new QPushButton(language.text("keepTheirs"), row);
        keep->setObjectName(qtText("keepTheirs:" + conflict.key));
        // Both buttons carry the entry's name, so they can be told apart from the buttons of other
        // rows.
        keep->setAccessibleDescription(name);
        auto* mine = new QPushButton(language.text("useMine"), row);
        mine->setObjectName(qtText("useMine:" + conflict.key));
        mine->setAccessibleDescription(name);
        line->addWidget(entryName);
        line->addWidget(notice, 1);
        line->addWidget(keep);
        line->addWidget(mine);
        // The key is copied because the lambdas outlive this loop, and answering a conflict can
        // change the vector that `open` refers to.
        const std::string key = conflict.key;
        // Queued: the buttons belong to the rows that answering the conflict takes away.
        connect(
            keep, &QPushButton::clicked, this, [this, key] { session_.keepTheirs(key); },
            Qt::QueuedConnection);
        connect(
            mine, &QPushButton::clicked, this, [this, key] { session_.useMine(key); }, Qt::QueuedConnection);
        rows_->addWidget(row);
        shown_.push_back(row);
    }
}

}  // namespace vb
