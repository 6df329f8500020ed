#pragma once
// The website over HTTP(S): the account and synchronisation interface under /api/v1/, the
// publish service at /api/publish.php, the published pages under /c/ and, when configured,
// the update files under /updates/.

#include <cstddef>
#include <memory>
#include <string>

#include "http_server.h"
#include "site_store.h"

namespace vb::site {

struct WebsiteOptions {
    std::string staticDir;  // served under /updates/ when not empty
    std::string publicUrl;  // address of the site as anglers see it; empty: from the request
    std::string tlsCert;    // PEM files; both or neither
    std::string tlsKey;
    std::size_t maxResultsDocument = 4 * 1024 * 1024;
    HttpLimits limits;
};

class Website {
  public:
    // Throws std::runtime_error when the TLS files or the static folder cannot be used.
    Website(SiteStore& store, WebsiteOptions options);
    ~Website();
    Website(const Website&) = delete;
    Website& operator=(const Website&) = delete;

    // Binds to host and port (0: a free one) and returns the port; throws when it cannot.
    int bind(const std::string& host, int port);
    // Serves until stop() is called, then stops gracefully.
    void run();
    void stop();

  private:
    class Routes;
    WebsiteOptions options_;
    std::unique_ptr<Routes> routes_;
    std::unique_ptr<HttpServer> server_;
};

}  // namespace vb::site
