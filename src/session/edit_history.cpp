/*
 * Keeps the undo and redo stacks and the order numbers that put list items back in place. apply()
 * reads the edit's entry keys before and after carrying the edit out, keeps as a step only the
 * keys whose values differ, and joins a further keystroke with the same merge key into the top
 * step. undo() and redo() both go through take(), which lays the top step's before or after values
 * over the record and then moves the step to the other stack. Before that, placed() sets each list
 * item's `_o` so that an item coming back sits after the neighbour the step recorded.
 */
#include "session/edit_history.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vb {
namespace {

// Member of a list item's value that holds its position. placed() writes the current index for
// items that stay and a fraction between those indexes for items that come back.
constexpr const char* kOrder = "_o";

// Team, angler and heavy fish entries are list items: their values carry an order member, and
// their place must be restored on undo and redo.
bool isListKey(const std::string& key) {
    return key.rfind("team:", 0) == 0 || key.rfind("angler:", 0) == 0 || key.rfind("heavy:", 0) == 0;
}

// Reads the current value of each key. Because the keys come from a std::set, the result is sorted
// by key, which apply() relies on to pair before[i] with after[i].
ChangeList valuesOf(const CompetitionRecord& record, const std::set<std::string>& keys) {
    ChangeList values;
    values.reserve(keys.size());
    for (const std::string& key : keys) values.push_back({key, entryValue(record, key), {}, {}});
    return values;
}

// The ids of the list a key belongs to, in order.
std::vector<std::string> listIds(const Competition& c, const std::string& key) {
    std::vector<std::string> ids;
    auto collect = [&](const auto& items) {
        ids.reserve(items.size());
        for (const auto& item : items) ids.push_back(item.id);
    };
    // Any key that is not a team or angler key falls to the heavy fish list. placed() passes a
    // bare prefix such as "team:", which matches here as well as a full key does.
    if (key.rfind("team:", 0) == 0)
        collect(c.teams);
    else if (key.rfind("angler:", 0) == 0)
        collect(c.anglers);
    else
        collect(c.heavyFish);
    return ids;
}

// The kind part of a key with its colon, e.g. "angler:" from "angler:a7". Callers pass only list
// keys, and all of them hold a colon.
std::string listPrefix(const std::string& key) {
    return key.substr(0, key.find(':') + 1);
}

// The item before each list item of `keys` that exists in `record` ("" for the first).
std::map<std::string, std::string> previousItems(const CompetitionRecord& record, const ChangeList& values) {
    // Null values, non-list keys and items missing from the record get no neighbour. Each list is
    // read only once per prefix. E.g. teams [t1,t2] give team:t1 → "" and team:t2 → "t1".
    std::map<std::string, std::string> previous;
    std::map<std::string, std::vector<std::string>> lists;  // by key prefix
    for (const EntryChange& value : values) {
        if (value.value.is_null() || !isListKey(value.key)) continue;
        const std::string prefix = listPrefix(value.key);
        auto [it, made] = lists.try_emplace(prefix);
        if (made) it->second = listIds(record.competition, value.key);
        const std::vector<std::string>& ids = it->second;
        const std::string id = value.key.substr(prefix.size());
        auto at = std::find(ids.begin(), ids.end(), id);
        if (at != ids.end()) previous[value.key] = at == ids.begin() ? std::string() : *(at - 1);
    }
    return previous;
}

// The changes with each list item's `_o` set so that laying them over `current` leaves every
// item that stays where it is and puts each item that comes back after its old neighbour.
ChangeList placed(const CompetitionRecord& current, ChangeList changes,
                  const std::map<std::string, std::string>& previous) {
    // Only object values are placed; a null value stands for an item taken away and needs no
    // order.
    std::map<std::string, std::vector<std::size_t>> byList;  // prefix → indexes into changes
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (isListKey(changes[i].key) && changes[i].value.is_object())
            byList[listPrefix(changes[i].key)].push_back(i);
    for (const auto& [prefix, indexes] : byList) {
        const std::vector<std::string> ids = listIds(current.competition, prefix);
        std::map<std::string, std::size_t> position;
        for (std::size_t i = 0; i < ids.size(); ++i) position.emplace(ids[i], i);
        // The list as it will be: current items, and each returning one after its neighbour
        // (which may itself be returning: those go in first).
        std::vector<std::string> order = ids;
        std::vector<std::size_t> returning;
        for (std::size_t index : indexes) {
            const std::string id = changes[index].key.substr(prefix.size());
            // An item already in the list keeps its current index as its order, so laying the
            // change leaves it where it is.
            if (position.count(id))
                changes[index].value[kOrder] = static_cast<std::int64_t>(position.at(id));
            else
                returning.push_back(index);
        }
        std::vector<std::size_t> waiting = returning;
        while (!waiting.empty()) {
            std::vector<std::size_t> later;
            for (std::size_t index : waiting) {
                auto neighbour = previous.find(changes[index].key);
                auto at = order.end();
                // An empty neighbour means the item was first in its list. An item with no
                // recorded neighbour keeps at = end and is appended.
                if (neighbour != previous.end() && neighbour->second.empty()) {
                    at = order.begin();
                } else if (neighbour != previous.end()) {
                    auto found = std::find(order.begin(), order.end(), neighbour->second);
                    // The neighbour is not in the list yet: it may be a returning item that a
                    // later round inserts, so this item waits for that round.
                    if (found == order.end()) {
                        later.push_back(index);
                        continue;
                    }
                    at = found + 1;
                }
                order.insert(at, changes[index].key.substr(prefix.size()));
            }
            // Neighbours that are nowhere: those items go last, in key order.
            if (later.size() == waiting.size()) {
                for (std::size_t index : later) order.push_back(changes[index].key.substr(prefix.size()));
                later.clear();
            }
            waiting = std::move(later);
        }
        if (returning.empty()) continue;
        // Between the places of the staying items around it: a fraction never ties with them.
        std::map<std::string, double> orderOf;
        // Staying items hold their index as order, so -1 bounds a run before the first of them and
        // last + 1 bounds a run after the last.
        double last = -1;
        std::vector<std::string> run;
        // Spreads a run of returning items evenly between two order values. E.g. with current
        // [a,b] and x returning after a, the order is [a,x,b] and x gets 0 + (1 − 0)·1/2 = 0.5;
        // two items returning before a get −2/3 and −1/3.
        auto closeRun = [&](double next) {
            for (std::size_t k = 0; k < run.size(); ++k)
                orderOf[run[k]] =
                    last + (next - last) * static_cast<double>(k + 1) / static_cast<double>(run.size() + 1);
            run.clear();
        };
        for (const std::string& id : order) {
            auto stays = position.find(id);
            if (stays == position.end()) {
                run.push_back(id);
                continue;
            }
            closeRun(static_cast<double>(stays->second));
            last = static_cast<double>(stays->second);
        }
        // Gives places to the returning items that come after the last staying item.
        closeRun(last + 1);
        for (std::size_t index : returning) {
            changes[index].value[kOrder] = orderNumber(orderOf.at(changes[index].key.substr(prefix.size())));
        }
    }
    return changes;
}

}  // namespace

