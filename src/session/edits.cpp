/*
 * Carries out each kind of edit on a competition record, names the entry keys it may change and
 * labels it for the undo list. applyEdit() is the way in: for edits that may place anglers anew,
 * it takes a snapshot of every card marked done, runs carryOut() and then reopens each card whose
 * pegs or scores changed. Score edits reopen their own card inside setScore(). editKeys() must
 * name every entry carryOut() can touch, because EditHistory reads those keys before and after the
 * edit and keeps only the ones that changed. A static_assert in each visit makes sure carryOut(),
 * editKeys() and describeEdit() handle every Edit alternative.
 */
#include "session/edits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "draw/draw_engine.h"

namespace vb {
namespace {

// A false value that depends on the type, so the static_assert in a visit fires only for an Edit
// alternative that no branch handles.
template <class>
inline constexpr bool kAlwaysFalse = false;

// Finds a day by its number, not its index, for changing it; gives null when no day has that
// number.
CompetitionDay* dayOf(Competition& c, int number) {
    auto it =
        std::find_if(c.days.begin(), c.days.end(), [&](const CompetitionDay& d) { return d.day == number; });
    return it == c.days.end() ? nullptr : &*it;
}

template <class T>
T* byId(std::vector<T>& items, const std::string& id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

template <class T>
const T* byId(const std::vector<T>& items, const std::string& id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

std::string dayText(int day) {
    return std::to_string(day);
}

// Team and angler changes that move anglers between pegs: the draw's pegs follow at once, so
// the score cards show the current anglers.
void reapply(CompetitionRecord& record) {
    record.competition = reapplyDraw(record.rules, std::move(record.competition));
}

// The entries a rebuilt draw may change: the draw order and every day's sub-zones.
void drawKeys(const Competition& c, std::set<std::string>& keys) {
    // Without a draw order there is no draw to rebuild, so no draw or day entries change.
    if (!c.drawOrder) return;
    keys.insert("draw");
    for (const CompetitionDay& day : c.days) keys.insert("day:" + dayText(day.day));
}

// The rules an edit of the rules leaves.
RuleSet rulesAfter(const Edit& edit, const RuleSet& rules) {
    // Called only for SetRule and SetRules; any other edit makes std::get throw.
    if (const auto* set = std::get_if<edit::SetRules>(&edit)) return set->rules;
    const auto& rule = std::get<edit::SetRule>(edit);
    RuleSet next = rules;
    // A null value removes the rule at the dotted path; any other value sets it there.
    if (rule.value.is_null())
        next.remove(rule.path);
    else
        next.set(rule.path, rule.value);
    return next;
}

void setRules(CompetitionRecord& record, RuleSet rules) {
    record.rules = std::move(rules);
    // reconcileDays leaves the competition as it is while the rules have issues.
    record.competition = reconcileDays(record.rules, std::move(record.competition));
}

// The peg text of the angler on a day ("B3"), or "" when he has none.
std::string pegOf(const Competition& c, int day, const std::string& anglerId) {
    if (const CompetitionDay* d = findDay(c, day))
        for (const SubZone& subZone : d->subZones)
            for (const Slot& slot : subZone.slots)
                if (slot.kind == SlotKind::angler && slot.anglerId == anglerId) return slot.peg;
    return {};
}

std::string anglerName(const Competition& c, const std::string& id) {
    const Angler* angler = byId(c.anglers, id);
    // A missing angler, or one with an empty name, shows as "?".
    return angler && !angler->name.empty() ? angler->name : "?";
}

std::string teamName(const Competition& c, const std::string& id) {
    const Team* team = byId(c.teams, id);
    // Only a missing team shows as "?"; a team with an empty name shows that empty name.
    return team ? team->name : "?";
}

// Where an angler's catch stands on a card: his peg, else his name.
std::string anglerPlace(const Competition& c, int day, const std::string& anglerId) {
    std::string peg = pegOf(c, day, anglerId);
    return peg.empty() ? anglerName(c, anglerId) : peg;
}

// The dotted paths at which the two documents differ, until more than `limit` are found.
void differences(const Json& a, const Json& b, const std::string& path, std::vector<std::string>& found,
                 std::size_t limit) {
    // The limit is checked only on entry, so a call already past the check can add more paths.
    // Callers learn only that more than `limit` were found.
    if (found.size() > limit) return;
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            // A dotted path cannot name a member with a dot in its name: the record holding it
            // is the member that changed.
            if (it.key().find('.') != std::string::npos) {
                // The parent's path is recorded once if the two objects differ at all, and the
                // rest of this object is not compared. At the top level that path is empty.
                if (a != b) found.push_back(path);
                return;
            }
            auto other = b.find(it.key());
            const std::string at = path.empty() ? it.key() : path + "." + it.key();
            if (other == b.end())
                found.push_back(at);
            else
                differences(it.value(), *other, at, found, limit);
        }
        // Members found only in `b`; members found only in `a` were handled in the loop above.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) found.push_back(path.empty() ? it.key() : path + "." + it.key());
        return;
    }
    // Arrays and scalars are compared whole. E.g. {"a":{"b":1}} against {"a":{"b":2}} gives the
    // one path "a.b".
    if (a != b) found.push_back(path);
}

// ---- Cards marked done -----------------------------------------------------------------------

// The card (its cardKey) the angler fishes on that day, or "".
std::string cardOf(const CompetitionDay& day, const std::string& anglerId) {
    // Only angler slots count, and the first sub-zone that holds the angler gives the key.
    for (const SubZone& subZone : day.subZones)
        for (const Slot& slot : subZone.slots)
            if (slot.kind == SlotKind::angler && slot.anglerId == anglerId)
                return cardKey(subZone.zone, subZone.index);
    return {};
}

// A score edit names the one card it changes; these change no card at all. Every other edit
// may place anglers anew, so any card may change.
template <class E>
constexpr bool kLeavesCards =
    std::is_same_v<E, edit::SetTeamPenalty> || std::is_same_v<E, edit::SetTeamBonus> ||
    std::is_same_v<E, edit::SetCardDone> || std::is_same_v<E, edit::AcceptCheck> ||
    std::is_same_v<E, edit::SetDetails> || std::is_same_v<E, edit::SetPublication> ||
    std::is_same_v<E, edit::RenameTeam> || std::is_same_v<E, edit::SetTeamRegion> ||
    std::is_same_v<E, edit::AddHeavyFish> || std::is_same_v<E, edit::SetHeavyFish> ||
    std::is_same_v<E, edit::RemoveHeavyFish>;
// setScore reopens the card itself, and editKeys names only that card's done mark, so applyEdit
// skips the full snapshot for these edits.
template <class E>
constexpr bool kScoresOneCard =
    std::is_same_v<E, edit::SetCatch> || std::is_same_v<E, edit::SetAnglerPenalty>;

// What a card marked done holds: its pegs and what was entered for their anglers.
struct DoneCard {
    int day = 1;
    std::string key;
    SubZone subZone;
    // One element per angler slot, nullopt where nothing was entered, so an entry that is made or
    // cleared also counts as a difference.
    std::vector<std::optional<CatchEntry>> catches;  // in slot order
    std::vector<std::optional<double>> penalties;

