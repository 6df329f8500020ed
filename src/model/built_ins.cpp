/*
 * Builds the two fixed rule sets as JSON documents and serves them by id. disabledAnglers fills
 * every section. bankAngling copies that JSON, empties both handicap tables and drops the medals
 * section. builtInRuleSets builds both once and keeps them for the rest of the program, bank
 * first. The catch groups and species written into the rule JSON come from defaultCatchGroups and
 * defaultSpecies, so changing those lists also changes both built-in rule sets.
 */
#include "model/rule_set.h"

namespace vb {
namespace {

// Each pair becomes one member of a JSON object; a repeated key keeps the value given last.
Json handicapTable(std::initializer_list<std::pair<const char*, double>> entries) {
    Json table = Json::object();
    for (const auto& [key, value] : entries) table[key] = value;
    return table;
}

RuleSet disabledAnglers() {
    Json r = Json::object();
    r["schemaVersion"] = 1;
    r["id"] = "safbaf-disabled";
    r["name"] = "SAFBAF Gestremde Hengelaars / Disabled Anglers";
    r["version"] = "2025.1";
    r["effectiveFrom"] = "2025-01-01";
    r["notes"] = "Matches the Gestremde SA September 2025 scoring workbook.";
    r["facet"] = "bank";

    // A reference into r, so the assignments below write into r's own "structure" member rather
    // than into a copy.
    Json& structure = r["structure"];
    structure["days"] = 3;
    structure["sessionsPerDay"] = 1;
    structure["sessionHours"] = 8;
    structure["anglersPerTeam"] = 6;
    structure["reserves"] = 1;
    structure["zones"] = Json::array({"A", "B", "C", "D", "E", "F"});
    structure["maxSubZoneSize"] = 7;
    structure["shortSubZone"] = "fillerRepeatsLastPeg";
    structure["zoneShiftPerDay"] = 2;
    structure["fillerKeepsHandicap"] = false;

    Json& catchRules = r["catch"];
    catchRules["mode"] = "fishAndWeight";
    catchRules["pointsPerFish"] = 10;
    catchRules["pointsPerKg"] = 10;
    catchRules["minQualifyingFishKg"] = 0.15;
    catchRules["weightDecimals"] = 3;
    // The same lists that defaultCatchGroups and defaultSpecies return, so the JSON and the
    // defaults cannot drift apart.
    catchRules["groups"] = toJsonList(defaultCatchGroups());
    catchRules["species"] = toJsonList(defaultSpecies());

    Json& handicaps = r["handicaps"];
    handicaps["helperRating"] =
        handicapTable({{"1", 0}, {"2", -0.05}, {"3", -0.09}, {"4", -0.15}, {"5", -0.15}});
    handicaps["category"] = handicapTable({{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}});

    Json& placing = r["zonePlacing"];
    placing["scheme"] = "descending";
    placing["blankCatch"] = "zero";
    placing["tieBreakers"] = Json::array({"adjustedCatchPoints", "fishCount", "weight"});
    placing["equalPositions"] = "shared";

    Json& individual = r["individual"];
    individual["penaltyFloorZero"] = true;
    individual["tieBreakers"] = Json::array({"totalFish", "totalWeight", "affiliationNumberDescending"});
    individual["equalPositions"] = "shared";

    Json& team = r["team"];
    team["countBest"] = nullptr;
    team["bonus"]["label"] = "POC";
    team["bonus"]["points"] = "numberOfTeams";
    team["tieBreakers"] = Json::array({"totalFish", "totalWeight"});
    team["dayEqualPositions"] = "averaged";
    team["overallEqualPositions"] = "shared";

    Json& medals = r["medals"];
    medals["enabled"] = true;
    medals["rankBy"] = "individualResult";
    medals["tableOrder"] = "goldFirst";
    return RuleSet(std::move(r));
}

RuleSet bankAngling(const RuleSet& disabled) {
    // Starts from a full copy of the disabled rules, so every field not overwritten below
    // (schemaVersion, version, structure, catch, placing, individual, team) stays identical to it.
    Json r = disabled.json();
    r["id"] = "safbaf-bank";
    r["name"] = "SAFBAF Oewerhengel / Bank Angling";
    r["notes"] =
        "10 points per qualifying fish (150 g and heavier) plus 10 points per kg. Same scoring as the "
        "Disabled "
        "workbook, without helpers.";
    // Both tables are kept as empty objects rather than erased, so the "handicaps" keys still
    // exist in the bank rules.
    r["handicaps"]["helperRating"] = Json::object();
    r["handicaps"]["category"] = Json::object();
    r.erase("medals");
    return RuleSet(std::move(r));
}

}  // namespace

std::vector<CatchGroup> defaultCatchGroups() {
    // Two entries, so usesColumns in the group catch code holds under the default rules and
    // catches are kept per group.
    return {
        {"yellowfish", "Geelvis", 10, {}},
        {"other", "Ander spesies", std::nullopt, {}},
    };
}

std::vector<SpeciesRule> defaultSpecies() {
    // Every species in the "other" group shares all fields except its name.
    auto other = [](const char* name) { return SpeciesRule{name, "other", true, std::nullopt, "", {}}; };
    return {
        {"Kleinbekgeelvis", "yellowfish", true, 300, "Hoogstens 10 geelvis per dag geweeg", {}},
        {"Grootbekgeelvis",
         "yellowfish",
         false,
         std::nullopt,
         "Beskermd (TOPS): dadelik vrylaat, nie weeg nie",
         {}},
        other("Karp"),
        other("Graskarp"),
        other("Koi"),
        other("Moddervis"),
        other("Baber"),
        other("Klipbaber"),
        other("Goudvis"),
        other("Blou kurper"),
        other("Kanarie kurper"),
        other("Moggel"),
        other("Paling"),
        other("Baars"),
    };
}

const std::vector<RuleSet>& builtInRuleSets() {
    // A function-local static, built on the first call only (with thread-safe initialisation), so
    // every reference and pointer handed out stays valid until the program ends.
    static const std::vector<RuleSet> all = [] {
        RuleSet disabled = disabledAnglers();
        // The disabled rules are built once and also serve as the base that bankAngling copies.
        return std::vector<RuleSet>{bankAngling(disabled), disabled};
    }();
    return all;
}

// A linear scan that returns the first rule set with that id, or nullptr for an unknown id.
const RuleSet* builtInRuleSet(std::string_view id) {
    for (const auto& rules : builtInRuleSets())
        if (rules.id() == id) return &rules;
    return nullptr;
}

// Compares against fixed literals without building the list; these literals must match the ids set
// in disabledAnglers and bankAngling.
bool isBuiltInRuleSetId(std::string_view id) {
    return id == "safbaf-bank" || id == "safbaf-disabled";
}

}  // namespace vb
