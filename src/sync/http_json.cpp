/*
 * Sends JSON requests through one QNetworkAccessManager and hands each reply to a QPromise. send
 * checks the address and builds the request. Two handlers then share a buffer and a too-large
 * flag: readyRead appends data as it comes, and finished reads the rest, parses the body and
 * fulfils the promise with the status, or fails it when no HTTP status arrived.
 */
#include "sync/http_json.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <memory>

namespace vb {

QString siteBase(const QString& site) {
    QString base = site.trimmed();
    while (base.endsWith(u'/')) base.chop(1);
    return base;
}

HttpJsonClient::HttpJsonClient(QObject* parent) : QObject(parent) {}

HttpJsonClient::~HttpJsonClient() {
    // The manager deletes its replies without finishing them; their promises would end
    // cancelled, which callers cannot read.
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>())
        if (!reply->isFinished()) reply->abort();
}

QFuture<HttpReply> HttpJsonClient::send(const QByteArray& method, const QUrl& url, const HttpHeaders& headers,
                                        const std::optional<Json>& body) {
    // Only the website's own schemes: a typed address must never make the client read a
    // local file or talk another protocol.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        return QtFuture::makeExceptionalFuture<HttpReply>(std::make_exception_ptr(
            TransportError("not a website address: " + url.toDisplayString().toStdString())));
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setTransferTimeout(kTimeoutMs);
    // Credential headers must not follow a redirect to another site.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply* reply =
        body ? network_.sendCustomRequest(request, method, QByteArray::fromStdString(toJsonText(*body)))
             : network_.sendCustomRequest(request, method);

    auto promise = std::make_shared<QPromise<HttpReply>>();
    promise->start();
    auto buffer = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);

    auto readSome = [reply, buffer, tooLarge] {
        if (*tooLarge) return;
        // The limit is checked before reading, so the buffer never holds more than kMaxReplyBytes.
        // Once the limit is crossed, the data is dropped and later calls return at once.
        if (buffer->size() + reply->bytesAvailable() > kMaxReplyBytes) {
            *tooLarge = true;
            buffer->clear();
            reply->abort();
            return;
        }
        buffer->append(reply->readAll());
    };
    connect(reply, &QNetworkReply::readyRead, this, readSome);
    connect(reply, &QNetworkReply::finished, this, [reply, buffer, tooLarge, promise, readSome] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No valid status means no HTTP reply arrived, such as after a failed connection or a
        // timeout; that is a TransportError, whereas an error status is a normal result for the
        // caller.
        if (!status.isValid() || status.toInt() <= 0) {
            promise->setException(
                std::make_exception_ptr(TransportError(reply->errorString().toStdString())));
            promise->finish();
            return;
        }
        // Takes bytes that arrived without a last readyRead; a reply cut off as too large still
        // resolves with its status and an empty-object body.
        readSome();
        HttpReply result;
        result.status = status.toInt();
        if (!*tooLarge) {
            auto parsed =
                parseJson(std::string_view(buffer->constData(), static_cast<size_t>(buffer->size())));
            if (parsed && parsed->is_object()) result.body = std::move(*parsed);
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    return promise->future();
}

}  // namespace vb
