#pragma once
// JSON over HTTP(S) to the website. Replies are untrusted: the body is read only up to a
// limit and parsed with the depth-limited parser; a body that cannot be read (too large,
// not JSON, not an object) counts as an empty object. What a status means is for the caller
// (the account and sync interface and the publish service read statuses differently).
//
// Async pattern as in store/database_service.h: every call returns a QFuture at once; it is
// fulfilled on this object's (UI) thread.

#include <QByteArray>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "model/json.h"

namespace vb {

// The request could not be sent or no reply arrived; what() is the transport's message.
struct TransportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct HttpReply {
    int status = 0;
    Json body = Json::object();  // always an object
};

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// The site address as requests use it: trimmed, without trailing slashes.
QString siteBase(const QString& site);

class HttpJsonClient : public QObject {
    Q_OBJECT
  public:
    // Largest reply body read; a longer one is cut off and counts as unreadable.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
    // A request without any reply for this long fails as a transport failure.
    static constexpr int kTimeoutMs = 30000;

    explicit HttpJsonClient(QObject* parent = nullptr);
    // Requests still under way fail with TransportError instead of being dropped unanswered.
    ~HttpJsonClient() override;

    // Sends `method` to `url` with Content-Type application/json, the headers and, when
    // given, the body as compact JSON. Fails with TransportError when nothing usable came
    // back (including an address that is not http or https).
    QFuture<HttpReply> send(const QByteArray& method, const QUrl& url, const HttpHeaders& headers,
                            const std::optional<Json>& body = std::nullopt);

  private:
    QNetworkAccessManager network_;
};

}  // namespace vb
