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

}  // namespace vb
