#pragma once
// The named edits of an open competition. Each is a plain value saying what the user did;
// applyEdit carries it out with the rules that follow from it (the draw's pegs rebuilt after a
// team change, the days fitted to new rules, a catch kept in range), and editKeys names the
// entries it may touch, so that the session saves, undoes and redoes exactly those entries.
//
// No Qt: the session applies them, tests and the command-line client can too.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "entries/entries.h"
#include "model/record.h"
#include "model/rule_set.h"

namespace vb {

namespace edit {

enum class CatchColumn { fish, weight };

// A score-card field: fish or weight of one catch group of an angler on a day.
struct SetCatch {
    int day = 1;
    std::string anglerId;
    std::string groupId;  // "" without group columns
    CatchColumn column = CatchColumn::weight;
    double value = 0;
};
struct SetAnglerPenalty {
    int day = 1;
    std::string anglerId;
    double points = 0;
};
struct SetTeamPenalty {
    int day = 1;
    std::string teamId;
    double points = 0;
};
struct SetTeamBonus {
    int day = 1;
    std::string teamId;
    bool earned = false;
};
// A sub-zone's score card marked done, or open again. Any later change to the card opens it.
struct SetCardDone {
    int day = 1;
    std::string zone;
    int subZone = 1;
    bool done = true;
};
// An entry check confirmed against the paper card: `value` is correct as entered. `check` is
// the check's acceptedCheckKey.
struct AcceptCheck {
    int day = 1;
    std::string anglerId;
    std::string check;
    double value = 0;
};

// The competition's own members (name, section, division, level, venue, dates, time zone, organisers,
// officials, publication): `details` holds them as they are to be; `field` names the one the
// user changed ("venue", "officials", …), for the undo text and for merging keystrokes.
struct SetDetails {
    Competition details;
    std::string field;
};

// What the website now publishes of the competition (none: withdrawn). A fact of the website,
// not a step to take back: it has no undo.
struct SetPublication {
    std::optional<PublishInfo> publish;
};

struct AddTeam {
    Team team;
};
struct RenameTeam {
    std::string teamId;
    std::string name;
};
struct SetTeamRegion {
    std::string teamId;
    std::string region;  // "" removes it
};
// The team and every angler of it.
struct RemoveTeam {
    std::string teamId;
};
struct AddAngler {
    Angler angler;
};
// One field of an angler: `angler` as it is to be; `field` names the changed member ("name",
// "affiliationNo", "helperRating", "category", "nominated").
struct SetAngler {
    Angler angler;
    std::string field;
};
struct RemoveAngler {
    std::string anglerId;
};
// The reserve becomes the team's angler for `zone` for the whole competition; whoever held the
// zone becomes a reserve.
struct ChooseReserve {
    std::string reserveId;
    std::string zone;
};

// A new random draw from `seed`.
struct MakeDraw {
    std::uint64_t seed = 0;
};
// The draw order as it was before the last draw (the Draw tab's "Undo draw").
struct RestoreDraw {
    std::vector<DayDrawOrder> order;
};
// The team stands at `position` of `zone` on `day`; the team that stood there takes the
// chosen team's old place in that zone, if it had one.
struct MoveTeamToPeg {
    int day = 1;
    std::string zone;
    std::size_t position = 0;
    std::string teamId;
};
// `chosen` fishes in place of the scheduled angler on one day (none clears it).
struct SetPegAngler {
    int day = 1;
    std::string scheduledId;
    std::optional<std::string> chosen;
};

// One member of the rules at a dotted path; null removes it.
struct SetRule {
    std::string path;
    Json value;
};
// The whole rule set (chosen from the library, imported, reset to its template).
struct SetRules {
    RuleSet rules;
};

struct AddHeavyFish {
    HeavyFishEntry entry;
};
struct SetHeavyFish {
    HeavyFishEntry entry;
    std::string field;  // "anglerId", "species" or "weightKg"
};
struct RemoveHeavyFish {
    std::string id;
};

// One entry as a whole (the conflicts list's "use mine": the value this computer had sent
// before another scorer's replaced it).
struct SetEntry {
    std::string key;
    Json value;  // null removes the entry
};

}  // namespace edit

using Edit =
    std::variant<edit::SetCatch, edit::SetAnglerPenalty, edit::SetTeamPenalty, edit::SetTeamBonus,
                 edit::SetCardDone, edit::AcceptCheck, edit::SetDetails, edit::SetPublication, edit::AddTeam,
                 edit::RenameTeam, edit::SetTeamRegion, edit::RemoveTeam, edit::AddAngler, edit::SetAngler,
                 edit::RemoveAngler, edit::ChooseReserve, edit::MakeDraw, edit::RestoreDraw,
                 edit::MoveTeamToPeg, edit::SetPegAngler, edit::SetRule, edit::SetRules, edit::AddHeavyFish,
                 edit::SetHeavyFish, edit::RemoveHeavyFish, edit::SetEntry>;

// The edit that turns `before` into `after`: one member by its path when only one differs,
// else the whole rule set.
Edit rulesEdit(const RuleSet& before, const RuleSet& after);

// Carries out the edit on the record (the record's `updatedAt` is the caller's). An edit of
// something that is not there (a removed angler, a day beyond the last) changes nothing. A
// score card marked done whose pegs, catches or penalties the edit changes is open again.
void applyEdit(const Edit& edit, CompetitionRecord& record);

// The entry keys the edit may touch in this record. The session asks before and after applying
// it: together the two sets hold every key whose value the edit changed.
void editKeys(const Edit& edit, const CompetitionRecord& record, std::set<std::string>& keys);

// What an undo button says of the edit: a message key and the values of its placeholders,
// read off the record before the edit.
struct EditLabel {
    std::string key;
    Json values = Json::object();

    bool operator==(const EditLabel&) const = default;
};
EditLabel describeEdit(const Edit& edit, const CompetitionRecord& before);

// What the page calls the entry of `key` ("catch Piet, day 2"), read off the record.
EditLabel describeEntry(const CompetitionRecord& record, const std::string& key);

// False for an edit that records what happened elsewhere and cannot be taken back.
bool isUndoable(const Edit& edit);

// Two edits in a row with the same non-empty merge key are one step for undo: the keystrokes
// typed into one field. Edits that are never typed have none.
std::string mergeKey(const Edit& edit);

}  // namespace vb
