// The history the website keeps of every change, and who made the entries its sync replies
// carry, against the real server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site_client.h"

namespace vb::site {
namespace {

using HistoryTest = StoreTest;

// A change carrying its own time, which history and the sync reply give back unchanged.
Json timedChange(const std::string& key, const Json& value, const std::string& time) {
    return Json{{"key", key}, {"value", value}, {"time", time}};
}

// The query is appended as given, so tests can pass empty, out-of-range or percent-encoded
// parameters.
SiteReply history(SiteClient& site, const std::string& token, const std::string& query) {
    return site.get("/api/v1/history?" + query, session(token));
}

// The items' keys with their revisions, as "key@rev".
std::vector<std::string> keysAndRevs(const Json& items) {
    // Keeps the items' order, so tests compare both which entries came back and in what order; for
    // example, key "a" at revision 3 gives "a@3".
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item["key"].get<std::string>() + "@" + std::to_string(item["rev"].get<std::int64_t>()));
    return out;
}

TEST_P(HistoryTest, KeepsEveryChangeWithItsAuthorAndTimesWhileSyncAnswersTheLastOne) {
    auto site = client();
    const std::string id = "c-history";
    const std::string t1 = "2025-03-01T08:00:00.000Z", t2 = "2025-03-01T08:00:00.700Z";
    // Revision 1 holds two changes by sam, both at t1.
    ASSERT_EQ(site.sync(token("sam"), id, 0,
                        {timedChange("meta", {{"name", "Kamp"}}, t1),
                         timedChange("catch:1:A", {{"fish", 5}, {"weightKg", 2.2}}, t1)})
                  .status,
              200);
    // Sue replaces catch:1:A at revision 2, at time t2.
    ASSERT_EQ(site.sync(token("sue"), id, 1,
                        Json::array({timedChange("catch:1:A", {{"fish", 6}, {"weightKg", 1.1}}, t2)}))
                  .status,
              200);
    // A value the site holds already is not taken in again; a change without a time is dated
    // when it was taken in.
    const auto last =
        site.sync(token("sam"), id, 2,
                  {timedChange("catch:1:A", {{"weightKg", 1.1}, {"fish", 6}}, t2), change("pen:1:A", 1)});
    // Revision 3, and only one entry for it in the history below. The catch with its fields in
    // another order equals the value held, so it is not taken in; only pen:1:A is new.
    ASSERT_EQ(last.status, 200);
    EXPECT_EQ(last.body["rev"], 3);

    const auto all = history(site, token("vic"), "competition=" + id);
    ASSERT_EQ(all.status, 200) << all.text;
    EXPECT_EQ(all.body["more"], false);
    const Json& items = all.body["items"];
    // Four entries: both of revision 1's, sue's catch at 2, and the pen at 3, with no second catch
    // entry at 3.
    EXPECT_EQ(keysAndRevs(items),
              (std::vector<std::string>{"meta@1", "catch:1:A@1", "catch:1:A@2", "pen:1:A@3"}));
    EXPECT_EQ(items[1], Json({{"key", "catch:1:A"},
                              {"value", {{"fish", 5}, {"weightKg", 2.2}}},
                              {"author", "sam"},
                              {"time", t1},
                              {"rev", 1}}));
    EXPECT_EQ(items[2]["author"], "sue");
    EXPECT_EQ(items[2]["time"], t2);
    const std::string takenIn = items[3]["time"];
    // The pen change had no time, so the server dated it. Compared as text, it falls after t2 and
    // is in UTC.
    EXPECT_TRUE(takenIn > t2 && takenIn.ends_with("Z")) << takenIn;

    // Filtering by key keeps only catch:1:A's two entries, in revision order.
    EXPECT_EQ(history(site, token("sam"), "competition=" + id + "&key=catch:1:A").body["items"],
              Json({items[1], items[2]}));

    // The sync reply carries who made each entry's current value and when.
    const auto fetched = site.sync(token("vic"), id, 0);
    EXPECT_EQ(fetched.body["items"],
              Json::parse(R"([{"key":"meta","value":{"name":"Kamp"},"author":"sam","time":")" + t1 + R"("},
                 {"key":"catch:1:A","value":{"fish":6,"weightKg":1.1},"author":"sue","time":")" +
                          t2 + R"("},
                 {"key":"pen:1:A","value":1,"author":"sam","time":")" +
                          takenIn + R"("}])"));
}

TEST_P(HistoryTest, PagesEndAtTheEndOfARevision) {
    auto site = client();
    const std::string id = "c-pages";
    // Revision 1 holds a, b and c; revision 2 holds d; revision 3 holds e and a again. That makes
    // six entries in three revisions.
    ASSERT_EQ(site.sync(token("sam"), id, 0, {change("a", 1), change("b", 1), change("c", 1)}).status, 200);
    ASSERT_EQ(site.sync(token("sam"), id, 1, Json::array({change("d", 1)})).status, 200);
    ASSERT_EQ(site.sync(token("sue"), id, 2, {change("e", 1), change("a", 2)}).status, 200);

    struct Case {
        std::string query;
        std::vector<std::string> items;
        bool more;
    } cases[] = {
        {"", {"a@1", "b@1", "c@1", "d@2", "e@3", "a@3"}, false},
        {"&limit=6", {"a@1", "b@1", "c@1", "d@2", "e@3", "a@3"}, false},
        {"&limit=4", {"a@1", "b@1", "c@1", "d@2"}, true},
        {"&limit=1", {"a@1", "b@1", "c@1"}, true},  // a revision is never split
        {"&since=1&limit=1", {"d@2"}, true},
        {"&since=1&limit=2", {"d@2"}, true},
        {"&since=1&limit=3", {"d@2", "e@3", "a@3"}, false},
        {"&since=2&limit=1", {"e@3", "a@3"}, false},
        {"&since=3", {}, false},  // at the end
        {"&since=99", {}, false},
        {"&key=a", {"a@1", "a@3"}, false},
        {"&key=a&limit=1", {"a@1"}, true},
        {"&key=a&since=1", {"a@3"}, false},
        {"&key=nothing", {}, false},
    };
    // A page takes whole revisions while they fit the limit, but always takes at least one, and
    // `since` is exclusive. For example, limit=1 returns all three entries of revision 1. With
    // since=1&limit=2, d fills one place and revision 3's two entries would make three, so the
    // page stops with more=true.
    for (const auto& c : cases) {
        const auto page = history(site, token("vic"), "competition=" + id + c.query);
        ASSERT_EQ(page.status, 200) << c.query << " " << page.text;
        EXPECT_EQ(keysAndRevs(page.body["items"]), c.items) << c.query;
        EXPECT_EQ(page.body["more"], c.more) << c.query;
    }
    // A competition with no entries reads as an empty list.
    EXPECT_EQ(history(site, token("vic"), "competition=c-none").body["items"], Json::array());

    // Walking the pages from the last revision seen gives the whole history once.
    Json walked = Json::array();
    // Each page resumes after the last revision it returned. Because a page never splits a
    // revision, nothing is skipped or repeated.
    std::int64_t since = 0;
    for (bool more = true; more;) {
        const auto page =
            history(site, token("vic"), "competition=" + id + "&limit=2&since=" + std::to_string(since));
        ASSERT_EQ(page.status, 200);
        // A page of no entries while `more` was true would leave `since` unchanged and loop for
        // ever.
        ASSERT_FALSE(page.body["items"].empty());
        for (const auto& item : page.body["items"]) walked.push_back(item);
        since = page.body["items"].back()["rev"];
        more = page.body["more"];
    }
    EXPECT_EQ(walked, history(site, token("vic"), "competition=" + id).body["items"]);
}

TEST_P(HistoryTest, BadQueriesGet400WithAReason) {
    struct Case {
        std::string query;
        const char* reason;
    } cases[] = {
        {"", "competition"},
        {"competition=", "competition"},
        {"competition=" + std::string(201, 'c'), "competition"},
        {"competition=c&key=", "key"},
        {"competition=c&key=" + std::string(1001, 'k'), "key"},
        {"competition=c&since=-1", "since"},
        {"competition=c&since=1.5", "since"},
        {"competition=c&since=abc", "since"},
        {"competition=c&since=", "since"},
        {"competition=c&since=9007199254740992", "since"},
        {"competition=c&since=99999999999999999999", "since"},
        {"competition=c&limit=0", "limit"},
        {"competition=c&limit=10001", "limit"},
        {"competition=c&limit=-5", "limit"},
        {"competition=c&limit=1e3", "limit"},
    };
    // The bounds these cases imply: competition must be 1 to 200 characters, and key, when given,
    // 1 to 1000. Since must be a non-negative integer below 2^53, and limit an integer from 1 to
    // 10000.
    auto site = client();
    for (const auto& c : cases) {
        const auto reply = history(site, token("sam"), c.query);
        EXPECT_EQ(reply.status, 400) << c.query;
        // Defaulting to true makes a reply missing "ok" fail; the error text must also name the
        // offending parameter.
        EXPECT_EQ(reply.body.value("ok", true), false) << c.query;
        EXPECT_NE(reply.body.value("error", "").find(c.reason), std::string::npos)
            << c.query << " → " << reply.text;
    }
    // Quotes and SQL in a key are only a key.
    const auto odd = history(site, token("sam"), "competition=c&key=%27%20OR%201%3D1%20--");
    // The percent-encoded key, holding quotes and SQL, is read as an ordinary key that matches
    // nothing, so the reply is 200 with no items.
    EXPECT_EQ(odd.status, 200) << odd.text;
    EXPECT_EQ(odd.body["items"], Json::array());
}

TEST_P(HistoryTest, RefusesWhatReadingByTheSyncRefuses) {
    auto site = client();
    ASSERT_EQ(site.sync(token("sam"), "c-read", 0, Json::array({change("meta", {{"name", "Lees"}})})).status,
              200);
    const std::string ended = site.sessionOf("sue", "pw-sue");
    ASSERT_EQ(site.post("/api/v1/logout", Json::object(), session(ended)).status, 200);

    struct Case {
        const char* who;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"no session", {}, 401},
        {"empty token", session(""), 401},
        {"made-up token", session("made-up"), 401},
        {"ended session", session(ended), 401},
        {"token too long", session(std::string(5000, 'x')), 401},
        {"viewer", session(token("vic")), 200},
        {"scorer", session(token("sue")), 200},
    };
    // Every way of lacking a live session, including empty, invented, ended and overlong tokens,
    // must give 401 both here and on sync. Viewer and scorer are both let in.
    for (const auto& c : cases) {
        const auto read = site.get("/api/v1/history?competition=c-read", c.headers);
        const auto synced = site.post("/api/v1/sync", {{"competition", "c-read"}, {"since", 0}}, c.headers);
        EXPECT_EQ(read.status, c.status) << c.who << " " << read.text;
        EXPECT_EQ(synced.status, c.status) << c.who;
        if (c.status == 200) {
            // The one meta change written above.
            EXPECT_EQ(read.body["items"].size(), 1u) << c.who;
        }
    }
}

// Runs each TEST_P of HistoryTest once for every parameter the macro supplies.
INSTANTIATE_STORE_TESTS(HistoryTest);

}  // namespace
}  // namespace vb::site
