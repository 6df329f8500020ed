#pragma once
// The competition record: plain value types with their JSON form.
//
// Every object type keeps the members the program does not know in `extra` (in their
// order) and writes them back after the known ones, so read → write keeps them. Optional
// texts and lists are empty when absent and are left out of the JSON form when empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/expected.h"
#include "model/json.h"
#include "model/ordered_map.h"
#include "model/rule_set.h"

namespace vb {

// A member that can be absent, null or hold a value, where the JSON form keeps the
// difference (an angler's startZone and category).
template <class T>
class OptionalNullable {
  public:
    OptionalNullable() = default;  // absent
    OptionalNullable(T value) : state_(State::value), value_(std::move(value)) {}
    static OptionalNullable absent() { return {}; }
    static OptionalNullable null() {
        OptionalNullable n;
        n.state_ = State::null;
        return n;
    }

    bool isAbsent() const { return state_ == State::absent; }
    bool isNull() const { return state_ == State::null; }
    bool hasValue() const { return state_ == State::value; }
    // The value, or nullptr when absent or null.
    const T* get() const { return hasValue() ? &value_ : nullptr; }
    const T& value() const { return value_; }

    bool operator==(const OptionalNullable&) const = default;

  private:
    enum class State : unsigned char { absent, null, value };
    State state_ = State::absent;
    T value_{};
};

struct Team {
    std::string id;
    std::string name;
    std::string region;  // empty: absent
    Json extra;

    bool operator==(const Team&) const = default;
};

struct Angler {
    std::string id;
    std::string name;
    std::optional<std::string> teamId;          // nullopt: null
    OptionalNullable<std::string> startZone;    // null: reserve; absent only in old records
    std::optional<std::int64_t> affiliationNo;  // absent when none
    std::optional<double> helperRating;         // nullopt: null
    OptionalNullable<double> category;          // null or absent: none
    bool nominated = false;
    Json extra;

    bool operator==(const Angler&) const = default;
};

enum class SlotKind : unsigned char { angler, empty, filler };

struct Slot {
    SlotKind kind = SlotKind::empty;
    std::string peg;
    std::string anglerId;   // kind angler only
    std::string sourcePeg;  // kind filler only
    Json extra;

    bool operator==(const Slot&) const = default;
};

struct SubZone {
    std::string zone;
    int index = 1;
    std::vector<Slot> slots;
    Json extra;

    bool operator==(const SubZone&) const = default;
};

struct GroupCatch {
    int fish = 0;
    double weightKg = 0;
    Json extra;

    bool operator==(const GroupCatch&) const = default;
};

struct CatchEntry {
    int fish = 0;
    double weightKg = 0;
    std::optional<OrderedMap<GroupCatch>> groups;  // present when entered per catch group
    Json extra;

    bool operator==(const CatchEntry&) const = default;
};

struct CompetitionDay {
    int day = 1;
    std::vector<SubZone> subZones;
    OrderedMap<CatchEntry> catches;                      // angler id → catch
    OrderedMap<double> anglerPenalties;                  // angler id → points
    OrderedMap<double> teamPenalties;                    // team id → points
    OrderedMap<bool> teamBonus;                          // team id → earned
    std::optional<OrderedMap<std::string>> substitutes;  // drawn angler → reserve
    OrderedMap<bool> cardsDone;                          // cardKey → true; empty: absent
    // Angler id → acceptedCheckKey → the value accepted as entered; empty: absent.
    OrderedMap<OrderedMap<double>> acceptedChecks;
    Json extra;

    bool operator==(const CompetitionDay&) const = default;
};

// The key of a sub-zone's score card in `cardsDone` ("B:2").
std::string cardKey(std::string_view zone, int subZone);

struct HeavyFishEntry {
    std::string id;
    std::string anglerId;
    std::string species;
    double weightKg = 0;
    Json extra;

    bool operator==(const HeavyFishEntry&) const = default;
};

struct Official {
    std::string role;  // chief, control, zone or computer
    std::string name;
    Json extra;

    bool operator==(const Official&) const = default;
};

struct PublishInfo {
    std::string slug;
    std::string publishedAt;
    Json extra;

    bool operator==(const PublishInfo&) const = default;
};

// Zone letter → team ids by peg position ("" marks a position without a team).
using DayDrawOrder = OrderedMap<std::vector<std::string>>;

struct Competition {
    std::string name;
    std::string section;                  // empty: absent
    std::string division;                 // empty: absent
    std::string level;                    // empty: absent
    std::string venue;                    // empty: absent
    std::string dates;                    // empty: absent
    std::string timeZone;                 // IANA name; empty: absent, kDefaultTimeZone
    std::vector<std::string> organisers;  // empty: absent
    std::vector<Official> officials;      // empty: absent
    std::vector<Team> teams;
    std::vector<Angler> anglers;
    std::vector<CompetitionDay> days;
    std::optional<std::vector<DayDrawOrder>> drawOrder;  // absent until a draw is made
    std::vector<HeavyFishEntry> heavyFish;               // empty: absent
    std::optional<PublishInfo> publish;
    Json extra;

    bool operator==(const Competition&) const = default;
};

// Where the competition is fished unless it says otherwise.
inline constexpr const char* kDefaultTimeZone = "Africa/Johannesburg";

// The competition's time zone: its own, else kDefaultTimeZone.
inline std::string timeZoneOf(const Competition& competition) {
    return competition.timeZone.empty() ? kDefaultTimeZone : competition.timeZone;
}

struct CompetitionRecord {
    std::string id;
    std::string name;
    std::string createdAt;
    std::string updatedAt;
    RuleSet rules;
    Competition competition;
    Json extra;