    // The defaulted equality compares the whole sub-zone too, so a changed peg, slot or angler
    // reopens the card.
    bool operator==(const DoneCard&) const = default;
};

DoneCard cardContent(const CompetitionDay& day, const SubZone& subZone) {
    DoneCard card{day.day, cardKey(subZone.zone, subZone.index), subZone, {}, {}};
    for (const Slot& slot : subZone.slots) {
        // Slots that are not angler slots carry no scores and add no element.
        if (slot.kind != SlotKind::angler) continue;
        const CatchEntry* entry = day.catches.find(slot.anglerId);
        const double* penalty = day.anglerPenalties.find(slot.anglerId);
        card.catches.push_back(entry ? std::optional(*entry) : std::nullopt);
        card.penalties.push_back(penalty ? std::optional(*penalty) : std::nullopt);
    }
    return card;
}

std::vector<DoneCard> doneCards(const Competition& c) {
    std::vector<DoneCard> cards;
    for (const CompetitionDay& day : c.days) {
        // Days without any done mark are skipped before any card is read.
        if (day.cardsDone.empty()) continue;
        for (const SubZone& subZone : day.subZones)
            if (day.cardsDone.find(cardKey(subZone.zone, subZone.index)))
                cards.push_back(cardContent(day, subZone));
    }
    return cards;
}

// Opens the cards of `before` that differ now, or are gone.
void openChangedCards(const std::vector<DoneCard>& before, Competition& c) {
    for (const DoneCard& card : before) {
        CompetitionDay* day = dayOf(c, card.day);
        // Days that are gone and cards no longer marked need nothing. The sub-zone is found by
        // zone and index, not by its position in the list.
        if (!day || !day->cardsDone.find(card.key)) continue;
        auto now = std::find_if(day->subZones.begin(), day->subZones.end(), [&](const SubZone& s) {
            return s.zone == card.subZone.zone && s.index == card.subZone.index;
        });
        // A sub-zone that is gone, or any slot or score that differs, removes the mark; equal
        // content keeps the card done.
        if (now == day->subZones.end() || !(cardContent(*day, *now) == card)) day->cardsDone.erase(card.key);
    }
}

// The done marks an edit that places anglers may open: all of them.
void doneKeys(const Competition& c, std::set<std::string>& keys) {
    // Every done mark of every day, since any card may reopen; the keys take the form
    // done:<day>:<cardKey>.
    for (const CompetitionDay& day : c.days)
        for (const auto& entry : day.cardsDone) keys.insert("done:" + dayText(day.day) + ":" + entry.first);
}

}  // namespace

Edit rulesEdit(const RuleSet& before, const RuleSet& after) {
    std::vector<std::string> paths;
    // Limit 1 is enough: two differences already rule out a single-rule edit, so the search can
    // stop there.
    differences(before.json(), after.json(), "", paths, 1);
    // An empty path means the whole document, or an object with a dotted member, changed, and no
    // SetRule can name that.
    if (paths.size() == 1 && !paths.front().empty()) {
        edit::SetRule rule{paths.front(), Json()};
        // A path that is absent from the new rules leaves the value null, which rulesAfter turns
        // into a removal.
        if (const Json* value = after.find(rule.path)) rule.value = *value;
        // Only when setting that one member gives exactly the new document, member order too.
        RuleSet check = before;
        if (rule.value.is_null())
            check.remove(rule.path);
        else
            check.set(rule.path, rule.value);
        if (check.json() == after.json()) return rule;
    }
    // E.g. changing one number gives a SetRule at its path. Changing two members, or one whose
    // setting would reorder members, gives a SetRules holding the whole new rules.
    return edit::SetRules{after};
}

namespace {

// A score of one angler: the card he fishes on opens when the value changes.
template <class Scores, class V>
void setScore(CompetitionDay& day, Scores& scores, const std::string& anglerId, V value) {
    const auto* old = scores.find(anglerId);
    // Writing the value an entry already holds changes nothing and leaves the card done.
    if (old && *old == value) return;
    scores.set(anglerId, std::move(value));
    // The card the angler fishes on loses its mark; cardOf gives "" for an angler who is on no
    // card.
    if (!day.cardsDone.empty()) day.cardsDone.erase(cardOf(day, anglerId));
}

void carryOut(const Edit& edit, CompetitionRecord& record) {
    Competition& c = record.competition;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, edit::SetCatch>) {
                CompetitionDay* day = dayOf(c, e.day);
                // An edit for a day the record lacks changes nothing, so EditHistory finds no
                // changed entry and keeps no step.
                if (!day) return;
                GroupCatchChange change;
                // One edit sets one column of one group. updateGroupCatch merges it into the
                // angler's current entry, which may not exist yet.
                if (e.column == edit::CatchColumn::fish)
                    // A whole number as large as 1e300 parses too; a count stays in range.
                    change.fish = static_cast<int>(std::clamp<double>(e.value, 0, INT_MAX));
                else
                    change.weightKg = e.value;
                CatchEntry updated =
                    updateGroupCatch(record.rules, day->catches.find(e.anglerId), e.groupId, change);
                // Two weights near the largest number add up to infinity, which no record can hold.
                if (!std::isfinite(updated.weightKg)) return;
                setScore(*day, day->catches, e.anglerId, std::move(updated));
            } else if constexpr (std::is_same_v<E, edit::SetAnglerPenalty>) {
                if (CompetitionDay* day = dayOf(c, e.day))
                    setScore(*day, day->anglerPenalties, e.anglerId, e.points);
            } else if constexpr (std::is_same_v<E, edit::SetTeamPenalty>) {
                // Team penalties and bonuses sit on no card, so no done mark opens.
                if (CompetitionDay* day = dayOf(c, e.day)) day->teamPenalties.set(e.teamId, e.points);
            } else if constexpr (std::is_same_v<E, edit::SetTeamBonus>) {
                if (CompetitionDay* day = dayOf(c, e.day)) day->teamBonus.set(e.teamId, e.earned);
            } else if constexpr (std::is_same_v<E, edit::SetCardDone>) {
                CompetitionDay* day = dayOf(c, e.day);
                if (!day) return;
                const bool exists =
                    std::any_of(day->subZones.begin(), day->subZones.end(),
                                [&](const SubZone& s) { return s.zone == e.zone && s.index == e.subZone; });
                // A card is marked done only when its sub-zone exists that day; unmarking runs
                // whether or not it exists.
                if (e.done && exists)
                    day->cardsDone.set(cardKey(e.zone, e.subZone), true);
                else if (!e.done)
                    day->cardsDone.erase(cardKey(e.zone, e.subZone));
            } else if constexpr (std::is_same_v<E, edit::AcceptCheck>) {
                CompetitionDay* day = dayOf(c, e.day);
                if (!day) return;
                OrderedMap<double> accepted;
                // The angler's other accepted checks are copied first, so that setting one check
                // keeps the rest.
                if (const auto* before = day->acceptedChecks.find(e.anglerId)) accepted = *before;
                accepted.set(e.check, e.value);
                day->acceptedChecks.set(e.anglerId, std::move(accepted));
            } else if constexpr (std::is_same_v<E, edit::SetDetails>) {
                const Competition& d = e.details;
                // Only these fields come from the details; teams, anglers, days, draw order and
                // heavy fish are left as they are.
                c.name = d.name;
                c.section = d.section;
                c.division = d.division;
                c.level = d.level;
                c.venue = d.venue;
                c.dates = d.dates;
                c.timeZone = d.timeZone;
                c.organisers = d.organisers;
                c.officials = d.officials;
                c.publish = d.publish;
                c.extra = d.extra;
            } else if constexpr (std::is_same_v<E, edit::SetPublication>) {
                c.publish = e.publish;
            } else if constexpr (std::is_same_v<E, edit::AddTeam>) {
                // A team whose id already exists is ignored, which leaves no change.
                if (byId(c.teams, e.team.id)) return;
                c.teams.push_back(e.team);
                reapply(record);
            } else if constexpr (std::is_same_v<E, edit::RenameTeam>) {
                // Names are not in the draw: no rebuild.
                if (Team* team = byId(c.teams, e.teamId)) team->name = e.name;
            } else if constexpr (std::is_same_v<E, edit::SetTeamRegion>) {
                if (Team* team = byId(c.teams, e.teamId)) team->region = e.region;
            } else if constexpr (std::is_same_v<E, edit::RemoveTeam>) {
                if (!byId(c.teams, e.teamId)) return;
                std::erase_if(c.teams, [&](const Team& t) { return t.id == e.teamId; });
                // The team's anglers are removed along with it before the draw is rebuilt, so the
                // rebuilt draw sees neither.
                std::erase_if(c.anglers, [&](const Angler& a) { return a.teamId == e.teamId; });
                reapply(record);
            } else if constexpr (std::is_same_v<E, edit::AddAngler>) {
                if (byId(c.anglers, e.angler.id)) return;
                c.anglers.push_back(e.angler);
                reapply(record);
            } else if constexpr (std::is_same_v<E, edit::SetAngler>) {
                Angler* angler = byId(c.anglers, e.angler.id);
                if (!angler) return;
                // Team and start zone place an angler in the draw; the other fields do not.
                const bool moves =
                    angler->teamId != e.angler.teamId || angler->startZone != e.angler.startZone;
                *angler = e.angler;
                if (moves) reapply(record);
            } else if constexpr (std::is_same_v<E, edit::RemoveAngler>) {
                if (!byId(c.anglers, e.anglerId)) return;
                std::erase_if(c.anglers, [&](const Angler& a) { return a.id == e.anglerId; });
                reapply(record);
            } else if constexpr (std::is_same_v<E, edit::ChooseReserve>) {
                const Angler* reserve = byId(c.anglers, e.reserveId);
                if (!reserve) return;
                const std::optional<std::string> teamId = reserve->teamId;
                // Anglers whose teamId equals the reserve's and whose start zone is the chosen
                // zone lose that start zone, so only the reserve starts there. E.g. choosing
                // reserve r for zone B clears B from r's teammate who started in B.
                for (Angler& angler : c.anglers) {
                    const std::string* start = angler.startZone.get();
                    if (angler.id == e.reserveId)
                        angler.startZone = e.zone;
                    else if (angler.teamId == teamId && start && *start == e.zone)
                        angler.startZone = OptionalNullable<std::string>::null();
                }
                reapply(record);
            } else if constexpr (std::is_same_v<E, edit::MakeDraw>) {
                // The whole competition is replaced by a new draw made with a random source seeded
                // from the edit.
                c = makeDraw(record.rules, std::move(c), defaultRandomSource(e.seed));
            } else if constexpr (std::is_same_v<E, edit::RestoreDraw>) {
                c = applyDrawOrder(record.rules, std::move(c), e.order);
            } else if constexpr (std::is_same_v<E, edit::MoveTeamToPeg>) {
                // Days count from 1 in the draw order. A day out of range, a missing order or a
                // missing zone leaves the record unchanged.
                if (!c.drawOrder || e.day < 1 || static_cast<std::size_t>(e.day) > c.drawOrder->size())
                    return;
                std::vector<DayDrawOrder> order = *c.drawOrder;
                std::vector<std::string>* list = order[static_cast<std::size_t>(e.day) - 1].find(e.zone);
                if (!list) return;
                // A position past the end grows the list with empty ids. E.g. in [A,B,C], moving C
                // to 0 puts A in C's old slot, giving [C,B,A]; in [A,B], moving C to 3 gives
                // [A,B,"",C].
                if (e.position >= list->size()) list->resize(e.position + 1);
                const auto from = std::find(list->begin(), list->end(), e.teamId);
                // Swapping instead of inserting keeps the team in a single slot of the zone.
                if (from != list->end()) *from = (*list)[e.position];
                (*list)[e.position] = e.teamId;
                c = applyDrawOrder(record.rules, std::move(c), order);
            } else if constexpr (std::is_same_v<E, edit::SetPegAngler>) {
                c = setSubstitute(record.rules, std::move(c), e.day, e.scheduledId, e.chosen);
            } else if constexpr (std::is_same_v<E, edit::SetRule> || std::is_same_v<E, edit::SetRules>) {
                setRules(record, rulesAfter(edit, record.rules));
            } else if constexpr (std::is_same_v<E, edit::AddHeavyFish>) {
                // Adding an id that already exists does nothing, setting replaces the whole entry
                // by id, and removing an absent id does nothing.
                if (!byId(c.heavyFish, e.entry.id)) c.heavyFish.push_back(e.entry);
            } else if constexpr (std::is_same_v<E, edit::SetHeavyFish>) {
                if (HeavyFishEntry* entry = byId(c.heavyFish, e.entry.id)) *entry = e.entry;
            } else if constexpr (std::is_same_v<E, edit::RemoveHeavyFish>) {
                std::erase_if(c.heavyFish, [&](const HeavyFishEntry& h) { return h.id == e.id; });
            } else if constexpr (std::is_same_v<E, edit::SetEntry>) {
                // A raw entry edit goes straight through patchRecord as one change, and editKeys
                // names only its key.
                patchRecord(record, {{e.key, e.value, {}, {}}});
            } else {
                static_assert(kAlwaysFalse<E>, "an edit without its application");
            }
        },
        edit);
}

}  // namespace

