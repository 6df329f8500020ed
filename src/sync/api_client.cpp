/*
 * Wraps each website operation as a QFuture. A public method builds the path, query or JSON body.
 * apiRequest sends it through the shared HttpJsonClient with the session token as a header, and
 * turns refusal statuses and a false or missing `ok` into ApiError. The method's own continuation
 * then checks the reply members it relies on, failing with a `server` ApiError when they are
 * absent. A Session keeps the site base it was made with, so every later call goes to the address
 * used at log-in.
 */
#include "sync/api_client.h"

#include <QSysInfo>
#include <QUrl>

namespace vb {
namespace {

// Gives the reply's `error` only when it is a non-empty string; otherwise empty, which makes
// callers fall back to the kind's name or the HTTP status.
std::string errorText(const Json& body) {
    auto it = body.find("error");
    if (it != body.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
        return it->get<std::string>();
    return {};
}

ApiError unusableReply(const char* what) {
    return ApiError(ApiErrorKind::server, std::string("The website's reply is not usable: ") + what);
}

// A session token goes into a request header: visible ASCII only, of a sane length.
bool isUsableToken(const Json& token) {
    if (!token.is_string()) return false;
    const auto& text = token.get_ref<const std::string&>();
    if (text.empty() || text.size() > 4096) return false;
    // The range 0x21 to 0x7E excludes space, control bytes and every non-ASCII byte, so the token
    // cannot split or end the header line.
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

}  // namespace

std::string_view apiErrorKindName(ApiErrorKind kind) {
    switch (kind) {
        case ApiErrorKind::offline:
            return "offline";
        case ApiErrorKind::auth:
            return "auth";
        case ApiErrorKind::forbidden:
            return "forbidden";
        case ApiErrorKind::tooMany:
            return "tooMany";
        case ApiErrorKind::server:
            return "server";
    }
    // Reached only for a value outside the enumerators, which is then named like a server error.
    return "server";
}

std::string deviceName() {
    const QString os = QSysInfo::productType();
    if (os == "windows") return "Windows";
    // Both names productType may give for macOS map to Mac; every other system, Linux included,
    // reports Vangbord.
    if (os == "macos" || os == "osx") return "Mac";
    return "Vangbord";
}

QFuture<Json> ApiClient::apiRequest(const QString& site, const QByteArray& method, const QString& operation,
                                    const std::string& token, const std::optional<Json>& body) {
    const QUrl url(siteBase(site) + "/api/v1/" + operation);
    HttpHeaders headers;
    // An empty token, as at log-in, sends no session header at all.
    if (!token.empty()) headers.emplace_back("X-Vangbord-Session", QByteArray::fromStdString(token));
    // Only a TransportError becomes an offline ApiError; ApiErrors thrown by the continuation pass
    // through unchanged.
    return http_.send(method, url, headers, body)
        .then([](HttpReply reply) -> Json {
            auto refused = [&](ApiErrorKind kind) {
                const std::string text = errorText(reply.body);
                return ApiError(kind, text.empty() ? std::string(apiErrorKindName(kind)) : text,
                                reply.status);
            };
            // Refusal statuses are classified before `ok` is looked at, so a 401 whose body says
            // ok still fails as auth. The message is the reply's error text or, without one, the
            // kind's name, e.g. "tooMany" for a bare 429.
            if (reply.status == 401) throw refused(ApiErrorKind::auth);
            if (reply.status == 403) throw refused(ApiErrorKind::forbidden);
            if (reply.status == 429) throw refused(ApiErrorKind::tooMany);
            auto ok = reply.body.find("ok");
            // Any other failure is a server error, including a 2xx reply without `ok: true` (an
            // unreadable body arrives as an empty object); e.g. status 500 with no error text
            // gives "HTTP 500".
            if (reply.status < 200 || reply.status > 299 || ok == reply.body.end() || *ok != true) {
                const std::string text = errorText(reply.body);
                throw ApiError(ApiErrorKind::server,
                               text.empty() ? "HTTP " + std::to_string(reply.status) : text, reply.status);
            }
            return std::move(reply.body);
        })
        .onFailed([](const TransportError& e) -> Json { throw ApiError(ApiErrorKind::offline, e.what()); });
}

QFuture<Session> ApiClient::login(const QString& site, const QString& username, const QString& password) {
    // The cleaned base is captured, so the Session records the address without surrounding spaces
    // or trailing slashes, exactly as the log-in used it.
    const QString base = siteBase(site);
    Json body = {{"username", username.trimmed().toStdString()},
                 {"password", password.toStdString()},
                 {"device", deviceName()}};
    return apiRequest(base, "POST", "login", {}, body).then([base](Json reply) {
        auto token = reply.find("token");
        auto user = reply.find("user");
        // The token is checked before anything is kept, since it is later sent back verbatim as a
        // header value.
        if (token == reply.end() || !isUsableToken(*token)) throw unusableReply("no session token");
        std::optional<User> known = user == reply.end() ? std::nullopt : User::fromJson(*user);
        if (!known) throw unusableReply("no user with a name and a role");
        return Session{token->get<std::string>(), std::move(*known), base.toStdString()};
    });
}

QFuture<void> ApiClient::logout(const Session& session) {
    // The reply's content is discarded; only a failure from apiRequest reaches the caller.
    return apiRequest(QString::fromStdString(session.site), "POST", "logout", session.token, Json::object())
        .then([](Json) {});
}

QFuture<std::optional<User>> ApiClient::me(const Session& session) {
    return apiRequest(QString::fromStdString(session.site), "GET", "me", session.token, std::nullopt)
        .then([](Json reply) -> std::optional<User> {
            auto user = reply.find("user");
            // An unreadable user gives nothing, but refusals such as a 401 still fail the future
            // through apiRequest.
            return user == reply.end() ? std::nullopt : User::fromJson(*user);
        });
}

QFuture<std::vector<Json>> ApiClient::competitions(const Session& session) {
    return apiRequest(QString::fromStdString(session.site), "GET", "competitions", session.token,
                      std::nullopt)
        .then([](Json reply) {
            auto list = reply.find("competitions");
            // A missing or non-array list fails the call; single elements rejected by
            // competitionListingFromJson are only skipped, so one odd entry never hides the
            // others.
            if (list == reply.end() || !list->is_array()) throw unusableReply("no list of competitions");
            std::vector<Json> competitions;
            // Kept as sent, so the list page also shows what a newer website adds.
            for (Json& item : *list)
                if (competitionListingFromJson(item)) competitions.push_back(std::move(item));
            return competitions;
        });
}

QFuture<SyncReply> ApiClient::sync(const Session& session, const SyncRequest& request) {
    return apiRequest(QString::fromStdString(session.site), "POST", "sync", session.token, toJson(request))
        .then([](Json body) {
            auto reply = syncReplyFromJson(body);
            if (!reply) throw unusableReply(reply.error().c_str());
            return std::move(*reply);
        });
}

QFuture<HistoryPage> ApiClient::history(const Session& session, const std::string& competition,
                                        const std::string& key, std::int64_t since) {
    // Every byte but the unreserved ones encoded: ids and keys may hold '&', '+' or '='.
    auto encoded = [](const std::string& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)));
    };
    // The query rides inside the operation path; e.g. competition "a&b" becomes
    // "competition=a%26b", and since 42 is appended as "&since=42".
    QString query = "history?competition=" + encoded(competition);
    if (!key.empty()) query += "&key=" + encoded(key);
    query += "&since=" + QString::number(since);
    return apiRequest(QString::fromStdString(session.site), "GET", query, session.token, std::nullopt)
        .then([](Json body) {
            auto page = historyPageFromJson(body);
            if (!page) throw unusableReply(page.error().c_str());
            return std::move(*page);
        });
}

QFuture<Revisions> ApiClient::events(const Session& session, const Revisions& held, int waitSeconds) {
    Json competitions = Json::object();
    // Held revisions go as an object keyed by competition id, e.g. {"_library": 3}, with the wait
    // time in seconds beside it.
    for (const auto& [id, rev] : held) competitions[id] = rev;
    Json body = {{"competitions", std::move(competitions)}, {"wait", waitSeconds}};
    return apiRequest(QString::fromStdString(session.site), "POST", "events", session.token, body)
        .then([](Json reply) {
            auto news = reply.find("news");
            if (news == reply.end() || !news->is_object()) throw unusableReply("no news");
            Revisions result;
            // Entries that are not whole numbers between 0 and kMaxRevision are dropped rather
            // than fatal, so the cast to int64 only sees values in range; e.g. 7 is kept, while
            // 7.5 or -1 are skipped.
            for (const auto& [id, rev] : news->items())
                if (isWholeNumber(rev) && rev.get<double>() >= 0 &&
                    rev.get<double>() <= static_cast<double>(kMaxRevision))
                    result[id] = static_cast<std::int64_t>(rev.get<double>());
            return result;
        });
}

}  // namespace vb
