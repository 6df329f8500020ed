// The synchronisation interface: revisions, items after `since`, deletion, rights, refusals,
// concurrent clients and restarts, against the real server.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <set>
#include <thread>

#include "site_client.h"

namespace vb::site {
namespace {

using SyncTest = StoreTest;
using SiteRestart = StoreTest;

// Applies a reply's items one after the other, as the program does.
Json applyItems(Json map, const Json& items) {
    // Items are applied in reply order, so a later item for the same key overwrites an earlier
    // one. A null value erases the key, which is how a deletion travels; the map is taken by value
    // and the changed copy is returned.
    for (const auto& item : items) {
        if (item["value"].is_null())
            map.erase(item["key"].get<std::string>());
        else
            map[item["key"].get<std::string>()] = item["value"];
    }
    return map;
}

// Only the keys, in reply order, so a test can check which entries a reply carried.
Json keysOf(const Json& items) {
    Json keys = Json::array();
    for (const auto& item : items) keys.push_back(item["key"]);
    return keys;
}

// Reads the site's list as the given session sees it and returns the entry with that id, or JSON
// null when the list holds none; the library test relies on that null.
Json listed(SiteClient& site, const std::string& token, const std::string& id) {
    const auto reply = site.get("/api/v1/competitions", session(token));
    for (const auto& c : reply.body["competitions"])
        if (c["id"] == id) return c;
    return nullptr;
}

// The values the tests send for meta and rules and later expect back unchanged; the name reappears
// in the site's list.
const Json kMeta = {{"name", "Kampioenskappe 2025"},
                    {"createdAt", "2025-03-01T08:00:00.000Z"},
                    {"competition", {{"venue", "Strand"}}}};
const Json kRules = {{"id", "safbaf-bank"}, {"name", "SAVOF"}};

TEST_P(SyncTest, ChangesRaiseTheRevisionAndItemsRebuildTheCurrentState) {
    auto site = client();
    const std::string id = "c-basic";
    // One request from revision 0 with four changes raises the revision to 1, not 4: the revision
    // counts requests that changed something, not items. The key team:T:2 keeps a colon inside the
    // team id.
    auto first = site.sync(
        token("sam"), id, 0,
        {change("meta", kMeta), change("rules", kRules), change("team:T1", {{"id", "T1"}, {"_o", 0}}),
         change("team:T:2", {{"id", "T:2"}, {"_o", 1}})});
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.body["rev"], 1);
    EXPECT_EQ(keysOf(first.body["items"]), Json({"meta", "rules", "team:T1", "team:T:2"}));

    // A second user at revision 1 deletes team:T:2 by sending null; the reply holds only this
    // request's two items because the sender was already at 1.
    auto second =
        site.sync(token("sue"), id, 1,
                  {change("catch:1:A", {{"fish", 2}, {"weightKg", 1.25}}), change("team:T:2", nullptr)});
    EXPECT_EQ(second.body["rev"], 2);
    EXPECT_EQ(keysOf(second.body["items"]), Json({"catch:1:A", "team:T:2"}));

    // A client at revision 1 receives only what changed after it, deletions as null.
    auto behind = site.sync(token("vic"), id, 1);
    EXPECT_EQ(behind.body["rev"], 2);
    EXPECT_EQ(behind.body["items"], second.body["items"]);
    // Item 1 is the deletion of team:T:2.
    EXPECT_TRUE(behind.body["items"][1]["value"].is_null());

    // A new client rebuilds the current state from everything; so does one whose bookmark is
    // beyond what the site holds.
    const Json expected = {{"meta", kMeta},
                           {"rules", kRules},
                           {"team:T1", {{"id", "T1"}, {"_o", 0}}},
                           {"catch:1:A", {{"fish", 2}, {"weightKg", 1.25}}}};
    for (int since : {0, 99}) {
        auto all = site.sync(token("vic"), id, since);
        EXPECT_EQ(all.body["rev"], 2);
        // Applied to an empty map a deletion erases nothing, so team:T:2 is absent from the
        // rebuilt state whether or not the full reply carries its null. Canonical text makes
        // member order irrelevant.
        EXPECT_EQ(canonicalJson(applyItems(Json::object(), all.body["items"])), canonicalJson(expected))
            << since;
    }

