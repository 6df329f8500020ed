// vangbord-cli rules export | rules check | normalise: rule-set files and record normalisation.

#include <iostream>

#include "cli/command.h"
#include "model/json.h"
#include "model/record.h"

namespace vb::cli {
namespace {


int exportRules(const Invocation& inv) {
    const RuleSet rules = readRuleSetArgument(onlyArgument(inv, "rules export ID|FILE"));
    // Exactly the file text, so the output can be redirected into a .vbrules file.
    std::cout << writeRuleSetFile(rules);
    return 0;
}

int checkRules(const Invocation& inv) {
    const RuleSet rules = readRuleSetArgument(onlyArgument(inv, "rules check FILE"));
    Json issues = Json::array();
    for (const RuleIssue& issue : validateRuleSet(rules))
        issues.push_back(Json{{"field", issue.field}, {"message", issue.message}});
    printJson(inv, Json{{"issues", std::move(issues)}});
    return 0;
}

int normalise(const Invocation& inv) {
    CompetitionRecord record = readRecordFile(onlyArgument(inv, "normalise RECORD"));
    printJson(inv, recordToJson(normaliseRecord(std::move(record))));
    return 0;
}

const CommandRegistration exportRegistration{
    {"rules export", "rules export ID|FILE       the .vbrules text of a built-in rule set or a file",
     exportRules}};
const CommandRegistration checkRegistration{
    {"rules check", "rules check FILE           {\"issues\": [...]} of a rule-set file", checkRules}};
const CommandRegistration normaliseRegistration{
    {"normalise", "normalise RECORD           the record as a store hands it out", normalise}};

}  // namespace
}  // namespace vb::cli
