#pragma once
// The session with the website and the website connection settings, kept per profile:
// the session's user and site and the website address as JSON text in the settings store
// (`vangbord.session`, `vangbord.publish`), the session token and the upload token in the
// protected credential storage under the same names, never in clear text. When the credential
// storage cannot keep a token, it lives in memory for this run only (sessionStored() says so).
//
// Async pattern as in store/database_service.h.

#include <QFuture>
#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "sync/api_client.h"
#include "sync/credential_store.h"
#include "sync/profile.h"
#include "sync/session.h"

namespace vb {

inline constexpr const char* kSessionKey = "vangbord.session";
inline constexpr const char* kPublishKey = "vangbord.publish";

// The website connection settings, shared by log-in, publishing and the settings page.
struct PublishSettings {
    std::string siteUrl;  // the website address
    std::string token;    // the upload token; may be empty
};

class Accounts : public QObject {
    Q_OBJECT
  public:
    // `defaultSite`: the vendor's website, used where no address is stored.
    Accounts(Profile& profile, CredentialStore& credentials, ApiClient& api,
             QString defaultSite = QStringLiteral(VB_DEFAULT_SITE_URL), QObject* parent = nullptr);

    // Reads the stored session and upload token. Until it finishes there is no session; a
    // stored session that cannot be read, or whose token is missing, counts as none.
    QFuture<void> loadSession();

    const std::optional<Session>& session() const { return session_; }
    bool canEdit() const { return vb::canEdit(session_); }
    bool isAdmin() const { return vb::isAdmin(session_); }
    // False while the session could not be put into the credential storage.
    bool sessionStored() const { return sessionStored_; }

    // Sets the session (or none), tells the listeners, and stores it (or removes it). The
    // future finishes when the storing is done; it never fails (see sessionStored()).
    QFuture<void> setSession(std::optional<Session> session);
    // Replaces the session's user (from the website's `me`), stored like setSession but
    // without starting a session anew.
    QFuture<void> replaceUser(const User& user);

    // Logs in: on success stores the site as the website address of the publish settings
    // (token unchanged) and sets the session. Fails with ApiError; nothing is stored then.
    QFuture<Session> login(const QString& site, const QString& username, const QString& password);
    // Ends the session on this computer at once, and tells the website. The future finishes
    // when the website has answered or failed to; the failure is ignored.
    QFuture<void> logout();

    // The stored settings laid over the defaults (default address, empty token).
    PublishSettings readPublishSettings() const;
    // Stores both; the future finishes when the token is stored (it never fails).
    QFuture<void> writePublishSettings(const PublishSettings& settings);
    const QString& defaultSite() const { return defaultSite_; }

  Q_SIGNALS:
    // Every change of the session, including the one made by load(); read session().
    void sessionChanged();
    // A session began through setSession (a log-in): time for a synchronisation pass.
    void sessionStarted();

  private:
    QFuture<void> storeSession();

    Profile& profile_;
    CredentialStore& credentials_;
    ApiClient& api_;
    QString defaultSite_;
    std::optional<Session> session_;
    bool sessionStored_ = true;
    std::string uploadToken_;
    bool uploadTokenWritten_ = false;  // load() must not replace a token written meanwhile
    // Counts session changes, so that a slow store of an older session never overwrites a newer one.
    unsigned generation_ = 0;
};

}  // namespace vb
