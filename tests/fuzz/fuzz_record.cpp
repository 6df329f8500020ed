// Record JSON from outside (store, server, files): reading gives a record or an error, and a
// record that was read writes back and reads again to the same value; the model operations
// on it never crash. A record may also carry "changes", a list of [key, value] pairs (null
// removes): patched into the record's rebuilt flattening in place, they give what the whole-record
// round trip gives, and every entry reads back one by one as flattened.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "entries/entries.h"
#include "model/record.h"

namespace {

void checkPatch(const vb::CompetitionRecord& record) {
    const vb::Json* pairs = vb::memberOf(&record.extra, "changes");
    if (!pairs || !pairs->is_array()) return;
    vb::ChangeList changes;
    for (const auto& pair : *pairs)
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string())
            changes.push_back({pair[0].get<std::string>(), pair[1]});

    // A patch expects a record as fromEntries makes them.
    auto base = vb::fromEntries(record.id, vb::toEntries(record), record.updatedAt);
    if (!base) std::abort();
    const vb::EntryMap entries = vb::toEntries(*base);
    for (const auto& [key, value] : entries)
        if (vb::entryValue(*base, key) != value) std::abort();
    for (const auto& change : changes) {
        const vb::Json* value = entries.find(change.key);
        if (vb::entryValue(*base, change.key) != (value ? *value : vb::Json())) std::abort();
    }

    const auto expected = vb::fromEntries(base->id, vb::applyChanges(entries, changes), base->updatedAt);
    vb::CompetitionRecord patched = *base;
    if (vb::patchRecord(patched, changes) != expected.has_value()) std::abort();
    if (!(patched == (expected ? *expected : *base))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = vb::recordFromText(text);
    if (!record) return 0;
    auto again = vb::recordFromJson(vb::recordToJson(*record));
    if (!again || !(*again == *record)) std::abort();

    vb::CompetitionRecord normalised = vb::normaliseRecord(*record);
    vb::hasCatches(normalised.competition);
    vb::RuleView rules = vb::viewRules(normalised.rules);
    for (const auto& day : normalised.competition.days) {
        for (const auto& [anglerId, entry] : day.catches) {
            vb::groupsOverBagLimit(rules, &entry);
            for (const auto& group : rules.groups) vb::updateGroupCatch(rules, &entry, group.id, {1, 0.5});
        }
    }
    checkPatch(*record);
    return 0;
}
