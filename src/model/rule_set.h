#pragma once
// The rule set: how a competition is structured and scored.
//
// A RuleSet is held as its stored JSON document, so every member (known or not) and the
// member order survive editing, storing and files; a member set for the first time goes at
// the end. Engines read it through RuleView, a typed read-only snapshot that never fails:
// members that are absent or of the wrong type read as the defaults documented there.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/expected.h"
#include "model/json.h"
#include "model/ordered_map.h"

namespace vb {

class RuleSet {
  public:
    RuleSet() = default;
    // Takes the document as it is (an object is expected; anything else reads as empty).
    explicit RuleSet(Json document);

    const Json& json() const { return doc_; }

    // The member at a dotted path such as "structure.days", or nullptr when absent.
    const Json* find(std::string_view path) const;
    // Sets the member at a dotted path. Records missing on the way are created; a member
    // that exists keeps its place, a new one goes at the end of its record.
    void set(std::string_view path, Json value);
    // Removes the member at a dotted path, if present.
    void remove(std::string_view path);

    // Tolerant readers of the top-level texts: "" when absent or not text.
    std::string id() const;
    std::string name() const;
    std::string version() const;

    bool operator==(const RuleSet&) const = default;

  private:
    Json doc_ = Json::object();
};

// Reads a rule-set document (from a record, the library or a file body). The value must be
// an object. The handicap tables are put into their key order (see orderHandicapKeys).
Expected<RuleSet, std::string> ruleSetFromJson(const Json& value);

// ---- Typed view ---------------------------------------------------------------------------

enum class ShortSubZone { fillerRepeatsLastPeg, fewerPegs };
enum class CatchMode { fishAndWeight, weightOnly, fishOnly };
enum class PlacingScheme { descending, ascending };
enum class BlankCatch { zero, lastPlace };
enum class EqualPositions { shared, averaged };
enum class ZoneTieBreaker { adjustedCatchPoints, catchPoints, fishCount, weight };
enum class IndividualTieBreaker { totalFish, totalWeight, affiliationNumberDescending };
enum class TeamTieBreaker { totalFish, totalWeight };
enum class MedalRankBy { individualResult, totalWeight, totalFish };
enum class MedalTableOrder { goldFirst, totalMedals, points };

struct CatchGroup {
    std::string id;
    std::string name;
    std::optional<int> maxFish;  // null: no bag limit
    Json extra;

    bool operator==(const CatchGroup&) const = default;
};

struct SpeciesRule {
    std::string name;
    std::string group;
    bool weighed = true;
    std::optional<int> minLengthMm;  // null: only the provincial ordinance applies
    std::string notes;               // empty: absent
    Json extra;

    bool operator==(const SpeciesRule&) const = default;
};

// Handicap table: key (text) → fraction, in the table's order.
using HandicapTable = OrderedMap<double>;

// Typed snapshot of a rule set for the engines. Absent or wrong-typed members read as the
// values of the built-in rule set `safbaf-disabled`, except: nullable members (maxFish,
// minLengthMm, countBest) read as null, lists and tables as empty, `medals` as none.
// Values of the right type are taken as they are, valid or not (validateRuleSet reports
// them); whole numbers are clamped into int range. Unknown enumeration texts read as the
// default; unknown tie-breakers are skipped. Handicap entries whose value is not a finite
// number read as 0.
struct RuleView {
    // structure
    int days = 3;
    int reserves = 1;
    std::vector<std::string> zones;
    int maxSubZoneSize = 7;
    ShortSubZone shortSubZone = ShortSubZone::fillerRepeatsLastPeg;
    int zoneShiftPerDay = 2;
    bool fillerKeepsHandicap = false;

    // catch
    CatchMode catchMode = CatchMode::fishAndWeight;
    double pointsPerFish = 10;
    double pointsPerKg = 10;
    double minQualifyingFishKg = 0.15;
    int weightDecimals = 3;
    // Where the entry checks flag a weight as implausible; never used in scoring.
    double plausibleFishKg = 15;  // per fish
    double plausibleDayKg = 60;   // per angler per day
    std::vector<CatchGroup> groups;
    std::vector<SpeciesRule> species;

    // handicaps
    HandicapTable helperRating;
    HandicapTable category;

