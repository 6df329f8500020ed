/*
 * Turns one conflict into text for the conflicts panel. conflictValueText formats a single value
 * according to the kind part of its entry key. conflictNotice picks one of four message keys,
 * depending on whether the author and the time are known, and fills that message with both
 * formatted values.
 */
#include "pages/conflict_notice.h"

#include "entries/entries.h"
#include "frame/language.h"

namespace vb {
namespace {

QString numberText(const Json& value) {
    // Any value that is not a number, such as null, a string or an object, is shown as "0".
    return value.is_number() ? qtText(formatJsNumber(value.get<double>())) : QStringLiteral("0");
}

}  // namespace

QString conflictValueText(const std::string& key, const Json& value, const Language& language) {
    if (value.is_null()) return language.text("conflictNothing");
    const std::string kind = splitEntryKey(key).kind;
    if (kind == "catch" && value.is_object()) {
        auto member = [&](const char* name) {
            auto it = value.find(name);
            // A catch object missing "fish" or "weightKg" shows "0" for that part.
            return it == value.end() ? QStringLiteral("0") : numberText(*it);
        };
        return member("fish") + QStringLiteral(" / ") + member("weightKg");
    }
    if (kind == "pen" || kind == "tpen") return numberText(value);
    // Only the JSON value true shows yes; false, a number or a string all show no.
    if (kind == "bonus") return language.text(value == true ? "yes" : "no");
    // A whole team, angler or the details: only the beginning fits a line.
    const QString text = qtText(toJsonText(value));
    constexpr int kLongest = 40;
    // For example, 55 characters of JSON text become the first 40 followed by an ellipsis.
    return text.size() > kLongest ? text.left(kLongest) + QStringLiteral("…") : text;
}

QString conflictNotice(const Conflict& conflict, const Language& language) {
    const bool named = !conflict.author.empty();
    const bool timed = !conflict.time.empty();
    // Each message key expects exactly the placeholders that are filled below.
    const char* key =
        named ? (timed ? "conflictByAt" : "conflictBy") : (timed ? "conflictAt" : "conflictPlain");
    Json values = {{"name", conflict.author},
                   {"theirs", stdText(conflictValueText(conflict.key, conflict.theirs, language))},
                   {"mine", stdText(conflictValueText(conflict.key, conflict.mine, language))}};
    if (timed) values["time"] = stdText(language.timeOfDayText(conflict.time));
    return language.text(key, values);
}

}  // namespace vb
