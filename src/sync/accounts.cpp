/*
 * Keeps the website session and publish settings of one profile. The session's user and site and
 * the website address go to the settings store as JSON text, and the two tokens go to the
 * credential store. Each session change bumps generation_. Each asynchronous continuation captures
 * the generation it began with and does nothing if it has changed since, so a slow credential read
 * or write never lands over a newer session. uploadTokenWritten_ likewise keeps a pending read
 * from replacing a freshly written upload token.
 */
#include "sync/accounts.h"


#include "util/chain.h"

namespace vb {
namespace {

// Callers also require an object, so a stored value of any other shape counts as nothing stored.
std::optional<Json> storedJson(const Settings& settings, const char* key) {
    if (!settings.contains(key)) return std::nullopt;
    return parseJson(settings.value(key).toString().toStdString());
}

void storeJson(Settings& settings, const char* key, const Json& value) {
    settings.setValue(key, QString::fromStdString(toJsonText(value)));
}

void removeStored(Settings& settings, const char* key) {
    settings.remove(key);
}

}  // namespace

Accounts::Accounts(Profile& profile, CredentialStore& credentials, ApiClient& api, QString defaultSite,
                   QObject* parent)
    : QObject(parent),
      profile_(profile),
      credentials_(credentials),
      api_(api),
      defaultSite_(std::move(defaultSite)) {}

QFuture<void> Accounts::loadSession() {
    std::optional<User> user;
    std::string site;
    if (auto stored = storedJson(profile_.settings(), kSessionKey); stored && stored->is_object()) {
        if (auto it = stored->find("user"); it != stored->end()) user = User::fromJson(*it);
        if (auto it = stored->find("site"); it != stored->end() && it->is_string())
            site = it->get<std::string>();
    }
    // A setSession or replaceUser made while the token read is pending changes generation_, and
    // the stored session is then dropped.
    const unsigned generation = generation_;
    // With no stored user, the token read is skipped and the chain starts already finished.
    Chain<void> sessionRead = on(this, QtFuture::makeReadyFuture());
    if (user) {
        // Without credential storage there is no stored session (the read fails).
        sessionRead = on(this, credentials_.read(kSessionKey))
                          .then([this, user = *user, site, generation](std::optional<QString> token) {
                              // A missing or empty token means no session, even when a user is
                              // stored.
                              if (generation != generation_ || !token || token->isEmpty()) return;
                              session_ = Session{token->toStdString(), user, site};
                              Q_EMIT sessionChanged();
                          })
                          .finally([](std::exception_ptr) {});
    }
    return sessionRead.then([this] {
        return on(this, credentials_.read(kPublishKey))
            .then([this](std::optional<QString> token) {
                // A token set by writePublishSettings while this read was pending wins over the
                // stored one.
                if (token && !uploadTokenWritten_) uploadToken_ = token->toStdString();
            })
            .finally([](std::exception_ptr) {});
    });
}

QFuture<void> Accounts::setSession(std::optional<Session> session) {
    ++generation_;
    session_ = std::move(session);
    Q_EMIT sessionChanged();
    // Only a new session starts a sync pass; clearing the session does not.
    if (session_) Q_EMIT sessionStarted();
    return storeSession();
}

QFuture<void> Accounts::replaceUser(const User& user) {
    // Without a session, nothing changes and nothing is stored.
    if (!session_) return QtFuture::makeReadyFuture();
    ++generation_;
    session_->user = user;
    Q_EMIT sessionChanged();
    return storeSession();
}

QFuture<void> Accounts::storeSession() {
    Settings& settings = profile_.settings();
    if (!session_) {
        removeStored(settings, kSessionKey);
        // Nothing needs keeping, so the session counts as stored even if removing the token later
        // fails.
        sessionStored_ = true;
        return on(this, credentials_.remove(kSessionKey)).finally([](std::exception_ptr) {});
    }
    // The user and site become visible in the settings only once the token is safely stored,
    // so a stored session is never half there.
    const Json stored = {{"user", session_->user.json}, {"site", session_->site}};
    const unsigned generation = generation_;
    return on(this, credentials_.write(kSessionKey, QString::fromStdString(session_->token)))
        .finally([this, stored, generation](std::exception_ptr failure) {
            // A newer session arrived while this token was written, so that session's own store
            // decides the settings.
            if (generation != generation_) return;
            if (failure) {
                // A failed token write removes the settings entry too, so a later load never finds
                // a user without a token; the session stays in memory.
                removeStored(profile_.settings(), kSessionKey);
                sessionStored_ = false;
            } else {
                storeJson(profile_.settings(), kSessionKey, stored);
                sessionStored_ = true;
            }
        });
}

QFuture<Session> Accounts::login(const QString& site, const QString& username, const QString& password) {
    return on(this, api_.login(site, username, password)).then([this](Session session) {
        // Stored only on success and before the session is set; the upload token is left as it
        // was.
        storeJson(profile_.settings(), kPublishKey, Json{{"siteUrl", session.site}});
        return on(this, setSession(session)).then([session] { return session; });
    });
}

QFuture<void> Accounts::logout() {
    if (!session_) return QtFuture::makeReadyFuture();
    const Session ended = *session_;
    // The session is cleared locally before the website is told. The returned future waits for the
    // local store, then for the website's answer.
    QFuture<void> stored = setSession(std::nullopt);
    QFuture<void> told = on(this, api_.logout(ended)).finally([](std::exception_ptr) {});
    return on(this, stored).then([told] { return told; });
}

PublishSettings Accounts::readPublishSettings() const {
    // Defaults first; only a string siteUrl in the stored object replaces the default address.
    PublishSettings settings{defaultSite_.toStdString(), uploadToken_};
    if (auto stored = storedJson(profile_.settings(), kPublishKey); stored && stored->is_object()) {
        if (auto it = stored->find("siteUrl"); it != stored->end() && it->is_string())
            settings.siteUrl = it->get<std::string>();
    }
    return settings;
}

QFuture<void> Accounts::writePublishSettings(const PublishSettings& settings) {
    storeJson(profile_.settings(), kPublishKey, Json{{"siteUrl", settings.siteUrl}});
    // Kept in memory at once, so readPublishSettings sees it whatever the credential store does;
    // an empty token removes the stored one instead of writing it.
    uploadToken_ = settings.token;
    uploadTokenWritten_ = true;
    // Without credential storage the token still serves this run (it is kept in memory).
    QFuture<void> stored = settings.token.empty()
                               ? credentials_.remove(kPublishKey)
                               : credentials_.write(kPublishKey, QString::fromStdString(settings.token));
    return on(this, stored).finally([](std::exception_ptr) {});
}

}  // namespace vb