ChangeList EditHistory::apply(CompetitionRecord& record, const Edit& edit) {
    // Keys are read before the edit as well, so the step also holds the entries the edit removes.
    std::set<std::string> keys;
    editKeys(edit, record, keys);
    ChangeList before = valuesOf(record, keys);
    // The label and the neighbours are read from the record as it was, where removed items still
    // have their names and places.
    Step step{describeEdit(edit, record), mergeKey(edit), {}, {}, previousItems(record, before), {}};
    applyEdit(edit, record);
    // Keys named only now are entries the edit made: they were absent before.
    std::set<std::string> made;
    editKeys(edit, record, made);
    for (const std::string& key : made)
        if (keys.insert(key).second) before.push_back({key, nullptr, {}, {}});
    // The new keys appended above break the key order that valuesOf gave. Sorting restores it, so
    // before[i] and after[i] name the same key.
    std::sort(before.begin(), before.end(),
              [](const EntryChange& a, const EntryChange& b) { return a.key < b.key; });
    ChangeList after = valuesOf(record, keys);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (sameEntryValue(before[i].value, after[i].value)) continue;
        step.before.push_back(std::move(before[i]));
        step.after.push_back(std::move(after[i]));
    }
    // An edit that changed no entry leaves no step and returns here, before typing_ or the redo
    // stack is touched.
    if (step.after.empty()) return {};
    // Read back from the entries, the record holds its pieces exactly as the stored record
    // that takes the same entries does (an unknown-members object left empty, say).
    patchRecord(record, step.after);
    // Neighbours after the edit are read from the patched record, so that redo puts added items
    // back where they stood.
    step.previousAfter = previousItems(record, step.after);
    ChangeList changed = step.after;

    if (!isUndoable(edit)) {
        // Nothing to take back; later steps keep what it changed.
    } else if (typing_ && !undo_.empty() && !step.mergeKey.empty() &&
               undo_.back().mergeKey == step.mergeKey) {
        // A further keystroke in the same field: the top step keeps its first before values and
        // takes the newest after values, so one undo takes back the whole run of typing.
        Step& top = undo_.back();
        std::map<std::string, std::size_t> known;
        for (std::size_t i = 0; i < top.after.size(); ++i) known.emplace(top.after[i].key, i);
        for (std::size_t i = 0; i < step.after.size(); ++i) {
            auto it = known.find(step.after[i].key);
            if (it != known.end()) {
                top.after[it->second] = step.after[i];
            } else {
                top.before.push_back(step.before[i]);
                top.after.push_back(step.after[i]);
            }
        }
        // try_emplace keeps the neighbour from the first keystroke, matching the before values
        // that were kept; the after neighbours are always the newest.
        for (auto& [key, neighbour] : step.previousBefore) top.previousBefore.try_emplace(key, neighbour);
        top.previousAfter = step.previousAfter;
    } else {
        undo_.push_back(std::move(step));
    }
    // A non-undoable edit, or one without a merge key, ends typing, so the next keystroke starts a
    // new step.
    typing_ = isUndoable(edit) && !mergeKey(edit).empty();
    // Only an undoable edit that changed something drops the redo steps; a publication change
    // leaves them in place.
    if (isUndoable(edit)) redo_.clear();
    return changed;
}

