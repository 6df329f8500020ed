// The website client against a website that answers whatever the test wants: statuses,
// garbage, huge and deep bodies. Nothing may crash; what cannot be used is a clear error.

#include "sync/api_client.h"

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <QTcpServer>
#include <memory>
#include <mutex>

#include "support/qt_test.h"
#include "sync/test_website.h"
#include "util/wait.h"

namespace vb {
namespace {

// One canned reply: the status and the JSON body the test website sends back.
struct Answer {
    int status = 200;
    std::string body;
};

// A test website that gives every request the same answer and keeps the last request body.
class ApiClientTest : public ::testing::Test {
  protected:
    ApiClientTest() {
        // The handler runs on the website's thread, so the mutex guards the answer read here and
        // the request parts copied for the test to inspect. Returning true marks the request as
        // answered.
        website.setHandler([this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            lastBody = request.body;
            lastPath = request.path;
            lastParams = request.params;
            response.status = answer.status;
            response.set_content(answer.body, "application/json");
            return true;
        });
    }
    // Replaces the reply for every later request until it is called again.
    void answerWith(int status, std::string body) {
        std::lock_guard lock(mutex);
        answer = {status, std::move(body)};
    }
    // A session pointing at the test website. The fromJson result is dereferenced without a check,
    // so these three members must remain enough for User to accept them.
    Session session() const {
        return Session{"t0ken", *User::fromJson(Json{{"id", "u1"}, {"name", "Jan"}, {"role", "scorer"}}),
                       website.url()};
    }

