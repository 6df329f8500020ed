/*
 * Checks tieBreakNote, which writes the shared points, the rule's wording and the two compared
 * values as one line per language. Weights use the given decimals, three here.
 */
#include "text/tie_break_note.h"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(TieBreakNote, NamesTheRuleAndBothValuesInEachLanguage) {
    struct Case {
        const char* rule;
        double points;
        std::array<double, 2> values;
        const char* lang;
        const char* text;
    };
    // Exactly 1 point takes the singular "point" or "punt", while 0 and 7.5 take the plural.
    // Weight rules pad both values, so 2 becomes 2.000, while fish counts and affiliation numbers
    // print plain.
    const Case cases[] = {
        {"totalFish", 5, {12, 10}, "en", "5 points each; more fish: 12 v 10"},
        {"totalFish", 5, {12, 10}, "af", "5 punte elk; meer vis: 12 teen 10"},
        // Weights keep the rules' decimals; halves of points stay halves.
        {"totalWeight", 7.5, {3.2, 3.15}, "en", "7.5 points each; more weight: 3.200 v 3.150"},
        {"affiliationNumberDescending", 0, {900, 40}, "af", "0 punte elk; hoër SAVOF-nr: 900 teen 40"},
        {"totalWeight", 1, {2, 0}, "en", "1 point each; more weight: 2.000 v 0.000"},
        {"totalFish", 1, {2, 0}, "af", "1 punt elk; meer vis: 2 teen 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(tieBreakNote(c.rule, c.points, c.values, 3, c.lang), c.text);
}

}  // namespace
}  // namespace vb
