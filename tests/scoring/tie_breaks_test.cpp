// Which tie-breaker separated two neighbours of the final order with equal points.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "scoring/results_json.h"
#include "scoring/scoring_engine.h"
#include "scoring_fixture.h"
#include "support/championship.h"

namespace vb {
namespace {

using test::rulesWith;
using test::ScoringFixture;

// A tie-break as the tests write it: ids, rule and values (positions are checked apart).
struct Expected {
    std::string ahead, behind;
    std::string rule;
    double aheadValue, behindValue;
};

std::vector<Expected> simplified(const std::vector<TieBreak>& tieBreaks) {
    std::vector<Expected> out;
    for (const TieBreak& t : tieBreaks)
        out.push_back(
            {std::string(t.ids[0]), std::string(t.ids[1]), std::string(t.rule), t.values[0], t.values[1]});
    return out;
}

bool operator==(const Expected& a, const Expected& b) {
    return a.ahead == b.ahead && a.behind == b.behind && a.rule == b.rule && a.aheadValue == b.aheadValue &&
           a.behindValue == b.behindValue;
}

std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << e.ahead << " before " << e.behind << " by " << e.rule << " " << e.aheadValue << " v "
               << e.behindValue;
}

// Two teams of two anglers, in two sub-zones of three pegs: the teams and four of the anglers
// end on equal points, and a different tie-breaker separates each pair.
TEST(TieBreaks, WorkedExample) {
    ScoringFixture f;
    for (const char* id : {"T1", "T2", "T3"}) f.team(id);
    f.angler("a1", "T1");
    f.angler("a2", "T1");
    f.angler("b1", "T2");
    f.angler("b2", "T2");
    f.angler("c1", "T3");
    f.angler("c2", "T3");
    f.subZone(1, "A", {"a1", "b1", "c1"});
    f.subZone(1, "B", {"a2", "b2", "c2"});
    f.caught(1, "a1", 8, 4);  // 120 catch points: 3 zone points
    f.caught(1, "b1", 6, 3);  // 90: 2
    f.caught(1, "c1", 1, 0.5);
    f.caught(1, "b2", 4, 6);  // 100: 3
    f.caught(1, "a2", 4, 2);  // 60: 2
    f.caught(1, "c2", 1, 1);

    Results results = computeResults(rulesWith({}), f.competition);
    // T1 and T2 have 5 points each; T1 has 12 fish to T2's 10. T3 has 2 points.
    ASSERT_EQ(results.tieBreaks.teams.size(), 1u);
    const TieBreak& teams = results.tieBreaks.teams[0];
    EXPECT_EQ(toJsonText(toJson(teams)), R"({"ids":["T1","T2"],"positions":[1,2],"rule":"totalFish",)"
                                         R"("values":[12,10]})");

    // a1 and b2 have 3 points each, b1 and a2 two, c2 and c1 one: more fish, more fish, and
    // with 1 fish each the heavier bag.
    EXPECT_EQ(simplified(results.tieBreaks.individual),
              (std::vector<Expected>{{"a1", "b2", "totalFish", 8, 4},
                                     {"b1", "a2", "totalFish", 6, 4},
                                     {"c2", "c1", "totalWeight", 1, 0.5}}));
    std::vector<std::array<double, 2>> positions;
    for (const TieBreak& t : results.tieBreaks.individual) positions.push_back(t.positions);
    EXPECT_EQ(positions, (std::vector<std::array<double, 2>>{{1, 2}, {3, 4}, {5, 6}}));
}

// Anglers each alone in a sub-zone of one peg: a catch gives 1 point, a blank 0; a penalty
// takes points off. So the cases set points, fish, weight and numbers independently.
struct Entrant {
    std::string id;
    int fish = 0;
    double kg = 0;
    std::optional<std::int64_t> affiliationNo{};
    bool fished = true;
    double penalty = 0;
};

TEST(TieBreaks, WhichPairsAreListed) {
    struct Case {
        const char* name;
        std::vector<Entrant> entrants;
        std::vector<std::pair<const char*, Json>> rules;
        std::vector<Expected> expected;
    };
    const Json weightFirst = Json::array({"totalWeight", "totalFish"});
    const std::vector<Case> cases = {
        {"more fish", {{"a", 2, 1}, {"b", 3, 1}}, {}, {{"b", "a", "totalFish", 3, 2}}},
        {"equal fish, more weight", {{"a", 2, 1}, {"b", 2, 1.25}}, {}, {{"b", "a", "totalWeight", 1.25, 1}}},
        {"equal catches, the higher number",
         {{"a", 2, 1, 40}, {"b", 2, 1, 900}},
         {},
         {{"b", "a", "affiliationNumberDescending", 900, 40}}},
        {"a missing number counts as 0",
         {{"a", 2, 1}, {"b", 2, 1, 7}},
         {},
         {{"b", "a", "affiliationNumberDescending", 7, 0}}},
        {"equal on every tie-breaker", {{"a", 2, 1, 5}, {"b", 2, 1, 5}}, {}, {}},
        {"no tie-breakers", {{"a", 2, 1}, {"b", 3, 1}}, {{"individual.tieBreakers", Json::array()}}, {}},
        {"the first that differs names the rule",
         {{"a", 3, 1}, {"b", 2, 1.5}},
         {{"individual.tieBreakers", weightFirst}},
         {{"b", "a", "totalWeight", 1.5, 1}}},
        {"different points are no tie", {{"a", 2, 1}, {"b", 5, 1, {}, true, 0.5}}, {}, {}},
        // A blank catch gives 0 points, as does not fishing; fishing at all decides, not the number.
        {"fished before not fished", {{"absent", 0, 0, 99, false}, {"blank", 0, 0, 1}}, {}, {}},
        {"two who did not fish",
         {{"x", 0, 0, 3, false}, {"y", 0, 0, 8, false}},
         {},
         {{"y", "x", "affiliationNumberDescending", 8, 3}}},
        // Three equal on points: only neighbours are paired, each by its own first difference.
        {"a run of three",
         {{"a", 2, 1}, {"b", 3, 1}, {"c", 2, 2}},
         {},
         {{"b", "c", "totalFish", 3, 2}, {"c", "a", "totalWeight", 2, 1}}},
        // Under ascending fewer points are better; the tie-breakers still take the higher value.
        {"ascending",
         {{"a", 2, 1}, {"b", 3, 1}},
         {{"zonePlacing.scheme", "ascending"}},
         {{"b", "a", "totalFish", 3, 2}}},
        {"averaged positions",
         {{"a", 2, 1}, {"b", 3, 1}, {"c", 3, 1}, {"d", 1, 1}},
         {{"individual.equalPositions", "averaged"}, {"individual.tieBreakers", Json::array({"totalFish"})}},
         {{"c", "a", "totalFish", 3, 2}, {"a", "d", "totalFish", 2, 1}}},
    };
    for (const Case& c : cases) {
        ScoringFixture f;
        for (const Entrant& e : c.entrants) {
            f.angler(e.id).affiliationNo = e.affiliationNo;
            if (e.fished) f.subZone(1, e.id, {e.id});
            if (e.fish || e.kg) f.caught(1, e.id, e.fish, e.kg);
            if (e.penalty) f.day(1).anglerPenalties.set(e.id, e.penalty);
        }
        RuleSet rules = rulesWith({});
        for (const auto& [path, value] : c.rules) rules.set(path, value);
        Results results = computeResults(rules, f.competition);
        EXPECT_EQ(simplified(results.tieBreaks.individual), c.expected) << c.name;
        EXPECT_TRUE(results.tieBreaks.teams.empty()) << c.name;
    }
}

TEST(TieBreaks, TeamPairs) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> catches;  // fish and kg of the one angler of T1, T2
        Json tieBreakers;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"more fish",
         {{2, 1}, {4, 1}},
         Json::array({"totalFish", "totalWeight"}),
         {{"T2", "T1", "totalFish", 4, 2}}},
        {"more weight",
         {{2, 1}, {2, 3}},
         Json::array({"totalFish", "totalWeight"}),
         {{"T2", "T1", "totalWeight", 3, 1}}},
        {"weight first",
         {{4, 1}, {2, 3}},
         Json::array({"totalWeight", "totalFish"}),
         {{"T2", "T1", "totalWeight", 3, 1}}},
        {"equal catches", {{2, 1}, {2, 1}}, Json::array({"totalFish", "totalWeight"}), {}},
    };
    for (const Case& c : cases) {
        ScoringFixture f;
        for (std::size_t t = 0; t < c.catches.size(); ++t) {
            const std::string team = "T" + std::to_string(t + 1);
            const std::string angler = "a" + std::to_string(t + 1);
            f.team(team);
            f.angler(angler, team);
            f.subZone(1, angler, {angler});
            f.caught(1, angler, c.catches[t].first, c.catches[t].second);
        }
        Results results = computeResults(rulesWith({{"team.tieBreakers", c.tieBreakers}}), f.competition);
        EXPECT_EQ(simplified(results.tieBreaks.teams), c.expected) << c.name;
    }
}

