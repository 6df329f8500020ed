#pragma once
// Everything one profile needs to work with the website, put together in the one order that
// works: its settings and credentials, the website client, the accounts, the local store and
// the sync engine. The desktop program, vangbord-cli and the end-to-end tests each hold one
// per profile folder.

#include <QFuture>
#include <QString>

#include "store/competition_store.h"
#include "sync/accounts.h"
#include "sync/api_client.h"
#include "util/chain.h"
#include "sync/credential_store.h"
#include "sync/http_json.h"
#include "sync/profile.h"
#include "sync/sync_engine.h"

namespace vb {

struct SyncClient {
    // `defaultSite`: the website address used where none is stored.
    explicit SyncClient(const QString& profileFolder,
                        const QString& defaultSite = QStringLiteral(VB_DEFAULT_SITE_URL))
        : profile(profileFolder),
          credentials(profile.folder()),
          api(http),
          accounts(profile, credentials, api, defaultSite),
          store(profile.folder()),
          engine(store, accounts, api) {}

    // Finishes when the database is open and the stored session and the website's list of the
    // last pass have been read; fails with the database's error.
    QFuture<void> load() {
        return on(&accounts, accounts.loadSession())
            .then([loaded = store.loaded()] { return loaded; })
            .then([listed = engine.loaded()] { return listed; });
    }

    Profile profile;
    CredentialStore credentials;
    HttpJsonClient http;
    ApiClient api;
    Accounts accounts;
    DatabaseStore store;
    SyncEngine engine;
};

}  // namespace vb
