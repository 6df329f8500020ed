#pragma once
// The running program: its services, set up in a fixed order for one profile folder, and
// the main window with its pages. main() makes one; tests make one per "start" to check
// what a restart keeps.

#include <QString>

#include "frame/app_frame.h"
#include "frame/app_services.h"
#include "frame/language.h"
#include "frame/theme.h"
#include "pages/desktop_pages.h"
#include "store/competition_store.h"
#include "sync/accounts.h"
#include "sync/api_client.h"
#include "sync/credential_store.h"
#include "sync/http_json.h"
#include "sync/news_watch.h"
#include "sync/profile.h"
#include "sync/publish_client.h"
#include "sync/sync_engine.h"
#include "sync/updater.h"

namespace vb {

class DesktopProgram {
  public:
    // `defaultSite`: the website address used where none is stored. `systemPrefersDark`: the
    // system's colour preference, read before the program puts its own palette on. `updates`:
    // where updates come from and how this program installs them.
    DesktopProgram(const QString& profileFolder, const QString& defaultSite, bool systemPrefersDark,
                   UpdaterSettings updates = UpdaterSettings::builtIn());

    // Ends the page (which starts a waiting save) and waits until the store has every write.
    ~DesktopProgram();

    AppServices& services() { return services_; }
    AppFrame& window() { return window_; }

  private:
    Profile profile_;
    CredentialStore credentials_;
    HttpJsonClient http_;
    Updater updater_;
    ApiClient api_;
    Accounts accounts_;
    DatabaseStore store_;  // opens and migrates vangbord.db at once, off the UI thread
    SyncEngine sync_;
    NewsWatch news_;
    PublishClient publish_;
    Language language_;
    Theme theme_;
    AppServices services_;
    AppFrame window_;
    DesktopPages pages_;
};

}  // namespace vb