    test::TestWebsite website;
    HttpJsonClient http;
    ApiClient api{http};
    std::mutex mutex;
    Answer answer;
    std::string lastBody;
    std::string lastPath;
    httplib::Params lastParams;
};

// Maps a reply to an error kind and message. 401, 403 and 429 give auth, forbidden and tooMany;
// every other status, and a 200 whose ok is not literally true, gives server. The message is the
// reply's error text when that is a string; otherwise these cases give the kind's name or "HTTP"
// and the status. For example, 403 with error 42 yields "forbidden", because 42 is not text.
TEST_F(ApiClientTest, StatusesAndRepliesBecomeErrorKinds) {
    struct Case {
        int status;
        std::string body;
        ApiErrorKind kind;
        std::string message;
    } cases[] = {
        {401, R"({"ok":false,"error":"Session ended"})", ApiErrorKind::auth, "Session ended"},
        {401, "", ApiErrorKind::auth, "auth"},
        {403, R"({"ok":false,"error":42})", ApiErrorKind::forbidden, "forbidden"},
        {429, "not json", ApiErrorKind::tooMany, "tooMany"},
        {500, "{}", ApiErrorKind::server, "HTTP 500"},
        {502, R"({"error":"Down for maintenance"})", ApiErrorKind::server, "Down for maintenance"},
        {200, R"({"ok":false,"error":"Nope"})", ApiErrorKind::server, "Nope"},
        {200, R"({"ok":"true","user":{}})", ApiErrorKind::server, "HTTP 200"},
        {200, "[true]", ApiErrorKind::server, "HTTP 200"},
        {200, "<html>Welcome</html>", ApiErrorKind::server, "HTTP 200"},
        {404, "", ApiErrorKind::server, "HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        answerWith(c.status, c.body);
        ApiError e = test::failureAs<ApiError>(api.me(session()));
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

TEST_F(ApiClientTest, UnusableMembersAreServerErrorsAndBadItemsAreDropped) {
    // Each body has a rev that is text, negative, fractional, out of range or missing, or has
    // items that are not an array. Any one of these fails the whole sync as a server error instead
    // of reading part of the reply.
    for (const char* body : {R"({"ok":true,"rev":"5","items":[]})", R"({"ok":true,"rev":-1,"items":[]})",
                             R"({"ok":true,"rev":2.5,"items":[]})", R"({"ok":true,"rev":1e300,"items":[]})",
                             R"({"ok":true,"rev":3,"items":{"key":"meta"}})", R"({"ok":true,"items":[]})"}) {
        SCOPED_TRACE(body);
        answerWith(200, body);
        EXPECT_EQ(test::failureAs<ApiError>(api.sync(session(), {"c1", 0, {}})).kind, ApiErrorKind::server);
    }

    // Unknown members are ignored; items that are not objects with a text key are dropped;
    // a missing value reads as a deletion; an author, time or rev of the wrong kind as not
    // sent. 3.0 is a whole revision.
    answerWith(200, R"({"ok":true,"rev":3.0,"extra":{"x":1},"items":[
        {"key":"catch:1:a","value":{"fish":1,"weightKg":0.5},"seen":true},
        5, null, {"value":1}, {"key":7,"value":2}, {"key":"pen:1:a"},
        {"key":"day:1","value":{"day":1},"author":"Sue","time":"2025-01-01T00:00:01.000Z","rev":3},
        {"key":"tpen:1:T","value":1,"author":5,"time":null,"rev":"3"}]})");
    // The outgoing change carries the author "ann", but the body checked below has no author, so
    // only key, value and time go up.
    SyncReply reply = waitFor(api.sync(
        session(), {"c1", 2, {{"catch:1:a", Json{{"fish", 1}}, "2025-01-01T00:00:00.000Z", "ann"}}}));
    // 3.0 is read as revision 3. Of the eight items, four remain: the bare number 5, the null, the
    // item without a key and the item with numeric key 7 are all dropped.
    EXPECT_EQ(reply.rev, 3);
    ASSERT_EQ(reply.items.size(), 4u);
    EXPECT_EQ(reply.items[0].key, "catch:1:a");
    // A key with no value reads as a deletion: null value, empty author and time, no revision. The
    // unknown seen member on the first item is ignored.
    EXPECT_EQ(reply.items[1], (WireChange{"pen:1:a", nullptr, "", "", std::nullopt}));
    EXPECT_EQ(reply.items[2], (WireChange{"day:1", Json{{"day", 1}}, "Sue", "2025-01-01T00:00:01.000Z", 3}));
    // Author 5, time null and rev "3" are each of the wrong kind, so they read as not sent: empty
    // texts and no revision.
    EXPECT_EQ(reply.items[3], (WireChange{"tpen:1:T", 1, "", "", std::nullopt}));
    auto sent = parseJson(lastBody);
    ASSERT_TRUE(sent);
    // Compares whole canonical texts, so the sent body must hold exactly competition, since and
    // changes, and nothing else.
    EXPECT_EQ(
        toJsonText(*sent),
        R"({"competition":"c1","since":2,"changes":[{"key":"catch:1:a","value":{"fish":1},"time":"2025-01-01T00:00:00.000Z"}]})");

    // Only entries that are objects with a text id are kept. The numeric id 5, the bare string "b"
    // and the object without an id are dropped, which leaves one entry.
    answerWith(200, R"({"ok":true,"competitions":[{"id":"a","rev":1},{"id":5},"b",{"name":"no id"}]})");
    auto competitions = waitFor(api.competitions(session()));
    ASSERT_EQ(competitions.size(), 1u);
    EXPECT_EQ(competitions[0]["id"], "a");
    // A competitions member that is an object instead of an array fails the whole call.
    answerWith(200, R"({"ok":true,"competitions":{"id":"a"}})");
    EXPECT_EQ(test::failureAs<ApiError>(api.competitions(session())).kind, ApiErrorKind::server);

    // A `me` without a readable user leaves the caller's user as it is.
    answerWith(200, R"({"ok":true,"user":{"id":"u1","name":"Jan","role":"superuser"}})");
    // A role outside the accepted set makes the user unreadable, and me then returns an empty
    // result instead of failing.
    EXPECT_FALSE(waitFor(api.me(session())));
}

TEST_F(ApiClientTest, HistoryAsksForOnePageAndReadsIt) {
    answerWith(200, R"({"ok":true,"more":true,"items":[
        {"key":"catch:1:a b","value":{"fish":1},"author":"Sue","time":"2025-01-01T00:00:01.000Z","rev":4},
        {"key":"meta","value":{"name":"X"},"rev":5}, 7]})");
    // The competition id and key contain blanks, & and +, to show that each arrives as one decoded
    // query parameter and is not split into extra ones.
    HistoryPage page = waitFor(api.history(session(), "c 1&x=2+", "catch:1:a b", 3));
    EXPECT_EQ(lastPath, "/api/v1/history");
    EXPECT_EQ(lastParams,
              (httplib::Params{{"competition", "c 1&x=2+"}, {"key", "catch:1:a b"}, {"since", "3"}}));
    EXPECT_TRUE(page.more);
    // The bare 7 is dropped. The meta item has no author or time, so both read as empty texts.
    EXPECT_EQ(page.items, (std::vector<WireChange>{
                              {"catch:1:a b", Json{{"fish", 1}}, "Sue", "2025-01-01T00:00:01.000Z", 4},
                              {"meta", Json{{"name", "X"}}, "", "", 5}}));