void applyEdit(const Edit& edit, CompetitionRecord& record) {
    // True for every edit that is in neither kLeavesCards nor kScoresOneCard: those edits can move
    // anglers between pegs, so every done card must be compared.
    const bool placesAnglers = std::visit(
        [](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            return !kLeavesCards<E> && !kScoresOneCard<E>;
        },
        edit);
    if (!placesAnglers) return carryOut(edit, record);
    // The snapshot is taken before the edit, so each card is compared with what it held while it
    // was marked done.
    const std::vector<DoneCard> before = doneCards(record.competition);
    carryOut(edit, record);
    openChangedCards(before, record.competition);
}

void editKeys(const Edit& edit, const CompetitionRecord& record, std::set<std::string>& keys) {
    // EditHistory calls this before and after applyEdit and joins the results, so keys that only
    // one state holds, such as an added team or a removed angler, are named either way.
    const Competition& c = record.competition;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (kScoresOneCard<E>) {
                // Named only when the angler's card is marked done: setScore may then reopen it,
                // and the step must hold that mark.
                if (const CompetitionDay* day = findDay(c, e.day); day && !day->cardsDone.empty())
                    if (std::string card = cardOf(*day, e.anglerId); day->cardsDone.find(card))
                        keys.insert("done:" + dayText(e.day) + ":" + card);
            } else if constexpr (!kLeavesCards<E>) {
                // An edit that places anglers may reopen any done card.
                doneKeys(c, keys);
            }
            if constexpr (std::is_same_v<E, edit::SetCatch>) {
                keys.insert("catch:" + dayText(e.day) + ":" + e.anglerId);
            } else if constexpr (std::is_same_v<E, edit::SetAnglerPenalty>) {
                keys.insert("pen:" + dayText(e.day) + ":" + e.anglerId);
            } else if constexpr (std::is_same_v<E, edit::SetCardDone>) {
                keys.insert("done:" + dayText(e.day) + ":" + cardKey(e.zone, e.subZone));
            } else if constexpr (std::is_same_v<E, edit::AcceptCheck>) {
                keys.insert("ok:" + dayText(e.day) + ":" + e.anglerId);
            } else if constexpr (std::is_same_v<E, edit::SetTeamPenalty>) {
                keys.insert("tpen:" + dayText(e.day) + ":" + e.teamId);
            } else if constexpr (std::is_same_v<E, edit::SetTeamBonus>) {
                keys.insert("bonus:" + dayText(e.day) + ":" + e.teamId);
            } else if constexpr (std::is_same_v<E, edit::SetDetails> ||
                                 std::is_same_v<E, edit::SetPublication>) {
                keys.insert("meta");
            } else if constexpr (std::is_same_v<E, edit::AddTeam>) {
                // Adding a team or angler names its entry and, once a draw order exists, the draw
                // and every day.
                keys.insert("team:" + e.team.id);
                drawKeys(c, keys);
            } else if constexpr (std::is_same_v<E, edit::RenameTeam>) {
                keys.insert("team:" + e.teamId);
            } else if constexpr (std::is_same_v<E, edit::SetTeamRegion>) {
                keys.insert("team:" + e.teamId);
            } else if constexpr (std::is_same_v<E, edit::RemoveTeam>) {
                keys.insert("team:" + e.teamId);
                // The team's anglers are removed along with it, so each of them is a changed key.
                for (const Angler& angler : c.anglers)
                    if (angler.teamId == e.teamId) keys.insert("angler:" + angler.id);
                drawKeys(c, keys);
            } else if constexpr (std::is_same_v<E, edit::AddAngler>) {
                keys.insert("angler:" + e.angler.id);
                drawKeys(c, keys);
            } else if constexpr (std::is_same_v<E, edit::SetAngler>) {
                keys.insert("angler:" + e.angler.id);
                const Angler* angler = byId(c.anglers, e.angler.id);
                // The draw keys are named only when the team or start zone changes, the same test
                // carryOut uses to rebuild.
                if (angler && (angler->teamId != e.angler.teamId || angler->startZone != e.angler.startZone))
                    drawKeys(c, keys);
            } else if constexpr (std::is_same_v<E, edit::RemoveAngler>) {
                keys.insert("angler:" + e.anglerId);
                drawKeys(c, keys);
            } else if constexpr (std::is_same_v<E, edit::ChooseReserve>) {
                const Angler* reserve = byId(c.anglers, e.reserveId);
                // An unknown reserve changes nothing beyond the done keys already named.
                if (!reserve) return;
                // Any teammate of the reserve may lose its start zone.
                for (const Angler& angler : c.anglers)
                    if (angler.teamId == reserve->teamId) keys.insert("angler:" + angler.id);
                drawKeys(c, keys);
            } else if constexpr (std::is_same_v<E, edit::MakeDraw> || std::is_same_v<E, edit::RestoreDraw> ||
                                 std::is_same_v<E, edit::MoveTeamToPeg>) {
                // A draw edit may rebuild every day's sub-zones, whether or not a draw order
                // existed before.
                keys.insert("draw");
                for (const CompetitionDay& day : c.days) keys.insert("day:" + dayText(day.day));
            } else if constexpr (std::is_same_v<E, edit::SetPegAngler>) {
                // What was entered for a peg follows the peg to whoever fishes it now.
                const std::string n = dayText(e.day);
                // The scheduled and chosen anglers, and both sides of any substitution naming
                // either, may gain or lose scores. E.g. if drawn d was replaced by s and t is now
                // chosen for d, then d, s and t are all named.
                std::set<std::string> fishers{e.scheduledId};
                if (e.chosen) fishers.insert(*e.chosen);
                if (const CompetitionDay* day = findDay(c, e.day); day && day->substitutes)
                    for (const auto& [drawn, substitute] : *day->substitutes)
                        if (drawn == e.scheduledId || (e.chosen && substitute == *e.chosen)) {
                            fishers.insert(drawn);
                            fishers.insert(substitute);
                        }
                for (const std::string& id : fishers) {
                    keys.insert("catch:" + n + ":" + id);
                    keys.insert("pen:" + n + ":" + id);
                }
                keys.insert("day:" + n);
                drawKeys(c, keys);
            } else if constexpr (std::is_same_v<E, edit::SetRule> || std::is_same_v<E, edit::SetRules>) {
                keys.insert("rules");
                keys.insert("draw");
                // Fitting the days to new rules adds days, rebuilds the sub-zones of all and
                // drops the days beyond the new number that hold no catch.
                const int dayCount = viewRules(rulesAfter(edit, record.rules)).days;
                for (const CompetitionDay& day : c.days) {
                    const std::string n = dayText(day.day);
                    keys.insert("day:" + n);
                    // Days within the new count keep their scores. Only days past it name all
                    // their score entries: going from 3 days to 2 names day 3's catches,
                    // penalties, bonuses and accepted checks.
                    if (day.day <= dayCount) continue;
                    for (const auto& entry : day.catches) keys.insert("catch:" + n + ":" + entry.first);
                    for (const auto& entry : day.anglerPenalties) keys.insert("pen:" + n + ":" + entry.first);
                    for (const auto& entry : day.teamPenalties) keys.insert("tpen:" + n + ":" + entry.first);
                    for (const auto& entry : day.teamBonus) keys.insert("bonus:" + n + ":" + entry.first);
                    for (const auto& entry : day.acceptedChecks) keys.insert("ok:" + n + ":" + entry.first);
                }
            } else if constexpr (std::is_same_v<E, edit::AddHeavyFish> ||
                                 std::is_same_v<E, edit::SetHeavyFish>) {
                keys.insert("heavy:" + e.entry.id);
            } else if constexpr (std::is_same_v<E, edit::RemoveHeavyFish>) {
                keys.insert("heavy:" + e.id);
            } else if constexpr (std::is_same_v<E, edit::SetEntry>) {
                // A raw entry edit names only its own key.
                keys.insert(e.key);
            } else {
                static_assert(kAlwaysFalse<E>, "an edit without its keys");
            }
        },
        edit);
}

