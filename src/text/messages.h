#pragma once
// The bilingual message table: every text the program shows, looked up by message key.
// Languages are "af" (the default) and "en"; any other language value reads as Afrikaans.
// The current language is the caller's: the frame keeps it and passes it in.

#include <span>
#include <string>
#include <string_view>

#include "model/json.h"

namespace vb {

struct MessageEntry {
    std::string_view key;
    std::string_view af;
    std::string_view en;

    constexpr std::string_view text(std::string_view lang) const { return lang == "en" ? en : af; }
};

// All entries in table order.
std::span<const MessageEntry> messageTable();

// The entry of `key`, or nullptr. A binary search over a build-time index: cheap enough
// to run on every repaint.
const MessageEntry* findMessage(std::string_view key);

// `text` with every placeholder {name} (letters, digits, underscores) replaced by the text
// form of values[name]: strings as they are, numbers in their shortest round-trip form
// (3, 0.5); a missing or null value gives an empty string. Braces that do not form a
// placeholder stay as they are.
std::string fillPlaceholders(std::string_view text, const Json& values);

// The text of `key` in `lang`, placeholders filled from `values`. An unknown key gives the
// key itself, so a key built from an unexpected data value still shows something.
std::string translate(std::string_view key, const Json& values, std::string_view lang);
std::string translate(std::string_view key, std::string_view lang);

}  // namespace vb
