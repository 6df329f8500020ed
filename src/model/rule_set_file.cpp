/*
 * Writes and reads the rule-set file text. Writing puts the `format` marker first and copies the
 * document's members after it in their stored order. Reading refuses anything that is not an
 * object carrying that marker, a numeric `schemaVersion` and the six records, and reports a schema
 * newer than this code's as its own error. It then strips the marker and hands the rest to
 * ruleSetFromJson and normaliseRuleSet, so an older file comes back upgraded.
 */
#include "model/rule_set.h"

namespace vb {
namespace {

constexpr std::string_view kFormat = "vangbord-rules";
constexpr double kSchemaVersion = 1;

}  // namespace

// Any value other than fileNewerVersion falls through to "fileNotRuleSet", out-of-range casts
// included.
std::string_view messageKey(RuleSetFileError error) {
    switch (error) {
        case RuleSetFileError::fileNewerVersion:
            return "fileNewerVersion";
        case RuleSetFileError::fileNotRuleSet:
            break;
    }
    return "fileNotRuleSet";
}

std::string writeRuleSetFile(const RuleSet& rules) {
    Json file = Json::object();
    file["format"] = kFormat;
    const Json& doc = rules.json();
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "format") file[it.key()] = it.value();
    return toPrettyJsonText(file);
}

Expected<RuleSet, RuleSetFileError> readRuleSetFile(std::string_view text) {
    auto notRuleSet = unexpected(RuleSetFileError::fileNotRuleSet);
    auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object()) return notRuleSet;
    Json& doc = *parsed;
    const Json* format = memberOf(&doc, "format");
    const Json* schemaVersion = memberOf(&doc, "schemaVersion");
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != kFormat ||
        !schemaVersion || !schemaVersion->is_number())
        return notRuleSet;
    if (schemaVersion->get<double>() > kSchemaVersion) return unexpected(RuleSetFileError::fileNewerVersion);
    for (const char* record : {"structure", "catch", "handicaps", "zonePlacing", "individual", "team"}) {
        const Json* member = memberOf(&doc, record);
        if (!member || !member->is_object()) return notRuleSet;
    }
    doc.erase("format");
    auto rules = ruleSetFromJson(doc);
    if (!rules) return notRuleSet;
    return normaliseRuleSet(std::move(*rules));
}

}  // namespace vb
