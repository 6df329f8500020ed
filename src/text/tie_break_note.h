#pragma once
// The reason two neighbours of a ranking with equal points stand in their order, as the
// results view, the documents and the phone page give it.

#include <array>
#include <string>
#include <string_view>

namespace vb {

// "5 points each; more fish: 12 v 10". `rule` is the deciding tie-breaker's name as the rules
// write it ("totalFish"), `values` its values for the one ahead and the one behind; weights
// print with `weightDecimals`.
std::string tieBreakNote(std::string_view rule, double points, const std::array<double, 2>& values,
                         int weightDecimals, std::string_view lang);

}  // namespace vb