// Undo compares the record with what the step left (after), redo with what the undo left (before).
// A single differing entry is enough.
bool EditHistory::replacesOthers(const CompetitionRecord& record, const Step& step, bool undoing) {
    for (const EntryChange& left : undoing ? step.after : step.before)
        if (!sameEntryValue(entryValue(record, left.key), left.value)) return true;
    return false;
}

bool EditHistory::undoReplacesOthers(const CompetitionRecord& record) const {
    return canUndo() && replacesOthers(record, undo_.back(), true);
}

bool EditHistory::redoReplacesOthers(const CompetitionRecord& record) const {
    return canRedo() && replacesOthers(record, redo_.back(), false);
}

ChangeList EditHistory::undo(CompetitionRecord& record) {
    return take(record, true);
}

ChangeList EditHistory::redo(CompetitionRecord& record) {
    return take(record, false);
}

// Undo lays the before values with the neighbours from before the edit; redo lays the after values
// with the neighbours from after it.
ChangeList EditHistory::take(CompetitionRecord& record, bool undoing) {
    std::vector<Step>& from = undoing ? undo_ : redo_;
    std::vector<Step>& to = undoing ? redo_ : undo_;
    if (from.empty()) return {};
    // Undo and redo end typing, so a later keystroke never joins a step that has just been moved.
    typing_ = false;
    const Step& step = from.back();
    ChangeList changes = undoing ? placed(record, step.before, step.previousBefore)
                                 : placed(record, step.after, step.previousAfter);
    // When the record does not take the entries, the step stays on its stack and nothing is
    // returned.
    if (!patchRecord(record, changes)) return {};
    to.push_back(std::move(from.back()));
    from.pop_back();
    return changes;
}

void EditHistory::clear() {
    undo_.clear();
    redo_.clear();
    typing_ = false;
}

}  // namespace vb
