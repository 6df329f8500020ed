/*
 * Parses JSON text into ordered_json and prints values back as JavaScript would. parseJson first
 * scans nesting depth without recursion, then lets the library parse with a callback that turns
 * integers a double cannot hold into doubles. The three printers share one recursive write that
 * differs only by Layout: compact, two-space pretty, or canonical with object members sorted by
 * UTF-16 key. Numbers print through formatJsNumber or plain integer text, and strings through
 * writeString, which keeps valid UTF-8 raw and replaces broken bytes with U+FFFD.
 */
#include "model/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace vb {
namespace {

// Nesting depth of JSON text, counted outside strings; stops early past the limit.
bool withinDepth(std::string_view text) {
    // Only brackets outside strings count, and closers lower the count, so siblings do not add up:
    // [[],[]] peaks at 2.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote inside a string does not end it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Returns at the first opener past kMaxJsonDepth, so 201 nested '[' fail before the
            // rest is read.
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    // The lead byte sets the length: C2–DF two, E0–EF three, F0–F4 four; 80–C1 (continuation bytes
    // and overlong two-byte leads) give 0.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // The length is checked against the end before any continuation byte is read, so a sequence
    // cut off at the end gives 0.
    if (len == 0 || c > 0xF4 || i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // The second byte's range rules out forms that pass the continuation check but are not valid
    // code points in UTF-8.
    unsigned char c1 = byte(i + 1);
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
    if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c == 0xF4 && c1 >= 0x90) return 0;  // above U+10FFFF
    return len;
}

// Appends s as a quoted JSON string. Valid UTF-8 is copied unescaped and each invalid byte becomes
// one U+FFFD, so the output is valid UTF-8 whatever the input.
void writeString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t len = utf8SequenceLength(s, i);
            if (len == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for a broken byte
                // Only one byte is consumed, so the next byte is examined on its own and a valid
                // sequence right after a broken byte is kept.
                ++i;
            } else {
                out.append(s.substr(i, len));
                i += len;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// UTF-16 code units for sorting keys. Broken bytes become U+FFFD, as writeString prints them, so
// the order follows the printed text.
std::u16string utf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t len = utf8SequenceLength(s, i);
        if (len == 0) {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
        char32_t cp =
            len == 1   ? b(0)
            : len == 2 ? ((b(0) & 0x1F) << 6) | (b(1) & 0x3F)
            : len == 3 ? ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)
                       : ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        // Code points above U+FFFF split into a surrogate pair: U+1F600 leaves 0xF600, giving
        // 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

constexpr std::int64_t kMaxSafeInteger = 9007199254740991;  // 2^53 - 1

// Whether the double nearest to `n` is `n` itself (always within ±2^53, rarely beyond).
template <class Integer>
bool fitsDouble(Integer n) {
    const double d = static_cast<double>(n);
    // max() rounds up to 2^63 or 2^64: the first double beyond the type.
    constexpr double end = static_cast<double>(std::numeric_limits<Integer>::max());
    // d < end is tested first because converting a double at or above 2^63 (or 2^64) back to the
    // integer type is undefined. Example: 2^53 + 1 rounds to 2^53, which converts back unequal, so
    // it does not fit.
    return d < end && static_cast<Integer>(d) == n;
}

// JavaScript reads every number as a double, so an integer a double cannot hold becomes the
// double JSON.parse makes of it; otherwise it would print as that double but compare as the
// integer it was. Integers beyond 64 bits arrive as doubles from the parser already.
void makeJavaScriptNumber(Json& value) {
    // Unsigned is tested first because the library's is_number_integer is also true for unsigned
    // values.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (!fitsDouble(n)) value = static_cast<double>(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (!fitsDouble(n)) value = static_cast<double>(n);
    }
}

enum class Layout { compact, pretty, canonical };

// Appends v in the given layout; depth is the indent level, two spaces each, and only pretty
// layout uses it.
void write(std::string& out, const Json& v, Layout layout, int depth) {
    auto newline = [&](int d) {
        out += '\n';
        out.append(static_cast<size_t>(d) * 2, ' ');
    };
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "null";
            break;
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            break;
        // Integers beyond 2^53 are doubles to JavaScript, so they print as it prints them.
        case Json::value_t::number_integer: {
            std::int64_t i = v.get<std::int64_t>();
            // Parsed numbers past 2^53 - 1 are already doubles, so this serves integers set in
            // code: 2^53 + 1 prints as 9007199254740992.
            out += i > kMaxSafeInteger || i < -kMaxSafeInteger ? formatJsNumber(static_cast<double>(i))
                                                               : std::to_string(i);
            break;
        }
        case Json::value_t::number_unsigned: {
            std::uint64_t u = v.get<std::uint64_t>();
            out += u > static_cast<std::uint64_t>(kMaxSafeInteger) ? formatJsNumber(static_cast<double>(u))
                                                                   : std::to_string(u);
            break;
        }
        case Json::value_t::number_float:
            out += formatJsNumber(v.get<double>());
            break;
        case Json::value_t::string:
            writeString(out, v.get_ref<const std::string&>());
            break;
        // Binary values have no JSON text, so they print as null like discarded ones.
        case Json::value_t::binary:
            out += "null";
            break;
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ',';
                first = false;
                // Each element goes on its own line one level deeper and the closer back at depth:
                // [1] prints as "[", "  1", "]" on three lines.
                if (layout == Layout::pretty) newline(depth + 1);
                write(out, e, layout, depth + 1);
            }
            if (layout == Layout::pretty) newline(depth);
            out += ']';
            break;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                break;
            }
            // Pointers into v avoid copying members; they stay valid because v is const for the
            // whole call.
            std::vector<std::pair<const std::string*, const Json*>> members;
            members.reserve(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(&it.key(), &it.value());
            if (layout == Layout::canonical) {
                std::vector<std::pair<std::u16string, size_t>> keys;
                keys.reserve(members.size());
                // The index travels with each key so the sorted order can pick the member pair
                // back out.
                for (size_t i = 0; i < members.size(); ++i) keys.emplace_back(utf16(*members[i].first), i);
                // Keys compare by UTF-16 code units, as JavaScript compares strings, which can
                // differ from UTF-8 byte order: U+FF21 precedes U+1F600 in bytes (EF < F0) but
                // follows it in UTF-16 (0xFF21 > 0xD83D).
                std::sort(keys.begin(), keys.end());
                std::vector<std::pair<const std::string*, const Json*>> sorted;
                sorted.reserve(members.size());
                for (const auto& k : keys) sorted.push_back(members[k.second]);
                members.swap(sorted);
            }
            out += '{';
            bool first = true;
            for (const auto& [key, value] : members) {
                if (!first) out += ',';
                first = false;
                if (layout == Layout::pretty) newline(depth + 1);
                writeString(out, *key);
                out += layout == Layout::pretty ? ": " : ":";
                write(out, *value, layout, depth + 1);
            }
            if (layout == Layout::pretty) newline(depth);
            out += '}';
            break;
        }
    }
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    // The depth scan runs first because the library parser recurses on nesting and would meet deep
    // input before any limit.
    if (!withinDepth(text)) {
        if (error) *error = "JSON nested too deeply";
        return std::nullopt;
    }
    try {
        // The callback runs as each value is completed, and returning true keeps it. Parse errors
        // are thrown by the library and turned into the error text below.
        return Json::parse(text.begin(), text.end(), [](int, Json::parse_event_t event, Json& parsed) {
            if (event == Json::parse_event_t::value) makeJavaScriptNumber(parsed);
            return true;
        });
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// Builds Number.prototype.toString from the shortest round-trip digits that to_chars gives in
// scientific form (123.45 as 1.2345e+02), split into digits and exponent.
std::string formatJsNumber(double value) {
    if (!std::isfinite(value)) return "null";
    // Also catches -0, which JavaScript prints as 0.
    if (value == 0) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    // The exponent is read after 'e', skipping a '+' that from_chars does not accept.
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+'), sci.data() + sci.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the decimal point after the first digit
    // Example 123.45: digits 12345 (k 5), exponent 2, n 3, so the next branch gives 123.45; 1e+21
    // has n 22 and takes the exponent form.
    if (k <= n && n <= 21) {
        out += digits;
        // 1e+20 has digits 1 and n 21, so twenty zeros follow the 1.
        out.append(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<size_t>(n));
        out += '.';
        out += digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::string toJsonText(const Json& value) {
    std::string out;
    write(out, value, Layout::compact, 0);
    return out;
}

std::string toPrettyJsonText(const Json& value) {
    std::string out;
    write(out, value, Layout::pretty, 0);
    return out;
}

std::string canonicalJson(const Json& value) {
    std::string out;
    write(out, value, Layout::canonical, 0);
    return out;
}

bool isWholeNumber(const Json& value) {
    // is_number_integer covers unsigned values too, so every integer counts; floats count only
    // when finite and without a fraction.
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    double d = value.get<double>();
    return std::isfinite(d) && std::trunc(d) == d;
}

std::optional<double> finiteNumber(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    // get<double> also converts integer and unsigned values.
    double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

const Json* memberOf(const Json* object, std::string_view key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

void appendMissingMembers(Json& object, const Json& extra) {
    if (!extra.is_object() || !object.is_object()) return;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        if (!object.contains(it.key())) object[it.key()] = it.value();
}

}  // namespace vb