// The rules' own account of two neighbours of the final order: the first tie-breaker whose
// values differ, with both values; null when all are equal.
template <class Value>
std::optional<std::pair<std::string, std::array<double, 2>>> firstDifference(const Json& tieBreakers,
                                                                             Value value) {
    for (const Json& rule : tieBreakers) {
        std::array<double, 2> values = value(rule.get<std::string>());
        if (values[0] != values[1]) return std::pair{rule.get<std::string>(), values};
    }
    return std::nullopt;
}

// Checks the listed pairs of one ranking against the rules; returns how many there are.
// `id` and `comparable` read a result; `value(rule, a, b)` gives a tie-breaker's two values.
template <class T, class Id, class Comparable, class Value>
std::size_t checkPairs(const std::vector<T>& results, const std::vector<TieBreak>& listed,
                       const Json& tieBreakers, Id id, Comparable comparable, Value value,
                       const std::string& label) {
    std::vector<std::size_t> order(results.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return results[a].position < results[b].position; });
    std::vector<Expected> expected;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const T& a = results[order[i - 1]];
        const T& b = results[order[i]];
        if (!comparable(a, b) || a.totalPoints != b.totalPoints) continue;
        auto decided =
            firstDifference(tieBreakers, [&](const std::string& rule) { return value(rule, a, b); });
        if (!decided) continue;
        // Every tie-breaker takes the higher value first.
        const std::string ahead(id(a)), behind(id(b));
        EXPECT_GT(decided->second[0], decided->second[1]) << label << " " << ahead << " " << behind;
        expected.push_back({ahead, behind, decided->first, decided->second[0], decided->second[1]});
    }
    EXPECT_EQ(simplified(listed), expected) << label;

    for (const TieBreak& pair : listed) {
        auto byId = [&](const IdText& wanted) {
            return *std::find_if(results.begin(), results.end(), [&](const T& r) { return id(r) == wanted; });
        };
        const T& a = byId(pair.ids[0]);
        const T& b = byId(pair.ids[1]);
        EXPECT_EQ(a.totalPoints, b.totalPoints) << label;
        EXPECT_EQ(pair.positions, (std::array<double, 2>{a.position, b.position})) << label;
        EXPECT_LT(a.position, b.position) << label;
    }
    return expected.size();
}

