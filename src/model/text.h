#pragma once
// Small text helpers shared by the core.

#include <string>
#include <string_view>

namespace vb {

// The text without leading and trailing white space, as String.prototype.trim removes it
// (ASCII white space and the Unicode space separators, line separators and BOM).
std::string_view trimText(std::string_view text);
// Empty or white space only.
bool isBlank(std::string_view text);

// Locale-aware order of two texts in "af" or "en" (negative when a comes first); byte order
// when ICU cannot make a collator.
int compareText(std::string_view a, std::string_view b, std::string_view language);

}  // namespace vb
