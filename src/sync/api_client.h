#pragma once
// The website's account and synchronisation interface: JSON at <site>/api/v1/<operation>,
// the session token in X-Vangbord-Session. Every reply is untrusted: members are checked
// before use, and a reply that lacks what is relied on fails as a `server` error.
//
// Async pattern as in store/database_service.h; futures fail with ApiError.

#include <QFuture>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "entries/entries.h"
#include "entries/wire.h"
#include "model/json.h"
#include "sync/http_json.h"
#include "sync/session.h"

namespace vb {

enum class ApiErrorKind { offline, auth, forbidden, tooMany, server };
// "offline", "auth", "forbidden", "tooMany" or "server".
std::string_view apiErrorKindName(ApiErrorKind kind);

// A failed website request; what() is the message (the reply's `error`, the transport's
// message, "HTTP <status>" or the kind's name).
struct ApiError : std::runtime_error {
    ApiError(ApiErrorKind kind, const std::string& message, int status = 0)
        : std::runtime_error(message), kind(kind), status(status) {}
    ApiErrorKind kind;
    int status;  // the reply's HTTP status; 0 when none arrived
};

// Competition id (or "_library") → a revision: what this computer holds, or what is news.
using Revisions = std::map<std::string, std::int64_t>;

// `device` of the log-in: Windows, Mac or Vangbord.
std::string deviceName();

class ApiClient {
  public:
    explicit ApiClient(HttpJsonClient& http) : http_(http) {}

    // Logs in at `site` (trailing slashes removed) with the user name trimmed.
    QFuture<Session> login(const QString& site, const QString& username, const QString& password);
    QFuture<void> logout(const Session& session);
    // The user the website knows for the session; nothing when the reply's user is unreadable.
    QFuture<std::optional<User>> me(const Session& session);
    // The website's competitions: the elements that are objects with a text `id`, as sent.
    QFuture<std::vector<Json>> competitions(const Session& session);
    // Items without a text key are dropped.
    QFuture<SyncReply> sync(const Session& session, const SyncRequest& request);
    // One page of a competition's history after revision `since` (of one key, when not empty).
    QFuture<HistoryPage> history(const Session& session, const std::string& competition,
                                 const std::string& key, std::int64_t since);
    // Waits on the website, up to `waitSeconds`, for any of the competitions to pass the
    // revision given, and gives those that did with their revisions now (empty: no news). A
    // website without this operation fails with `server` and status 404.
    QFuture<Revisions> events(const Session& session, const Revisions& held, int waitSeconds);

  private:
    // The reply body when the status is 2xx and `ok` is true; else ApiError.
    QFuture<Json> apiRequest(const QString& site, const QByteArray& method, const QString& operation,
                             const std::string& token, const std::optional<Json>& body);

    HttpJsonClient& http_;
};

}  // namespace vb
