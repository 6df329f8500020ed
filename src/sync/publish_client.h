#pragma once
// The website's publish service at <siteUrl>/api/publish.php: test (GET), publish (POST of
// the results document) and unpublish (DELETE ?slug=). The address is the publish settings'
// website address; the credential is the upload token when one is set, else the session.
//
// Async pattern as in store/database_service.h; futures fail with PublishError.

#include <QFuture>
#include <stdexcept>
#include <string>

#include "model/json.h"
#include "sync/accounts.h"
#include "sync/http_json.h"

namespace vb {

// A failed publish request: the message key (publishNoToken, publishOffline, publishBadToken,
// publishServer) and a detail text (the transport's message, the reply's error, "HTTP <n>",
// or the key itself). what() is the detail.
struct PublishError : std::runtime_error {
    PublishError(std::string key, const std::string& detail)
        : std::runtime_error(detail.empty() ? key : detail), key(std::move(key)) {}
    std::string key;
    std::string detail() const { return what(); }
};

class PublishClient {
  public:
    PublishClient(HttpJsonClient& http, Accounts& accounts) : http_(http), accounts_(accounts) {}

    // Checks the address and the credential.
    QFuture<void> test();
    // Uploads the document; gives the reply's `url`, or the page address of its slug.
    QFuture<std::string> publish(const Json& document);
    QFuture<void> unpublish(const std::string& slug);

    // The published page: the website address without trailing slashes, /c/ and the slug.
    std::string pageAddress(const std::string& slug) const;

  private:
    // The request with the chosen credential; publishNoToken without one.
    QFuture<Json> publishRequest(const QByteArray& method, const std::string& slug,
                                 const std::optional<Json>& body);

    HttpJsonClient& http_;
    Accounts& accounts_;
};

}  // namespace vb
