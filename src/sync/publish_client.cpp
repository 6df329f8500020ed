/*
 * Sends requests to the publish service. publishRequest picks the credential, builds the address
 * and turns the HTTP reply into JSON or a PublishError. test, publish and unpublish are thin
 * wrappers that choose the method, slug and body and shape the result.
 */
#include "sync/publish_client.h"

#include <QUrl>

#include "model/text.h"
#include "publish/results_document.h"

namespace vb {

std::string PublishClient::pageAddress(const std::string& slug) const {
    return phonePageAddress(accounts_.readPublishSettings().siteUrl, slug);
}

QFuture<Json> PublishClient::publishRequest(const QByteArray& method, const std::string& slug,
                                            const std::optional<Json>& body) {
    const PublishSettings settings = accounts_.readPublishSettings();
    HttpHeaders headers;
    // The upload token wins over the session whenever it is non-empty after trimming. With
    // neither, the future fails at once with an empty detail, so what() is the key.
    const std::string token(trimText(settings.token));
    if (!token.empty())
        headers.emplace_back("X-Vangbord-Token", QByteArray::fromStdString(token));
    else if (const auto& session = accounts_.session(); session && !session->token.empty())
        headers.emplace_back("X-Vangbord-Session", QByteArray::fromStdString(session->token));
    else
        return QtFuture::makeExceptionalFuture<Json>(
            std::make_exception_ptr(PublishError("publishNoToken", {})));

    QUrl url(siteBase(QString::fromStdString(settings.siteUrl)) + "/api/publish.php");
    if (!slug.empty())
        url.setQuery("slug=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(slug))));
    return http_.send(method, url, headers, body)
        .then([](HttpReply reply) {
            if (reply.status == 401 || reply.status == 403) throw PublishError("publishBadToken", {});
            auto ok = reply.body.find("ok");
            // Success needs a 2xx status and "ok": true in the body. Otherwise the detail is the
            // body's non-empty "error" text, else "HTTP 500" for a 500 reply.
            if (reply.status < 200 || reply.status > 299 || ok == reply.body.end() || *ok != true) {
                auto error = reply.body.find("error");
                const bool hasText = error != reply.body.end() && error->is_string() &&
                                     !error->get_ref<const std::string&>().empty();
                throw PublishError("publishServer", hasText ? error->get<std::string>()
                                                            : "HTTP " + std::to_string(reply.status));
            }
            return std::move(reply.body);
        })
        .onFailed([](const TransportError& e) -> Json { throw PublishError("publishOffline", e.what()); });
}

QFuture<void> PublishClient::test() {
    return publishRequest("GET", {}, std::nullopt).then([](Json) {});
}

QFuture<std::string> PublishClient::publish(const Json& document) {
    auto slug = document.find("slug");
    // The slug serves only the fallback page address; the POST itself carries no slug query.
    std::string page =
        pageAddress(slug != document.end() && slug->is_string() ? slug->get<std::string>() : "");
    return publishRequest("POST", {}, document).then([page](Json reply) {
        auto url = reply.find("url");
        return url != reply.end() && url->is_string() ? url->get<std::string>() : page;
    });
}

QFuture<void> PublishClient::unpublish(const std::string& slug) {
    return publishRequest("DELETE", slug, std::nullopt).then([](Json) {});
}

}  // namespace vb
