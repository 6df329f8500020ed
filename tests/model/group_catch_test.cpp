/*
 * Tests reading and writing a day's catch entry per catch-group column. groupCatch reads one
 * column, or the totals when the rules have no columns. updateGroupCatch returns a new entry with
 * one column changed and the totals summed again, so the tests chain calls by passing the previous
 * result's address. groupsOverBagLimit lists the columns whose fish count is above their maxFish.
 * roundWeight4 is the rounding the weight totals go through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/record.h"

namespace vb {
namespace {

using ::testing::ElementsAre;

// Every expectation below relies on this rule set's columns being "yellowfish" then "other". It
// also relies on yellowfish allowing 10 fish: 11 is reported over the limit, 10 is not.
const RuleSet& defaultGroups() {
    return *builtInRuleSet("safbaf-bank");
}

// usesGroupColumns is false for this copy, so it stands for rules without columns, where reads and
// writes go straight to the totals.
RuleSet singleColumn(std::optional<int> maxFish) {
    RuleSet rules = defaultGroups();
    rules.set("catch.groups", Json::array({toJson(CatchGroup{"all", "Alles", maxFish, {}})}));
    return rules;
}

// Compact JSON text makes member order, left-out members and number printing part of each
// comparison.
std::string text(const CatchEntry& entry) {
    return toJsonText(toJson(entry));
}

TEST(GroupCatch, EntryWithoutGroupsCountsInTheLastColumn) {
    const CatchEntry totals{12, 3.5, std::nullopt, {}};
    // An entry without a groups map puts its whole totals in the last column, so yellowfish reads
    // zero here. A null entry reads as an all-zero GroupCatch.
    EXPECT_EQ(groupCatch(defaultGroups(), &totals, "yellowfish"), (GroupCatch{0, 0, {}}));
    EXPECT_EQ(groupCatch(defaultGroups(), &totals, "other"), (GroupCatch{12, 3.5, {}}));
    EXPECT_EQ(groupCatch(defaultGroups(), nullptr, "other"), GroupCatch{});

    // The 12 fish and 3.5 kg first move into "other". Yellowfish then gets 2 fish and keeps weight
    // 0 because no weight is given. The totals become 12 + 2 = 14 and 3.5 + 0 = 3.5.
    CatchEntry updated = updateGroupCatch(defaultGroups(), &totals, "yellowfish", {2, std::nullopt});
    EXPECT_EQ(text(updated), R"({"fish":14,"weightKg":3.5,"groups":{"yellowfish":{"fish":2,"weightKg":0},)"
                             R"("other":{"fish":12,"weightKg":3.5}}})");
    // Without columns every group reads the totals.
    EXPECT_EQ(groupCatch(singleColumn(std::nullopt), &updated, "whatever"), (GroupCatch{14, 3.5, {}}));
}

TEST(GroupCatch, UpdatesSumAndRoundTheColumns) {
    // Starting from no entry, the two weights 0.1 and 0.2 would sum to 0.30000000000000004 as
    // doubles. The total is rounded to four decimals, so it compares equal to 0.3.
    CatchEntry entry = updateGroupCatch(defaultGroups(), nullptr, "yellowfish", {std::nullopt, 0.1});
    entry = updateGroupCatch(defaultGroups(), &entry, "other", {std::nullopt, 0.2});
    EXPECT_EQ(entry.weightKg, 0.3);
    entry = updateGroupCatch(defaultGroups(), &entry, "yellowfish", {1, 2.3456});
    entry = updateGroupCatch(defaultGroups(), &entry, "other", {std::nullopt, 1.00004});
    // Columns keep their weights as given (1.00004). The total is 2.3456 + 1.00004 = 3.34564,
    // which rounds to 3.3456.
    EXPECT_EQ(text(entry),
              R"({"fish":1,"weightKg":3.3456,"groups":{"yellowfish":{"fish":1,"weightKg":2.3456},)"
              R"("other":{"fish":0,"weightKg":1.00004}}})");

    // Columns the rules no longer have are dropped; unknown members of the entry stay.
    CatchEntry stale = entry;
    // The total fish of 3 (1 + 2) shows that the "gone" column's 5 fish are counted nowhere once
    // it is dropped.
    stale.groups->set("gone", {5, 5, {}});
    stale.extra = Json::parse(R"({"note":"x"})");
    EXPECT_EQ(text(updateGroupCatch(defaultGroups(), &stale, "other", {2, std::nullopt})),
              R"({"fish":3,"weightKg":3.3456,"groups":{"yellowfish":{"fish":1,"weightKg":2.3456},)"
              R"("other":{"fish":2,"weightKg":1.00004}},"note":"x"})");

    // Without columns the totals change and a groups map is kept as it is.
    CatchEntry plain = updateGroupCatch(singleColumn(std::nullopt), &entry, "all", {7, std::nullopt});
    // With no columns the update writes the given fish straight into the totals.
    EXPECT_EQ(plain.fish, 7);
    EXPECT_EQ(plain.groups, entry.groups);
}

TEST(GroupCatch, BagLimits) {
    CatchEntry entry = updateGroupCatch(defaultGroups(), nullptr, "yellowfish", {11, 4.0});
    entry = updateGroupCatch(defaultGroups(), &entry, "other", {50, 4.0});
    EXPECT_THAT(groupsOverBagLimit(defaultGroups(), &entry), ElementsAre("yellowfish"));
    // Setting yellowfish to exactly 10 clears it, so a count equal to maxFish is within the limit.
    entry = updateGroupCatch(defaultGroups(), &entry, "yellowfish", {10, std::nullopt});
    EXPECT_TRUE(groupsOverBagLimit(defaultGroups(), &entry).empty());
    EXPECT_TRUE(groupsOverBagLimit(defaultGroups(), nullptr).empty());

    // One column with a limit checks the day's total.
    const CatchEntry totals{9, 1, std::nullopt, {}};
    // The total of 9 is above a limit of 8, so the single column is reported. The next line shows
    // 9 against a limit of 9 is not.
    EXPECT_THAT(groupsOverBagLimit(singleColumn(8), &totals), ElementsAre("all"));
    EXPECT_TRUE(groupsOverBagLimit(singleColumn(9), &totals).empty());
    EXPECT_FALSE(usesGroupColumns(singleColumn(9)));
    EXPECT_TRUE(usesGroupColumns(viewRules(defaultGroups())));
}

TEST(RoundWeight4, HalvesRoundUpOnTheScaledValue) {
    struct Case {
        double in, out;
    } cases[] = {
        {0.1 + 0.2, 0.3},
        {3.34564, 3.3456},
        {0.00005, 0.0001},
        {1.23455, 1.2346},
        {-0.00005, 0},
        {-0.00015, -0.0001},
        {7, 7},
        {0.49999999999999994 / 10000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(roundWeight4(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vb