// Over generated championships and rules that take each branch: every listed pair has equal
// points, the named rule is the first whose values differ and orders the pair as it says, and
// every pair that a tie-breaker decided is listed.
TEST(TieBreaksProperties, ThePairsAreThoseTheRulesDecide) {
    struct Variant {
        const char* name;
        std::vector<std::pair<const char*, Json>> rules;
    };
    const std::vector<Variant> variants = {
        {"built-in", {}},
        {"ascending, averaged",
         {{"zonePlacing.scheme", "ascending"},
          {"individual.equalPositions", "averaged"},
          {"team.overallEqualPositions", "averaged"}}},
        {"reversed tie-breakers",
         {{"individual.tieBreakers",
           Json::array({"affiliationNumberDescending", "totalWeight", "totalFish"})},
          {"team.tieBreakers", Json::array({"totalWeight", "totalFish"})}}},
        // Fish only and few pegs: many equal points and equal fish.
        {"fish only, no floor",
         {{"catch.mode", "fishOnly"}, {"individual.penaltyFloorZero", false}, {"team.countBest", 2}}},
        {"no tie-breakers", {{"individual.tieBreakers", Json::array()}, {"team.tieBreakers", Json::array()}}},
    };
    std::map<std::string, std::size_t> pairsByRule;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        CompetitionRecord record =
            test::makeChampionship({static_cast<int>(3 + seed * 4), seed, seed != 3, true});
        for (const Variant& variant : variants) {
            RuleSet rules = record.rules;
            for (const auto& [path, value] : variant.rules) rules.set(path, value);
            const Json& individualRules = *rules.find("individual.tieBreakers");
            const Json& teamRules = *rules.find("team.tieBreakers");
            Results results = computeResults(rules, record.competition);
            const std::string label = variant.name + (" seed " + std::to_string(seed));

            auto affiliation = [&](const IdText& id) {
                for (const Angler& angler : record.competition.anglers)
                    if (angler.id == id) return static_cast<double>(angler.affiliationNo.value_or(0));
                return 0.0;
            };
            auto anglerValue = [&](const std::string& rule, const AnglerResult& a,
                                   const AnglerResult& b) -> std::array<double, 2> {
                if (rule == "totalFish") return {a.totalFish, b.totalFish};
                if (rule == "totalWeight") return {a.totalWeightKg, b.totalWeightKg};
                return {affiliation(a.anglerId), affiliation(b.anglerId)};
            };
            auto teamValue = [](const std::string& rule, const TeamResult& a,
                                const TeamResult& b) -> std::array<double, 2> {
                if (rule == "totalFish") return {a.totalFish, b.totalFish};
                return {a.totalWeightKg, b.totalWeightKg};
            };
            checkPairs(
                results.anglers, results.tieBreaks.individual, individualRules,
                [](const AnglerResult& r) { return r.anglerId; },
                [](const AnglerResult& a, const AnglerResult& b) { return a.fished == b.fished; },
                anglerValue, label + " anglers");
            checkPairs(
                results.teams, results.tieBreaks.teams, teamRules,
                [](const TeamResult& r) { return r.teamId; },
                [](const TeamResult&, const TeamResult&) { return true; }, teamValue, label + " teams");
            for (const auto* list : {&results.tieBreaks.individual, &results.tieBreaks.teams})
                for (const TieBreak& pair : *list) ++pairsByRule[std::string(pair.rule)];
        }
    }
    // The generated championships must exercise every rule, or the property says little.
    for (const char* rule : {"totalFish", "totalWeight", "affiliationNumberDescending"})
        EXPECT_GT(pairsByRule[rule], 3u) << rule;
}

}  // namespace
}  // namespace vb