    bool operator==(const CompetitionRecord&) const = default;
};

// ---- JSON ---------------------------------------------------------------------------------

// Reads one value of a record type. Wrong member types give an error text naming the
// member path (e.g. "competition.anglers[2].teamId: expected text or null"); nothing is
// half read and nothing throws. Unknown members go to `extra`. Defined for every type above
// (DayDrawOrder included).
template <class T>
Expected<T, std::string> fromJson(const Json& value);
template <>
Expected<CompetitionRecord, std::string> fromJson<CompetitionRecord>(const Json& value);
template <>
Expected<Competition, std::string> fromJson<Competition>(const Json& value);
template <>
Expected<Team, std::string> fromJson<Team>(const Json& value);
template <>
Expected<Angler, std::string> fromJson<Angler>(const Json& value);
template <>
Expected<CompetitionDay, std::string> fromJson<CompetitionDay>(const Json& value);
template <>
Expected<SubZone, std::string> fromJson<SubZone>(const Json& value);
template <>
Expected<Slot, std::string> fromJson<Slot>(const Json& value);
template <>
Expected<CatchEntry, std::string> fromJson<CatchEntry>(const Json& value);
template <>
Expected<GroupCatch, std::string> fromJson<GroupCatch>(const Json& value);
template <>
Expected<HeavyFishEntry, std::string> fromJson<HeavyFishEntry>(const Json& value);
template <>
Expected<Official, std::string> fromJson<Official>(const Json& value);
template <>
Expected<PublishInfo, std::string> fromJson<PublishInfo>(const Json& value);
template <>
Expected<DayDrawOrder, std::string> fromJson<DayDrawOrder>(const Json& value);

Json toJson(const Team& value);
Json toJson(const Angler& value);
Json toJson(const Slot& value);
Json toJson(const SubZone& value);
Json toJson(const GroupCatch& value);
Json toJson(const CatchEntry& value);
Json toJson(const CompetitionDay& value);
Json toJson(const HeavyFishEntry& value);
Json toJson(const Official& value);
Json toJson(const PublishInfo& value);
Json toJson(const DayDrawOrder& value);
Json toJson(const Competition& value);
Json toJson(const CompetitionRecord& value);

Expected<CompetitionRecord, std::string> recordFromJson(const Json& value);
// Parses the JSON text first (invalid JSON is an error too).
Expected<CompetitionRecord, std::string> recordFromText(std::string_view text);
Json recordToJson(const CompetitionRecord& record);

// ---- Construction and normalisation ---------------------------------------------------------

struct CompetitionDetails {
    std::string section;   // empty: none
    std::string division;  // empty: none
    std::string level;     // empty: none
};

// A new competition with one empty day per rules day, no teams and no draw.
Competition createCompetition(const std::string& name, const RuleSet& rules,
                              const CompetitionDetails& details = {});
// A new record: random id, createdAt = updatedAt = now, a copy of the rules.
CompetitionRecord createRecord(const std::string& name, const RuleSet& rules, Competition competition);

// Applied to every record read from a store: upgrades the rules and, for a record without
// a draw order whose days have sub-zones, fills missing start zones from day 1 and derives
// the draw order.
CompetitionRecord normaliseRecord(CompetitionRecord record);
// One draw order per day, from the days' sub-zones.
std::vector<DayDrawOrder> deriveDrawOrder(const Competition& competition);

// True when some catch entry has fish or weight other than 0.
bool hasCatches(const Competition& competition);
bool hasCatches(const CompetitionDay& day);

// The competition's day numbered `day`, or nullptr.
const CompetitionDay* findDay(const Competition& competition, int day);

// A reserve has a null or absent startZone, or one that is not a zone of the rules.
bool isReserve(const Angler& angler, const std::vector<std::string>& zones);
inline bool isReserve(const Angler& angler, const RuleView& rules) {
    return isReserve(angler, rules.zones);
}

// ---- Catch by score-card column -------------------------------------------------------------

// Rounds to 4 decimals, half up on the value × 10 000 (as Math.round does).
double roundWeight4(double kg);

bool usesGroupColumns(const RuleView& rules);
bool usesGroupColumns(const RuleSet& rules);

// Fish and weight of one column; `entry` may be null (no catch).
GroupCatch groupCatch(const RuleView& rules, const CatchEntry* entry, std::string_view groupId);
GroupCatch groupCatch(const RuleSet& rules, const CatchEntry* entry, std::string_view groupId);

struct GroupCatchChange {
    std::optional<int> fish;
    std::optional<double> weightKg;
};
CatchEntry updateGroupCatch(const RuleView& rules, const CatchEntry* entry, std::string_view groupId,
                            const GroupCatchChange& change);
CatchEntry updateGroupCatch(const RuleSet& rules, const CatchEntry* entry, std::string_view groupId,
                            const GroupCatchChange& change);

// Ids of the groups, in rule order, whose bag limit the catch exceeds.
std::vector<std::string> groupsOverBagLimit(const RuleView& rules, const CatchEntry* entry);
std::vector<std::string> groupsOverBagLimit(const RuleSet& rules, const CatchEntry* entry);

}  // namespace vb