    // The same values again (other member order, 2.0 for 2) change nothing and keep the revision.
    auto same =
        site.sync(token("sam"), id, 2,
                  {change("catch:1:A", {{"weightKg", 1.25}, {"fish", 2.0}}), change("team:T:2", nullptr)});
    EXPECT_EQ(same.body["rev"], 2);
    // Not even the unchanged items are sent back.
    EXPECT_EQ(same.body["items"], Json::array());

    // Two changes of one key in one request: the last wins.
    auto twice = site.sync(token("sam"), id, 2, {change("pen:1:A", 2), change("pen:1:A", 3)});
    // The request changed something, so the revision moves from 2 to 3; the value 2 is overwritten
    // by 3 within the request and only one item, with 3, is stored. The reply carries the author
    // and the time the server records with the item.
    EXPECT_EQ(twice.body["rev"], 3);
    EXPECT_EQ(
        twice.body["items"],
        Json::parse(R"([{"key":"pen:1:A","value":3,"author":"sam","time":"2025-03-01T08:15:00.000Z"}])"));

    // The list entry follows the latest revision: name from the meta value, revision 3, creator
    // sam from the first sync, and sam as the last to update. The time must end in Z.
    const Json entry = listed(site, token("vic"), id);
    EXPECT_EQ(entry["name"], "Kampioenskappe 2025");
    EXPECT_EQ(entry["rev"], 3);
    EXPECT_EQ(entry["deleted"], false);
    EXPECT_EQ(entry["createdBy"], userId("sam"));
    EXPECT_EQ(entry["updatedByName"], "sam");
    EXPECT_TRUE(entry["updatedAt"].get<std::string>().ends_with("Z"));
}

TEST_P(SyncTest, DeletionIsListedAndSentAndOnlyTheCreatorOrAnAdminMayDelete) {
    auto site = client();
    ASSERT_EQ(site.sync(token("sam"), "c-delete", 0, {change("meta", kMeta), change("rules", kRules)}).status,
              200);

    // sue did not create c-delete, so her deletion is refused and the revision stays at 1: a
    // refused request stores nothing.
    auto refused = site.sync(token("sue"), "c-delete", 1, Json::array({change("deleted", true)}));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(listed(site, token("sue"), "c-delete")["rev"], 1);

    // Deletion is an ordinary change of the key deleted. Once stored, the list flags the
    // competition and a full sync ends with that item.
    auto deleted = site.sync(token("sam"), "c-delete", 1, Json::array({change("deleted", true)}));
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(listed(site, token("vic"), "c-delete")["deleted"], true);
    auto fresh = site.sync(token("vic"), "c-delete", 0);
    EXPECT_EQ(
        fresh.body["items"].back(),
        Json::parse(R"({"key":"deleted","value":true,"author":"sam","time":"2025-03-01T08:15:00.000Z"})"));

    // sue creates a competition of her own, and anna may delete it without having created it.
    ASSERT_EQ(site.sync(token("sue"), "c-by-sue", 0, Json::array({change("meta", kMeta)})).status, 200);
    EXPECT_EQ(site.sync(token("anna"), "c-by-sue", 1, Json::array({change("deleted", true)})).status, 200);
}

TEST_P(SyncTest, RightsByRole) {
    // Each case gives who syncs, where, whether the request carries a change, and the status
    // expected. The cases run in order against one server, so what is stored at the end is the sum
    // of the accepted ones.
    struct Case {
        const char* user;
        const char* competition;
        bool sends;
        int status;
    } cases[] = {
        {"vic", "c-rights", true, 403},  {"vic", "c-rights", false, 200}, {"sam", "c-rights", true, 200},
        {"sam", "_library", true, 403},  {"sam", "_library", false, 200}, {"vic", "_library", false, 200},
        {"anna", "_library", true, 200},
    };
    auto site = client();
    for (const auto& c : cases) {
        Json changes = Json::array();
        // The library takes an rs: key and any other competition a meta change. The value names
        // the sender so the final checks can see whose change was kept.
        if (c.sends)
            changes.push_back(
                change(std::string(c.competition) == "_library" ? "rs:mine" : "meta", {{"by", c.user}}));
        auto reply = site.sync(token(c.user), c.competition, 0, changes);
        EXPECT_EQ(reply.status, c.status) << c.user << " " << c.competition << " " << reply.text;
        // Every refusal must give its reason under error.
        if (c.status == 403) {
            EXPECT_FALSE(reply.body.value("error", "").empty());
        }
    }
    // Refused changes were not stored; everybody receives the admin's library.
    EXPECT_EQ(
        canonicalJson(site.sync(token("vic"), "c-rights", 0).body["items"]),
        canonicalJson(Json::parse(
            R"([{"key":"meta","value":{"by":"sam"},"author":"sam","time":"2025-03-01T08:15:00.000Z"}])")));
    EXPECT_EQ(
        canonicalJson(site.sync(token("sue"), "_library", 0).body["items"]),
        canonicalJson(Json::parse(
            R"([{"key":"rs:mine","value":{"by":"anna"},"author":"anna","time":"2025-03-01T08:15:00.000Z"}])")));
    // The library holds an entry but is not among the listed competitions.
    EXPECT_TRUE(listed(site, token("vic"), "_library").is_null());
}

TEST_P(SyncTest, MalformedRequestsGet400WithAReason) {
    struct Case {
        const char* body;
        const char* reason;
    } cases[] = {
        {"{\"competition\":\"c\",", "JSON"},
        {"[]", "object"},
        {R"({"since":0,"changes":[]})", "competition"},
        {R"({"competition":7})", "competition"},
        {R"({"competition":""})", "competition"},
        {R"({"competition":"c","since":-1})", "since"},
        {R"({"competition":"c","since":1.5})", "since"},
        {R"({"competition":"c","since":"3"})", "since"},
        {R"({"competition":"c","changes":{"key":"meta"}})", "changes"},
        {R"({"competition":"c","changes":[5]})", "changes[0]"},
        {R"({"competition":"c","changes":[{"value":1}]})", "changes[0].key"},
        {R"({"competition":"c","changes":[{"key":"a","value":1},{"key":2,"value":1}]})", "changes[1].key"},
        {R"({"competition":"c","changes":[{"key":"a","value":1,"time":5}]})", "changes[0].time"},
    };
    // Each case pairs a body with a piece of text the error must contain, such as the path of the
    // member at fault, changes[1].key.
    auto site = client();
    for (const auto& c : cases) {
        // postText sends the body as raw text, so broken JSON and non-objects reach the server as
        // written.
        auto reply = site.postText("/api/v1/sync", c.body, session(token("sam")));
        EXPECT_EQ(reply.status, 400) << c.body;
        // value("ok", true) falls back to true, so a reply without ok fails this check.
        EXPECT_EQ(reply.body.value("ok", true), false) << c.body;
        EXPECT_NE(reply.body.value("error", "").find(c.reason), std::string::npos)
            << c.body << " → " << reply.text;
    }
    // Every case named competition c, and none of them stored anything there.
    EXPECT_EQ(site.sync(token("vic"), "c", 0).body["items"], Json::array());  // nothing was stored

    // A body of 17 MiB of blanks is refused by its size with 413, and the refusal is still JSON
    // with ok false.
    auto huge = site.postText("/api/v1/sync", std::string(17 * 1024 * 1024, ' '), session(token("sam")));
    EXPECT_EQ(huge.status, 413);
    EXPECT_EQ(huge.body.value("ok", true), false);
    // An unknown API path answers 404.
    EXPECT_EQ(site.get("/api/v1/nothing", session(token("sam"))).status, 404);
}

TEST_P(SyncTest, TenConcurrentClientsLoseNoChange) {
    // Ten threads of twenty requests each make 200 requests in all.
    constexpr int kClients = 10, kRequests = 20;
    // Client c uses token c % 3, so the three users are shared among the threads.
    const std::string tokens[] = {token("sam"), token("sue"), token("anna")};
    std::vector<std::vector<std::int64_t>> revs(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            SiteClient site(server());  // its own keep-alive connection
            std::int64_t since = 0;
            for (int r = 0; r < kRequests; ++r) {
                // The key is unique per client and request, so every request changes something and
                // must receive its own revision.
                const std::string key = "catch:1:" + std::to_string(c) + "-" + std::to_string(r);
                auto reply =
                    site.sync(tokens[c % 3], "c-crowd", since, Json::array({change(key, {{"fish", r}})}));
                // A failed request is not retried; the size check after the join then reports the
                // loss.
                if (reply.status != 200) continue;
                // Each thread keeps its own bookmark and sends it with the next request.
                since = reply.body["rev"];
                revs[c].push_back(since);
            }
        });
    }
    for (auto& t : threads) t.join();

    std::set<std::int64_t> distinct;
    for (const auto& list : revs) {
        EXPECT_EQ(list.size(), static_cast<size_t>(kRequests));
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kClients * kRequests));  // every request its own revision
    auto all = client().sync(token("vic"), "c-crowd", 0);
    // With 200 distinct revisions from 200 requests, the last is 200.
    EXPECT_EQ(all.body["rev"], kClients * kRequests);
    const Json state = applyItems(Json::object(), all.body["items"]);
    EXPECT_EQ(state.size(), static_cast<size_t>(kClients * kRequests));
    // Client 7's last request, number 19, wrote fish 19.
    EXPECT_EQ(state.value("catch:1:7-19", Json()), Json({{"fish", 19}}));
}

