#pragma once
// Import of the federation's (SAFBAF / SAVOF) Excel scoring workbook into a competition:
// details, teams, anglers, the three days' pegs with catches, penalties, team bonuses,
// heavy fish, the draw order and the day substitutions. The workbook's own results are not
// read; scoring recomputes them from the catches.

#include <string>

#include "model/expected.h"
#include "model/record.h"
#include "model/rule_set.h"

namespace vb {

// The bytes of an .xlsx or .xlsm file → the competition, or a message fit to show the user.
Expected<Competition, std::string> loadSafbafWorkbook(std::string bytes);

// The rule set an imported competition gets: the template of its section when it has one,
// otherwise `chosen` (the rule set picked in the new-competition form).
const RuleSet& importRuleSet(const Competition& imported, const RuleSet& chosen);

// The imported competition wrapped into a new record, named by the import or, when that
// name is empty, by the file's name (with its extension). Days and draw stay as imported.
CompetitionRecord importedRecord(Competition imported, const std::string& fileName, const RuleSet& chosen);

}  // namespace vb
