#pragma once
// The one place where JSON is parsed and printed. Numbers print as JavaScript prints them
// (10, 0.15, 0.30000000000000004, 1e+21), non-ASCII text stays unescaped, and member order
// is kept (ordered_json) so that unknown members and rule-set order survive a round trip.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vb {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parseJson accepts; deeper input is refused
// rather than risking the stack in the recursive code that walks values.
inline constexpr int kMaxJsonDepth = 200;

// Parses JSON text. Returns nothing (and an English reason in `error`) for invalid JSON,
// invalid UTF-8 or nesting deeper than kMaxJsonDepth. Never throws. Numbers read as
// JSON.parse reads them: an integer a double cannot hold exactly (2^53 + 1, 2^64) is the
// nearest double; other integers stay integers.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

// Number.prototype.toString of a double; non-finite values give "null" as JSON.stringify does.
std::string formatJsNumber(double value);

// JSON.stringify(value): compact.
std::string toJsonText(const Json& value);
// JSON.stringify(value, null, 2): two-space indent, no trailing newline.
std::string toPrettyJsonText(const Json& value);
// Compact text with the members of every object sorted by UTF-16 code units; equal texts
// mean equal values for synchronisation (1 and 1.0 print alike).
std::string canonicalJson(const Json& value);

// Number.isInteger semantics: true for 3 and for 3.0, false for 3.5, NaN, text, null.
bool isWholeNumber(const Json& value);
// The value as a double when it is a finite number.
std::optional<double> finiteNumber(const Json& value);

// The member `key` of `object` when it is an object that has it, else nullptr.
const Json* memberOf(const Json* object, std::string_view key);

// A JSON array of toJson(item) for each item (toJson is found by argument-dependent lookup).
template <class Items>
Json toJsonList(const Items& items) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(toJson(item));
    return out;
}

// Appends to `object` the members of `extra` (an object, else nothing) that it lacks, in
// their order: how records write back the members the program does not know.
void appendMissingMembers(Json& object, const Json& extra);

}  // namespace vb