// Two servers on one database serve one site: a session made on one holds on the other, and
// syncs through both at once each get a revision of their own.
TEST(SharedDatabase, TwoServersKeepRevisionsStrictlyIncreasing) {
    // Skipped when no local PostgreSQL is found. Each run gets a new database, and both servers
    // below use it.
    TestPostgres* postgres = TestPostgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres)";
    const std::string database = postgres->newDatabase();
    TestServer first({}, database), second({}, database);
    // Each user is added through a different server; the loop below then checks that both sessions
    // work on both servers.
    first.addUser("sam", "scorer", "pw-sam");
    second.addUser("sue", "scorer", "pw-sue");
    TestServer* servers[] = {&first, &second};
    const std::string tokens[] = {SiteClient(first).sessionOf("sam", "pw-sam"),
                                  SiteClient(second).sessionOf("sue", "pw-sue")};
    for (const auto& token : tokens)
        for (TestServer* server : servers)
            EXPECT_EQ(SiteClient(*server).get("/api/v1/me", session(token)).status, 200);

    // Eight clients of fifteen requests make 120 in all.
    constexpr int kClients = 8, kRequests = 15;
    std::vector<std::vector<std::int64_t>> revs(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            // Even clients go through the first server and odd ones through the second.
            SiteClient site(*servers[c % 2]);
            for (int r = 0; r < kRequests; ++r) {
                const std::string key = "catch:1:" + std::to_string(c) + "-" + std::to_string(r);
                auto reply =
                    site.sync(tokens[c / 2 % 2], "c-shared", 0, Json::array({change(key, {{"fish", r}})}));
                if (reply.status == 200) revs[c].push_back(reply.body["rev"]);
            }
        });
    }
    for (auto& t : threads) t.join();

    std::set<std::int64_t> distinct;
    for (const auto& list : revs) {
        EXPECT_EQ(list.size(), static_cast<size_t>(kRequests));
        // One client's requests follow each other, so its revisions must rise; together with the
        // distinct count, no two requests share a revision.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kClients * kRequests));
    // Both servers must report revision 120 and all 120 entries.
    for (TestServer* server : servers) {
        auto all = SiteClient(*server).sync(tokens[0], "c-shared", 0);
        EXPECT_EQ(all.body["rev"], kClients * kRequests);
        EXPECT_EQ(applyItems(Json::object(), all.body["items"]).size(),
                  static_cast<size_t>(kClients * kRequests));
    }
}

