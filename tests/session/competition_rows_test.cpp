/*
 * Checks three helpers of the competition list. competitionRows merges the local competitions with
 * the website's entries, mayDelete decides by the session's role and the row's creator, and
 * offeredRuleSets puts the built-in rule sets before the valid ones from the library. Rows,
 * sessions and rule sets are all built by hand here, so no server or store takes part.
 */
#include "session/competition_rows.h"

#include <gtest/gtest.h>

namespace vb {
namespace {

// A signed-in session with the given role; the id may be text or a number, as the website may send
// either.
std::optional<Session> sessionOf(const char* role, Json id = "u1") {
    return Session{"token", *User::fromJson({{"id", id}, {"name", "Anna"}, {"role", role}}), "http://site"};
}

TEST(CompetitionRows, ListsLocalRowsOnceThenWebsiteOnlyRowsNewestFirst) {
    const std::vector<CompetitionSummary> local = {{"a", "Local A", "2025-03-02T10:00:00.000Z"},
                                                   {"b", "Local B", "2025-03-04T10:00:00.000Z"}};
    const std::vector<Json> remote = {
        {{"id", "b"},
         {"name", "Old name"},
         {"updatedAt", "2025-01-01T00:00:00.000Z"},
         {"createdBy", 7},
         {"updatedByName", "Piet"}},
        {{"id", "c"}, {"name", "Remote C"}, {"updatedAt", "2025-03-03T10:00:00.000Z"}, {"deleted", false}},
        {{"id", "d"}, {"name", "Deleted D"}, {"updatedAt", "2025-03-05T10:00:00.000Z"}, {"deleted", true}},
        {{"id", 12}, {"name", "No text id"}},
        "not an object",
    };
    // b is both local and remote: it appears once, with the local name and time but the website's
    // creator, the number 7 as text, and last editor. d is deleted, the entry with a numeric id
    // and the non-object are skipped, and the three rows left are ordered newest first: b, c, a.
    const auto rows = competitionRows(local, {{"b", 4}}, remote);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (CompetitionRow{"b", "Local B", "2025-03-04T10:00:00.000Z", true, true, "7", "Piet"}));
    EXPECT_EQ(rows[1], (CompetitionRow{"c", "Remote C", "2025-03-03T10:00:00.000Z", false, false, "", ""}));
    EXPECT_EQ(rows[2], (CompetitionRow{"a", "Local A", "2025-03-02T10:00:00.000Z", true, false, "", ""}));
}

TEST(CompetitionRows, WhoMayDelete) {
    const CompetitionRow neverUploaded{"a", "A", "", true, false, "", ""};
    const CompetitionRow mine{"b", "B", "", true, true, "u1", ""};
    const CompetitionRow someoneElses{"c", "C", "", true, true, "u2", ""};
    // No session may delete a row held only on the website, not even its creator's.
    const CompetitionRow websiteOnly{"d", "D", "", false, false, "u1", ""};
    struct Case {
        std::optional<Session> session;
        bool neverUploaded, mine, someoneElses;
    };
    // Nobody signed out or viewing may delete. A scorer may delete a row never uploaded or one he
    // created, and an admin any local row.
    const Case cases[] = {
        {std::nullopt, false, false, false},
        {sessionOf("viewer"), false, false, false},
        {sessionOf("scorer"), true, true, false},
        {sessionOf("admin"), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session ? c.session->user.role() : "none");
        EXPECT_EQ(mayDelete(neverUploaded, c.session), c.neverUploaded);
        EXPECT_EQ(mayDelete(mine, c.session), c.mine);
        EXPECT_EQ(mayDelete(someoneElses, c.session), c.someoneElses);
        EXPECT_FALSE(mayDelete(websiteOnly, c.session));
    }
    // A numeric user id matches the creator the website sends as a number.
    EXPECT_TRUE(mayDelete({"e", "E", "", true, true, "7", ""}, sessionOf("scorer", 7)));
}

TEST(CompetitionRows, OffersBuiltInsThenValidLibraryRuleSets) {
    RuleSet good = builtInRuleSets().front();
    good.set("id", "club");
    good.set("name", "Klub");
    RuleSet bad = good;
    bad.set("id", "broken");
    // Zero days makes the rule set invalid, so it is left out although it comes first.
    bad.set("structure.days", 0);
    std::vector<std::string> ids;
    for (const RuleSet& rules : offeredRuleSets({bad, good})) ids.push_back(rules.id());
    // Both built-in rule sets come first, then the valid library one.
    EXPECT_EQ(ids, (std::vector<std::string>{"safbaf-bank", "safbaf-disabled", "club"}));
}

}  // namespace
}  // namespace vb