    struct ZonePlacing {
        PlacingScheme scheme = PlacingScheme::descending;
        BlankCatch blankCatch = BlankCatch::zero;
        std::vector<ZoneTieBreaker> tieBreakers;
        EqualPositions equalPositions = EqualPositions::shared;
    } zonePlacing;

    struct Individual {
        bool penaltyFloorZero = true;
        std::vector<IndividualTieBreaker> tieBreakers;
        EqualPositions equalPositions = EqualPositions::shared;
    } individual;

    struct Team {
        std::optional<int> countBest;  // null: all anglers count
        std::string bonusLabel = "POC";
        bool bonusIsNumberOfTeams = true;  // bonus points = number of teams
        double bonusPoints = 0;            // used when bonusIsNumberOfTeams is false
        std::vector<TeamTieBreaker> tieBreakers;
        EqualPositions dayEqualPositions = EqualPositions::averaged;
        EqualPositions overallEqualPositions = EqualPositions::shared;
    } team;

    struct Medals {
        bool enabled = true;
        MedalRankBy rankBy = MedalRankBy::individualResult;
        MedalTableOrder tableOrder = MedalTableOrder::goldFirst;
    };
    std::optional<Medals> medals;  // absent: no medals

    // True when medals are present and enabled.
    bool medalsEnabled() const { return medals && medals->enabled; }
};

RuleView viewRules(const RuleSet& rules);
// A tie-breaker's name as the rules write it ("totalFish"); static text.
std::string_view tieBreakerName(IndividualTieBreaker tieBreaker);
std::string_view tieBreakerName(TeamTieBreaker tieBreaker);
// Just `catch.groups` as typed values (what the catch-by-column helpers need).
std::vector<CatchGroup> catchGroups(const RuleSet& rules);

// JSON forms of the list elements (members in their stored order, then `extra`).
Json toJson(const CatchGroup& group);
Json toJson(const SpeciesRule& species);

// ---- Validation and upgrade ----------------------------------------------------------------

struct RuleIssue {
    std::string field;    // member path, e.g. "structure.zones"
    std::string message;  // message key, e.g. "issueDuplicateZones"

    bool operator==(const RuleIssue&) const = default;
};

// Every problem of the rule set, in the order of the checks; empty when valid. Never fails.
std::vector<RuleIssue> validateRuleSet(const RuleSet& rules);

// Upgrades a rule set written by an older version: when any of structure.maxSubZoneSize,
// structure.zoneShiftPerDay, catch.groups, catch.species is absent, drops structure.subZoneSize
// and fills the absent ones with 7, 2 and fresh copies of the defaults. Otherwise unchanged.
// A missing or non-object `structure` or `catch` is left as it is.
RuleSet normaliseRuleSet(RuleSet rules);

// ---- Handicap tables ----------------------------------------------------------------------

// A key that is a plain whole number (digits, no sign, no leading zero, below 2^32 − 1):
// such keys come first in ascending numeric order, other keys follow in insertion order.
bool isPlainWholeNumberKey(std::string_view key);
// Puts the members of a handicap table object into that order (stable for other keys).
void orderHandicapKeys(Json& table);
// Sets `handicaps.<table>[key] = value` ("helperRating" or "category"), keeping the order.
void setHandicapEntry(RuleSet& rules, std::string_view table, const std::string& key, Json value);
void removeHandicapEntry(RuleSet& rules, std::string_view table, std::string_view key);

// ---- Defaults and built-ins ---------------------------------------------------------------

// Fresh copies each call.
std::vector<CatchGroup> defaultCatchGroups();
std::vector<SpeciesRule> defaultSpecies();

// `safbaf-bank`, then `safbaf-disabled`. Copy before changing (a copy is deep).
const std::vector<RuleSet>& builtInRuleSets();
// The built-in rule set with that id, or nullptr.
const RuleSet* builtInRuleSet(std::string_view id);
bool isBuiltInRuleSetId(std::string_view id);

// ---- Rule-set file (.vbrules) ---------------------------------------------------------------

enum class RuleSetFileError { fileNotRuleSet, fileNewerVersion };
// The message key of the error: "fileNotRuleSet" or "fileNewerVersion".
std::string_view messageKey(RuleSetFileError error);

// `format` first, then the rule set's members in their order; two-space pretty JSON.
std::string writeRuleSetFile(const RuleSet& rules);
// The rule set of a file text, normalised, or why it was refused.
Expected<RuleSet, RuleSetFileError> readRuleSetFile(std::string_view text);

}  // namespace vb
