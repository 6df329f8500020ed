/*
 * Checks a stored rule set against the limits the engines rely on and collects one RuleIssue per
 * failed check, each pairing a member path with a message key. Every check reads the raw JSON
 * through RuleSet::find rather than RuleView, so an absent or wrong-typed member is reported even
 * where the view would quietly read a default. The small predicates in the anonymous namespace
 * decide, per member, whether absence or null fails, so each check in validateRuleSet stays a
 * single call.
 */
#include <cmath>
#include <set>

#include "model/rule_set.h"
#include "model/text.h"

namespace vb {
namespace {

bool wholeAtLeast(const Json* value, double minimum) {
    return value && isWholeNumber(*value) && value->get<double>() >= minimum;
}

bool finiteNotNegative(const Json* value) {
    auto number = value ? finiteNumber(*value) : std::nullopt;
    return number && *number >= 0;
}

// Absent reads as the default.
bool absentOrAboveZero(const Json* value) {
    auto number = value ? finiteNumber(*value) : std::nullopt;
    return !value || (number && *number > 0);
}

// Absent counts as null where null is allowed.
bool nullOrWholeAtLeastOne(const Json* value) {
    return !value || value->is_null() || wholeAtLeast(value, 1);
}

// Absent and non-text members count as blank, so a name stored as a number fails as required.
bool blankText(const Json* value) {
    return !value || !value->is_string() || isBlank(value->get_ref<const std::string&>());
}

// Only upper-case ASCII letters pass: "AB" is valid, while "a", "A1" and "" fail.
bool isZoneName(const Json& zone) {
    if (!zone.is_string()) return false;
    const auto& text = zone.get_ref<const std::string&>();
    if (text.empty()) return false;
    for (char c : text)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// A missing or non-array member reads as one shared empty array, so the list checks below find no
// elements and stay silent unless emptiness is itself the issue.
const Json& listOrEmpty(const Json* value) {
    static const Json empty = Json::array();
    return value && value->is_array() ? *value : empty;
}

// Whether d × shift (mod zones) repeats for some two days in 0 … days − 1. The shift must be
// a whole number; any other value (absent included) fails, as every check that needs a number.
// Whether the day offsets d × shift modulo the zone count, d = 0 … days − 1, repeat. A shift
// that is not a number repeats; one that is not whole is walked as it is (its being no whole
// number is an issue of its own).
bool zonesRepeat(double days, const Json* shift, size_t zones) {
    const auto value = shift ? finiteNumber(*shift) : std::nullopt;
    if (!value) return true;
    const auto n = static_cast<double>(zones);
    // Past `zones` days a whole shift must repeat. A fractional one has more offsets, but the
    // walk is kept short: that many days is no competition.
    constexpr double kLongestWalk = 65536;
    if (days > (isWholeNumber(*shift) ? n : kLongestWalk)) return true;
    std::set<double> seen;  // -0 and 0 are one offset: neither is less than the other
    // With 3 days, shift 2 and 4 zones the offsets are 0, 2, 0, so day 2 repeats day 0; with 5
    // zones they are 0, 2, 4 and none repeats.
    for (double d = 0; d < days; ++d)
        if (!seen.insert(std::fmod(d * *value, n)).second) return true;
    return false;
}

// Adds one issue per bad entry, so two out-of-range values report issueHandicapRange twice under
// the same field. Values must lie strictly between -1 and 1: 0.5 passes, while 1, -1 and text
// fail.
void checkHandicapTable(const RuleSet& rules, const std::string& field, std::vector<RuleIssue>& issues) {
    const Json* table = rules.find(field);
    if (!table || !table->is_object()) return;
    for (auto it = table->begin(); it != table->end(); ++it) {
        if (isBlank(it.key())) issues.push_back({field, "issueRequired"});
        auto value = finiteNumber(it.value());
        if (!value || *value <= -1 || *value >= 1) issues.push_back({field, "issueHandicapRange"});
    }
}

}  // namespace

std::vector<RuleIssue> validateRuleSet(const RuleSet& rules) {
    std::vector<RuleIssue> issues;
    auto check = [&](bool fails, const char* field, const char* message) {
        if (fails) issues.push_back({field, message});
    };

    check(blankText(rules.find("name")), "name", "issueRequired");

    const Json* days = rules.find("structure.days");
    const bool daysValid = wholeAtLeast(days, 1);
    check(!daysValid, "structure.days", "issuePositiveWhole");
    check(!wholeAtLeast(rules.find("structure.maxSubZoneSize"), 2), "structure.maxSubZoneSize",
          "issueAtLeastTwo");
    const Json* shift = rules.find("structure.zoneShiftPerDay");
    check(!wholeAtLeast(shift, 0), "structure.zoneShiftPerDay", "issueWholeNumber");
    check(!wholeAtLeast(rules.find("structure.reserves"), 0), "structure.reserves", "issueWholeNumber");

    const Json& zones = listOrEmpty(rules.find("structure.zones"));
    check(zones.empty(), "structure.zones", "issueRequired");
    bool duplicate = false;
    for (size_t i = 0; i < zones.size() && !duplicate; ++i)
        for (size_t k = 0; k < i && !duplicate; ++k) duplicate = zones[i] == zones[k];
    check(duplicate, "structure.zones", "issueDuplicateZones");
    bool badLetters = false;
    for (const auto& zone : zones) badLetters = badLetters || !isZoneName(zone);
    check(badLetters, "structure.zones", "issueZoneLetters");
    // Runs only with a valid day count, which also keeps the dereference of `days` from touching
    // null. The shift is not gated, so an absent shift reports both issueWholeNumber and
    // issueZoneRepeats.
    check(!zones.empty() && daysValid && zonesRepeat(days->get<double>(), shift, zones.size()),
          "structure.zoneShiftPerDay", "issueZoneRepeats");

    const Json* perFish = rules.find("catch.pointsPerFish");
    const Json* perKg = rules.find("catch.pointsPerKg");
    check(!finiteNotNegative(perFish), "catch.pointsPerFish", "issueNotNegative");
    check(!finiteNotNegative(perKg), "catch.pointsPerKg", "issueNotNegative");
    const Json* mode = rules.find("catch.mode");
    auto isZero = [](const Json* v) { return v && v->is_number() && v->get<double>() == 0; };
    // Fires only when the mode is stored as the text "fishAndWeight"; an absent mode reads as that
    // default in RuleView but does not trigger this.
    check(mode && *mode == "fishAndWeight" && isZero(perFish) && isZero(perKg), "catch.pointsPerKg",
          "issueNoPoints");
    check(!finiteNotNegative(rules.find("catch.minQualifyingFishKg")), "catch.minQualifyingFishKg",
          "issueNotNegative");
    const Json* decimals = rules.find("catch.weightDecimals");
    // The short-circuit keeps an absent `decimals` from being read; 0 to 4 pass and 5 fails.
    check(!wholeAtLeast(decimals, 0) || decimals->get<double>() > 4, "catch.weightDecimals", "issueDecimals");
    for (const char* limit : {"catch.plausibleFishKg", "catch.plausibleDayKg"})
        check(!absentOrAboveZero(rules.find(limit)), limit, "issueAboveZero");

    const Json& groups = listOrEmpty(rules.find("catch.groups"));
    bool blankGroup = false, badBagLimit = false;
    std::set<std::string> groupIds;
    bool duplicateGroup = false;
    for (const auto& group : groups) {
        const Json* id = memberOf(&group, "id");
        blankGroup = blankGroup || blankText(id) || blankText(memberOf(&group, "name"));
        badBagLimit = badBagLimit || !nullOrWholeAtLeastOne(memberOf(&group, "maxFish"));
        if (id && id->is_string())
            duplicateGroup = !groupIds.insert(id->get<std::string>()).second || duplicateGroup;
    }
    check(blankGroup, "catch.groups", "issueRequired");
    check(duplicateGroup, "catch.groups", "issueDuplicateGroups");
    check(badBagLimit, "catch.groups", "issuePositiveWhole");

    const Json& species = listOrEmpty(rules.find("catch.species"));
    bool blankSpecies = false, unknownGroup = false, badLength = false;
    for (const auto& s : species) {
        blankSpecies = blankSpecies || blankText(memberOf(&s, "name"));
        const Json* group = memberOf(&s, "group");
        // Checked only when groups exist: with an empty group list any species group is accepted.
        unknownGroup =
            unknownGroup ||
            (!groups.empty() && !(group && group->is_string() && groupIds.count(group->get<std::string>())));
        badLength = badLength || !nullOrWholeAtLeastOne(memberOf(&s, "minLengthMm"));
    }
    check(blankSpecies, "catch.species", "issueRequired");
    check(unknownGroup, "catch.species", "issueUnknownGroup");
    check(badLength, "catch.species", "issuePositiveWhole");

    checkHandicapTable(rules, "handicaps.helperRating", issues);
    checkHandicapTable(rules, "handicaps.category", issues);

    check(listOrEmpty(rules.find("zonePlacing.tieBreakers")).empty(), "zonePlacing.tieBreakers",
          "issueRequired");
    check(!nullOrWholeAtLeastOne(rules.find("team.countBest")), "team.countBest", "issuePositiveWhole");
    const Json* bonusPoints = rules.find("team.bonus.points");
    // Only a numeric value is checked; text or null here raises no issue.
    check(bonusPoints && bonusPoints->is_number() && !finiteNotNegative(bonusPoints), "team.bonus.points",
          "issueNotNegative");
    return issues;
}

}  // namespace vb
