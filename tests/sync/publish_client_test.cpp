// The publish requests: the credential each one carries, its failures, and the real service.

#include "sync/publish_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <mutex>

#include "publish/results_document.h"
#include "scoring/scoring_engine.h"
#include "support/qt_test.h"
#include "support/test_server.h"
#include "sync/client.h"
#include "sync/test_website.h"
#include "util/wait.h"

namespace vb {
namespace {

// Every test shares one server with a scorer (ann) and a viewer (vic), but gets its own profile
// folder, a loaded client, and a publisher built on that client's HTTP layer and accounts.
class PublishClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new TestServer;
        server->addUser("ann", "scorer", "pw-ann-1");
        server->addUser("vic", "viewer", "pw-vic-1");
    }
    static void TearDownTestSuite() { delete server; }

    PublishClientTest() { waitFor(client.load()); }

    // The publisher reads these settings at each request: tests switch site and token between
    // calls on the same publisher.
    void useSettings(const std::string& site, const std::string& token) {
        waitFor(client.accounts.writePublishSettings({site, token}));
    }
    // A real session (a made-up one would be ended by the pass a log-in starts).
    std::string logIn(const char* user, const char* password) {
        return waitFor(client.accounts.login(QString::fromStdString(server->url()), user, password)).token;
    }

    static TestServer* server;
    // Members are initialised in the order declared, so the folder must exist before the client
    // opens it, and the client before the publisher borrows its parts.
    QTemporaryDir folder;
    SyncClient client{folder.path()};
    PublishClient publisher{client.http, client.accounts};
};

TestServer* PublishClientTest::server = nullptr;

TEST_F(PublishClientTest, WithoutTokenOrSessionNothingIsSent) {
    test::TestWebsite website;
    useSettings(website.url(), "   ");  // blanks are no token
    EXPECT_EQ(test::failureAs<PublishError>(publisher.test()).key, "publishNoToken");
    EXPECT_EQ(test::failureAs<PublishError>(publisher.unpublish("x")).key, "publishNoToken");
    // Zero requests shows the missing credential is found before anything goes out.
    EXPECT_EQ(website.requests(), 0);
}

TEST_F(PublishClientTest, TheUploadTokenGoesFirstThenTheSession) {
    test::TestWebsite website;
    std::mutex mutex;
    httplib::Headers seen;
    std::string target;
    // The handler runs on the website's own thread, hence the mutex around what it records; it
    // answers every request with success.
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seen = request.headers;
        target = request.target;
        response.set_content(R"({"ok":true})", "application/json");
        return true;
    });
    const std::string session = logIn("ann", "pw-ann-1");
    // The trailing slash and the padded token must both be trimmed: the request goes to
    // /api/publish.php and carries "token-1".
    useSettings(website.url() + "/", "  token-1 ");
    waitFor(publisher.test());
    EXPECT_EQ(seen.find("X-Vangbord-Token")->second, "token-1");
    EXPECT_EQ(seen.count("X-Vangbord-Session"), 0u);
    EXPECT_EQ(target, "/api/publish.php");

    // With the token blank the session is sent instead, and the slug is percent-encoded: & becomes
    // %26, a space %20, + %2B.
    useSettings(website.url(), " ");
    waitFor(publisher.unpublish("a&b c+d"));
    EXPECT_EQ(seen.find("X-Vangbord-Session")->second, session);
    EXPECT_EQ(seen.count("X-Vangbord-Token"), 0u);
    EXPECT_EQ(target, "/api/publish.php?slug=a%26b%20c%2Bd");
}

TEST_F(PublishClientTest, FailuresCarryTheirMessageKey) {
    test::TestWebsite website;
    std::mutex mutex;
    int status = 200;
    std::string body;
    // One handler answers with whatever status and body the loop last set under the lock.
    website.setHandler([&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex);
        response.status = status;
        response.set_content(body, "application/json");
        return true;
    });
    useSettings(website.url(), "token-1");
    // 401 and 403 give publishBadToken whatever the body; a 200 whose JSON says ok false gives its
    // error text, "Full"; any reply without a usable JSON body gives "HTTP" and its status as
    // detail.
    struct Case {
        int status;
        std::string body;
        std::string key;
        std::string detail;
    } cases[] = {
        {401, R"({"ok":false,"error":"bad"})", "publishBadToken", "publishBadToken"},
        {403, "", "publishBadToken", "publishBadToken"},
        {500, "{}", "publishServer", "HTTP 500"},
        {200, R"({"ok":false,"error":"Full"})", "publishServer", "Full"},
        {200, "<html>", "publishServer", "HTTP 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        {
            std::lock_guard lock(mutex);
            status = c.status;
            body = c.body;
        }
        PublishError e = test::failureAs<PublishError>(publisher.test());
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.detail(), c.detail);
    }
    // Nothing listens on port 1 of the loopback address, so the connection fails and is reported
    // as offline.
    useSettings("http://127.0.0.1:1", "token-1");
    EXPECT_EQ(test::failureAs<PublishError>(publisher.test()).key, "publishOffline");
}

TEST_F(PublishClientTest, PublishRepublishAndUnpublishOnTheWebsite) {
    logIn("ann", "pw-ann-1");
    waitFor(publisher.test());

    const RuleSet& rules = builtInRuleSets().front();
    CompetitionRecord record = createRecord("Wes-Kaap Kampioenskap", rules, createCompetition("x", rules));
    const Json document = buildResultsDocument(record, computeResults(record.rules, record.competition));
    const std::string slug = publishSlug(record);
    // Publishing answers the public page's address, the same one pageAddress builds from the slug.
    EXPECT_EQ(waitFor(publisher.publish(document)), server->url() + "/c/" + slug);
    EXPECT_EQ(publisher.pageAddress(slug), server->url() + "/c/" + slug);
    httplib::Client browser(server->url());
    // A plain HTTP fetch confirms the page is served, and after unpublishing gives 404.
    EXPECT_EQ(browser.Get("/c/" + slug)->status, 200);
    waitFor(publisher.publish(document));  // republish
    waitFor(publisher.unpublish(slug));
    EXPECT_EQ(browser.Get("/c/" + slug)->status, 404);

    // An upload token works without the session; a wrong one is refused.
    waitFor(client.accounts.logout());
    // After the logout only the upload token can authenticate.
    useSettings(server->url(), server->createUploadToken());
    waitFor(publisher.publish(document));
    useSettings(server->url(), "not-a-token");
    EXPECT_EQ(test::failureAs<PublishError>(publisher.test()).key, "publishBadToken");

    // Viewers cannot publish.
    useSettings(server->url(), "");
    // A viewer's session with no token is refused by the server, and that refusal is reported as
    // publishBadToken.
    logIn("vic", "pw-vic-1");
    EXPECT_EQ(test::failureAs<PublishError>(publisher.publish(document)).key, "publishBadToken");
}

}  // namespace
}  // namespace vb
