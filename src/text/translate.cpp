/*
 * Looks up a message by key and replaces each {name} in its text with the matching value from a
 * JSON object. fillPlaceholders scans left to right, copying characters until placeholderLength
 * recognises a complete placeholder. translate returns the key itself when no message exists.
 */
#include "text/messages.h"

namespace vb {
namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Length of the placeholder "{name}" that starts at `at`, or 0 when none starts there.
std::size_t placeholderLength(std::string_view text, std::size_t at) {
    if (text[at] != '{') return 0;
    std::size_t end = at + 1;
    while (end < text.size() && isNameChar(text[end])) ++end;
    // An empty name, an unclosed brace or any other character before '}' leaves the brace as
    // literal text, so "{}" and "{a b}" are copied unchanged.
    if (end == at + 1 || end == text.size() || text[end] != '}') return 0;
    return end - at + 1;
}

std::string valueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return formatJsNumber(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_null()) return "";
    return toJsonText(value);
}

}  // namespace

std::string fillPlaceholders(std::string_view text, const Json& values) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = placeholderLength(text, i);
        if (length == 0) {
            out += text[i++];
            continue;
        }
        if (values.is_object()) {
            auto found = values.find(std::string(text.substr(i + 1, length - 2)));
            // A placeholder without a value is dropped from the output, as is every placeholder
            // when values is not an object.
            if (found != values.end()) out += valueText(*found);
        }
        i += length;
    }
    return out;
}

std::string translate(std::string_view key, const Json& values, std::string_view lang) {
    const MessageEntry* entry = findMessage(key);
    return entry ? fillPlaceholders(entry->text(lang), values) : std::string(key);
}

std::string translate(std::string_view key, std::string_view lang) {
    return translate(key, Json::object(), lang);
}

}  // namespace vb
