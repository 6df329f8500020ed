/*
 * Tests the section vocabulary: turning free class text into a section id and division, building a
 * section label in Afrikaans or English, English species names, and the fixed tables of sections,
 * divisions and levels. Each table-driven case prints its input when it fails.
 */
#include "model/vocabulary.h"

#include <gtest/gtest.h>

namespace vb {
namespace {

// Several spellings map to one section id, and outer spaces are trimmed. A division must follow
// after exactly one space and be in the table. Glued letters, a double space, the letter E or a
// division without a section give no result.
TEST(ParseSectionText, AliasesWithAnOptionalTrailingDivision) {
    struct Case {
        const char* text;
        std::optional<SectionText> expected;
    } cases[] = {
        {"Seniors A&B", SectionText{"seniors", "A&B"}},
        {"Meesters, Dames C", SectionText{"ladyMasters", "C"}},
        {"Dames Meesters", SectionText{"ladyMasters", ""}},
        {"Gestremdes", SectionText{"disabled", ""}},
        {"O/13 B&C", SectionText{"u13", "B&C"}},
        {"  senior D  ", SectionText{"seniors", "D"}},
        {"SAVOF SPELE", SectionText{"games", ""}},
        {"Ladies A", std::nullopt},
        {"SeniorsA", std::nullopt},
        {"Seniors  A", std::nullopt},
        {"Seniors E", std::nullopt},
        {"A&B", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = parseSectionText(c.text);
        // On a wrong presence the ASSERT leaves the test before the optional is dereferenced.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->section, c.expected->section) << c.text;
            EXPECT_EQ(parsed->division, c.expected->division) << c.text;
        }
    }
}

// Parts are joined with a middle dot and empty parts are left out, so no separator is doubled or
// left hanging. An unknown section id adds nothing.
TEST(SectionLabel, JoinsLabelDivisionAndLevelWithoutStraySeparators) {
    struct Case {
        const char *section, *division, *level, *af, *en;
    } cases[] = {
        {"masters", "B", "Klub", "Meesters B · Klub", "Masters B · Klub"},
        {"", "B", "Klub", "B · Klub", "B · Klub"},
        {"", "", "Klub", "Klub", "Klub"},
        {"juniors", "", "", "Juniors (O/19)", "Juniors (U19)"},
        {"unknownId", "C", "", "C", "C"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        Competition competition;
        competition.section = c.section;
        competition.division = c.division;
        competition.level = c.level;
        EXPECT_EQ(sectionLabel(competition, "af"), c.af);
        EXPECT_EQ(sectionLabel(competition, "en"), c.en);
    }
}

TEST(SpeciesDisplayName, EnglishForKnownTrimmedNamesOnly) {
    EXPECT_EQ(speciesDisplayName("Karp", "en"), "Carp");
    // For English, outer spaces, the non-breaking one included, are trimmed before the lookup.
    EXPECT_EQ(speciesDisplayName("  Karp \u00A0", "en"), "Carp");
    EXPECT_EQ(speciesDisplayName("Ander spesies", "en"), "Other species");
    EXPECT_EQ(speciesDisplayName("Beskermd (TOPS): dadelik vrylaat, nie weeg nie", "en"),
              "Protected (TOPS): release immediately, do not weigh");
    EXPECT_EQ(speciesDisplayName("Snoek", "en"), "Snoek");
    // In Afrikaans the name comes back untouched, spaces and all.
    EXPECT_EQ(speciesDisplayName(" Karp ", "af"), " Karp ");
}

TEST(Sections, TableOrderAndTemplates) {
    ASSERT_EQ(sections().size(), 10u);
    EXPECT_EQ(sections().front().id, "seniors");
    EXPECT_EQ(sectionById("disabled")->templateId, "safbaf-disabled");
    EXPECT_EQ(sectionById("ladyMasters")->label("af"), "Meesters, Dames");
    EXPECT_EQ(sectionById("nope"), nullptr);
    EXPECT_EQ(divisions().size(), 7u);
    EXPECT_EQ(levels().back(), "Klub");
}

}  // namespace
}  // namespace vb
