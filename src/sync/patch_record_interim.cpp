/*
 * Flattens a record into entries, reads or changes them, and rebuilds the record with fromEntries.
 */
#include "sync/patch_record_interim.h"

namespace vb {

Json entryValue(const CompetitionRecord& record, std::string_view key) {
    const EntryMap entries = toEntries(record);
    const Json* value = entries.find(key);
    return value ? *value : Json();
}

bool patchRecord(CompetitionRecord& record, const ChangeList& changes) {
    // The record's own updatedAt is carried over. On failure the record is left untouched.
    auto patched = fromEntries(record.id, applyChanges(toEntries(record), changes), record.updatedAt);
    if (!patched) return false;
    record = std::move(*patched);
    return true;
}

}  // namespace vb