    // An empty key is left out of the query entirely; competition and since are always sent.
    waitFor(api.history(session(), "c1", "", 0));
    EXPECT_EQ(lastParams, (httplib::Params{{"competition", "c1"}, {"since", "0"}}));
    answerWith(200, R"({"ok":true,"items":[]})");
    // A reply without more reads as false.
    EXPECT_FALSE(waitFor(api.history(session(), "c1", "", 0)).more);
    answerWith(200, R"({"ok":true,"items":{"key":"meta"}})");
    EXPECT_EQ(test::failureAs<ApiError>(api.history(session(), "c1", "", 0)).kind, ApiErrorKind::server);
    // History has no special handling for a 404; it is an ordinary server error.
    answerWith(404, R"({"ok":false,"error":"No such operation."})");
    EXPECT_EQ(test::failureAs<ApiError>(api.history(session(), "c1", "", 0)).kind, ApiErrorKind::server);
}

TEST_F(ApiClientTest, NewsIsReadWithCareAndAWebsiteWithoutTheWaitIsTold) {
    answerWith(404, R"({"ok":false,"error":"No such operation."})");
    // The status is kept on the error, so a caller can tell a website without the events operation
    // (404) apart from other server errors.
    ApiError missing = test::failureAs<ApiError>(api.events(session(), {{"c1", 1}}, 25));
    EXPECT_EQ(missing.kind, ApiErrorKind::server);
    EXPECT_EQ(missing.status, 404);

    for (const char* body :
         {R"({"ok":true})", R"({"ok":true,"news":["c1"]})", R"({"ok":true,"news":null})"}) {
        SCOPED_TRACE(body);
        answerWith(200, body);
        EXPECT_EQ(test::failureAs<ApiError>(api.events(session(), {{"c1", 1}}, 25)).kind,
                  ApiErrorKind::server);
    }

    // Revisions that are not whole numbers in range are dropped.
    answerWith(200, R"({"ok":true,"news":{"a":3,"b":"4","c":-1,"d":2.5,"e":null,"f":1e300,"g":7.0}})");
    // Of the seven entries only a (3) and g (7.0, read as 7) remain; text, negative, fractional,
    // null and out-of-range revisions are dropped. The known revisions are sent under
    // competitions, together with the wait in seconds.
    EXPECT_EQ(waitFor(api.events(session(), {{"c1", 17}, {"_library", 2}}, 25)),
              (Revisions{{"a", 3}, {"g", 7}}));
    EXPECT_EQ(parseJson(lastBody), Json({{"competitions", {{"_library", 2}, {"c1", 17}}}, {"wait", 25}}));
}

TEST_F(ApiClientTest, HugeAndDeepBodiesAreUnreadable) {
    // The padding alone fills kMaxReplyBytes, so with its wrapper the body is over the limit. It
    // must be refused, and it surfaces only as the generic "HTTP 200" message.
    answerWith(200, R"({"ok":true,"items":[)" + std::string(HttpJsonClient::kMaxReplyBytes, ' ') + "]}");
    EXPECT_EQ(std::string(test::failureAs<ApiError>(api.me(session())).what()), "HTTP 200");
    // 100000 nested arrays must be rejected as unreadable instead of being parsed without limit.
    answerWith(200, std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_EQ(std::string(test::failureAs<ApiError>(api.me(session())).what()), "HTTP 200");
}

TEST_F(ApiClientTest, LogInChecksTheReplyAndSendsTheTrimmedName) {
    // These lack a token, have a token containing a blank, lack a role, have an unknown role, or
    // give user as text. Each one must fail as a server error.
    const char* unusable[] = {
        R"({"ok":true,"user":{"id":"u1","name":"Jan","role":"scorer"}})",
        R"({"ok":true,"token":"has blank","user":{"id":"u1","name":"Jan","role":"scorer"}})",
        R"({"ok":true,"token":"abc","user":{"id":"u1","name":"Jan"}})",
        R"({"ok":true,"token":"abc","user":{"id":"u1","name":"Jan","role":"owner"}})",
        R"({"ok":true,"token":"abc","user":"Jan"})",
    };
    for (const char* body : unusable) {
        SCOPED_TRACE(body);
        answerWith(200, body);
        const QString site = QString::fromStdString(website.url());
        EXPECT_EQ(test::failureAs<ApiError>(api.login(site, "jan", "pw")).kind, ApiErrorKind::server);
    }
    answerWith(200, R"({"ok":true,"token":"abc","user":{"id":7,"name":"Jan","role":"viewer","team":"A"}})");
    // The name is trimmed to "jan" but the password is sent exactly as typed, blanks included, and
    // the trailing slashes are dropped from the site. The numeric id 7 reads as the text "7".
    Session s = waitFor(api.login(QString::fromStdString(website.url()) + "//", "  jan ", " pw "));
    EXPECT_EQ(s.token, "abc");
    EXPECT_EQ(s.site, website.url());
    EXPECT_EQ(s.user.id(), "7");
    EXPECT_EQ(s.user.role(), "viewer");
    EXPECT_EQ(s.user.json["team"], "A");  // other members are kept
    auto sent = parseJson(lastBody);
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)["username"], "jan");
    EXPECT_EQ((*sent)["password"], " pw ");
    EXPECT_EQ((*sent)["device"], "Vangbord");
}