// Two scorers sync through two servers of one database while one server is killed and started
// again: each sends what failed once more, and both end with the entries the database holds.
TEST(SharedDatabase, ScorersOnTwoServersAgreeAfterOneIsKilled) {
    TestPostgres* postgres = TestPostgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres)";
    const std::string database = postgres->newDatabase();
    TestServer first({}, database), second({}, database);
    first.addUser("sam", "scorer", "pw-sam");
    // Both users are added through the first server; sue's session is opened on the second.
    first.addUser("sue", "scorer", "pw-sue");
    // One scorer as the program runs it. Pending is emptied only after a 200, so changes from a
    // failed sync are sent again with the next one; since and state move only on success.
    struct Scorer {
        TestServer* server;
        std::string token;
        Json state = Json::object();
        std::int64_t since = 0;
        Json pending = Json::array();
        std::vector<std::int64_t> revs;

        bool syncOnce() {
            // Each call opens a new SiteClient on the scorer's server and sends all pending
            // changes from its bookmark.
            auto reply = SiteClient(*server).sync(token, "c-killed", since, pending);
            if (reply.status != 200) return false;
            // The reply holds only what changed after since, so the state is patched and not
            // replaced.
            state = applyItems(state, reply.body["items"]);
            since = reply.body["rev"];
            revs.push_back(since);
            pending = Json::array();
            return true;
        }
    } scorers[] = {{&first, SiteClient(first).sessionOf("sam", "pw-sam")},
                   {&second, SiteClient(second).sessionOf("sue", "pw-sue")}};

    constexpr int kRounds = 40;
    std::vector<std::thread> threads;
    // Forty rounds of at least 20 ms take about 800 ms, so the kill after 300 ms and the restart
    // 200 ms later both fall inside them. Scorer s writes the keys catch:s:0 to catch:s:39.
    for (int s = 0; s < 2; ++s) {
        threads.emplace_back([&, s] {
            for (int r = 0; r < kRounds; ++r) {
                scorers[s].pending.push_back(
                    change("catch:" + std::to_string(s) + ":" + std::to_string(r), {{"fish", r}}));
                scorers[s].syncOnce();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The second server is killed, stopped and then started again on the same database while the
    // threads go on.
    second.kill();
    second.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    second.start();
    for (auto& t : threads) t.join();

    for (auto& scorer : scorers) {
        // The first sync sends anything left pending.
        ASSERT_TRUE(scorer.syncOnce() && scorer.syncOnce());  // the second also takes in the other's last
        EXPECT_TRUE(std::is_sorted(scorer.revs.begin(), scorer.revs.end()));
    }
    const Json held =
        applyItems(Json::object(), SiteClient(first).sync(scorers[0].token, "c-killed", 0).body["items"]);
    // Forty rounds for two scorers make 80 entries: no change was lost during the restart.
    EXPECT_EQ(held.size(), static_cast<size_t>(2 * kRounds));
    // Each scorer's state, built up from increments, must equal a full rebuild from revision 0.
    for (const auto& scorer : scorers) EXPECT_EQ(scorer.state, held);
}

TEST_P(SiteRestart, KeepsAccountsSessionsEntriesAndPublications) {
    // A new database for this test, so the counts below start from nothing.
    TestServer server({}, freshDatabase());
    server.addUser("sam", "scorer", "pw");
    const std::string uploadToken = server.createUploadToken();
    SiteClient before(server);
    const std::string token = before.sessionOf("sam", "pw");
    // Two changes in one request give revision 1.
    ASSERT_EQ(before.sync(token, "c-kept", 0, {change("meta", kMeta), change("team:T", {{"_o", 0}})}).status,
              200);
    const Json doc = {{"format", "vangbord-results"}, {"version", 1}, {"slug", "kept-1"}, {"name", "Kept"}};
    // A publication is sent with the upload token in a header, so the restart can be checked for
    // it too.
    ASSERT_EQ(before.post("/api/publish.php", doc, {{"X-Vangbord-Token", uploadToken}}).status, 200);

    server.restart();
    SiteClient after(server);
    auto me = after.get("/api/v1/me", session(token));
    EXPECT_EQ(me.status, 200);
    auto items = after.sync(token, "c-kept", 0);
    // After the restart the revision is still 1, with both items.
    EXPECT_EQ(items.body["rev"], 1);
    EXPECT_EQ(items.body["items"].size(), 2u);
    // The published document is served under /c/ and its slug.
    EXPECT_EQ(after.get("/c/kept-1").status, 200);
    // The upload token is still accepted after the restart.
    EXPECT_EQ(after.get("/api/publish.php", {{"X-Vangbord-Token", uploadToken}}).status, 200);
    EXPECT_EQ(after.login("sam", "pw").status, 200);
}

INSTANTIATE_STORE_TESTS(SyncTest);
INSTANTIATE_STORE_TESTS(SiteRestart);

}  // namespace
}  // namespace vb::site