EditLabel describeEdit(const Edit& edit, const CompetitionRecord& before) {
    // Names are read from the record before the edit, so a removed team or angler still shows its
    // name; an unknown id shows as "?".
    const Competition& c = before.competition;
    return std::visit(
        [&](const auto& e) -> EditLabel {
            using E = std::decay_t<decltype(e)>;
            // A catch, penalty or accepted check shows by the angler's peg that day, or by name
            // when he has no peg.
            if constexpr (std::is_same_v<E, edit::SetCatch>)
                return {e.column == edit::CatchColumn::fish ? "editFish" : "editWeight",
                        {{"peg", anglerPlace(c, e.day, e.anglerId)}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::SetAnglerPenalty>)
                return {"editPenalty", {{"peg", anglerPlace(c, e.day, e.anglerId)}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::SetTeamPenalty>)
                return {"editTeamPenalty", {{"team", teamName(c, e.teamId)}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::SetTeamBonus>)
                return {"editTeamBonus", {{"team", teamName(c, e.teamId)}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::SetCardDone>)
                return {e.done ? "editCardDone" : "editCardOpen",
                        {{"zone", e.zone}, {"subZone", e.subZone}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::AcceptCheck>)
                return {"editAcceptCheck", {{"peg", anglerPlace(c, e.day, e.anglerId)}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::SetDetails>)
                return {"editDetails", Json::object()};
            else if constexpr (std::is_same_v<E, edit::SetPublication>)
                return {"editPublication", Json::object()};
            else if constexpr (std::is_same_v<E, edit::AddTeam>)
                return {"editAddTeam", {{"team", e.team.name}}};
            else if constexpr (std::is_same_v<E, edit::RenameTeam>)
                return {"editTeamName", {{"team", teamName(c, e.teamId)}}};
            else if constexpr (std::is_same_v<E, edit::SetTeamRegion>)
                return {"editTeamRegion", {{"team", teamName(c, e.teamId)}}};
            else if constexpr (std::is_same_v<E, edit::RemoveTeam>)
                return {"editRemoveTeam", {{"team", teamName(c, e.teamId)}}};
            else if constexpr (std::is_same_v<E, edit::AddAngler>)
                return {"editAddAngler", {{"team", teamName(c, e.angler.teamId.value_or(""))}}};
            else if constexpr (std::is_same_v<E, edit::SetAngler>)
                return {"editAngler", {{"angler", anglerName(c, e.angler.id)}}};
            else if constexpr (std::is_same_v<E, edit::RemoveAngler>)
                return {"editRemoveAngler", {{"angler", anglerName(c, e.anglerId)}}};
            else if constexpr (std::is_same_v<E, edit::ChooseReserve>)
                return {"editChooseReserve", {{"angler", anglerName(c, e.reserveId)}, {"zone", e.zone}}};
            else if constexpr (std::is_same_v<E, edit::MakeDraw>)
                return {"editMakeDraw", Json::object()};
            else if constexpr (std::is_same_v<E, edit::RestoreDraw>)
                return {"editRestoreDraw", Json::object()};
            else if constexpr (std::is_same_v<E, edit::MoveTeamToPeg>)
                return {"editMoveTeam", {{"team", teamName(c, e.teamId)}, {"zone", e.zone}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::SetPegAngler>)
                return {"editPegAngler", {{"peg", anglerPlace(c, e.day, e.scheduledId)}, {"day", e.day}}};
            else if constexpr (std::is_same_v<E, edit::SetRule>)
                return {"editRule", {{"path", e.path}}};
            else if constexpr (std::is_same_v<E, edit::SetRules>)
                return {"editRules", Json::object()};
            else if constexpr (std::is_same_v<E, edit::AddHeavyFish> ||
                               std::is_same_v<E, edit::SetHeavyFish> ||
                               std::is_same_v<E, edit::RemoveHeavyFish>)
                return {"editHeavyFish", Json::object()};
            else if constexpr (std::is_same_v<E, edit::SetEntry>)
                return describeEntry(before, e.key);
            else
                static_assert(kAlwaysFalse<E>, "an edit without its label");
        },
        edit);
}

EditLabel describeEntry(const CompetitionRecord& record, const std::string& key) {
    const Competition& c = record.competition;
    // Keys with a day keep the day in the first part and the id in the second; team and angler
    // keys keep the id in the first part.
    const EntryKey parts = splitEntryKey(key);
    const std::optional<int> day = dayNumber(parts.first);
    // A day kind whose day does not parse matches none of these checks and ends at entryOther.
    if (day && parts.kind == "catch")
        return {"entryCatch", {{"angler", anglerName(c, parts.second)}, {"day", *day}}};
    if (day && parts.kind == "pen")
        return {"entryPenalty", {{"angler", anglerName(c, parts.second)}, {"day", *day}}};
    if (day && parts.kind == "tpen")
        return {"editTeamPenalty", {{"team", teamName(c, parts.second)}, {"day", *day}}};
    if (day && parts.kind == "bonus")
        return {"editTeamBonus", {{"team", teamName(c, parts.second)}, {"day", *day}}};
    if (parts.kind == "team") return {"entryTeam", {{"team", teamName(c, parts.first)}}};
    if (parts.kind == "angler") return {"editAngler", {{"angler", anglerName(c, parts.first)}}};
    if (parts.kind == "heavy") return {"editHeavyFish", Json::object()};
    if (key == "meta") return {"editDetails", Json::object()};
    if (key == "rules") return {"editRules", Json::object()};
    // Any other key is shown as it stands.
    return {"entryOther", {{"key", key}}};
}

bool isUndoable(const Edit& edit) {
    // Publication is the one edit not undone: apply() keeps no step for it and leaves the redo
    // steps in place.
    return !std::holds_alternative<edit::SetPublication>(edit);
}

std::string mergeKey(const Edit& edit) {
    // Keystrokes with equal, non-empty keys join one undo step. E.g. typing "1" then "2" in the
    // weight of group g for angler a on day 1 gives catch:1:a:g:weight both times, so one undo
    // takes back both. Fish and weight of the same group stay separate steps.
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            // Only fields typed key by key give a merge key: an angler's name or affiliation
            // number, a heavy fish's weight, and each details field. An angler's team or zone
            // change is always a step of its own.
            if constexpr (std::is_same_v<E, edit::SetCatch>)
                return "catch:" + dayText(e.day) + ":" + e.anglerId + ":" + e.groupId +
                       (e.column == edit::CatchColumn::fish ? ":fish" : ":weight");
            else if constexpr (std::is_same_v<E, edit::SetAnglerPenalty>)
                return "pen:" + dayText(e.day) + ":" + e.anglerId;
            else if constexpr (std::is_same_v<E, edit::SetTeamPenalty>)
                return "tpen:" + dayText(e.day) + ":" + e.teamId;
            else if constexpr (std::is_same_v<E, edit::SetDetails>)
                return "details:" + e.field;
            else if constexpr (std::is_same_v<E, edit::RenameTeam>)
                return "teamName:" + e.teamId;
            else if constexpr (std::is_same_v<E, edit::SetTeamRegion>)
                return "teamRegion:" + e.teamId;
            else if constexpr (std::is_same_v<E, edit::SetAngler>)
                return e.field == "name" || e.field == "affiliationNo"
                           ? "angler:" + e.angler.id + ":" + e.field
                           : std::string();
            else if constexpr (std::is_same_v<E, edit::SetRule>)
                return "rule:" + e.path;
            else if constexpr (std::is_same_v<E, edit::SetHeavyFish>)
                return e.field == "weightKg" ? "heavy:" + e.entry.id : std::string();
            else
                return {};
        },
        edit);
}

}  // namespace vb