TEST_F(ApiClientTest, NoWebsiteIsOffline) {
    // Counts requests first, because none of these sites may reach the test website.
    const int before = website.requests();
    Session s = session();
    // An unreachable local port, non-http schemes and an unparsable address all end as offline.
    for (const char* site : {"http://127.0.0.1:1", "file:///etc", "ftp://127.0.0.1", "not an address"}) {
        SCOPED_TRACE(site);
        s.site = site;
        EXPECT_EQ(test::failureAs<ApiError>(api.me(s)).kind, ApiErrorKind::offline);
    }
    EXPECT_EQ(website.requests(), before);
}

TEST(HttpJsonClientTest, ClosingWithARequestUnderWayFailsItAsTransport) {
    // A website that takes the request and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Held in a unique_ptr so the test can destroy the client while its request is still open.
    auto client = std::make_unique<HttpJsonClient>();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/me").arg(silent.serverPort()));
    QFuture<HttpReply> reply = client->send("GET", url, {});
    // Waits up to five seconds for the connection, so the request is surely under way before the
    // client is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 5000));
    // Destroying the client must finish the pending future at once; waitForFinished then rethrows
    // the TransportError the future failed with.
    client.reset();
    ASSERT_TRUE(reply.isFinished());
    EXPECT_THROW(reply.waitForFinished(), TransportError);
}

}  // namespace
}  // namespace vb
