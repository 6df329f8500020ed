#include "host/desktop_program.h"

#include "util/wait.h"

namespace vb {

DesktopProgram::DesktopProgram(const QString& profileFolder, const QString& defaultSite,
                               bool systemPrefersDark, UpdaterSettings updates)
    : profile_(profileFolder),
      credentials_(profile_.folder()),
      updater_(http_, std::move(updates)),
      api_(http_),
      accounts_(profile_, credentials_, api_, defaultSite),
      store_(profile_.folder()),
      sync_(store_, accounts_, api_),
      news_(store_, accounts_, api_, sync_),
      publish_(http_, accounts_),
      language_(profile_.settings()),
      theme_(profile_.settings(), systemPrefersDark),
      services_{profile_, accounts_, store_, sync_, publish_, language_, theme_, updater_},
      window_(services_),
      pages_(services_, window_) {
    // This version has started: the one it replaced is no longer needed.
    updater_.removeOldVersions();
    sync_.runSchedulerWhileLoggedIn();
    news_.runWhileLoggedIn();
    theme_.apply();
    window_.start(pages_);
}

DesktopProgram::~DesktopProgram() {
    window_.closePage();
    try {
        waitFor(sync_.writesDone());
    } catch (const std::exception&) {
        // A failed write has already been reported where it was made.
    }
}

}  // namespace vb
