// What the program and the website send each other: each type through its JSON and back, and
// what a reader makes of members that are missing or of the wrong kind.

#include "entries/wire.h"

#include <gtest/gtest.h>

namespace vb {
namespace {

// Checks the JSON exchanged between the program and the website, one test per direction. The first
// test builds each type (a change, a sync reply, a history page, a competition listing and a sync
// request), compares the exact JSON text where member order and omissions matter, and reads that
// JSON back to the same value. The second feeds readers broken or oddly typed JSON and checks
// which inputs they refuse, which members fall back to defaults, and the exact error texts.
// `parsed` dereferences the parse result without checking it, so each literal must be valid JSON.
Json parsed(const char* text) {
    return *parseJson(text);
}

TEST(Wire, EachTypeComesBackFromItsJson) {
    // `full` fills every member; `bare` holds only a key and a null value, with empty author and
    // time and no revision.
    const WireChange full{"catch:1:A", Json{{"fish", 6}}, "Sue", "2025-03-01T08:00:00.700Z", 7};
    const WireChange bare{"pen:1:A", nullptr, "", "", std::nullopt};
    // Empty author and time and an absent revision are left out of the text entirely, not written
    // as empty or null.
    EXPECT_EQ(toJsonText(toJson(bare)), R"({"key":"pen:1:A","value":null})");  // as a minimal website sends
    EXPECT_EQ(
        toJsonText(toJson(full)),
        R"({"key":"catch:1:A","value":{"fish":6},"author":"Sue","time":"2025-03-01T08:00:00.700Z","rev":7})");
    // The round trip must give back an equal value for both the full and the bare change.
    for (const WireChange& change : {full, bare}) EXPECT_EQ(wireChangeFromJson(toJson(change)), change);

    const SyncReply reply{12, {full, bare}};
    // Even with no items, the reply writes "ok":true and an empty items array.
    EXPECT_EQ(toJsonText(toJson(SyncReply{3, {}})), R"({"ok":true,"rev":3,"items":[]})");
    EXPECT_EQ(*syncReplyFromJson(toJson(reply)), reply);

    const HistoryPage page{{full, bare}, true};
    EXPECT_EQ(*historyPageFromJson(toJson(page)), page);

    const CompetitionListing listing{"c1", "Kamp", "2025-03-01T08:00:00.000Z", 4, true, "u1", "Sue"};
    EXPECT_EQ(competitionListingFromJson(toJson(listing)), listing);

    // The author of a queued change stays at home: the website takes it from the session.
    const SyncRequest request{"c1", 5, {{"meta", Json{{"name", "Kamp"}}, "2025-03-01T08:00:00.000Z", "Ann"}}};
    // Only key, value and time of each queued change are written.
    EXPECT_EQ(
        toJsonText(toJson(request)),
        R"({"competition":"c1","since":5,"changes":[{"key":"meta","value":{"name":"Kamp"},"time":"2025-03-01T08:00:00.000Z"}]})");
    // Because the author never reaches the JSON, reading the request back gives the original with
    // each author emptied.
    SyncRequest sent = request;
    sent.changes[0].author.clear();
    EXPECT_EQ(*syncRequestFromJson(toJson(request)), sent);
}

TEST(Wire, ReadersTakeWhatTheyCanAndSayWhatIsMissing) {
    // A change without a key is refused, and so is JSON that is not an object.
    EXPECT_FALSE(wireChangeFromJson(parsed(R"({"value":1})")));
    EXPECT_FALSE(wireChangeFromJson(parsed(R"(["key"])")));
    // Members of the wrong kind do not refuse the change: an array author and a numeric time read
    // as empty, a negative rev as no revision, and a missing value as null.
    EXPECT_EQ(wireChangeFromJson(parsed(R"({"key":"a","author":["x"],"time":7,"rev":-1})")),
              (WireChange{"a", nullptr, "", "", std::nullopt}));
    // A revision of 2^53 is read as no revision, while the rest of the change is still read.
    EXPECT_EQ(wireChangeFromJson(parsed(R"({"key":"a","value":2,"rev":9007199254740992})"))->rev,
              std::nullopt);

    // Reply and page readers return an error text, checked word for word, instead of an empty
    // result.
    EXPECT_EQ(syncReplyFromJson(parsed(R"({"items":[]})")).error(), "no revision");
    EXPECT_EQ(syncReplyFromJson(parsed(R"({"rev":1})")).error(), "no list of items");
    EXPECT_EQ(historyPageFromJson(parsed(R"({"items":{}})")).error(), "no list of items");
    // A "more" that is not a boolean reads as false.
    EXPECT_FALSE(historyPageFromJson(parsed(R"({"items":[],"more":"yes"})"))->more);

    // A listing whose id is not a text is refused; wrong-kind rev, deleted and name fall back to
    // 0, false and empty.
    EXPECT_FALSE(competitionListingFromJson(parsed(R"({"id":5})")));
    EXPECT_EQ(competitionListingFromJson(parsed(R"({"id":"c","rev":"3","deleted":1,"name":null})")),
              (CompetitionListing{"c", "", "", 0, false, "", ""}));

    // A request says which member is wrong.
    struct Case {
        const char* body;
        const char* reason;
    } cases[] = {
        {R"({})", "competition must be a text."},
        {R"({"competition":"c","since":-2})", "since must be a whole number, 0 or more."},
        {R"({"competition":"c","changes":[{"key":"a","time":""},{"key":"b","time":null}]})",
         "changes[1].time must be a text of at most 100 characters."},
    };
    // The body is streamed into the failure message so a failing case shows which input it was.
    for (const Case& c : cases) EXPECT_EQ(syncRequestFromJson(parsed(c.body)).error(), c.reason) << c.body;
    // A 101-character time is refused, and the error names index 0; in the case above, an empty
    // time at index 0 passes and the null at index 1 fails.
    const auto longTime = syncRequestFromJson(
        Json{{"competition", "c"}, {"changes", {{{"key", "a"}, {"time", std::string(101, '1')}}}}});
    EXPECT_EQ(longTime.error(), "changes[0].time must be a text of at most 100 characters.");
    // A request without "changes" reads as an empty list, not an error.
    EXPECT_EQ(syncRequestFromJson(parsed(R"({"competition":"c"})"))->changes.size(), 0u);
}

}  // namespace
}  // namespace vb
