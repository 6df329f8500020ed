// Waiting for news: answered at once, woken by another user's sync, timing out; refusals, the
// per-user limit, waits longer than the connection's silence limit, and stopping while requests
// wait, against the real server.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "site_client.h"

namespace vb::site {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using EventsTest = StoreTest;

struct Timed {
    SiteReply reply;
    Clock::duration took;
};

// Posts one events request whose competitions map each id to the last revision the caller has
// seen, with `wait` in seconds, and times the round trip on a steady clock. Each call builds its
// own SiteClient, so several waits can run at once.
Timed waitForNews(const TestServer& server, const std::string& token, const Json& competitions, int wait) {
    SiteClient site(server);
    const auto start = Clock::now();
    SiteReply reply =
        site.post("/api/v1/events", {{"competitions", competitions}, {"wait", wait}}, session(token));
    return {std::move(reply), Clock::now() - start};
}

// Runs waitForNews on a thread of its own (std::launch::async), so the test thread can sync while
// the request waits. The token, competitions and wait are copied in, but the server is held by
// reference and must outlive the future's get().
std::future<Timed> waitInBackground(const TestServer& server, const std::string& token, Json competitions,
                                    int wait) {
    return std::async(std::launch::async, [&server, token, competitions, wait] {
        return waitForNews(server, token, competitions, wait);
    });
}

Json aCatch(double kg) {
    return Json{{"fish", 1}, {"weightKg", kg}};
}

TEST_P(EventsTest, NewsThatIsAlreadyThereIsAnsweredAtOnce) {
    auto site = client();
    ASSERT_EQ(
        site.sync(token("sam"), "e-now", 0, Json::array({change("catch:1:A", aCatch(1.5))})).body["rev"], 1);
    // This second sync takes e-now from revision 1 to 2, so a wait that has seen revision 1 has
    // news.
    site.sync(token("sam"), "e-now", 1, Json::array({change("catch:1:A", aCatch(2.5))}));

    // Only the competitions past what was asked come back, with their revisions now; one the site
    // does not hold is no news. A wait of 0 still tells it.
    for (int wait : {25, 0}) {
        SCOPED_TRACE(wait);
        // Asking past 1 for e-now and past 0 for a competition the site holds nothing of should
        // bring back only {"e-now": 2}.
        const Timed got = waitForNews(server(), token("sue"), {{"e-now", 1}, {"e-unknown", 0}}, wait);
        ASSERT_EQ(got.reply.status, 200) << got.reply.text;
        EXPECT_EQ(got.reply.body["news"], Json({{"e-now", 2}}));
        // Well under both waits' lengths, showing news already there is answered without waiting.
        EXPECT_LT(got.took, 2s);
    }
}

TEST_P(EventsTest, AnotherUsersSyncWakesTheWaitAndAnUnchangedOneDoesNot) {
    auto site = client();
    const std::int64_t rev =
        site.sync(token("sam"), "e-woken", 0, Json::array({change("catch:1:A", aCatch(1.0))}))
            .body["rev"]
            .get<std::int64_t>();
    // The viewer may wait: waiting reads, as its sync does.
    auto waiting = waitInBackground(server(), token("vic"), {{"e-woken", rev}, {"e-other", 0}}, 20);
    // Gives the background request time to reach the server and start waiting, so the sync below
    // has to wake a wait rather than be found already present.
    std::this_thread::sleep_for(300ms);
    const auto sent = Clock::now();
    site.sync(token("sue"), "e-woken", rev, Json::array({change("catch:1:B", aCatch(3.0))}));
    const Timed got = waiting.get();
    ASSERT_EQ(got.reply.status, 200) << got.reply.text;
    // The wait asked about e-woken past `rev`. The sync moved it to rev + 1, and e-other, still
    // empty, is left out of the news.
    EXPECT_EQ(got.reply.body["news"], Json({{"e-woken", rev + 1}}));
    // Measured from the sync and not from the start of the wait, so this bounds how long waking
    // takes.
    EXPECT_LT(Clock::now() - sent, 1s);

    // The same value again raises no revision: no news, the wait runs to its end.
    auto quiet = waitInBackground(server(), token("vic"), {{"e-woken", rev + 1}}, 1);
    std::this_thread::sleep_for(200ms);
    // Sends the same value catch:1:B already holds, so the revision stays at rev + 1 and this
    // one-second wait has to time out.
    site.sync(token("sue"), "e-woken", rev + 1, Json::array({change("catch:1:B", aCatch(3.0))}));
    const Timed none = quiet.get();
    ASSERT_EQ(none.reply.status, 200) << none.reply.text;
    EXPECT_EQ(none.reply.body["news"], Json::object());
    // The full second ran, with 100 ms of slack for timing.
    EXPECT_GE(none.took, 900ms);
}

TEST_P(EventsTest, TheLibraryIsWaitedForLikeACompetition) {
    // A sync with no changes serves here to learn the library's current revision.
    const std::int64_t rev =
        client().sync(token("anna"), "_library", 0, Json::array()).body["rev"].get<std::int64_t>();
    // "_library" is waited for by its id, exactly like a competition.
    auto waiting = waitInBackground(server(), token("sam"), {{"_library", rev}}, 20);
    std::this_thread::sleep_for(300ms);
    client().sync(token("anna"), "_library", rev,
                  Json::array({change("rs:club", {{"id", "club"}, {"name", "Klub"}})}));
    EXPECT_EQ(waiting.get().reply.body["news"], Json({{"_library", rev + 1}}));
}

TEST_P(EventsTest, AWaitWithoutNewsEndsWithNoNewsAtItsTime) {
    // Each tuple gives the wait in seconds and the shortest and longest it may take. For example,
    // wait 1 must end between 900 ms and 3 s, while wait 0 answers at once.
    for (auto [wait, shortest, longest] : {std::tuple{0, 0ms, 1s}, {1, 900ms, 3s}}) {
        SCOPED_TRACE(wait);
        const Timed got = waitForNews(server(), token("sam"), {{"e-silent", 0}}, wait);
        ASSERT_EQ(got.reply.status, 200) << got.reply.text;
        EXPECT_EQ(got.reply.body["news"], Json::object());
        EXPECT_GE(got.took, shortest);
        EXPECT_LT(got.took, longest);
    }
}

TEST_P(EventsTest, RefusedAsReadingByTheSessionAndMalformedWaits) {
    auto site = client();
    // Opens a second session for sue and logs it out. The token was real, but is no longer
    // accepted.
    const std::string ended = site.sessionOf("sue", "pw-sue");
    site.post("/api/v1/logout", Json::object(), session(ended));
    const Json fine = {{"competitions", {{"e-x", 0}}}, {"wait", 0}};
    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    // The first three cases fail on the session (401). The rest fail on the body (400):
    // competitions must be an object mapping non-empty ids to non-negative integer revisions, and
    // wait must be a number.
    const Case cases[] = {
        {"no session", {}, toJsonText(fine), 401},
        {"a session that has ended", session(ended), toJsonText(fine), 401},
        {"a session of another site", session(std::string(64, 'a')), toJsonText(fine), 401},
        {"not JSON", session(token("sam")), "{", 400},
        {"no competitions", session(token("sam")), R"({"wait":0})", 400},
        {"competitions as a list", session(token("sam")), R"({"competitions":["e-x"]})", 400},
        {"a negative revision", session(token("sam")), R"({"competitions":{"e-x":-1}})", 400},
        {"a revision as text", session(token("sam")), R"({"competitions":{"e-x":"3"}})", 400},
        {"an empty id", session(token("sam")), R"({"competitions":{"":0}})", 400},
        {"a wait as text", session(token("sam")), R"({"competitions":{"e-x":0},"wait":"5"})", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // postText sends the body as given, which is how invalid JSON such as "{" can be sent.
        const SiteReply reply = site.postText("/api/v1/events", c.body, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.text;
        EXPECT_EQ(reply.body["ok"], false);
        EXPECT_TRUE(reply.body["error"].is_string());
    }
    // The endpoint answers POST only; a GET is 404.
    EXPECT_EQ(site.get("/api/v1/events", session(token("sam"))).status, 404);
}

// News of a sync through one server reaches a wait on another server of the same database.
TEST(SharedDatabase, NewsReachesWaitsOnTheOtherServer) {
    // Null when there is no PostgreSQL to start, in which case the test is skipped.
    TestPostgres* postgres = TestPostgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres)";
    const std::string database = postgres->newDatabase();
    // Two servers on one freshly made database. A sync through the first must wake a wait held by
    // the second.
    TestServer first({}, database), second({}, database);
    // The users are added through the first server only, yet vic logs in through the second; both
    // servers read the same database.
    first.addUser("sam", "scorer", "pw-sam");
    first.addUser("vic", "viewer", "pw-vic");
    const std::string sam = SiteClient(first).sessionOf("sam", "pw-sam");
    const std::string vic = SiteClient(second).sessionOf("vic", "pw-vic");
    ASSERT_EQ(
        SiteClient(first).sync(sam, "e-shared", 0, Json::array({change("catch:1:A", aCatch(1.0))})).status,
        200);

    auto waiting = waitInBackground(second, vic, {{"e-shared", 1}, {"e-other", 0}}, 20);
    std::this_thread::sleep_for(300ms);
    SiteClient(first).sync(sam, "e-shared", 1, Json::array({change("catch:1:A", aCatch(2.0))}));
    const Timed woken = waiting.get();
    EXPECT_EQ(woken.reply.body["news"], Json({{"e-shared", 2}})) << woken.reply.text;
    // Five seconds of slack, since the news has to cross from one server to the other.
    EXPECT_LT(woken.took, 5s);

    // A restarted server hears news again.
    second.restart();
    // After the restart the second server has to hear news again; the wait starts past revision 2,
    // which the sync below raises to 3.
    auto again = waitInBackground(second, vic, {{"e-shared", 2}}, 20);
    std::this_thread::sleep_for(300ms);
    SiteClient(first).sync(sam, "e-shared", 2, Json::array({change("catch:1:B", aCatch(3.0))}));
    EXPECT_EQ(again.get().reply.body["news"], Json({{"e-shared", 3}}));
}

TEST(EventsLimits, OneUserHasAtMostEightWaitsOpen) {
    TestServer server;
    server.addUser("sam", "scorer", "pw-sam");
    server.addUser("sue", "scorer", "pw-sue");
    const std::string sam = SiteClient(server).sessionOf("sam", "pw-sam");
    const std::string sue = SiteClient(server).sessionOf("sue", "pw-sue");
    // Two sessions of one user share the user's limit.
    const std::string samAgain = SiteClient(server).sessionOf("sam", "pw-sam");
    std::vector<std::future<Timed>> open;
    for (int i = 0; i < 8; ++i)
        open.push_back(waitInBackground(server, i % 2 ? sam : samAgain, {{"e-l", 0}}, 3));
    // Lets all eight waits register before the ninth is tried.
    std::this_thread::sleep_for(500ms);

    // The ninth is refused with 429 straight away rather than held until a place frees up.
    const Timed ninth = waitForNews(server, sam, {{"e-l", 0}}, 3);
    EXPECT_EQ(ninth.reply.status, 429) << ninth.reply.text;
    EXPECT_LT(ninth.took, 1s);
    // Sue is a different user, so sam's full allowance does not stop her.
    const Timed other = waitForNews(server, sue, {{"e-l", 0}}, 0);
    EXPECT_EQ(other.reply.status, 200) << other.reply.text;

    // One sync answers all eight, and the user may wait again.
    SiteClient(server).sync(sue, "e-l", 0, Json::array({change("catch:1:A", aCatch(1.0))}));
    // Every one of the eight wakes with e-l at revision 1.
    for (auto& wait : open) EXPECT_EQ(wait.get().reply.body["news"], Json({{"e-l", 1}}));
    // With the eight answered, sam's count has fallen again, so a new wait is accepted.
    EXPECT_EQ(waitForNews(server, sam, {{"e-l", 1}}, 0).reply.status, 200);
}

// The connection's silence limit counts a suspended wait as neither silent nor slow.
TEST(EventsLimits, AWaitOutlastsTheConnectionsTimeOut) {
    // A one-second silence limit, against a three-second wait below.
    TestServer server({"--timeout", "1"});
    server.addUser("sam", "scorer", "pw-sam");
    const std::string sam = SiteClient(server).sessionOf("sam", "pw-sam");
    const Timed got = waitForNews(server, sam, {{"e-t", 0}}, 3);
    ASSERT_EQ(got.reply.status, 200) << got.reply.text;
    EXPECT_EQ(got.reply.body["news"], Json::object());
    // The wait ran its whole three seconds (100 ms of slack) instead of being cut off after one.
    EXPECT_GE(got.took, 2900ms);
}

// Waits count as open connections: the per-address limit still holds.
TEST(EventsLimits, WaitsCountAsConnectionsOfTheirAddress) {
    // Three waits fill this address's allowance of connections.
    TestServer server({"--max-connections-per-address", "3"});
    server.addUser("sam", "scorer", "pw-sam");
    const std::string sam = SiteClient(server).sessionOf("sam", "pw-sam");
    std::vector<std::future<Timed>> open;
    for (int i = 0; i < 3; ++i) open.push_back(waitInBackground(server, sam, {{"e-c", 0}}, 2));
    std::this_thread::sleep_for(500ms);
    // Status 0 means no HTTP reply came back: the fourth connection was closed.
    EXPECT_EQ(waitForNews(server, sam, {{"e-c", 0}}, 0).reply.status, 0);  // closed unanswered
    // The three waits already open are untouched and end normally at their two seconds.
    for (auto& wait : open) EXPECT_EQ(wait.get().reply.status, 200);
}

TEST(EventsStopping, SigtermAnswersEveryWaitAtOnce) {
    TestServer server;
    server.addUser("sam", "scorer", "pw-sam");
    const std::string sam = SiteClient(server).sessionOf("sam", "pw-sam");
    std::vector<std::future<Timed>> open;
    // Each wait is 25 s, far longer than the bounds below, so answers within them can only come
    // from stopping.
    for (int i = 0; i < 4; ++i) open.push_back(waitInBackground(server, sam, {{"e-s", 0}}, 25));
    std::this_thread::sleep_for(500ms);
    const auto start = Clock::now();
    server.stop();
    // Stopping returns quickly even though four waits are still open.
    EXPECT_LT(Clock::now() - start, 2s);
    for (auto& wait : open) {
        const Timed got = wait.get();
        // Each wait is answered 503, within 3 s of being sent rather than at its 25 s.
        EXPECT_EQ(got.reply.status, 503) << got.reply.text;
        EXPECT_LT(got.took, 3s);
    }
}

// Runs each TEST_P of EventsTest once for every parameter the macro supplies.
INSTANTIATE_STORE_TESTS(EventsTest);

}  // namespace
}  // namespace vb::site
