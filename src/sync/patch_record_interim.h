#pragma once
// Interim: entryValue and patchRecord belong in entries/entries.h, where they are being written.
// Until they are there, these build the same results the slow way (flatten, change, rebuild).
// Delete this file and its .cpp when entries.h has them.

#include <string_view>

#include "entries/entries.h"
#include "model/json.h"
#include "model/record.h"

namespace vb {

// The value toEntries(record) gives for key (null when absent); list items carry `_o` = position.
Json entryValue(const CompetitionRecord& record, std::string_view key);
// Applies changes in place, exactly as fromEntries(applyChanges(toEntries(record), changes))
// would rebuild it; false (record unchanged) when meta or rules would be unusable.
bool patchRecord(CompetitionRecord& record, const ChangeList& changes);

}  // namespace vb
