#pragma once
// The account bar in the app bar while logged in: the sync button (its text follows the
// sync status; pressing it runs a pass), the count of values other scorers replaced (while
// there are any), the user's name and role, and Log out, which asks first and names the
// competitions still waiting to upload.

#include <QWidget>

#include "frame/app_services.h"
#include "sync/sync_engine.h"

class QLabel;
class QPushButton;

namespace vb {

class Language;

// The sync button's text for a status, first match: syncing, offline, error, pending,
// the time of the last pass, else "Sync now".
QString syncButtonText(const SyncStatus& status, const Language& language);

class AccountBar : public QWidget {
    Q_OBJECT
  public:
    explicit AccountBar(AppServices& services, QWidget* parent = nullptr);

  private:
    void showStatus();
    void countConflicts();
    void showUser();
    void logOut();

    AppServices& services_;
    QPushButton* sync_;
    QLabel* conflicts_;
    int conflictCount_ = 0;
    QLabel* name_;
    QLabel* role_;
    QPushButton* logOut_;
};

}  // namespace vb
