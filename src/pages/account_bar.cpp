/*
 * Builds the account strip shown while logged in: a sync button, a conflict count, the user's name
 * and role, and a log-out link. The constructor connects the sync status, session, conflict and
 * language signals to showStatus, showUser and countConflicts, then calls all three once to fill
 * the widgets. countConflicts fetches the count asynchronously into conflictCount_ and then
 * redraws through showStatus, so showStatus always shows the last count fetched. logOut first asks
 * the sync engine how many records wait to upload, then shows a confirmation whose wording depends
 * on that number.
 */
#include "pages/account_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/confirm.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "sync/accounts.h"
#include "util/chain.h"

namespace vb {
namespace {

// Any role other than "admin" or "scorer", including an empty one, is shown as a viewer.
const char* roleKey(const std::string& role) {
    if (role == "admin") return "roleAdmin";
    if (role == "scorer") return "roleScorer";
    return "roleViewer";
}

}  // namespace

// The switch returns for the busy, offline and error states; only idle goes on to the checks
// below.
QString syncButtonText(const SyncStatus& status, const Language& language) {
    switch (status.state) {
        case SyncStatus::State::syncing:
            return language.text("syncing");
        case SyncStatus::State::offline:
            return language.text("syncOffline");
        case SyncStatus::State::error:
            return language.text("syncError");
        case SyncStatus::State::idle:
            break;
    }
    // Pending uploads take precedence over the last-sync time: idle with 3 pending shows
    // "syncPending" with count 3, even when a last sync time exists.
    if (status.pending > 0) return language.text("syncPending", {{"count", status.pending}});
    if (status.lastSync)
        return language.text("syncedAt", {{"time", stdText(language.timeOfDayText(*status.lastSync))}});
    return language.text("syncNow");
}

AccountBar::AccountBar(AppServices& services, QWidget* parent) : QWidget(parent), services_(services) {
    sync_ = new QPushButton(this);
    sync_->setObjectName("syncButton");
    sync_->setCursor(Qt::PointingHandCursor);
    conflicts_ = makeLabel(this, "warning");
    conflicts_->setObjectName("conflictCount");
    conflicts_->hide();
    name_ = new QLabel(this);
    name_->setObjectName("userName");
    role_ = new QLabel(this);
    role_->setObjectName("userRole");
    setStyleRole(role_, "muted");
    setStyleRole(role_, "small");
    logOut_ = makeLink(this, "logOut");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The role under the name: the bar keeps room for the longest sync state at 1024 pixels.
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(name_);
    who->addWidget(role_);
    row->addWidget(sync_);
    row->addWidget(conflicts_);
    row->addSpacing(4);
    row->addLayout(who);
    row->addWidget(logOut_);

    // The button stays disabled while the status is syncing, so a second click cannot start a pass
    // on top of a running one.
    connect(sync_, &QPushButton::clicked, this, [this] { services_.sync.syncPass(); });
    connect(logOut_, &QPushButton::clicked, this, &AccountBar::logOut);
    // Every status change redraws the button, but the conflict count is fetched again only when
    // the status returns to idle.
    services_.sync.onStatusChange(this, [this](const SyncStatus& status) {
        showStatus();
        // The command-line client on the same profile may have answered some meanwhile.
        if (status.state == SyncStatus::State::idle) countConflicts();
    });
    connect(&services_.accounts, &Accounts::sessionChanged, this, &AccountBar::showUser);
    connect(&services_.sync, &SyncEngine::conflictsChanged, this, &AccountBar::countConflicts);
    connect(&services_.language, &Language::changed, this, [this] {
        showStatus();
        showUser();
    });
    // These calls fill the bar before any signal arrives. countConflicts ends in a second
    // showStatus once its count has been read.
    showStatus();
    showUser();
    countConflicts();
}

void AccountBar::countConflicts() {
    // Until the result arrives, the label keeps the previous number. showStatus then redraws the
    // button and the label together.
    on(this, services_.sync.conflictCount()).then([this](int count) {
        conflictCount_ = count;
        showStatus();
    });
}

void AccountBar::showStatus() {
    const SyncStatus& status = services_.sync.status();
    const Language& language = services_.language;
    sync_->setText(syncButtonText(status, language));
    // The tooltip shows the error text whenever the status carries one, whatever the state.
    // Otherwise it shows the "Sync now" hint.
    sync_->setToolTip(status.error ? qtText(*status.error) : language.text("syncNow"));
    sync_->setEnabled(status.state != SyncStatus::State::syncing);
    setStyleRole(sync_, "warning",
                 status.state == SyncStatus::State::offline || status.state == SyncStatus::State::error);
    // The text and accessible name are set even for a count of zero; only the visibility below
    // hides the label.
    const QString replaced = language.text("conflictCount", {{"count", conflictCount_}});
    conflicts_->setText(replaced);
    conflicts_->setToolTip(language.text("conflictsTitle"));
    conflicts_->setAccessibleName(replaced);
    conflicts_->setVisible(conflictCount_ > 0);
}

void AccountBar::showUser() {
    const auto& session = services_.accounts.session();
    // Without a session the labels keep their previous texts.
    if (!session) return;  // the frame removes the bar
    name_->setText(qtText(session->user.name()));
    role_->setText(services_.language.text(roleKey(session->user.role())));
    logOut_->setText(services_.language.text("logOut"));
}

void AccountBar::logOut() {
    // always runs on success and on failure, so the confirmation appears either way; a failed
    // count reads as 0 and gives the plain question.
    on(this, services_.sync.pendingCount()).always([this](const QFuture<int>& done) {
        // Without the count (a store failure) the plain question still lets the user go.
        int pending = 0;
        try {
            rethrowFailure(done);
            pending = done.result();
        } catch (const std::exception&) {
        }
        const Language& language = services_.language;
        const QString question = pending > 0 ? language.text("confirmLogOutPending", {{"count", pending}})
                                             : language.text("confirmLogOut");
        // The logout itself runs only when the user confirms in the box.
        ConfirmBox(this, language, question, [this] { services_.accounts.logout(); });
    });
}

}  // namespace vb
