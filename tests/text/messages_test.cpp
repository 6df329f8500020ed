/*
 * Checks the message table's shape and the text functions built on it. It covers the exact entry
 * count, key form and uniqueness, and non-empty texts in both languages with matching
 * placeholders. It also checks that findMessage finds each entry, that keys composed at run time
 * exist, and that exact typography is kept. Finally it covers translate's language fallback and
 * fillPlaceholders' rules for well-formed names, missing values and number printing.
 */
#include "text/messages.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace vb {
namespace {

// Collects each `{name}` token with its braces, keeping repeats. Comparing the two languages'
// multisets therefore catches "{a} {a}" against "{a}", not only a missing name.
std::multiset<std::string> placeholders(std::string_view text) {
    static const std::regex placeholder(R"(\{[A-Za-z0-9_]+\})");
    std::multiset<std::string> names;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(MessageTable, HoldsEveryKeyOnceWithBothTextsAndTheSamePlaceholders) {
    const auto table = messageTable();
    // The exact count means adding or removing any entry requires changing this number.
    ASSERT_EQ(table.size(), 438u);
    // Lower camel case, or a family prefix, an underscore and a data value.
    const std::regex keyForm("[a-z][A-Za-z0-9]*(_[a-z][A-Za-z0-9]*)?");
    std::set<std::string_view> seen;
    for (const MessageEntry& entry : table) {
        SCOPED_TRACE(std::string(entry.key));
        EXPECT_TRUE(std::regex_match(std::string(entry.key), keyForm));
        EXPECT_TRUE(seen.insert(entry.key).second) << "duplicate key";
        EXPECT_FALSE(entry.af.empty());
        EXPECT_FALSE(entry.en.empty());
        EXPECT_EQ(placeholders(entry.af), placeholders(entry.en));
        // Pointer equality proves findMessage returns the table's own entry for every key, not a
        // different entry with the same key.
        EXPECT_EQ(findMessage(entry.key), &entry);
    }
    EXPECT_EQ(table.front().key, "competitions");
    EXPECT_EQ(table.back().key, "siteNotFoundHint");
}

// Keys that pages build from data values at run time, so a typo in the table would only
// show as a raw key on screen.
TEST(MessageTable, HasTheKeysBuiltFromDataValues) {
    // The "role" prefix has no underscore, so it yields "roleAdmin". The empty prefix makes the
    // values themselves the keys.
    const std::map<std::string, std::vector<std::string>> families = {
        {"official_", {"chief", "control", "zone", "computer"}},
        {"medal_", {"gold", "silver", "bronze"}},
        {"facet_", {"bank", "feeder", "match", "carp"}},
        {"tb_",
         {"adjustedCatchPoints", "catchPoints", "fishCount", "weight", "totalFish", "totalWeight",
          "affiliationNumberDescending"}},
        {"rank_", {"individualResult", "totalWeight", "totalFish"}},
        {"order_", {"goldFirst", "totalMedals", "points"}},
        {"role", {"Admin", "Scorer", "Viewer"}},
        {"", {"teams", "draw", "scoreCards", "results", "rules"}},
    };
    for (const auto& [prefix, values] : families)
        for (const auto& value : values) EXPECT_NE(findMessage(prefix + value), nullptr) << prefix + value;
    // A family prefix with an unknown value must give null, not a near match.
    EXPECT_EQ(findMessage("tb_unknown"), nullptr);
}

// Exact comparison means that a hyphen in place of "−", three dots in place of "…", or a space in
// place of the heading's "\n" each fail.
TEST(MessageTable, KeepsTypographyAndHeadingBreaks) {
    struct Case {
        const char* key;
        const char* af;
        const char* en;
    } cases[] = {
        {"langCode", "af", "en"},
        {"pdfNo", "SAVOF-\nnr", "SAFBAF\nno."},
        {"pdfPenalty", "Straf", "Pen."},
        {"issueHandicapRange", "Moet tussen −100% en 100% wees", "Must be between −100% and 100%"},
        {"overBagLimit", "Meer as {max} vis — die vangsperk", "More than {max} fish — the bag limit"},
        {"linkCopied", "Skakel gekopieer – plak dit in WhatsApp.", "Link copied – paste it into WhatsApp."},
        {"importing", "Besig om in te voer…", "Importing…"},
    };
    for (const auto& c : cases) {
        const MessageEntry* entry = findMessage(c.key);
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->af, c.af);
        EXPECT_EQ(entry->en, c.en);
    }
}

// VB_SITE_HOST is a build-time macro; both hints must contain it in both languages.
TEST(MessageTable, NamesTheWebsiteByTheConfiguredHost) {
    for (const char* key : {"updateHint", "updateOffline"})
        for (const char* lang : {"af", "en"})
            EXPECT_NE(translate(key, lang).find(VB_SITE_HOST), std::string::npos) << key << ' ' << lang;
}

// Any language other than "en", empty or unknown, yields the Afrikaans text.
TEST(Translate, PicksTheLanguageAfrikaansByDefault) {
    EXPECT_EQ(translate("updated", "en"), "Updated");
    EXPECT_EQ(translate("updated", "af"), "Bygewerk");
    EXPECT_EQ(translate("updated", ""), "Bygewerk");
    EXPECT_EQ(translate("updated", "fr"), "Bygewerk");
}

// A missing key, a null value and a null values object each leave nothing in the placeholder's
// place. Numbers print in shortest round-trip form: 1.0 as 1, 0.5 as 0.5, 0.1 + 0.2 with all its
// digits. A value that looks like a placeholder, "{x}", is inserted as text and not filled again.
TEST(Translate, FillsPlaceholdersFromTheValues) {
    struct Case {
        const char* key;
        Json values;
        const char* lang;
        const char* text;
    } cases[] = {
        {"filler", {{"peg", "A7"}}, "en", "Filler (repeats peg A7)"},
        {"filler", {{"peg", "A7"}}, "af", "Vuller (herhaal pen A7)"},
        {"filler", Json::object(), "en", "Filler (repeats peg )"},
        {"filler", {{"peg", nullptr}}, "af", "Vuller (herhaal pen )"},
        {"filler", nullptr, "en", "Filler (repeats peg )"},
        {"categoryEntrants", {{"n", 2}, {"count", 17}}, "en", "Category 2 (17 anglers)"},
        {"pageOf", {{"page", 1.0}, {"pages", 0.5}}, "af", "Bladsy 1 van 0.5"},
        {"syncPending", {{"count", 0.1 + 0.2}}, "en", "0.30000000000000004 waiting to upload"},
        {"publishedAt", {{"when", "1 Mar 2025 {x}"}}, "en", "Published 1 Mar 2025 {x}"},
    };
    for (const auto& c : cases) EXPECT_EQ(translate(c.key, c.values, c.lang), c.text) << c.key;
}

// An unknown key comes back unchanged, so a typo shows on screen as the raw key.
TEST(Translate, GivesAnUnknownKeyBackAsItIs) {
    EXPECT_EQ(translate("facet_surf", "en"), "facet_surf");
}

// Only braces around one or more letters, digits or underscores count; empty, spaced or hyphenated
// names stay literal. In "{{a}}" the inner {a} is filled, giving "{x}". An unknown name becomes
// empty, and true prints as "true".
TEST(FillPlaceholders, ReplacesOnlyWellFormedPlaceholders) {
    const Json values = {{"a", "x"}, {"b_2", 3}, {"flag", true}};
    struct Case {
        const char* text;
        const char* filled;
    } cases[] = {
        {"{a} and {a}", "x and x"}, {"{b_2}{a}", "3x"}, {"{} {a b} {-a} { a}", "{} {a b} {-a} { a}"},
        {"{{a}}", "{x}"},           {"{a", "{a"},       {"a}", "a}"},
        {"{missing}!", "!"},        {"{flag}", "true"}, {"{", "{"},
    };
    for (const auto& c : cases) EXPECT_EQ(fillPlaceholders(c.text, values), c.filled) << c.text;
}

}  // namespace
}  // namespace vb
